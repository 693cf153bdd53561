#!/bin/bash
# Whole-process benchmark of the formats for other programs, not part of the
# test run:
#   bench/exchange-formats.sh
# kvconv-cli writing kvx, timeclock, ics and timewarrior from the signed
# 1 000 000-entry source (50 projects), in interleaved rounds: median time,
# ratio to kvx (the goal: at most 2), peak memory. The time order (a sort of
# every entry) and, for ics and timewarrior, the zone's rules (Europe/Berlin)
# are in the figures.
# KVCONV_BENCH_BUILD, KVCONV_BENCH_DATA, KVCONV_BENCH_JOBS and KVCONV_BENCH_RUNS
# as for bench/run.sh.
set -euo pipefail
runs="${KVCONV_BENCH_RUNS:-10}"
# shellcheck source=bench/build-tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/build-tools.sh"
echo "Machine: $(nproc) cores; load average before timing: $(cut -d' ' -f1-3 /proc/loadavg)"

source="$data/signed-1m-p50.kvf"
[ -s "$source" ] || "$generate" signed "$source" 1000000 50
formats=(kvx timeclock ics timewarrior)
peaks=()
for format in "${formats[@]}"; do
    peaks+=("$(/usr/bin/time -f '%M' "$cli" -q --timezone=Europe/Berlin -f "$format" "$source" \
        "$data/exchange-out.$format" 2>&1 >/dev/null | tail -n 1)")
done
python3 - "$cli" "$source" "$data" "$runs" "${peaks[@]}" <<'PY'
import os, statistics, subprocess, sys, time
cli, source, data, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
formats = ["kvx", "timeclock", "ics", "timewarrior"]
peaks = dict(zip(formats, (int(p) for p in sys.argv[5:])))
times = {format: [] for format in formats}
for _ in range(runs):
    for format in formats:
        started = time.perf_counter()
        # Exit status 3: the generated source has entries a format leaves out (told, not timed apart).
        status = subprocess.run([cli, "-q", "--timezone=Europe/Berlin", "-f", format, source,
                                 f"{data}/exchange-out.{format}"], stderr=subprocess.DEVNULL).returncode
        assert status in (0, 3), (format, status)
        times[format].append(time.perf_counter() - started)
kvx = statistics.median(times["kvx"])
print(f"\n{runs} interleaved rounds")
print(f"{'format':12} {'median ms':>10} {'min':>8} {'max':>8} {'/ kvx':>7} {'peak MiB':>9} {'MB out':>7}")
for format in formats:
    median = statistics.median(times[format])
    size = os.path.getsize(f"{data}/exchange-out.{format}") / 1e6
    print(f"{format:12} {median * 1000:10.1f} {min(times[format]) * 1000:8.1f} "
          f"{max(times[format]) * 1000:8.1f} {median / kvx:7.2f} {peaks[format] / 1024:9.1f} {size:7.1f}")
PY
rm -f "$data"/exchange-out.*
