#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers on)
# and fuzzes each, after replaying the inputs kept in fuzz/finds/<target>/ (faults found
# before). Any crash, hang, leak, sanitizer report or broken invariant fails; the input
# that caused it is kept in <build>/artifacts/<target>/ for the report.
#
#   scripts/fuzz.sh [seconds per target, default 60]
#       For developers: each target runs for the given time, from its seeds (test fixtures
#       and fuzz/seeds/) and the corpus grown by earlier runs (kept in <build>/corpus/).
#   scripts/fuzz.sh --gate [target...]
#       The gate that scripts/test.sh runs: a fixed seed and a fixed number of runs per
#       target (one to two minutes each on an idle machine), from the seeds alone, with time
#       and memory limits far above what any input needs. The inputs tried thus do not
#       depend on the machine's speed, load fails nothing, and the same command replays a
#       failed run (naming targets runs those only).
#
# QUILLCAST_FUZZ_BUILD names the build folder (default build-fuzz). QUILLCAST_JOBS limits
# the build's parallel jobs (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
gate=false
seconds=60
if [ "${1:-}" = --gate ]; then
    gate=true
    shift
elif [ $# -gt 0 ]; then
    seconds=$1
    shift
fi
build=${QUILLCAST_FUZZ_BUILD:-build-fuzz}
scripts/deps.sh

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DQUILLCAST_BUILD_FUZZ=ON -DQUILLCAST_BUILD_TESTS=OFF -DQUILLCAST_BUILD_BENCH=OFF
cmake --build "$build" -j "${QUILLCAST_JOBS:-$(nproc)}"

fixtures=tests/fixtures
# target | dictionary | seed files (patterns, space-separated) | gate runs
# fuzz/seeds/<name>/ holds seeds made for a target, among them JSON nested deeply: as deep
# as its reader takes (Qt's parser takes 1024 levels, the update check 64) and deeper. The
# draft content's readable one nests 128 levels only: the indented text a draft is written
# as grows with the square of its depth, and at 1024 levels a run takes over a second (the
# draft writer's tests cover that depth).
targets=(
    "fuzz_srt|srt.dict|$fixtures/srtpage/*.srt|450000"
    "fuzz_draftcontent|json.dict|$fixtures/drafts/*.json fuzz/seeds/draftcontent/*|35000"
    "fuzz_drafttext|json.dict|fuzz/seeds/drafttext/*|280000"
    "fuzz_draftindex|json.dict|$fixtures/drafts/root_meta_info.json fuzz/seeds/draftindex/*|800000"
    "fuzz_languagetable|json.dict|Resource/al_language_info.json fuzz/seeds/languagetable/*|600000"
    "fuzz_updatereply|json.dict|fuzz/seeds/updatereply/*|40000"
)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Qt's hashes take a fixed seed, so that a run's coverage does not vary from process to process.
if $gate; then
    export QT_HASH_SEED=0
fi
failed=()
ran=0
for entry in "${targets[@]}"; do
    IFS='|' read -r target dict seeds runs <<<"$entry"
    if [ $# -gt 0 ] && [[ " $* " != *" $target "* ]]; then
        continue
    fi
    ran=$((ran + 1))
    fuzzer="$build/bin/$target"
    artifacts="$build/artifacts/$target"
    log="$build/$target.log"
    mkdir -p "$artifacts"

    finds=(fuzz/finds/"$target"/*)
    if [ -e "${finds[0]}" ]; then
        echo "== $target: ${#finds[@]} kept finds"
        if ! "$fuzzer" -artifact_prefix="$artifacts/" "${finds[@]}" 2>"$log"; then
            tail -n 60 "$log"
            failed+=("$target")
            continue
        fi
    fi

    if $gate; then
        corpus="$build/gate/$target"
        rm -rf "$corpus"
        # No reloading of the corpus folder: it happens by the clock, and would make the
        # inputs tried depend on the machine's speed.
        limits=(-seed=1 -runs="$runs" -reload=0 -timeout=120 -rss_limit_mb=8192)
        echo "== $target: $runs runs"
    else
        corpus="$build/corpus/$target"
        limits=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048)
        echo "== $target: ${seconds}s"
    fi
    mkdir -p "$corpus"
    # shellcheck disable=SC2086 # the seed pattern is meant to expand
    cp $seeds "$corpus"/
    if ! "$fuzzer" "$corpus" -dict="fuzz/$dict" "${limits[@]}" -artifact_prefix="$artifacts/" \
        -print_final_stats=1 2>"$log"; then
        tail -n 60 "$log"
        failed+=("$target")
    else
        grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" || true
    fi
done

if [ "$ran" -eq 0 ]; then
    echo "No fuzz target named $*" >&2
    exit 1
fi
if [ ${#failed[@]} -ne 0 ]; then
    echo "Fuzzing found faults in: ${failed[*]} (inputs in $build/artifacts/)"
    if $gate; then
        echo "Replay: scripts/fuzz.sh --gate ${failed[*]}"
    fi
    echo "One input alone: $build/bin/<target> <input>"
    exit 1
fi
echo "Fuzzing found nothing in $ran targets."
