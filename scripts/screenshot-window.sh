#!/bin/bash
# Takes pictures of the real kvconv window under a virtual X server: the window
# at docs/window.png, and its save dialog with the list of document formats open
# at docs/save-dialog.png. Needs xvfb, xauth, imagemagick and xdotool; builds
# kvconv first when no program is given.
#   scripts/screenshot-window.sh [path/to/kvconv]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${1:-}"
if [ -z "$program" ]; then
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$root/build" --target kvconv kvconv-make-source -j "$(nproc)"
    program="$root/build/kvconv"
fi
# The source is made by kvconv-make-source, built beside the program.
makeSource="$(dirname "$(realpath "$program")")/kvconv-make-source"
output="$root/docs/window.png"
dialogOutput="$root/docs/save-dialog.png"
mkdir -p "$root/docs"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The picture is taken inside the X server's own session, so that nothing of
# the desktop the script may run in gets into it.
# A source to start with, and two earlier documents for the dialog to list.
mkdir -p "$work/Zeiten" "$work/home"
echo header | "$makeSource" "$work/Zeiten/Stunden.kvf"
for week in 1 2; do
    {
        printf '<kvx version="1.0">\r\n<data>\r\n'
        for _ in $(seq 1 40); do
            printf '<item start="20260105080000" end="20260105163000" project="1"/>\r\n'
        done
        printf '</data>\r\n</kvx>'
    } >"$work/Zeiten/Woche $week.kvx"
    touch -d "2026-01-0$((week + 4)) 17:0$week" "$work/Zeiten/Woche $week.kvx"
done
cat >"$work/take.sh" <<'INNER'
#!/bin/bash
set -euo pipefail
program="$1"
output="$2"
dialogOutput="$3"
source="$4"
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
kill "$pid"
wait "$pid" 2>/dev/null || true
# Again with a source, whose name the save dialog then proposes.
QT_QPA_PLATFORM=xcb "$program" "$source" &
pid=$!
sleep 1.5
# The keyboard is on the source's "Durchsuchen..."; three Tabs reach the target's, Space opens
# its dialog (over the window), Tab reaches the list of formats and Alt+Down opens it.
xdotool key Tab Tab Tab space
sleep 1.5
xdotool key Tab
sleep 0.3
xdotool key alt+Down
sleep 0.7
import -window root "$dialogOutput"
convert "$dialogOutput" -trim +repage "$dialogOutput"
INNER
chmod +x "$work/take.sh"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96 -br" \
    "$work/take.sh" "$program" "$work/window.png" "$work/save-dialog.png" \
    "$work/Zeiten/Stunden.kvf"
# Without time stamps the files only change when the pictures do.
convert "$work/window.png" -strip -define png:exclude-chunks=date,time "$output"
convert "$work/save-dialog.png" -strip -define png:exclude-chunks=date,time "$dialogOutput"
echo "wrote $output and $dialogOutput"
