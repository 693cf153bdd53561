#!/bin/bash
# Start-up of the window kvconv, not part of the test run: the time from the program's start
# until its window is mapped, under a virtual X server without a window manager, beside a bare
# Qt window as the floor that Qt itself sets. Run it on an otherwise quiet machine.
#   bench/window-startup.sh [RUNS]     (default: 20 starts each, after one not counted)
# KVCONV_BENCH_BUILD  build folder (default: build-bench-window/ in the repository)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KVCONV_BENCH_BUILD:-$root/build-bench-window}"
runs="${1:-20}"

"$root/scripts/install-deps.sh"
"$root/scripts/install-deps.sh" "$root/bench/debian-packages.txt"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVCONV_BUILD_TESTS=OFF \
    -DKVCONV_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "${KVCONV_BENCH_JOBS:-2}" \
    --target kvconv kvconv-bench-window-startup kvconv-bench-bare-window

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
# A scratch home, so that nothing of the user's desktop set-up is read.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=xcb \
    xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
    bash -c '"$1" "$2" "$3" && "$1" "$2" "$4"' _ \
    "$build/kvconv-bench-window-startup" "$runs" "$build/kvconv" "$build/kvconv-bench-bare-window"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
