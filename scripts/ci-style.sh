#!/bin/bash
# Checks that the code follows .clang-format and the naming convention of .clang-tidy.
#   scripts/ci-style.sh BUILD-FOLDER    (a build configured with CMAKE_EXPORT_COMPILE_COMMANDS=ON)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?build folder with compile_commands.json}"
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -E '^(engine|cli|window|tests|fuzz|bench)/')
clang-format --dry-run --Werror "${files[@]}"
# Every translation unit of ours that this build compiles, headers through them.
mapfile -t units < <(python3 -c '
import json, sys
for entry in json.load(open(sys.argv[1])):
    path = entry["file"]
    # Code that Qt generates in the build folder is not ours.
    if path.startswith(sys.argv[2]) and not path.startswith(sys.argv[3]):
        print(path)' "$build/compile_commands.json" "$root/" "$(cd "$build" && pwd)/" | sort -u)
run-clang-tidy -quiet -p "$build" -j "$(nproc)" "${units[@]}" >"$build/clang-tidy.log" 2>&1 || {
    grep -E "warning:|error:" "$build/clang-tidy.log" | sort -u | head -50
    echo "clang-tidy found names outside the convention (see $build/clang-tidy.log)" >&2
    exit 1
}
echo "style: clang-format and naming clean (${#files[@]} files, ${#units[@]} units)"
