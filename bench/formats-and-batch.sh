#!/bin/bash
# Whole-process benchmark of the everyday formats and of many files at once,
# not part of the test run:
#   bench/formats-and-batch.sh
# 1. kvconv-cli writing kvx, xml, csv, json and xlsx from the signed
#    1 000 000-entry source (50 projects): median time, ratio to kvx, peak memory.
#    The workbook takes a few seconds a run (see docs/performance.md).
# 2. 200 signed sources of 25 000 entries: one call with -o against one call
#    per source, with the processor time of each (above the wall time when
#    more than one processor works).
# KVCONV_BENCH_BUILD, KVCONV_BENCH_DATA, KVCONV_BENCH_JOBS and KVCONV_BENCH_RUNS
# as for bench/run.sh.
set -euo pipefail
runs="${KVCONV_BENCH_RUNS:-10}"
# shellcheck source=bench/build-tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/build-tools.sh"
echo "Machine: $(nproc) cores; load average before timing: $(cut -d' ' -f1-3 /proc/loadavg)"

# 1. The formats in interleaved rounds (kvx, xml, csv, json, xlsx, then again), so that the
#    machine's drift hits all alike; the ratio is that of the medians. Hyperfine would run all
#    runs of one format before the next, and on a shared machine that moved the ratios by 0.2.
source="$data/signed-1m-p50.kvf"
[ -s "$source" ] || "$generate" signed "$source" 1000000 50
formats=(kvx xml csv json xlsx)
peaks=()
for format in "${formats[@]}"; do
    peaks+=("$(/usr/bin/time -f '%M' "$cli" -q -f "$format" "$source" \
        "$data/formats-out.$format" 2>&1 >/dev/null | tail -n 1)")
done
python3 - "$cli" "$source" "$data" "$runs" "${peaks[@]}" <<'PY'
import statistics, subprocess, sys, time
cli, source, data, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
formats = ["kvx", "xml", "csv", "json", "xlsx"]
peaks = dict(zip(formats, (int(p) for p in sys.argv[5:])))
times = {format: [] for format in formats}
for _ in range(runs):
    for format in formats:
        started = time.perf_counter()
        subprocess.run([cli, "-q", "-f", format, source, f"{data}/formats-out.{format}"], check=True)
        times[format].append(time.perf_counter() - started)
kvx = statistics.median(times["kvx"])
print(f"\n{runs} interleaved rounds")
print(f"{'format':8} {'median ms':>10} {'min':>8} {'max':>8} {'/ kvx':>7} {'peak MiB':>9}")
for format in formats:
    median = statistics.median(times[format])
    print(f"{format:8} {median * 1000:10.1f} {min(times[format]) * 1000:8.1f} "
          f"{max(times[format]) * 1000:8.1f} {median / kvx:7.2f} {peaks[format] / 1024:9.1f}")
PY
rm -f "$data"/formats-out.*

# 2. Many small files: one call for all of them against one call each.
batch="$data/batch"
mkdir -p "$batch/sources"
small="$data/signed-25k-p50.kvf"
[ -s "$small" ] || "$generate" signed "$small" 25000 50
for index in $(seq -w 1 200); do
    [ -s "$batch/sources/zeit-$index.kvf" ] || cp "$small" "$batch/sources/zeit-$index.kvf"
done
cat >"$batch/one-by-one.sh" <<SH
for file in "$batch"/sources/*.kvf; do
    name="\${file##*/}"
    "$cli" -q "\$file" "$batch/single/\${name%.kvf}.kvx" || exit
done
SH
batch_runs=$(((runs + 1) / 2))
hyperfine --style none --warmup 1 --runs "$batch_runs" --export-json "$data/batch.json" \
    --prepare "rm -rf $batch/single $batch/all; mkdir -p $batch/single" \
    -n "one call per file" "bash $batch/one-by-one.sh" \
    -n "one call with -o" "$cli -q -o $batch/all $batch/sources/*.kvf" >/dev/null
python3 - "$data/batch.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
single = results[0]["mean"]
print(f"\n200 files of 25 000 entries{'':14} {'mean ms':>9} {'±':>7} {'cpu ms':>9} {'cpu/wall':>9} {'speed-up':>9}")
for result in results:
    cpu = result["user"] + result["system"]
    print(f"{result['command']:40} {result['mean']*1000:9.1f} {result['stddev']*1000:7.1f} "
          f"{cpu*1000:9.1f} {cpu/result['mean']:9.2f} {single/result['mean']:9.2f}")
PY
# Each timed run cleared the other's folder: both ways once more, to compare what they wrote.
rm -rf "$batch/single" "$batch/all"
mkdir -p "$batch/single"
bash "$batch/one-by-one.sh"
"$cli" -q -o "$batch/all" "$batch"/sources/*.kvf
if ! diff -rq "$batch/single" "$batch/all" >/dev/null; then
    echo "The documents of -o differ from those of one call each." >&2
    exit 1
fi
echo "(documents of both ways identical; load average after: $(cut -d' ' -f1-3 /proc/loadavg))"
rm -rf "$batch/single" "$batch/all"
