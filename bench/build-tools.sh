# Sourced by the benchmark scripts: installs their tools, builds a Release
# copy of kvconv-cli and the source generator (and of $extra_targets, when
# the script sets it) and sets root, build, data, jobs, cli and generate. KVCONV_BENCH_BUILD, KVCONV_BENCH_DATA and KVCONV_BENCH_JOBS as for
# bench/run.sh.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KVCONV_BENCH_BUILD:-$root/build-bench}"
data="${KVCONV_BENCH_DATA:-$build/data}"
jobs="${KVCONV_BENCH_JOBS:-2}"

"$root/scripts/install-deps.sh" "$root/bench/debian-packages.txt"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVCONV_BUILD_WINDOW=OFF \
    -DKVCONV_BUILD_TESTS=OFF -DKVCONV_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target kvconv-cli kvconv-make-source ${extra_targets:-}
cli="$build/kvconv-cli"
generate="$build/kvconv-make-source"
mkdir -p "$data"
