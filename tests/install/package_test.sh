#!/usr/bin/env bash
# The Debian package, as a person installs it: built with CPack from an optimised build of its
# own (no sanitizers, no tests), installed on this machine with dpkg, the installed client
# started from its desktop entry's Exec line in a throw-away X session until its room picker
# shows, then the package removed again. Installing needs root: anyone else is told so and the
# test is skipped (status 77).
#   tests/install/package_test.sh SOURCE_DIR WORK_DIR SITE_BASE [GENERATOR]
set -euo pipefail

skip=77
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# --- inside the X session: start the installed client the way the desktop does -----------------
if [ "${1:-}" = --inside ]; then
  entry=$2
  errors=$3
  exec_line=$(sed -n 's/^Exec=//p' "$entry" | head -n1)
  wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry" | head -n1)
  # The field codes (%U, %f, ...) stand for files or addresses that a launcher hands over: none.
  exec_line=$(printf '%s' "$exec_line" | sed -E 's/ +%[fFuUdDnNickvm]//g')
  read -r -a command <<<"$exec_line"
  # From an empty folder and the system's PATH, so that nothing of the build tree is found.
  cd "$(mktemp -d)"
  PATH=/usr/bin:/bin "${command[@]}" 2>"$errors" &
  pid=$!
  picker=""
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || { echo "the installed client ended on its own:" >&2; cat "$errors" >&2; exit 1; }
    picker=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Rooms:$' 2>/dev/null | head -n1 || true)
    [ -n "$picker" ] && break
    sleep 0.1
  done
  status=0
  if [ -z "$picker" ]; then
    echo "no room picker within 20 s of the start of '$exec_line'" >&2
    status=1
  else
    echo "room picker shown: window $picker"
    # Every window of the program carries the class the desktop entry names, so that the
    # desktop groups them under the entry's icon.
    for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*= "[^"]*", "\([^"]*\)"$/\1/p')
      if [ "$class" != "$wm_class" ]; then
        echo "window $window has the class '$class', the desktop entry names '$wm_class'" >&2
        status=1
      fi
    done
    # The window icon came from the installed program's files (share/velvetden).
    # Read whole: a reader that stops at the first match would end xprop with SIGPIPE, and
    # pipefail would count that as no icon.
    icon=$(xprop -id "$picker" _NET_WM_ICON)
    if [[ "$icon" != *"Icon (64 x 64)"* ]]; then
      echo "the room picker has no 64x64 window icon:" >&2
      printf '%s\n' "$icon" | sed -n 1,3p >&2
      status=1
    fi
  fi
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "the client did not end on SIGTERM" >&2
    kill -KILL "$pid"
    status=1
  fi
  wait "$pid" 2>/dev/null || true
  exit "$status"
fi

# --- outside: build, install, start, remove ------------------------------------------------------
if [ $# -lt 3 ]; then
  echo "usage: $0 SOURCE_DIR WORK_DIR SITE_BASE [GENERATOR]" >&2
  exit 2
fi
source_dir=$1
work=$2
site_base=$3
generator=${4:-Ninja}

if [ "$(id -u)" -ne 0 ]; then
  echo "package test skipped: installing the package with dpkg needs root"
  exit "$skip"
fi
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps file xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "package test: $tool not found (scripts/setup.sh all installs it)" >&2; exit 1; }
done

# Whether the package is installed on this machine.
installed() {
  dpkg-query -W -f='${Status}' velvetden 2>/dev/null | grep -q "ok installed"
}

# A copy that this test installed and could not remove (it was stopped) is removed now; any other
# installed copy belongs to someone else and is left alone.
mkdir -p "$work"
marker="$work/installed-by-test"
if installed; then
  if [ -e "$marker" ]; then
    dpkg -r velvetden >/dev/null
  else
    echo "package test skipped: velvetden is installed on this machine already, not by this test"
    exit "$skip"
  fi
fi
rm -f "$marker"

start=$(date +%s)
build="$work/build"
cmake -S "$source_dir" -B "$build" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
  -DVELVETDEN_TESTS=OFF -DVELVETDEN_SANITIZE=OFF -DVELVETDEN_WERROR=ON \
  -DVELVETDEN_SITE_BASE="$site_base" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >"$work/configure.log" \
  || { cat "$work/configure.log"; exit 1; }
cmake --build "$build" --target velvetden -j 2 >"$work/build.log" || { cat "$work/build.log"; exit 1; }
rm -rf "$work/out"
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/velvetden_*.deb)
echo "built $(basename "$deb") in $(($(date +%s) - start)) s"

status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

# Dependencies: the libraries the executable links, found by dpkg-shlibdeps, and what it needs at
# run time without linking it.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in bubblewrap xdg-dbus-proxy fonts-dejavu-core fonts-liberation2 libgtk-3-0 \
               libwebkit2gtk-4.1-0 libglib2.0-0 libstdc++6; do
  printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$package" \
    || fail "the package does not depend on $package"
done
# The dictionaries of the spelling checker: English at least, any language's will do.
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
printf '%s\n' "$recommends" | grep -q 'hunspell-en-us | hunspell-dictionary' \
  || fail "the package does not recommend a spelling dictionary"

remove() {
  if installed; then
    dpkg -r velvetden >/dev/null || fail "dpkg -r velvetden failed"
  fi
  rm -f "$marker"
}
touch "$marker"
trap remove EXIT
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; exit 1; }

for file in /usr/bin/velvetden /usr/share/velvetden/paypal.html /usr/share/velvetden/splash.jpg \
            /usr/share/velvetden/about.jpg /usr/share/velvetden/velvetden.png \
            /usr/share/applications/velvetden.desktop /usr/share/icons/hicolor/48x48/apps/velvetden.png \
            /usr/share/icons/hicolor/scalable/apps/velvetden.svg \
            /usr/share/metainfo/example.velvetden.client.metainfo.xml; do
  [ -f "$file" ] || fail "$file is not installed"
done
if [ -e /usr/bin/paypal.html ]; then fail "the program's files lie beside the installed executable"; fi

errors="$work/client-errors.log"
"$source_dir/tests/desktop/xsession.sh" "$here/package_test.sh" --inside \
  /usr/share/applications/velvetden.desktop "$errors" || fail "the installed client, started from its desktop entry"
# Everything it loads was found: no picture, icon or page missing.
if grep -E "not shown|not used|cannot" "$errors"; then
  fail "the installed client complained (above)"
fi

remove
trap - EXIT
for file in /usr/bin/velvetden /usr/share/velvetden /usr/share/applications/velvetden.desktop; do
  if [ -e "$file" ]; then fail "$file is left after dpkg -r"; fi
done
echo "package test took $(($(date +%s) - start)) s"
exit "$status"
