#!/bin/bash
# Draws the application icon at 16, 32 and 48 pixels (PNG, for the window and
# the desktop) and as one ICO file (for the Windows program file), from the
# shapes in kvconv.mvg, which match kvconv.svg; the ICO holds each size in 16
# and in 256 colours (make-ico.py). Needs ImageMagick and python3.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
shapes="$(cat "$here/kvconv.mvg")"
for size in 16 32 48; do
    scale="$(awk -v s="$size" 'BEGIN { printf "%.6f", s / 48 }')"
    convert -size "${size}x${size}" xc:none -draw "scale $scale,$scale $shapes" \
        -define png:exclude-chunks=date,time -strip "$here/kvconv-$size.png"
done
python3 "$here/make-ico.py" "$here/kvconv.ico" "$here/kvconv-16.png" "$here/kvconv-32.png" "$here/kvconv-48.png"
