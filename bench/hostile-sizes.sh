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

# Fields as printf escapes, collected in $bytes and written at once, without
# starting a process per field.
bytes=''
u32() {
    local v=$(($1 & 0xFFFFFFFF))
    printf -v field '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $((v >> 8 & 255)) \
        $((v >> 16 & 255)) $((v >> 24 & 255))
    bytes+="$field"
}
raw() { bytes+="$1"; }
flush() {
    printf "$bytes" >"$1"
    bytes=''
}
header() { raw '\x03kvf\x01\x00'; }
# 38000.375 and 38000.5 (14 January 2004, 09:00 to 12:00) as doubles.
times() { raw '\x00\x00\x00\x00\x0c\x8e\xe2\x40\x00\x00\x00\x00\x10\x8e\xe2\x40'; }
entry() { # project, comment length, comment bytes
    times
    u32 "$1"
    u32 0
    u32 "$2"
    raw "${3:-}"
}

header; u32 0xFFFFFFFF; entry 0 4 eins; entry 0 0; u32 0; u32 0
flush "$work/entry-count-max.kvf"
header; u32 1; entry 0 0x7FFFFFFF AB
flush "$work/comment-claims-2GiB.kvf"
header; u32 1; entry 0x7FFFFFFF 0; u32 0; u32 0
flush "$work/project-number-max.kvf"
header; u32 10000
for ((index = 0; index < 9999; ++index)); do entry $((index * 100 + 1)) 0; done
entry 1000000 0; u32 0; u32 0
flush "$work/project-1000000-10000-entries.kvf"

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
