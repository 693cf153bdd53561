#!/bin/bash
# Takes a picture of the Windows window kvconv.exe under Wine on a virtual X
# server, at docs/window-windows.png: the window in Wine's own desktop (which
# draws the title bar as Windows does), with a source given on its command line.
# Needs wine, xvfb, xauth and imagemagick; builds kvconv.exe with the Windows
# cross build when no program is given.
#   scripts/screenshot-window-windows.sh [path/to/kvconv.exe]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${1:-}"
if [ -z "$program" ]; then
    cmake -S "$root" -B "$root/build-windows" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DKVCONV_BUILD_WINDOW=OFF -DKVCONV_BUILD_TESTS=OFF >/dev/null
    cmake --build "$root/build-windows" --target kvconv_native
    program="$root/build-windows/kvconv.exe"
fi
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
output="$root/docs/window-windows.png"
wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export WINEPREFIX="$work/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    LC_ALL=C.UTF-8
mkdir -p "$WINEPREFIX"
"$wine" wineboot --init >/dev/null 2>&1 || true
# Wine's own fonts, where its package put them, in the prefix's font folder, which
# Wine reads whatever its build looks for: the title bar's symbols and "MS Sans Serif".
for font in /usr/share/wine/fonts/*; do
    [ -f "$font" ] && cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
done
# A source in a folder as a user would have it: C:\Zeiten\Stunden.kvf.
mkdir -p "$WINEPREFIX/drive_c/Zeiten"
printf '\003kvf\001\000' >"$WINEPREFIX/drive_c/Zeiten/Stunden.kvf"

# The desktop is a little larger than the window, which stands in its middle.
xvfb-run -a -s "-screen 0 800x600x24" bash -c '
    "$1" explorer /desktop=kvconv,452x172 "$2" "$3" >/dev/null 2>&1 &
    for _ in $(seq 1 100); do
        xwininfo -root -tree | grep -q "kvconv - Wine desktop" && break
        sleep 0.1
    done
    for _ in $(seq 1 100); do
        xwininfo -root -tree | grep -q "\"Kalvor Converter\"" && break
        sleep 0.1
    done
    sleep 2
    # The desktop stands at the top left of the screen.
    import -window root -crop 452x172+0+0 "$4"
    "$1" wineboot --end-session >/dev/null 2>&1 || true
' screenshot "$wine" "$program" 'C:\Zeiten\Stunden.kvf' "$work/shot.png"
convert "$work/shot.png" +repage -strip "$output"
echo "$output"
