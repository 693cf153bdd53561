#!/bin/bash
# Benchmark of the PDF timesheet, not part of the test run:
#   bench/timesheet.sh
# 1. A year of a freelancer's records (2 000 entries, 5 projects): median wall
#    time of 10 runs, pages, bytes.
# 2. The signed 1 000 000-entry source (50 projects): wall time, peak memory
#    beside that of the .kvx document, pages, bytes.
# 3. The 100 000-entry source (50 projects) against the floor: the same pages
#    laid out by pango and drawn by cairo with nothing else
#    (kvconv-bench-timesheet-floor): median wall time of 5 runs each, the ratio.
# 4. Where the time of a 20 000-entry timesheet goes, by library (perf, when
#    it is installed).
# KVCONV_BENCH_BUILD, KVCONV_BENCH_DATA and KVCONV_BENCH_JOBS as for bench/run.sh.
set -euo pipefail
extra_targets=kvconv-bench-timesheet-floor
# shellcheck source=bench/build-tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/build-tools.sh"
echo "Machine: $(nproc) cores; load average before timing: $(cut -d' ' -f1-3 /proc/loadavg)"

pages() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }

year="$data/timesheet-year.kvf"
[ -s "$year" ] || "$generate" signed "$year" 2000 5
times=()
for _ in $(seq 10); do
    times+=("$(/usr/bin/time -f '%e' "$cli" -q "$year" "$data/timesheet-year.pdf" 2>&1 >/dev/null | tail -n 1)")
done
median="$(printf '%s\n' "${times[@]}" | sort -n | sed -n 5p)"
echo "year, 2 000 entries: median ${median} s of 10 runs, $(pages "$data/timesheet-year.pdf") pages," \
    "$(stat -c %s "$data/timesheet-year.pdf") bytes"

million="$data/signed-1m-p50.kvf"
[ -s "$million" ] || "$generate" signed "$million" 1000000 50
measure() { # format -> "seconds peak-KiB"
    /usr/bin/time -f '%e %M' "$cli" -q -f "$1" "$million" "$data/timesheet-1m.$1" 2>&1 >/dev/null | tail -n 1
}
read -r kvx_seconds kvx_peak <<<"$(measure kvx)"
read -r pdf_seconds pdf_peak <<<"$(measure pdf)"
echo "1 000 000 entries, kvx: ${kvx_seconds} s, peak $((kvx_peak / 1024)) MiB"
echo "1 000 000 entries, pdf: ${pdf_seconds} s, peak $((pdf_peak / 1024)) MiB" \
    "($(((pdf_peak - kvx_peak) / 1024)) MiB above kvx), $(pages "$data/timesheet-1m.pdf") pages," \
    "$(stat -c %s "$data/timesheet-1m.pdf") bytes"
rm -f "$data/timesheet-1m.kvx" "$data/timesheet-1m.pdf"

hundred="$data/signed-100k-p50.kvf"
[ -s "$hundred" ] || "$generate" signed "$hundred" 100000 50
floor="$build/kvconv-bench-timesheet-floor"
median5() { sort -n | sed -n 3p; }
ours=()
floors=()
for _ in $(seq 5); do
    ours+=("$(/usr/bin/time -f '%e' "$cli" -q "$hundred" "$data/timesheet-100k.pdf" 2>&1 >/dev/null | tail -n 1)")
    floors+=("$(/usr/bin/time -f '%e' "$floor" "$hundred" "$data/timesheet-100k-floor.pdf" 2>&1 >/dev/null | tail -n 1)")
done
ours_median="$(printf '%s\n' "${ours[@]}" | median5)"
floor_median="$(printf '%s\n' "${floors[@]}" | median5)"
echo "100 000 entries: ${ours_median} s, the floor ${floor_median} s," \
    "$(awk -v a="$ours_median" -v b="$floor_median" 'BEGIN { printf "%.2f", a / b }') x the floor;" \
    "$(pages "$data/timesheet-100k.pdf") pages (the floor's $(pages "$data/timesheet-100k-floor.pdf"))"
rm -f "$data/timesheet-100k.pdf" "$data/timesheet-100k-floor.pdf"

if command -v perf >/dev/null; then
    part="$data/timesheet-20k.kvf"
    [ -s "$part" ] || "$generate" signed "$part" 20000 50
    perf record -q -o "$data/timesheet.perf" "$cli" -q "$part" "$data/timesheet-20k.pdf" 2>/dev/null
    echo "Where the time of 20 000 entries goes (share of samples by library):"
    perf report -q -i "$data/timesheet.perf" --sort dso 2>/dev/null | head -n 12
fi
