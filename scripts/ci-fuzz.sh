#!/bin/bash
# Builds the fuzzers with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# generates their seed corpus and runs each for a bounded time. Any crash, leak,
# sanitizer report or violated property fails the run.
#   KVCONV_FUZZ_BUILD    build folder (default: build-fuzz beside the sources)
#   KVCONV_FUZZ_SECONDS  time per fuzzer (default: 60)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KVCONV_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${KVCONV_FUZZ_SECONDS:-60}"
jobs="$(nproc)"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 -DKVCONV_BUILD_FUZZERS=ON \
    -DKVCONV_BUILD_TESTS=OFF -DKVCONV_BUILD_WINDOW=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target kvconv-fuzz-conversion kvconv-fuzz-version1-body \
    kvconv-fuzz-timestamp kvconv-fuzz-standard-formats kvconv-make-source

# A fresh corpus each time: the seeds, then what this run finds.
corpus="$build/corpus"
rm -rf "$corpus"
"$root/fuzz/make-corpus.sh" "$corpus" "$build/kvconv-make-source"
# The standard formats start from the same whole sources as the conversion.
cp -r "$corpus/conversion" "$corpus/standard-formats"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for name in conversion version1-body timestamp standard-formats; do
    echo "== fuzzing $name for ${seconds}s"
    artifacts="$build/artifacts/$name"
    mkdir -p "$artifacts"
    if ! (cd "$build" && "./kvconv-fuzz-$name" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus/$name" >"$build/fuzz-$name.log" 2>&1); then
        echo "kvconv-fuzz-$name failed; inputs kept in $artifacts" >&2
        tail -n 60 "$build/fuzz-$name.log" >&2
        status=1
    else
        grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$build/fuzz-$name.log" || true
    fi
done
exit $status
