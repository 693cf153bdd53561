#!/bin/bash
# Time and peak memory of kvconv-cli on four source files whose sizes are
# hostile; a benchmark that prints figures, not a test.
#   bench/hostile-sizes.sh [KVCONV-CLI]   (default: build/kvconv-cli)
# Needs /usr/bin/time (Debian package "time").
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:-$root/build/kvconv-cli}"
if [ ! -x "$cli" ]; then
    echo "no kvconv-cli at $cli; build it first or name it" >&2
    exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The sources are described field by field and made by kvconv-make-source,
# built beside kvconv-cli; every entry lasts from 09:00 to 12:00 on 14 January 2004.
make_source="$(dirname "$cli")/kvconv-make-source"
if [ ! -x "$make_source" ]; then
    echo "no kvconv-make-source beside $cli; build it first" >&2
    exit 1
fi
day='2004-01-14 09:00 2004-01-14 12:00'
printf 'header\nu32 0xFFFFFFFF\nentry %s 0 eins\nentry %s 0\nu32 0\nu32 0\n' "$day" "$day" |
    "$make_source" "$work/entry-count-max.kvf"
printf 'header\nu32 1\ntime 2004-01-14 09:00\ntime 2004-01-14 12:00\nu32 0\nu32 0\nu32 0x7FFFFFFF\ntext AB\n' |
    "$make_source" "$work/comment-claims-2GiB.kvf"
printf 'header\nu32 1\nentry %s 0x7FFFFFFF\nu32 0\nu32 0\n' "$day" |
    "$make_source" "$work/project-number-max.kvf"
{
    printf 'header\nu32 10000\n'
    for ((index = 0; index < 9999; ++index)); do echo "entry $day $((index * 100 + 1))"; done
    printf 'entry %s 1000000\nu32 0\nu32 0\n' "$day"
} | "$make_source" "$work/project-1000000-10000-entries.kvf"

printf '%-34s %8s %6s %10s %14s\n' source bytes exit seconds "peak RSS KiB"
for name in entry-count-max comment-claims-2GiB project-number-max project-1000000-10000-entries; do
    source="$work/$name.kvf"
    set +e
    /usr/bin/time -v -o "$work/time.txt" "$cli" "$source" "$work/$name.kvx" >/dev/null 2>"$work/err.txt"
    status=$?
    set -e
    seconds="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")"
    peak="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")"
    printf '%-34s %8s %6s %10s %14s\n' "$name" "$(stat -c %s "$source")" "$status" "$seconds" "$peak"
    if [ -s "$work/err.txt" ]; then
        sed 's/^/    kvconv-cli: /' "$work/err.txt"
    fi
done
