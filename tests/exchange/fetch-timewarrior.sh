#!/bin/bash
# Fetches Debian unstable's Timewarrior (1.9, which has `timew import`; Debian
# 12's 1.4.3 has none) with the C and C++ libraries it was built against into
# FOLDER, with apt-get download under an apt state of its own in FOLDER: the
# system's apt, its lists and its packages stay untouched, and nothing is
# installed. Kept once fetched. Prints the command that runs it through that
# C library's loader.
#   tests/exchange/fetch-timewarrior.sh FOLDER
set -euo pipefail
folder="$(mkdir -p "$1" && cd "$1" && pwd)"
root="$folder/root"
libraries="$root/usr/lib/x86_64-linux-gnu"
if [ ! -x "$root/usr/bin/timew" ] || [ ! -e "$libraries/ld-linux-x86-64.so.2" ]; then
    apt="$folder/apt"
    mkdir -p "$apt/etc/sources.list.d" "$apt/etc/preferences.d" "$apt/etc/apt.conf.d" \
        "$apt/state/lists/partial" "$apt/cache/archives/partial" "$folder/debs"
    : >"$apt/status"
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
        "http://deb.debian.org/debian unstable main" >"$apt/etc/sources.list"
    options=(-o "Dir::Etc=$apt/etc" -o "Dir::Etc::sourcelist=$apt/etc/sources.list"
        -o "Dir::Etc::sourceparts=$apt/etc/sources.list.d" -o "Dir::Etc::parts=$apt/etc/apt.conf.d"
        -o "Dir::Etc::preferencesparts=$apt/etc/preferences.d" -o "Dir::State=$apt/state"
        -o "Dir::State::status=$apt/status" -o "Dir::Cache=$apt/cache"
        -o "APT::Architecture=amd64" -o "APT::Sandbox::User=root")
    apt-get -q "${options[@]}" update >/dev/null
    rm -f "$folder"/debs/*.deb
    (cd "$folder/debs" && apt-get -q "${options[@]}" download timewarrior libc6 libgcc-s1 \
        libstdc++6 >/dev/null)
    rm -rf "$root"
    for package in "$folder"/debs/*.deb; do
        dpkg-deb -x "$package" "$root"
    done
fi
echo "$libraries/ld-linux-x86-64.so.2 --library-path $libraries $root/usr/bin/timew"
