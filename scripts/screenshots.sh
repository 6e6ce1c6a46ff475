#!/usr/bin/env bash
# Takes the README's screenshots of the real client under Xvfb, against the demo site:
#   docs/splash.png  the splash panel with the room picker over it
#   docs/about.png   the about box
#   docs/chat.png    a chat room with the side panel
# Builds the client as scripts/run-client.sh does. Run by hand after a visible change; the
# pictures are kept in the repository.
#   scripts/screenshots.sh [OUTPUT_DIR]   (default: docs)
set -euo pipefail

# --- inside the X session ------------------------------------------------------------------------
if [ "${1:-}" = --inside ]; then
  program=$2
  out=$3
  "$program" 2>"$out/client-errors.log" &
  pid=$!
  trap 'kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

  # Waits for a visible window of the program whose name matches; prints its id.
  wait_for() {
    local found=""
    for _ in $(seq 300); do
      found=$(xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n1 || true)
      [ -n "$found" ] && { echo "$found"; return 0; }
      sleep 0.1
    done
    echo "screenshots: no window named '$1' came" >&2
    return 1
  }
  # A window's client area on the screen: x y width height.
  place() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                             /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
  }
  # The screen under a window and the frame the window manager draws around it, as a small PNG
  # of 256 colours; the splash's grain packs badly, so it is scaled to a width and given fewer.
  #   shoot WINDOW FILE [WIDTH COLOURS]
  shoot() {
    local x y w h left right top bottom
    read -r x y w h < <(place "$1")
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS |
                                      sed -n 's/.*= *//p' | tr -d ',' || true)
    left=${left:-0} right=${right:-0} top=${top:-0} bottom=${bottom:-0}
    import -window root -crop "$((w + left + right))x$((h + top + bottom))+$((x - left))+$((y - top))" \
      +repage ${3:+-resize "$3x"} -strip +dither -colors "${4:-256}" "PNG8:$out/$2"
  }
  click_in() {
    local x y w h
    read -r x y w h < <(place "$1")
    xdotool mousemove --sync "$((x + $2))" "$((y + $3))" click 1
  }

  main=$(wait_for 'VelvetDen Client')
  picker=$(wait_for '^Rooms:$')
  sleep 0.5
  xdotool mousemove 0 0
  shoot "$main" splash.png 800 64

  # The About button of the splash panel; the box closes itself after three seconds.
  click_in "$main" $((472 + 64)) $((536 + 8))
  about=""
  for _ in $(seq 50); do
    for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      [ -z "$(xprop -id "$window" WM_NAME | sed -n 's/.*= "\(.*\)"$/\1/p')" ] && about=$window
    done
    [ -n "$about" ] && break
    sleep 0.1
  done
  [ -n "$about" ] || { echo "screenshots: no about box" >&2; exit 1; }
  sleep 0.5
  xdotool mousemove 0 0
  shoot "$about" about.png
  sleep 3.5

  # The first room, "Velvet Den": the chat view and the side panel.
  click_in "$picker" 60 32
  sleep 4
  xdotool mousemove 0 0
  shoot "$main" chat.png
  exit 0
fi

# --- outside ------------------------------------------------------------------------------------
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
out=$(mkdir -p "${1:-docs}" && cd "${1:-docs}" && pwd)

scripts/setup.sh all
source scripts/demo-site.sh
tests/desktop/xsession.sh "$top/scripts/screenshots.sh" --inside "$top/build/release/velvetden" "$out"
rm -f "$out/client-errors.log"
ls -l "$out"/splash.png "$out"/about.png "$out"/chat.png
