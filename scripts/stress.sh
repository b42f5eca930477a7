#!/usr/bin/env bash
# Runs the whole test suite round after round beside as many busy processes as there are
# processors: in each round the normal build's tests (as root, those labelled unprivileged
# once more as nobody, as in scripts/test.sh), then the ASan + UBSan build's. Stops at the
# first failure and names its log; every round's logs are kept in stress-logs/ (emptied at
# the start). A test that passes only on an idle machine fails here. It takes a while, so
# neither scripts/test.sh nor CI runs it.
#
#   scripts/stress.sh [rounds, default 5]
#
# Builds first as scripts/test.sh does, in build/ and build-asan/. QUILLCAST_JOBS limits the
# parallel jobs of the builds and tests (default: all processors), QUILLCAST_BUSY sets the
# number of busy processes (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
jobs=${QUILLCAST_JOBS:-$(nproc)}
busy=${QUILLCAST_BUSY:-$(nproc)}
logs=stress-logs

scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLCAST_SANITIZE=ON -DQUILLCAST_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"

busy_pids=()
stop_busy() {
    if [ ${#busy_pids[@]} -gt 0 ]; then
        kill "${busy_pids[@]}" 2>/dev/null || true
        wait "${busy_pids[@]}" 2>/dev/null || true
    fi
    busy_pids=()
}
trap stop_busy EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < busy; ++i)); do
    sh -c 'while :; do :; done' &
    busy_pids+=($!)
done

rm -rf "$logs"
mkdir -p "$logs"
echo "$(nproc) processors, $busy busy processes, $rounds rounds, $jobs parallel tests"
run_suite() { # build folder, log
    ctest --test-dir "$1" --output-on-failure -j "$jobs" || return 1
    if [ "$1" = build ] && [ "$(id -u)" -eq 0 ]; then
        scripts/unprivileged.sh build || return 1
    fi
}
for ((round = 1; round <= rounds; ++round)); do
    for suite in normal sanitizer; do
        folder=build
        [ "$suite" = sanitizer ] && folder=build-asan
        log="$logs/round-$round-$suite.log"
        started=$SECONDS
        if ! run_suite "$folder" >"$log" 2>&1; then
            tail -n 60 "$log"
            echo "Round $round, $suite suite: FAILED after $((SECONDS - started)) s (whole log: $log)" >&2
            exit 1
        fi
        echo "Round $round, $suite suite: passed in $((SECONDS - started)) s"
    done
done
echo "All $rounds rounds of both suites passed beside $busy busy processes on $(nproc) processors."
