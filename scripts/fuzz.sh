#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers on)
# and runs each for a bounded time, starting from the test fixtures. Any crash, hang,
# leak or sanitizer report fails; the input that caused it is kept in
# <build>/artifacts/<target>/ for the report.
#
#   scripts/fuzz.sh [seconds per target, default 60]
#
# QUILLCAST_FUZZ_BUILD names the build folder (default build-fuzz); the corpus grown by
# earlier runs stays in <build>/corpus/ and is used again. QUILLCAST_JOBS limits the
# build's parallel jobs (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${QUILLCAST_FUZZ_BUILD:-build-fuzz}
scripts/deps.sh

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DQUILLCAST_BUILD_FUZZ=ON -DQUILLCAST_BUILD_TESTS=OFF -DQUILLCAST_BUILD_BENCH=OFF
cmake --build "$build" -j "${QUILLCAST_JOBS:-$(nproc)}"

fixtures=tests/fixtures
# target | dictionary | seed files
targets=(
    "fuzz_srt|srt.dict|$fixtures/srtpage/*.srt"
    "fuzz_draftcontent|json.dict|$fixtures/drafts/*.json"
    "fuzz_drafttext|json.dict|fuzz/seeds/drafttext/*"
    "fuzz_draftindex|json.dict|$fixtures/drafts/root_meta_info.json"
    "fuzz_languagetable|json.dict|Resource/al_language_info.json"
    "fuzz_updatereply|json.dict|fuzz/seeds/updatereply/*"
)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for entry in "${targets[@]}"; do
    IFS='|' read -r target dict seeds <<<"$entry"
    corpus="$build/corpus/$target"
    artifacts="$build/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    # shellcheck disable=SC2086 # the seed pattern is meant to expand
    cp $seeds "$corpus"/
    echo "== $target: ${seconds}s"
    if ! "$build/bin/$target" "$corpus" -dict="fuzz/$dict" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -artifact_prefix="$artifacts/" -print_final_stats=1 \
        2>"$build/$target.log"; then
        tail -n 60 "$build/$target.log"
        failed+=("$target")
    else
        grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$build/$target.log" || true
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "Fuzzing found faults in: ${failed[*]} (inputs in $build/artifacts/)"
    exit 1
fi
echo "Fuzzing found nothing in ${#targets[@]} targets."
