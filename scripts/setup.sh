#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the client need; installs
# only what is missing, so a second run does nothing.
set -euo pipefail

#   scripts/setup.sh [client|all] [PACKAGE...]
what=${1:-all}  # "client": building and running; "all": the tests' tools too
shift || true   # further packages that a caller (a benchmark, say) needs as well

packages=(g++ cmake ninja-build pkg-config
          libgtk-3-dev libwebkit2gtk-4.1-dev libglib2.0-dev libx11-dev libcpp-httplib-dev
          bubblewrap xdg-dbus-proxy fonts-dejavu-core fonts-liberation2)
if [ "$what" = all ]; then
  # at-spi2-core: the accessibility bus that the session bus starts for the program and that the
  # tests read the program's accessibility tree from (libatspi2.0-dev). hunspell-en-us: the
  # dictionary the spelling test checks a misspelled word with.
  packages+=(libgtest-dev libgmock-dev xvfb xauth openbox xdotool x11-utils wmctrl imagemagick
             dbus at-spi2-core libatspi2.0-dev clang libclang-rt-14-dev
             librsvg2-common desktop-file-utils appstream dpkg-dev file clang-format
             hunspell-en-us)
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
