#!/bin/bash
# The whole set-up in one command, on a fresh Debian 12 machine as root:
#   scripts/kvconv.sh run    install what is missing, build, start the window
#   scripts/kvconv.sh test   install what is missing, build, run every test
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mode="${1:-run}"
jobs="$(nproc)"

"$root/scripts/install-deps.sh"

build() {
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
    cmake --build "$root/build" -j "$jobs"
}

# The npm spreadsheet readers of the tests, at the versions of
# tests/package-lock.json, installed again when the lock file has changed.
npm_readers() {
    local installed="$root/tests/node_modules/.package-lock.json"
    if [ ! -f "$installed" ] || [ "$root/tests/package-lock.json" -nt "$installed" ]; then
        (cd "$root/tests" && npm ci --no-audit --no-fund --loglevel=error)
    fi
}

case "$mode" in
run)
    build
    exec "$root/build/kvconv"
    ;;
test)
    build
    npm_readers
    "$root/scripts/ci-style.sh" "$root/build"
    (cd "$root/build" && ctest --output-on-failure -j "$jobs")
    "$root/scripts/ci-package.sh"
    "$root/scripts/ci-sanitize.sh"
    "$root/scripts/ci-fuzz.sh"
    "$root/scripts/ci-windows.sh"
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 64
    ;;
esac
