#!/usr/bin/env bash
# Runs the tests labelled "unprivileged" in tests/CMakeLists.txt once more as the user
# nobody. Root ignores file permissions, so their read-only and unreadable cases skip when
# the suite runs as root; scripts/test.sh calls this then. nobody may not reach a checkout
# in root's folders, so the test executables, the bundle's Resources folder and the
# fixtures are copied into a folder of nobody's own, where HOME and TMPDIR point too.
#
#   scripts/unprivileged.sh [build folder, default build]   (as root, after the build)
#
# A test executable that gains such a case only needs the label (in tests/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
user=nobody

if [ "$(id -u)" -ne 0 ]; then
    echo "scripts/unprivileged.sh runs as root only (the suite already ran as $(id -un))" >&2
    exit 1
fi
tests=$(ctest --test-dir "$build" -N -L unprivileged | sed -n 's/^ *Test *#[0-9]*: //p')
if [ -z "$tests" ]; then
    echo "No test in $build has the label unprivileged." >&2
    exit 1
fi

copy=$(mktemp -d /tmp/quillcast-unprivileged.XXXXXX)
trap 'rm -rf "$copy"' EXIT
mkdir -p "$copy/bin" "$copy/home" "$copy/tmp"
for test in $tests; do
    cp "$build/bin/$test" "$copy/bin/"
done
cp -R "$build/Resources" "$copy/Resources"
cp -R tests/fixtures "$copy/fixtures"
chown -R "$user:" "$copy"

failed=()
for test in $tests; do
    log="$copy/$test.log"
    echo "== $test as $user"
    if runuser -u "$user" -- env HOME="$copy/home" TMPDIR="$copy/tmp" QT_QPA_PLATFORM=offscreen QTEST_DISABLE_STACK_DUMP=1 \
        QUILLCAST_FIXTURES_DIR="$copy/fixtures" timeout 600 "$copy/bin/$test" >"$log" 2>&1; then
        # The skips left show what this user cannot check either.
        grep -E '^(SKIP|Totals)' "$log" || true
    else
        cat "$log"
        failed+=("$test")
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "Failed as $user: ${failed[*]}"
    exit 1
fi
