#!/bin/bash
# Builds kvconv's engine, command-line converter and tests a third time with
# ThreadSanitizer and runs every test there: the reader and the writer share
# their work among threads, and a data race there may corrupt a document only
# once in many runs. Any report fails the run.
#   KVCONV_TSAN_BUILD  build folder (default: build-tsan beside the sources)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KVCONV_TSAN_BUILD:-$root/build-tsan}"
jobs="$(nproc)"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKVCONV_THREAD_SANITIZE=ON -DKVCONV_BUILD_WINDOW=OFF >/dev/null
cmake --build "$build" -j "$jobs"

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
cd "$build"
ctest --output-on-failure -j "$jobs"
