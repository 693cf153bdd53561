#!/bin/bash
# Fails when `PROGRAM --help` names an option that the manual page does not
# mention. Every token of the help text that looks like an option counts
# (-x, --name, --name=VALUE as --name, and -- itself), so that an option added
# later is checked without touching this script.
#   check-man-options.sh PROGRAM MANUAL-PAGE-SOURCE
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 PROGRAM MANUAL-PAGE-SOURCE" >&2
    exit 64
fi
program="$1"
page="$2"

help="$("$program" --help)"
# The page as text: groff writes a minus as \- and switches fonts with \fB, \f(BI, \f[B].
text="$(sed -e 's/\\-/-/g' -e 's/\\(hy/-/g' -e 's/\\f\[[^]]*\]//g' -e 's/\\f([A-Z][A-Z]//g' \
    -e 's/\\f[A-Z0-9]//g' "$page")"

mapfile -t options < <(printf '%s\n' "$help" |
    grep -oE '(^|[][[:space:],(|])(--?[A-Za-z0-9][A-Za-z0-9_-]*|--)([][[:space:],)|=]|$)' |
    sed -E 's/^[^-]*//; s/[^A-Za-z0-9_-]+$//' | LC_ALL=C sort -u)
if [ ${#options[@]} -eq 0 ]; then
    echo "found no option in the output of $program --help" >&2
    exit 1
fi

missing=()
for option in "${options[@]}"; do
    if ! grep -qE -- "(^|[^A-Za-z0-9_-])${option}([^A-Za-z0-9_-]|$)" <<<"$text"; then
        missing+=("$option")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "options missing from $(basename "$page"): ${missing[*]}" >&2
    exit 1
fi
echo "$(basename "$page") mentions all ${#options[@]} options of $program --help: ${options[*]}"
