#!/usr/bin/env bash
# Runs every case of bench_srtlisteditor in a process of its own, so that each peak_MB
# counter is the peak of that case alone. Usage: run_srtlisteditor.sh <path to bench_srtlisteditor>
set -euo pipefail
bench=${1:?usage: $0 <path to bench_srtlisteditor>}
for name in $("$bench" --benchmark_list_tests 2>/dev/null | grep '^BM_'); do
    "$bench" --benchmark_filter="^${name%%/iterations:*}/iterations" 2>/dev/null | grep -E '^BM_'
done
