#!/bin/bash
# What the sync of the new document before the rename (and of its folder
# after) costs: the signed 1 000 000-entry source converted to .kvx, by this
# build and by one without the sync, the target on the disk (the folder given)
# and on a tmpfs (/dev/shm), in interleaved rounds.
#   bench/durable-replacement.sh CLI-WITHOUT-SYNC [DISK-FOLDER] [ROUNDS]
set -euo pipefail
before="$1"
disk="${2:-${KVCONV_BENCH_DATA:-$(pwd)/build-bench/data}}"
rounds="${3:-10}"
extra_targets=
# shellcheck source=bench/build-tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/build-tools.sh"
mkdir -p "$disk"
source_file="$data/signed-1m-p50.kvf"
[ -s "$source_file" ] || "$generate" signed "$source_file" 1000000 50
memory="$(mktemp -d /dev/shm/kvconv-bench.XXXXXX)"
trap 'rm -rf "$memory"' EXIT
echo "disk: $(findmnt -no FSTYPE,SOURCE -T "$disk"); tmpfs: $(findmnt -no FSTYPE -T "$memory")"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
results="$(mktemp)"
for round in $(seq "$rounds"); do
    for variant in "without:$before" "with:$cli"; do
        for place in "disk:$disk" "tmpfs:$memory"; do
            name="${variant%%:*}"
            program="${variant#*:}"
            where="${place%%:*}"
            folder="${place#*:}"
            # an existing target, as most runs replace one
            [ -e "$folder/ziel.kvx" ] || cp "$source_file" "$folder/ziel.kvx"
            sync
            start="$(date +%s%N)"
            "$program" -q "$source_file" "$folder/ziel.kvx"
            end="$(date +%s%N)"
            echo "$name $where $(((end - start) / 1000000))" >>"$results"
        done
    done
done
rm -f "$disk/ziel.kvx"
echo "median wall ms over $rounds rounds (target $(stat -c %s "$memory/ziel.kvx") bytes):"
for where in disk tmpfs; do
    for name in without with; do
        printf '%-6s %-8s %s\n' "$where" "$name" \
            "$(awk -v n="$name" -v w="$where" '$1 == n && $2 == w { print $3 }' "$results" |
                sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] " (min " a[1] ", max " a[NR] ")" }')"
    done
done
rm -f "$results"
