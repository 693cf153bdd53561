#!/bin/bash
# Runs a window test on an X display of its own (Xvfb), with the window manager
# openbox or without any, as a person's desktop would be.
#   under-xvfb.sh with-window-manager|without-window-manager PROGRAM [ARGUMENTS...]
set -euo pipefail
mode="$1"
shift
for tool in xvfb-run xprop; do
    if ! command -v "$tool" > /dev/null; then
        echo "$tool is missing (scripts/debian-packages.txt)" >&2
        exit 1
    fi
done
export QT_QPA_PLATFORM=xcb
inner='
set -euo pipefail
if [ "$0" = with-window-manager ]; then
    openbox --sm-disable > /dev/null 2>&1 &
    manager=$!
    trap "kill $manager 2> /dev/null || true" EXIT
    # The window manager is there once it has named itself on the root window.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id" && break
        sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"
fi
"$@"
'
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c "$inner" "$mode" "$@"
