#!/bin/bash
# Builds kvconv and its tests twice more and runs every test in each build:
# once with AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer,
# once with ThreadSanitizer, as the reader and the writer share their work
# among threads and a data race there may corrupt a document only once in
# many runs. Any sanitizer report ends the test process with an error and so
# fails the run.
#   KVCONV_ASAN_BUILD  build folder (default: build-asan beside the sources)
#   KVCONV_TSAN_BUILD  build folder (default: build-tsan beside the sources)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

# build_and_test FOLDER CMAKE-OPTION
build_and_test() {
    cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-D$2=ON" -DKVCONV_BUILD_WINDOW=OFF >/dev/null
    cmake --build "$1" -j "$jobs"
    (cd "$1" && ctest --output-on-failure -j "$jobs")
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
# A suppressed leak is no report: its summary must not reach the standard
# error that the tests compare.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
build_and_test "${KVCONV_ASAN_BUILD:-$root/build-asan}" KVCONV_SANITIZE

# glib 2.74 hands the memory of its slices from one thread's cache to
# another's with synchronisation the checker cannot see, so that a layout's
# lines made on one timesheet's thread look raced by the next one's; from
# malloc the checker follows every block.
export G_SLICE=always-malloc
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan-suppressions.txt"
build_and_test "${KVCONV_TSAN_BUILD:-$root/build-tsan}" KVCONV_THREAD_SANITIZE
