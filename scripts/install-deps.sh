#!/bin/bash
# Installs the Debian packages of a list (one per line, default: what building,
# running and testing kvconv need) that are not there yet.
# Safe to run again: with everything present it changes nothing.
#   scripts/install-deps.sh [PACKAGE-LIST]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
list="${1:-$here/debian-packages.txt}"

mapfile -t wanted < <(grep -v -e '^#' -e '^[[:space:]]*$' "$list")
# The tests' npm readers need node and npm. A node installed from elsewhere
# comes with its own npm and conflicts with Debian's: it is used as it is, and
# Debian's nodejs and npm come only where they are missing.
if [ $# -eq 0 ]; then
    command -v node >/dev/null || wanted+=(nodejs)
    command -v npm >/dev/null || wanted+=(npm)
fi
missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}; run this as root (or install them) first." >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
