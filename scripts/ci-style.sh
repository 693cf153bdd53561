#!/bin/bash
# Checks that the code follows .clang-format and the naming convention of .clang-tidy.
#   scripts/ci-style.sh BUILD-FOLDER    (a build configured with CMAKE_EXPORT_COMPILE_COMMANDS=ON)
#   scripts/ci-style.sh --names-only BUILD-FOLDER [CLANG-ARGUMENT...]
#       only the naming, of the units of that build (another platform's, with
#       the arguments clang needs to read them as its compiler does)
# clang-tidy runs the checks of .clang-tidy: the naming and the bugprone checks.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
namesOnly=false
if [ "${1:-}" = --names-only ]; then
    namesOnly=true
    shift
fi
build="${1:?build folder with compile_commands.json}"
shift
extra=()
if [ "$namesOnly" = true ]; then
    extra+=("-checks=-*,readability-identifier-naming")
fi
for argument in "$@"; do
    extra+=("-extra-arg=$argument")
done
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -E '^(engine|texts|cli|window|tests|fuzz|bench)/')
if [ "$namesOnly" = false ]; then
    clang-format --dry-run --Werror "${files[@]}"
fi
# Every translation unit of ours that this build compiles, headers through them.
mapfile -t units < <(python3 -c '
import json, sys
for entry in json.load(open(sys.argv[1])):
    path = entry["file"]
    # Code that Qt generates in the build folder is not ours; resource scripts are no C++.
    if path.startswith(sys.argv[2]) and not path.startswith(sys.argv[3]) and path.endswith(".cpp"):
        print(path)' "$build/compile_commands.json" "$root/" "$(cd "$build" && pwd)/" | sort -u)
run-clang-tidy -quiet -p "$build" -j "$(nproc)" "${extra[@]}" "${units[@]}" >"$build/clang-tidy.log" 2>&1 || {
    sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" | grep -E "warning:|error:" | sort -u | head -50
    echo "clang-tidy found names outside the convention or a bugprone finding (see $build/clang-tidy.log)" >&2
    exit 1
}
if [ "$namesOnly" = true ]; then
    echo "style: naming clean in $build (${#units[@]} units)"
else
    echo "style: clang-format, naming and bugprone checks clean (${#files[@]} files, ${#units[@]} units)"
fi
