#!/usr/bin/env bash
# Runs a command in a throw-away X session: Xvfb on a free display (screen 1280x1024x24) with
# openbox as window manager, private XDG folders, and everything torn down afterwards, also when
# the command fails or the script is stopped. The command's exit status is the script's. The
# command finds the X server's and the window manager's process ids in XSESSION_XVFB_PID and
# XSESSION_WM_PID (the benchmark counts their CPU time).
#   tests/desktop/xsession.sh CMD [ARGS...]
set -u

if [ $# -eq 0 ]; then
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
fi
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "xsession: $tool not found" >&2; exit 2; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/xsession.XXXXXX")"
xvfb_pid=""
bus_pid=""
wm_pid=""
cmd_pid=""

cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  [ -n "$cmd_pid" ] && kill -TERM "$cmd_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill -TERM "$wm_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill -TERM "$bus_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null
  for pid in $cmd_pid $wm_pid $xvfb_pid; do wait "$pid" 2>/dev/null; done
  # The bus daemon forked away from us: wait until it has gone, and the services it started
  # (the accessibility bus) with it.
  for _ in $(seq 50); do
    [ -n "$bus_pid" ] && kill -0 "$bus_pid" 2>/dev/null || break
    sleep 0.05
  done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# Xvfb picks a free display itself and writes its number to the descriptor it is given.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "xsession: Xvfb failed" >&2; exit 2; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "xsession: Xvfb gave no display" >&2; exit 2; }
export DISPLAY=":$(head -n1 "$work/display")"

# Private folders: site data, caches and settings of the tests stay in the session.
mkdir -p "$work/data" "$work/cache" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
# Programs stay off the accessibility bus unless a test takes them onto it: the session bus starts
# that bus (at-spi2-core) for the first program that asks.
export NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY

# A session bus of the session's own, as a desktop has: without one, the first program that asks
# for it autolaunches a bus daemon that outlives the session.
if command -v dbus-daemon >/dev/null; then
  dbus-daemon --session --fork --nopidfile --print-address=4 --print-pid=5 \
    4>"$work/bus.address" 5>"$work/bus.pid" || { echo "xsession: dbus-daemon failed" >&2; exit 2; }
  bus_pid="$(head -n1 "$work/bus.pid")"
  export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus.address")"
else
  export DBUS_SESSION_BUS_ADDRESS="disabled:"
fi

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# openbox manages the screen once it has published its check window.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  kill -0 "$wm_pid" 2>/dev/null || { cat "$work/openbox.log" >&2; echo "xsession: openbox failed" >&2; exit 2; }
  sleep 0.1
done

export XSESSION_XVFB_PID="$xvfb_pid" XSESSION_WM_PID="$wm_pid"
"$@" &
cmd_pid=$!
wait "$cmd_pid"
status=$?
cmd_pid=""
exit "$status"
