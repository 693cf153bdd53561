#!/bin/bash
# Takes a picture of the real kvconv window under a virtual X server and puts
# it at docs/window.png. Needs xvfb, xauth and imagemagick; builds kvconv first
# when no program is given.
#   scripts/screenshot-window.sh [path/to/kvconv]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${1:-}"
if [ -z "$program" ]; then
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$root/build" --target kvconv -j "$(nproc)"
    program="$root/build/kvconv"
fi
output="$root/docs/window.png"
mkdir -p "$root/docs"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The picture is taken inside the X server's own session, so that nothing of
# the desktop the script may run in gets into it.
cat >"$work/take.sh" <<'INNER'
#!/bin/bash
set -euo pipefail
program="$1"
output="$2"
QT_QPA_PLATFORM=xcb "$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
# Without a window manager the window has no frame, and around it the screen
# stays black: the picture is the screen cut down to what is not black. Wait
# until the window shows, then give it time to finish painting.
shown=""
for _ in $(seq 1 100); do
    import -window root "$output"
    size="$(convert "$output" -trim -format '%w' info: 2>/dev/null)"
    if [ "$size" -gt 100 ]; then
        shown=yes
        break
    fi
    sleep 0.1
done
if [ -z "$shown" ]; then
    echo "the kvconv window did not appear" >&2
    exit 1
fi
sleep 1
import -window root "$output"
convert "$output" -trim +repage "$output"
INNER
chmod +x "$work/take.sh"
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96 -br" \
    "$work/take.sh" "$program" "$work/window.png"
# Without time stamps the file only changes when the picture does.
convert "$work/window.png" -strip -define png:exclude-chunks=date,time "$output"
echo "wrote $output"
