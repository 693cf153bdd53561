#!/bin/bash
# What the check of the records costs, not part of the test run:
#   bench/record-check.sh [BASELINE-REVISION]
# Builds kvconv-cli of this tree and of BASELINE-REVISION (default: the tag
# rooms-moved, the last revision without the check) and times, in interleaved
# rounds so that the machine's drift hits all alike: the kvx conversion of the
# signed 1 000 000-entry source (50 projects) by both, and `--check` of it
# alone. The generated days run far past today, which the check would take
# for implausible dates and then sort no further; the source's time of change
# is set to the year 2400, so that every entry goes through the whole check.
# With KVCONV_BENCH_CPUS (e.g. "0,1") every run is bound to those processors,
# as on a small machine. KVCONV_BENCH_BUILD, KVCONV_BENCH_DATA,
# KVCONV_BENCH_JOBS and KVCONV_BENCH_RUNS (default 21) as for bench/run.sh.
set -euo pipefail
runs="${KVCONV_BENCH_RUNS:-21}"
baseline_revision="${1:-rooms-moved}"
# shellcheck source=bench/build-tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/build-tools.sh"

baseline_tree="$build/baseline-source"
baseline_build="$build/baseline-build"
rm -rf "$baseline_tree"
mkdir -p "$baseline_tree"
git -C "$root" archive "$baseline_revision" | tar -x -C "$baseline_tree"
cmake -S "$baseline_tree" -B "$baseline_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKVCONV_BUILD_WINDOW=OFF -DKVCONV_BUILD_TESTS=OFF >/dev/null
cmake --build "$baseline_build" -j "$jobs" --target kvconv-cli >/dev/null
baseline="$baseline_build/kvconv-cli"

source_file="$data/signed-1m-p50-plausible.kvf"
[ -s "$source_file" ] || "$generate" signed "$source_file" 1000000 50
touch -d "2400-01-01" "$source_file"
echo "Machine: $(nproc) cores; load average before timing: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Baseline: $baseline_revision; processors: ${KVCONV_BENCH_CPUS:-all}"
python3 - "$baseline" "$cli" "$source_file" "$data" "$runs" "${KVCONV_BENCH_CPUS:-}" <<'PY'
import statistics, subprocess, sys, time
baseline, cli, source, data, runs, cpus = sys.argv[1:7]
bound = ["taskset", "-c", cpus] if cpus else []
commands = {
    "kvx, baseline": [baseline, "-q", source, f"{data}/check-baseline.kvx"],
    "kvx, with the check": [cli, "-q", source, f"{data}/check-new.kvx"],
    "--check alone": [cli, "--check", source],
}
times = {name: [] for name in commands}
for _ in range(int(runs)):
    for name, command in commands.items():
        start = time.perf_counter()
        subprocess.run(bound + command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times[name].append(time.perf_counter() - start)
base = statistics.median(times["kvx, baseline"])
for name, values in times.items():
    median = statistics.median(values)
    print(f"{name:22s} median {median * 1000:7.1f} ms  min {min(values) * 1000:7.1f} ms"
          f"  {100 * (median / base - 1):+6.1f} % against the baseline's median")
same = open(f"{data}/check-baseline.kvx", "rb").read() == open(f"{data}/check-new.kvx", "rb").read()
print("kvx documents byte for byte equal:", same)
PY
