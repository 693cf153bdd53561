#!/bin/bash
# kvconv --help and --version answer on standard output and end by themselves,
# without a display: a window would fail at once here.
#   help-without-window.sh PROGRAM VERSION
set -euo pipefail
program="$1"
version="$2"
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0
check() {
    local expected="$1"
    shift
    local status=0
    timeout 20 "$program" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
    if [ "$status" -ne 0 ] || [ -s "$scratch/err" ] || ! grep -qxF -- "$expected" "$scratch/out"; then
        echo "kvconv $*: status $status, standard output:" >&2
        cat "$scratch/out" >&2
        echo "standard error:" >&2
        cat "$scratch/err" >&2
        failed=1
    fi
}
check "Aufruf: kvconv [DATEI]" --help
check "Aufruf: kvconv [DATEI]" -h
check "kvconv $version" --version
check "kvconv $version" -V
# After Qt's own options too.
check "kvconv $version" -platform offscreen --version
# Without them a display is needed, and its absence is no success.
if timeout 20 "$program" >/dev/null 2>&1 </dev/null; then
    echo "kvconv without a display ended with 0" >&2
    failed=1
fi
exit "$failed"
