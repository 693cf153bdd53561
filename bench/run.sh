#!/bin/bash
# Whole-process benchmark of kvconv-cli, not part of the test run:
#   bench/run.sh            build (Release), generate the sources, time, report
#   bench/run.sh --quick    fewer runs, no micro-benchmarks
# KVCONV_BENCH_BUILD  build folder (default: build-bench/ in the repository)
# KVCONV_BENCH_DATA   folder for the generated files; it holds a few GiB
#                     (default: data/ in the build folder, so cp and kvconv-cli
#                     work on the same disk)
# KVCONV_BENCH_JOBS   parallel compile jobs (default: 2)
# KVCONV_BENCH_RUNS   hyperfine runs per command (default: 10)
set -euo pipefail
runs="${KVCONV_BENCH_RUNS:-10}"
quick=0
if [ "${1:-}" = "--quick" ]; then
    quick=1
    runs="${KVCONV_BENCH_RUNS:-3}"
fi

# The benchmark's own tools (installed only when missing) and a Release build.
extra_targets=kvconv-microbench
# shellcheck source=bench/build-tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/build-tools.sh"

# name  kind  arguments   (kept when already there: the generator is deterministic)
cases=(
    "signed-10k-p50        signed    10000 50"
    "signed-100k-p50       signed    100000 50"
    "signed-1m-p50         signed    1000000 50"
    "signed-10k-p10000     signed    10000 10000"
    "signed-100k-p10000    signed    100000 10000"
    "signed-1m-p10000      signed    1000000 10000"
    "legacy-1m             legacy    1000000"
    "generated-10k-p10k    generated 10000 10000"
    "generated-10k-p100k   generated 10000 100000"
    "generated-10k-p1m     generated 10000 1000000"
)
for line in "${cases[@]}"; do
    read -r name kind arguments <<<"$line"
    if [ ! -s "$data/$name.kvf" ]; then
        # shellcheck disable=SC2086
        "$generate" "$kind" "$data/$name.kvf" $arguments
    fi
done

echo
echo "Machine: $(nproc) cores; load average before timing: $(cut -d' ' -f1-3 /proc/loadavg)"
report="$data/report.txt"
: >"$report"
for line in "${cases[@]}"; do
    read -r name _ <<<"$line"
    source="$data/$name.kvf"
    target="$data/$name.kvx"
    sized="$data/$name.sized"
    copy="$data/$name.copy"
    rm -f "$target" "$copy"
    "$cli" "$source" "$target" >/dev/null
    # The copy floor: cp of a file exactly as large as the target.
    cp "$target" "$sized"
    source_bytes="$(stat -c %s "$source")"
    target_bytes="$(stat -c %s "$target")"
    # Peak resident memory of one conversion, in KiB.
    peak="$(/usr/bin/time -f '%M' "$cli" "$source" "$target" 2>&1 >/dev/null | tail -n 1)"
    json="$data/$name.json"
    hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$json" \
        --prepare "rm -f $target $copy" \
        -n kvconv "$cli $source $target" \
        -n cp "cp $sized $copy" >/dev/null
    rm -f "$copy" "$sized"
    python3 - "$json" "$name" "$source_bytes" "$target_bytes" "$peak" \
        >>"$report" <<'PY'
import json, sys
path, name, source, target, peak = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
results = {r["command"]: r for r in json.load(open(path))["results"]}
kv, cp = results["kvconv"], results["cp"]
peak_bytes = peak * 1024
allowed = 1.5 * (source + target) + 16 * 2**20
print(f"{name:22} {source/2**20:9.1f} {target/2**20:9.1f} "
      f"{kv['mean']*1000:9.1f} ±{kv['stddev']*1000:6.1f} {kv['min']*1000:9.1f} "
      f"{cp['mean']*1000:9.1f} {kv['mean']/cp['mean']:7.2f} "
      f"{peak_bytes/2**20:9.1f} {allowed/2**20:9.1f} {'ok' if peak_bytes <= allowed else 'OVER'}")
PY
    rm -f "$target"
done
echo
printf '%-22s %9s %9s %18s %9s %9s %7s %9s %9s\n' case "src MiB" "kvx MiB" \
    "kvconv ms (mean)" "min ms" "cp ms" "ratio" "peak MiB" "limit MiB"
cat "$report"
echo "(ratio = mean kvconv-cli time / mean time of cp of the finished target on the same disk;"
echo " limit = 1.5 x (source + target) + 16 MiB; load average after: $(cut -d' ' -f1-3 /proc/loadavg))"

if [ "$quick" -eq 0 ]; then
    echo
    "$build/kvconv-microbench" --benchmark_min_time=0.5
fi
