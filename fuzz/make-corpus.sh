#!/bin/bash
# Writes the fuzzers' seed files into the folder given as argument, one
# subfolder per fuzzer: conversion/, version1-body/, timestamp/. The seeds are
# built here byte by byte, and the larger generated ones by kvconv-fuzz-seeds
# (built beside the fuzzers) when its path is given; no binary file is kept in
# the repository.
#   fuzz/make-corpus.sh FOLDER [KVCONV-FUZZ-SEEDS]
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 FOLDER [KVCONV-FUZZ-SEEDS]" >&2
    exit 64
fi
out="$1"
mkdir -p "$out/conversion" "$out/version1-body" "$out/timestamp"

# Fields as little-endian hex text; put() turns hex text into bytes.
u32() { printf '%08x' $(($1 & 0xFFFFFFFF)) | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/'; }
text() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; }
put() { printf "$(printf '%s' "$1" | sed 's/../\\x&/g')" >"$2"; }
# The first Count bytes of hex text.
head_bytes() { printf '%s' "${1:0:$(($2 * 2))}"; }

# Doubles (little-endian bytes) of the times the seeds use.
d38000_375=000000000c8ee240
d38000_5=00000000108ee240
d38001_3125=000000002a8ee240
d38001_5=00000000308ee240
d38002_25=00000000488ee240
d38002_2916=55555555498ee240
nan=000000000000f87f
infinity=000000000000f07f

header="$(text $'\x03kvf')0100"
# Entry: start, end, project, the 4 extra bytes, comment length, comment.
entry() { printf '%s%s%s%s%s%s' "$1" "$2" "$(u32 "$3")" deadbeef "$(u32 "${#4}")" "$(text "$4")"; }
project() { printf '%s%s' "$(u32 "${#1}")" "$(text "$1")"; }

# The example of three entries, three projects and project 2 as the default.
example_body="$(u32 3)$(entry $d38001_3125 $d38001_5 1 'Angebot geschrieben')"
example_body+="$(entry $d38000_375 $d38000_5 0 '')$(entry $d38002_25 $d38002_2916 2 '')"
example_body+="$(u32 3)$(project Intern)$(project Kunde)$(project Urlaub)$(u32 2)"
example="$header$example_body"

c="$out/conversion"
put "$example" "$c/example.kvf"
# Cut off inside the header, the counts, the fixed bytes, a comment, a caption and the default.
for length in 3 5 8 20 36 40 50 70 110 125 130 137; do
    put "$(head_bytes "$example" "$length")" "$c/example-cut-$length.kvf"
done
put "$header" "$c/header-only.kvf"
put "$(text $'\x03kvf')0200" "$c/version-2.kvf"
put "$(text $'\x03kvf')0101" "$c/flag-1.kvf"
put "" "$c/empty.kvf"
put "$(u32 0xFFFFFFFF)" "$c/short-legacy.kvf"
put "$header$(u32 0xFFFFFFFF)$(entry $d38000_375 $d38000_5 1 'a')$(entry $d38001_3125 $d38001_5 2 'b')$(u32 0)$(u32 0)" \
    "$c/entry-count-max.kvf"
put "$header$(u32 1)$d38000_375$d38000_5$(u32 0)deadbeef$(u32 0x7FFFFFFF)4142" "$c/comment-too-long.kvf"
put "$header$(u32 2)$d38000_375$d38000_5$(u32 0)deadbeef$(u32 0xFFFFFFFF)$(entry $nan $infinity 1 'x')$(u32 2)$(u32 0xFFFFFFFF)$(project P)$(u32 1)" \
    "$c/negative-lengths.kvf"
put "$header$(u32 1)$(entry $d38000_375 $d38000_5 40 'hoch')$(u32 1)$(project Erstes)$(u32 40)" "$c/generated-captions.kvf"
put "$header$(u32 1)$(entry $d38000_375 $d38000_5 0x7FFFFFFF '')$(u32 0)$(u32 0)" "$c/project-number-max.kvf"
legacy_record() {
    local comment="$2"
    local record="$1$d38000_5$(printf '%016x' 0)$(printf '%02x' "${#comment}")$(text "$comment")"
    while [ ${#record} -lt 560 ]; do record+=00; done
    printf '%s' "$record"
}
legacy="$(legacy_record $d38000_375 'Altes Format')$(legacy_record $d38001_3125 '')"
put "$legacy" "$c/legacy.kvf"
put "${legacy}0102030405" "$c/legacy-cut.kvf"

# The body reader's input: one byte that picks the way the file is taken in
# (high bit set: mapped) and an allocation point to fail (low seven bits; 7f:
# none), then the body.
b="$out/version1-body"
for fail in 7f ff 00 01 02 03 05 08 80 81 82 83; do
    put "$fail$example_body" "$b/example-fail-$fail"
done
put "ff$(u32 0)$(u32 0)$(u32 0)" "$b/empty-body"
put "02$(u32 2)$(entry $d38000_375 $d38000_5 5 'eins')$(entry $d38001_3125 $d38001_5 9 'zwei')$(u32 1)$(project A)$(u32 9)" \
    "$b/generated-captions"

# Timestamps: the values whose texts are known, and the edges of the range.
t="$out/timestamp"
for value in 0000000000000000 0000000000000040 0000000000004e40 0000000000804e40 \
    00000000c0d5e140 00000000108ee240 923f1800108ee240 a2faffff1f8ee240 51fdffff1f8ee240 \
    000000000000d0bf 000000000000fcbf 00000000b22a25c1 00000000b42a25c1 00000000b52a25c1 \
    1dacffff40924641 0000000041924641 000000c0742a7641 $nan $infinity 000000000000f041 \
    2effffffffffef41 0000e0ffffffefc1 0100000000000000; do
    put "$value" "$t/$value"
done

if [ $# -eq 2 ]; then
    "$2" "$out"
fi
