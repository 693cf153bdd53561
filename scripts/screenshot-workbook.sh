#!/bin/bash
# Takes pictures of the workbook kvconv-cli writes, opened in a real LibreOffice
# Calc window under a virtual X server: the sheet "Einträge" at docs/workbook.png
# and the sheet "Summen" at docs/workbook-sums.png. Builds kvconv-cli first when
# no program is given.
#   scripts/screenshot-workbook.sh [path/to/kvconv-cli]
#
# Needs xvfb, xauth, imagemagick and xdotool (all in
# scripts/debian-packages.txt), and a LibreOffice with a window. The machines
# here have Debian's libreoffice-calc-nogui, which the tests use and which
# cannot open one; its window-capable twins libreoffice-core and
# libreoffice-calc conflict with it. So, unless libreoffice-core itself is
# installed, the script fetches those two packages of the installed version with
# `apt-get download` (no root needed; Debian's archive must be reachable and the
# package lists current), together with the German language pack
# libreoffice-l10n-de, the Calibri-compatible font fonts-crosextra-carlito and
# the few libraries the window build needs that are not installed (libepoxy0,
# libzxing2 on Debian 12), unpacks them with `dpkg -x` into a private folder
# ($KVCONV_CALC_DIR, by default build/calc-window/, about 350 MB) beside links
# to the installed LibreOffice, and runs Calc from there. Nothing installed is
# changed; a later run reuses the folder while the installed version is the
# same.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${1:-}"
if [ -z "$program" ]; then
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$root/build" --target kvconv-cli kvconv-make-source -j "$(nproc)"
    program="$root/build/kvconv-cli"
fi
# The source is described here and made by kvconv-make-source, built beside the program.
makeSource="$(dirname "$(realpath "$program")")/kvconv-make-source"
program="$(realpath "$program")"
output="$root/docs/workbook.png"
sumsOutput="$root/docs/workbook-sums.png"
mkdir -p "$root/docs"

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# A LibreOffice tree that can open a window: the installed files, linked, with
# those of the window build laid over them. Prints the tree's program folder.
windowOffice() {
    if installed libreoffice-core; then
        echo /usr/lib/libreoffice/program
        return
    fi
    if ! installed libreoffice-core-nogui; then
        echo "neither libreoffice-core nor libreoffice-core-nogui is installed" >&2
        return 1
    fi
    local version
    version="$(dpkg-query -W -f='${Version}' libreoffice-core-nogui)"
    local folder="${KVCONV_CALC_DIR:-$root/build/calc-window}"
    folder="$(realpath -m "$folder")"
    if [ "$(cat "$folder/version" 2>/dev/null)" = "$version" ]; then
        echo "$folder/libreoffice/program"
        return
    fi
    echo "fetching LibreOffice $version with a window into $folder" >&2
    local fresh="$folder.new"
    rm -rf "$fresh"
    mkdir -p "$fresh/packages" "$fresh/unpacked" "$fresh/libreoffice"
    # The libraries the window build needs beyond what the installed one has.
    local packages=("libreoffice-core=$version" "libreoffice-calc=$version"
        "libreoffice-l10n-de=$version" fonts-crosextra-carlito)
    local dependency
    for dependency in $(apt-cache depends libreoffice-core="$version" libreoffice-calc="$version" |
        sed -n 's/^ *|\{0,1\}Depends: \([^<][^ ]*\)$/\1/p' | sort -u); do
        case "$dependency" in
        libreoffice-* | ure | uno-* | libuno-*) ;;
        *) installed "$dependency" || packages+=("$dependency") ;;
        esac
    done
    if ! (cd "$fresh/packages" && apt-get download "${packages[@]}" >&2); then
        echo "could not download ${packages[*]} (apt-get update may help)" >&2
        return 1
    fi
    local package
    for package in "$fresh"/packages/*.deb; do
        dpkg -x "$package" "$fresh/unpacked"
    done
    local office="$fresh/libreoffice"
    cp -as /usr/lib/libreoffice/. "$office/"
    # A linked folder that points out of the tree (to /etc or /var) becomes a
    # folder of links first, so that laying files over it writes nothing there.
    local unpacked="$fresh/unpacked/usr/lib/libreoffice" inner
    while IFS= read -r -d '' inner; do
        inner="${inner#"$unpacked"}"
        if [ -L "$office$inner" ]; then
            local target
            target="$(readlink -f "$office$inner")"
            rm "$office$inner"
            mkdir -p "$office$inner"
            cp -as "$target/." "$office$inner/"
        fi
    done < <(find "$unpacked" -mindepth 1 -type d -print0)
    cp -a --remove-destination "$unpacked/." "$office/"
    # The start script finds its program folder by following its own link, and
    # Debian's fundamentalrc names /usr/lib/libreoffice and the configuration in
    # /etc: both must name this tree instead (the language pack's configuration
    # is only in it).
    cp --remove-destination /usr/lib/libreoffice/program/soffice "$office/program/soffice"
    rm -rf "$office/share/registry"
    ln -s .registry "$office/share/registry"
    # shellcheck disable=SC2016  # ${ORIGIN} and ${BRAND_BASE_DIR} are LibreOffice's, not the shell's
    sed -e 's|^BRAND_BASE_DIR=.*|BRAND_BASE_DIR=${ORIGIN}/..|' \
        -e 's|file:///etc/libreoffice/registry|${BRAND_BASE_DIR}/share/registry|g' \
        /usr/lib/libreoffice/program/fundamentalrc >"$office/program/fundamentalrc.new"
    rm "$office/program/fundamentalrc"
    mv "$office/program/fundamentalrc.new" "$office/program/fundamentalrc"
    # Calc finds the fonts of its own share/fonts; the workbook's Calibri is
    # shown with Carlito's widths.
    mkdir -p "$office/share/fonts/truetype"
    find "$fresh/unpacked/usr/share/fonts" -name '*.ttf' -exec cp {} "$office/share/fonts/truetype/" \;
    # Calc's own libraries are found beside it once it runs; any other that is
    # still missing would stop it.
    local missing libraries library
    libraries="$(libraryPath "$fresh")"
    missing="$(for library in "$office"/program/*.so* "$office/program/soffice.bin"; do
        LD_LIBRARY_PATH="$libraries" ldd "$library" 2>/dev/null
    done | grep 'not found' | grep -v -E 'lo\.so|libjvm' | sort -u || true)"
    if [ -n "$missing" ]; then
        echo "the window build of LibreOffice lacks libraries:" >&2
        echo "$missing" >&2
        return 1
    fi
    echo "$version" >"$fresh/version"
    rm -rf "$folder"
    mv "$fresh" "$folder"
    echo "$folder/libreoffice/program"
}

# The folders of the unpacked libraries, for LD_LIBRARY_PATH.
libraryPath() {
    find "$1/unpacked/usr/lib" -mindepth 1 -maxdepth 1 -type d -name '*-linux-*' | paste -sd: -
}

officeProgram="$(windowOffice)"
officeLibraries=""
if [ "$officeProgram" != /usr/lib/libreoffice/program ]; then
    officeLibraries="$(libraryPath "$(dirname "$(dirname "$officeProgram")")")"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/profile/user"

# A small source: three projects over two months, the comments in the source's
# Windows-1252 as the time recording stores them.
# Twelve entries of three projects in March and April 2026, project 1 the default.
"$makeSource" "$work/Zeiten.kvf" <<'SOURCE'
header
u32 12
entry 2026-03-02 08:00 2026-03-02 12:30 2 Terminkalender eingerichtet
entry 2026-03-02 13:15 2026-03-02 16:45 1 Teambesprechung
entry 2026-03-04 09:00 2026-03-04 11:15 3 Kassensystem geprüft
entry 2026-03-05 08:30 2026-03-05 17:00 2 Datenübernahme aus dem Altsystem
entry 2026-03-11 10:00 2026-03-11 12:00 3 Schulung für Frau Schröder
entry 2026-03-18 14:00 2026-03-18 15:30 1
entry 2026-03-26 08:00 2026-03-26 11:45 2 Drucker im Empfang
entry 2026-04-01 09:30 2026-04-01 12:00 3 Preisliste für Ostern
entry 2026-04-07 13:00 2026-04-07 16:15 2 Sicherung geprüft, Bänder getauscht
entry 2026-04-09 08:00 2026-04-09 09:00 1 Rechnungen März
entry 2026-04-15 10:15 2026-04-15 14:45 3 Neue Waage angeschlossen
entry 2026-04-22 08:45 2026-04-22 12:15 2 Update der Praxissoftware
u32 3
project Intern
project Praxis Dr. Weiß
project Bäckerei Schröder
u32 1
SOURCE
"$program" "$work/Zeiten.kvf" "$work/Zeiten.xlsx"

# A fresh profile that starts without the first start's dialogs and infobars,
# in German with German number formats, as the workbook's users see it.
cat >"$work/profile/user/registrymodifications.xcu" <<'PROFILE'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>PRODUCT_VERSION</value></prop></item>
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooLocale" oor:op="fuse"><value>de-DE</value></prop></item>
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>de-DE</value></prop></item>
<item oor:path="/org.openoffice.Office.Linguistic/General"><prop oor:name="UILocale" oor:op="fuse"><value>de-DE</value></prop></item>
</oor:items>
PROFILE
# The version a profile last started is the product's major.minor; with it
# Calc shows no "what's new" bar.
productVersion="$(dpkg-query -W -f='${Version}' libreoffice-common | sed 's/^[0-9]*://; s/^\([0-9]*\.[0-9]*\).*/\1/')"
sed -i "s/PRODUCT_VERSION/$productVersion/" "$work/profile/user/registrymodifications.xcu"

cat >"$work/take.sh" <<'INNER'
#!/bin/bash
set -euo pipefail
office="$1"
workbook="$2"
profile="$3"
output="$4"
sumsOutput="$5"
SAL_USE_VCLPLUGIN=gen "$office/soffice" "-env:UserInstallation=file://$profile" \
    --norestore --nologo --nolockcheck --calc "$workbook" >"$profile/soffice.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
window=""
for _ in $(seq 1 120); do
    window="$(xdotool search --name "$(basename "$workbook")" 2>/dev/null | head -1 || true)"
    [ -n "$window" ] && break
    sleep 0.5
done
if [ -z "$window" ]; then
    echo "the Calc window did not appear:" >&2
    cat "$profile/soffice.log" >&2
    exit 1
fi
# Without a window manager the window fills the screen. It is taken once two
# pictures half a second apart are the same: Calc has finished painting.
settled() {
    local before="$profile/before.rgb" after="$profile/after.rgb"
    import -window root -depth 8 "rgb:$before"
    for _ in $(seq 1 40); do
        sleep 0.5
        import -window root -depth 8 "rgb:$after"
        cmp -s "$before" "$after" && break
        mv "$after" "$before"
    done
    import -window root "$1"
}
sleep 1
settled "$output"
# The next sheet: "Summen".
xdotool key --window "$window" ctrl+Next
sleep 0.5
settled "$sumsOutput"
xdotool key --window "$window" ctrl+q
for _ in $(seq 1 40); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
done
INNER
chmod +x "$work/take.sh"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
    LD_LIBRARY_PATH="$officeLibraries${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    xvfb-run --auto-servernum --server-args="-screen 0 1600x600x24 -dpi 96 -br" \
    "$work/take.sh" "$officeProgram" "$work/Zeiten.xlsx" "$work/profile" \
    "$work/workbook.png" "$work/workbook-sums.png"
# Without time stamps the files only change when the pictures do.
convert "$work/workbook.png" -strip -define png:exclude-chunks=date,time "$output"
convert "$work/workbook-sums.png" -strip -define png:exclude-chunks=date,time "$sumsOutput"
echo "wrote $output and $sumsOutput"
