#!/bin/bash
# Builds kvconv and its tests a second time with AddressSanitizer (leaks
# included) and UndefinedBehaviorSanitizer, and runs every test there. Any
# sanitizer report ends the test process with an error and so fails the run.
#   KVCONV_ASAN_BUILD  build folder (default: build-asan beside the sources)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KVCONV_ASAN_BUILD:-$root/build-asan}"
jobs="$(nproc)"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKVCONV_SANITIZE=ON -DKVCONV_BUILD_WINDOW=OFF >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j "$jobs"
