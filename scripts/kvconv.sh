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

case "$mode" in
run)
    build
    exec "$root/build/kvconv"
    ;;
test)
    build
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
