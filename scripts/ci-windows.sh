#!/bin/bash
# Cross-builds the engine, kvconv-cli, the window kvconv.exe and their tests for
# 64-bit Windows with mingw-w64 and runs them under Wine (the window's on an X
# server of its own, Xvfb); any failing test fails the script. Then makes the
# ZIP archive for Windows users (cpack -G ZIP) and checks it.
# Installs nothing itself (the packages are in scripts/debian-packages.txt).
#   scripts/ci-windows.sh [BUILD-FOLDER]     default: build-windows beside the sources
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(mkdir -p "${1:-$root/build-windows}" && cd "${1:-$root/build-windows}" && pwd)"
jobs="$(nproc)"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
started=$SECONDS
# Wine names files on the Linux side in the locale's encoding; without a UTF-8
# locale (a bare machine has none set) names outside ASCII cannot be made.
export LC_ALL=C.UTF-8

# Debian ships GoogleTest for Linux only; its sources are built for the target once.
gtest="$build/googletest-prefix"
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$build/googletest" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$gtest" -DBUILD_GMOCK=ON >/dev/null
    cmake --build "$build/googletest" -j "$jobs"
    cmake --install "$build/googletest" >/dev/null
fi

cmake -S "$root" -B "$build/windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DKVCONV_BUILD_WINDOW=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DGTest_DIR="$gtest/lib/cmake/GTest" >/dev/null
cmake --build "$build/windows" -j "$jobs"

# The naming convention holds for the code only Windows compiles too; clang
# reads it as the cross compiler does, with its target and its C++ headers.
"$root/scripts/ci-style.sh" --names-only "$build/windows" \
    --target=x86_64-w64-mingw32 \
    "-isystem$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++ | head -1)" \
    "-isystem$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++/x86_64-w64-mingw32 | head -1)"

# The end-to-end tests are built for Linux and drive the Windows program
# through Wine, which hands it the paths as a Windows command line; the Linux
# program and the spreadsheet tests' source writer are for the workbook's check.
cmake -S "$root" -B "$build/host" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKVCONV_BUILD_WINDOW=OFF >/dev/null
cmake --build "$build/host" -j "$jobs" --target kvconv_cli_tests kvconv_test_spreadsheet_source

# Only the window's test opens windows, on a display of its own; Wine stays off
# any X display the other tests use.
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# One wineserver for every test program saves a start-up each time.
"$wineserver" -p || true # already running for this prefix
trap '"$wineserver" -k || true' EXIT
"$wine" wineboot --init >/dev/null 2>&1 || true
echo "Wine ready after $((SECONDS - started)) s"

status=0
(cd "$build/windows" && ctest --output-on-failure -j "$jobs") || status=1

cli="$build/kvconv-cli-under-wine"
marker="$build/kvconv-cli-ran"
cat >"$cli" <<EOF
#!/bin/sh
: >"$marker"
exec "$wine" "$build/windows/kvconv-cli.exe" "\$@"
EOF
chmod +x "$cli"
rm -f "$marker"
# A test that fails is run once more, alone: under load Wine has been seen to
# end a child process with status 1 and no word (a conversion that passes on
# its own); a real fault fails both times.
if ! KVCONV_CLI="$cli" "$build/host/kvconv_cli_tests" --gtest_brief=1 >"$build/cli-tests.log" 2>&1; then
    cat "$build/cli-tests.log"
    failed="$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_./]*\) (.*/\1/p' "$build/cli-tests.log" | sort -u | paste -sd:)"
    echo "Running again: ${failed:-every test}"
    KVCONV_CLI="$cli" "$build/host/kvconv_cli_tests" --gtest_brief=1 \
        ${failed:+"--gtest_filter=$failed"} || status=1
else
    cat "$build/cli-tests.log"
fi
if [ ! -f "$marker" ]; then
    echo "The end-to-end tests did not run the Windows kvconv-cli (KVCONV_CLI ignored)." >&2
    status=1
fi
# The Windows program's workbook, read with openpyxl (Debian's Python has it),
# holds the same sheets and cells as the Linux program's.
/usr/bin/python3 "$root/tests/windows/workbook_as_on_linux_test.py" "$cli" \
    "$build/host/kvconv-cli" "$build/host/kvconv_test_spreadsheet_source" || status=1
# The window kvconv.exe, driven from outside by a Windows program as a user would
# drive it: its controls, its boxes, and its documents byte for byte as the Linux
# kvconv-cli writes them from the same source.
fixtures="$build/window-fixtures"
rm -rf "$fixtures"
mkdir -p "$fixtures"
"$build/host/kvconv_test_spreadsheet_source" hostile "$fixtures/source.kvf"
for format in kvx csv; do
    "$build/host/kvconv-cli" -q "$fixtures/source.kvf" "$fixtures/expected.$format" 2>/dev/null
done
# On a display of its own with a window manager, as a person's desktop has one:
# without any, Wine waits two seconds for one at every window that closes.
window_tests=("$root/tests/window/under-xvfb.sh" with-window-manager
    "$wine" "$build/windows/kvconv_window_windows_tests.exe" --gtest_brief=1)
if ! KVCONV_WINDOW_FIXTURES="$fixtures" "${window_tests[@]}" >"$build/window-tests.log" 2>&1; then
    cat "$build/window-tests.log"
    # As above: once more alone what failed, where a loaded machine made Wine slow.
    failed="$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_./]*\) (.*/\1/p' "$build/window-tests.log" | sort -u | paste -sd:)"
    echo "Running again: ${failed:-every window test}"
    KVCONV_WINDOW_FIXTURES="$fixtures" "${window_tests[@]}" \
        ${failed:+"--gtest_filter=$failed"} || status=1
else
    grep -v '^X connection to' "$build/window-tests.log" || true
fi

# The archive for Windows users, made as the README says, holds the programs, the
# README and the licence and nothing else; its programs need no DLL beside them and run.
rm -f "$build/windows"/kvconv-*.zip
(cd "$build/windows" && cpack -G ZIP >/dev/null)
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/windows/CMakeCache.txt")"
zip="$build/windows/kvconv-$version-win64.zip"
top="kvconv-$version-win64"
if [ ! -f "$zip" ]; then
    echo "cpack -G ZIP made no $zip" >&2
    status=1
else
    listing="$(cmake -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort)"
    expected="$(printf '%s\n' "$top/LICENSE" "$top/README.md" "$top/kvconv-cli.exe" "$top/kvconv.exe")"
    if [ "$listing" != "$expected" ]; then
        printf 'The Windows archive holds:\n%s\ninstead of:\n%s\n' "$listing" "$expected" >&2
        status=1
    fi
    rm -rf "$build/zip-unpacked"
    mkdir -p "$build/zip-unpacked"
    (cd "$build/zip-unpacked" && cmake -E tar xf "$zip")
    # Wine brings DLLs of its own (zlib1.dll among them), so only the import
    # table tells that a program needs no DLL that Windows lacks.
    for program in kvconv-cli kvconv; do
        imported="$(x86_64-w64-mingw32-objdump -p "$build/zip-unpacked/$top/$program.exe" |
            sed -n 's/^[[:space:]]*DLL Name: //p' |
            grep -v -i -x -e KERNEL32.dll -e msvcrt.dll -e SHELL32.dll -e USER32.dll \
                -e GDI32.dll -e COMCTL32.dll -e comdlg32.dll -e ADVAPI32.dll -e ole32.dll \
                -e SHLWAPI.dll || true)"
        if [ -n "$imported" ]; then
            echo "$program.exe from the archive needs DLLs besides Windows' own: ${imported//$'\n'/ }" >&2
            status=1
        fi
        shown="$("$wine" "$build/zip-unpacked/$top/$program.exe" --version 2>/dev/null || true)"
        if [ "$shown" != "$program $version" ]; then
            echo "$program.exe from the archive says \"$shown\" to --version" >&2
            status=1
        fi
    done
    # The window is a GUI program: started from Explorer it opens no console.
    subsystem="$(x86_64-w64-mingw32-objdump -p "$build/zip-unpacked/$top/kvconv.exe" |
        sed -n 's/^Subsystem[[:space:]]*[0-9a-f]*[[:space:]]*//p')"
    if [ "$subsystem" != "(Windows GUI)" ]; then
        echo "kvconv.exe from the archive is no GUI program: $subsystem" >&2
        status=1
    fi
    [ $status -ne 0 ] ||
        echo "$(basename "$zip"): kvconv-cli.exe, kvconv.exe, README.md, LICENSE; the programs run"
fi
echo "Windows build and tests took $((SECONDS - started)) s"
exit $status
