#!/bin/bash
# Writes the fuzzers' seed files into the folder given as argument, one
# subfolder per fuzzer: conversion/, version1-body/, timestamp/. Each source is
# described here field by field and made by kvconv-make-source (built beside
# the tests and fuzzers), with a few generated larger ones; no binary file is
# kept in the repository.
#   fuzz/make-corpus.sh FOLDER KVCONV-MAKE-SOURCE
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 FOLDER KVCONV-MAKE-SOURCE" >&2
    exit 64
fi
out="$1"
make_source="$2"
mkdir -p "$out/conversion" "$out/version1-body" "$out/timestamp"

# The description on standard input made into the file named.
source() { "$make_source" "$1"; }
# A file's bytes with its first Count bytes left off, or kept alone.
without_head() { tail -c "+$(($2 + 1))" "$1"; }
# The body fuzzer's input: one byte that picks the way the file is taken in
# (high bit set: mapped) and an allocation point to fail (low seven bits; 7f:
# none), then the body.
body_input() { { printf "\\x$1"; cat; } >"$2"; }

# The example of three entries, three projects and project 2 as the default.
example_body='extra deadbeef
u32 3
entry 2004-01-15 07:30 2004-01-15 12:00 1 Angebot geschrieben
entry 2004-01-14 09:00 2004-01-14 12:00 0
entry 2004-01-16 06:00 2004-01-16 07:00 2
u32 3
project Intern
project Kunde
project Urlaub
u32 2'

c="$out/conversion"
printf 'header\n%s\n' "$example_body" | source "$c/example.kvf"
# Cut off inside the header, the counts, the fixed bytes, a comment, a caption and the default.
for length in 3 5 8 20 36 40 50 70 110 125 130 137; do
    printf 'header\n%s\ncut %s\n' "$example_body" "$length" | source "$c/example-cut-$length.kvf"
done
echo header | source "$c/header-only.kvf"
echo 'header 2 0' | source "$c/version-2.kvf"
echo 'header 1 1' | source "$c/flag-1.kvf"
source "$c/empty.kvf" </dev/null
echo 'u32 0xFFFFFFFF' | source "$c/short-legacy.kvf"
source "$c/entry-count-max.kvf" <<'SOURCE'
header
extra deadbeef
u32 0xFFFFFFFF
entry 2004-01-14 09:00 2004-01-14 12:00 1 a
entry 2004-01-15 07:30 2004-01-15 12:00 2 b
u32 0
u32 0
SOURCE
source "$c/comment-too-long.kvf" <<'SOURCE'
header
u32 1
time 2004-01-14 09:00
time 2004-01-14 12:00
u32 0
hex deadbeef
u32 0x7FFFFFFF
text AB
SOURCE
source "$c/negative-lengths.kvf" <<'SOURCE'
header
extra deadbeef
u32 2
time 2004-01-14 09:00
time 2004-01-14 12:00
u32 0
hex deadbeef
u32 0xFFFFFFFF
entry nan inf 1 x
u32 2
u32 0xFFFFFFFF
project P
u32 1
SOURCE
source "$c/generated-captions.kvf" <<'SOURCE'
header
extra deadbeef
u32 1
entry 2004-01-14 09:00 2004-01-14 12:00 40 hoch
u32 1
project Erstes
u32 40
SOURCE
source "$c/project-number-max.kvf" <<'SOURCE'
header
extra deadbeef
u32 1
entry 2004-01-14 09:00 2004-01-14 12:00 0x7FFFFFFF
u32 0
u32 0
SOURCE
legacy='legacy 2004-01-14 09:00 2004-01-14 12:00 Altes Format
legacy 2004-01-15 07:30 2004-01-14 12:00'
echo "$legacy" | source "$c/legacy.kvf"
printf '%s\nhex 0102030405\n' "$legacy" | source "$c/legacy-cut.kvf"
"$make_source" signed "$c/generated-signed.kvf" 40 4
"$make_source" generated "$c/generated-captions-many.kvf" 30 200
"$make_source" legacy "$c/generated-legacy.kvf" 12

b="$out/version1-body"
echo "$example_body" | source "$b/example"
for fail in 7f ff 00 01 02 03 05 08 80 81 82 83; do
    body_input "$fail" "$b/example-fail-$fail" <"$b/example"
done
rm "$b/example"
printf 'u32 0\nu32 0\nu32 0\n' | source "$b/empty"
body_input ff "$b/empty-body" <"$b/empty"
rm "$b/empty"
source "$b/captions" <<'SOURCE'
extra deadbeef
u32 2
entry 2004-01-14 09:00 2004-01-14 12:00 5 eins
entry 2004-01-15 07:30 2004-01-15 12:00 9 zwei
u32 1
project A
u32 9
SOURCE
body_input 02 "$b/generated-captions" <"$b/captions"
rm "$b/captions"
# Generated sources as bodies: read into memory, mapped, and failing the third allocation point.
without_head "$c/generated-signed.kvf" 6 | body_input 7f "$b/generated-signed-read"
without_head "$c/generated-signed.kvf" 6 | body_input ff "$b/generated-signed-mapped"
without_head "$c/generated-captions-many.kvf" 6 | body_input 02 "$b/generated-captions-fail-02"

# Timestamps: the values whose texts are known, and the edges of the range.
t="$out/timestamp"
for value in 0000000000000000 0000000000000040 0000000000004e40 0000000000804e40 \
    00000000c0d5e140 00000000108ee240 923f1800108ee240 a2faffff1f8ee240 51fdffff1f8ee240 \
    000000000000d0bf 000000000000fcbf 00000000b22a25c1 00000000b42a25c1 00000000b52a25c1 \
    1dacffff40924641 0000000041924641 000000c0742a7641 000000000000f87f 000000000000f07f \
    000000000000f041 2effffffffffef41 0000e0ffffffefc1 0100000000000000; do
    echo "hex $value" | source "$t/$value"
done
