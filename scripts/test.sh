#!/usr/bin/env bash
# Builds Quillcast and runs the whole test suite twice: a normal build (as root, its tests
# labelled unprivileged once more as the user nobody: scripts/unprivileged.sh), then a build
# under AddressSanitizer and UndefinedBehaviorSanitizer; then fuzzes each reader of outside
# input with a fixed seed and number of runs (scripts/fuzz.sh --gate). Any failure,
# sanitizer report or fuzzing find fails. QUILLCAST_JOBS limits the parallel jobs of the
# builds and tests (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=${QUILLCAST_JOBS:-$(nproc)}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# Root ignores file permissions: the cases only an ordinary user can check skipped above.
if [ "$(id -u)" -eq 0 ]; then
    scripts/unprivileged.sh build
fi

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLCAST_SANITIZE=ON -DQUILLCAST_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

QUILLCAST_JOBS=$jobs scripts/fuzz.sh --gate
