#!/usr/bin/env bash
# Builds Quillcast and runs the whole test suite twice: a normal build (as root, its tests
# labelled unprivileged once more as the user nobody: scripts/unprivileged.sh), then a build
# under AddressSanitizer and UndefinedBehaviorSanitizer; then fuzzes each reader of outside
# input for 60 seconds. Any failure, sanitizer report or fuzzing find fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# Root ignores file permissions, so the cases that only an ordinary user can check skipped.
if [ "$(id -u)" -eq 0 ]; then
    scripts/unprivileged.sh build
fi

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLCAST_SANITIZE=ON -DQUILLCAST_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

scripts/fuzz.sh 60
