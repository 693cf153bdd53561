#!/bin/bash
# Builds the Debian package as the README does and checks what a user gets:
# the desktop entry, the AppStream metadata and the MIME type validated, the
# package checked by lintian, installed on this machine with apt-get, the
# installed kvconv-cli run, and the package removed again, also when a check
# fails. Needs root for apt-get; installs nothing else itself (the tools are in
# scripts/debian-packages.txt).
#   scripts/ci-package.sh [BUILD-FOLDER]     default: build-package beside the sources
# shellcheck disable=SC2317  # the check functions are called through check()
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(mkdir -p "${1:-$root/build-package}" && cd "${1:-$root/build-package}" && pwd)"
jobs="$(nproc)"
export LC_ALL=C.UTF-8
status=0

# check DESCRIPTION COMMAND...: runs the command, reports and remembers a failure, goes on.
check() {
    local description="$1"
    shift
    if "$@"; then
        echo "ok: $description"
    else
        echo "FAILED: $description" >&2
        status=1
    fi
}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVCONV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
metainfo="$build/window/invalid.kvconv.kvconv.metainfo.xml"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "== desktop entry, AppStream metadata, MIME type"
check "desktop-file-validate kvconv.desktop" desktop-file-validate "$root/window/kvconv.desktop"
check "appstreamcli validate --no-net $(basename "$metainfo")" \
    appstreamcli validate --no-net "$metainfo"
# update-mime-database reports a faulty type on standard error but still ends with 0;
# a database of its own, built from our file alone, shows what it made of it.
mime_database_of_our_type() {
    mkdir -p "$work/mime/packages"
    cp "$root/window/kvconv-mime.xml" "$work/mime/packages/kvconv.xml"
    local complaints
    complaints="$(XDG_DATA_DIRS="$work" update-mime-database "$work/mime" 2>&1)"
    [ -z "$complaints" ] || { echo "$complaints" >&2; return 1; }
    grep -qx '50:application/x-kalvor:\*\.kvf' "$work/mime/globs2" &&
        grep -q 'application/x-kalvor' "$work/mime/magic" &&
        grep -qaF "$(printf '\003kvf')" "$work/mime/magic"
}
check "MIME type application/x-kalvor: glob *.kvf and magic 03 6B 76 66" mime_database_of_our_type

echo "== cpack -G DEB"
rm -f "$build"/kvconv_*.deb
(cd "$build" && cpack -G DEB)
deb="$build/kvconv_${version}_amd64.deb"
if [ ! -f "$deb" ]; then
    echo "cpack made no $deb" >&2
    exit 1
fi

holds_everything() {
    local listing missing=0
    listing="$(dpkg-deb -c "$deb")"
    for path in usr/bin/kvconv usr/bin/kvconv-cli \
        usr/share/man/man1/kvconv.1.gz usr/share/man/man1/kvconv-cli.1.gz \
        usr/share/applications/kvconv.desktop \
        usr/share/icons/hicolor/16x16/apps/kvconv.png usr/share/icons/hicolor/32x32/apps/kvconv.png \
        usr/share/icons/hicolor/48x48/apps/kvconv.png usr/share/icons/hicolor/scalable/apps/kvconv.svg \
        usr/share/metainfo/invalid.kvconv.kvconv.metainfo.xml usr/share/mime/packages/kvconv.xml \
        usr/share/doc/kvconv/copyright usr/share/doc/kvconv/changelog.gz; do
        if ! grep -q " \./$path\$" <<<"$listing"; then
            echo "missing in the package: /$path" >&2
            missing=1
        fi
    done
    return "$missing"
}
check "the package holds programs, manual pages, desktop entry, icons and metadata" holds_everything
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
check "dependencies computed from the programs" \
    grep -qE '(^|, )libc6 .*(^|, )libqt6widgets6 ' <<<"$depends"
pdf_dependencies() {
    local package
    for package in libcairo2 libpango-1.0-0 libpangocairo-1.0-0 fonts-dejavu-core; do
        grep -qE "(^|, )$package( |,|\$)" <<<"$depends" || return 1
    done
}
check "the PDF timesheet's libraries and font among the dependencies" pdf_dependencies
programs_stripped() {
    dpkg-deb -x "$deb" "$work/unpacked"
    local program
    for program in kvconv kvconv-cli; do
        file "$work/unpacked/usr/bin/$program" | grep -q ', stripped$' || return 1
    done
}
check "the programs are stripped" programs_stripped
check "lintian finds no error" lintian --fail-on error "$deb"

echo "== apt-get install $(basename "$deb")"
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -q -o Dpkg::Use-Pty=0 "$@"; }
# A kvconv left installed by an earlier, interrupted run is replaced and removed as well.
remove_package() {
    if dpkg-query -W -f='${Status}' kvconv 2>/dev/null | grep -q 'ok installed'; then
        apt_get purge kvconv >/dev/null
    fi
}
trap 'remove_package || true; rm -rf "$work"' EXIT
apt_get install --no-install-recommends "$deb"

check "/usr/bin/kvconv-cli --version" \
    test "$(/usr/bin/kvconv-cli --version)" = "kvconv-cli $version"
check "/usr/bin/kvconv finds its libraries" \
    bash -c '! ldd /usr/bin/kvconv /usr/bin/kvconv-cli | grep "not found"'
# The installed program converts as the one just built does.
"$root/fuzz/make-corpus.sh" "$work/corpus" "$build/kvconv-make-source" >/dev/null
converts_like_the_build() {
    local source="$work/corpus/conversion/$1.kvf" out
    out="$(/usr/bin/kvconv-cli "$source" "$work/$1.kvx")" || return 1
    [ "$out" = "Konvertierung fertig: ${2} als Kalvor-XML-Dokument nach $work/$1.kvx geschrieben." ] ||
        return 1
    "$build/kvconv-cli" "$source" "$work/$1-build.kvx" >/dev/null &&
        cmp "$work/$1.kvx" "$work/$1-build.kvx" && grep -q '^<kvx ' "$work/$1.kvx"
}
check "installed kvconv-cli converts a signed file" converts_like_the_build example "3 Einträge"
check "installed kvconv-cli converts a legacy file" converts_like_the_build legacy "2 Einträge"
refuses_version_2() {
    local code=0
    /usr/bin/kvconv-cli "$work/corpus/conversion/version-2.kvf" "$work/v2.kvx" 2>/dev/null || code=$?
    [ "$code" -eq 1 ] && [ ! -e "$work/v2.kvx" ]
}
check "installed kvconv-cli refuses version 2 with exit status 1" refuses_version_2
writes_the_timesheet() {
    /usr/bin/kvconv-cli -q "$work/corpus/conversion/example.kvf" "$work/example.pdf" &&
        pdffonts "$work/example.pdf" | grep -q 'DejaVuSans.* yes yes yes '
}
check "installed kvconv-cli writes the PDF timesheet in the embedded DejaVu Sans" writes_the_timesheet
# The triggers of shared-mime-info and desktop-file-utils have taken in the new files.
check "the system's MIME database knows *.kvf" \
    grep -qx '50:application/x-kalvor:\*\.kvf' /usr/share/mime/globs2
check "the window is offered for .kvf files" \
    grep -qE '^application/x-kalvor=(.*;)?kvconv\.desktop(;|$)' /usr/share/applications/mimeinfo.cache

echo "== apt-get purge kvconv"
remove_package
check "the package is gone again" test ! -e /usr/bin/kvconv-cli
check "so is its MIME type" bash -c '! grep -q x-kalvor /usr/share/mime/globs2'

if [ $status -ne 0 ]; then
    echo "package checks failed" >&2
fi
exit $status
