#!/usr/bin/env bash
# Soak run of the real client, by hand only (CI never runs it). Builds the client without
# sanitizers against the loopback site, then drives it in a throw-away X session (Xvfb and
# openbox) for the chosen time, with real clicks and keys through the X test extension: the chat
# view is moved between the site's own pages (popup menu, right-click on the side panel) and
# pages that lead off the site (links added to the site's pages), whose warnings are answered
# with OK; a "Clone" window is opened, moved and unloaded; now and then a web process is killed.
# The whole process tree's memory (PSS, from smaps_rollup) and CPU are printed as a table at the
# start, every minute and at the end. A step that fails is logged and the run goes on; a client
# that ends is logged and started again.
#
#   bench/soak.sh [--minutes N | --seconds N] [--port N] [--pause SECONDS]
#                 [--kill-every SECONDS] [--out DIR] [--no-build]
#
#   --minutes N       how long to run (default 30)
#   --seconds N       the same in seconds, for a short try
#   --port N          the loopback site's port, built into the client (default 18791)
#   --pause S         seconds between two steps (default 2)
#   --kill-every S    seconds between two kills of a web process (default 300; 0: never)
#   --out DIR         where the logs go (default build/soak/runs/<date>)
#   --no-build        use the build in $SOAK_BUILD_DIR (default build/soak) as it is
#
# The table goes to stdout and to <out>/table.txt; every step to <out>/steps.log, with a picture
# of the screen for each failed one; the client's standard error to <out>/client.stderr; the
# site's requests to <out>/site.log. The exit status is 0 when every step went well and the client
# never had to be started again. The table's columns: procs and web, the processes of the tree
# and its web processes; PSS in MiB of the client, its web processes, its network process and
# the rest (sandbox launchers, bus proxies), and all together; cpu_s, the CPU seconds the tree
# has used since the start (processes that ended count as last seen); cpu_%, of one core since
# the row before; ok and fail, the steps so far; kills, web processes killed; rest, restarts.
set -uo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${SOAK_BUILD_DIR:-$here/build/soak}"

if [ "${1:-}" != "--in-session" ]; then
  seconds=$((30 * 60))
  port=18791
  pause=2
  kill_every=300
  out=""
  do_build=1
  while [ $# -gt 0 ]; do
    case "$1" in
      --minutes) seconds=$(($2 * 60)); shift 2 ;;
      --seconds) seconds=$2; shift 2 ;;
      --port) port=$2; shift 2 ;;
      --pause) pause=$2; shift 2 ;;
      --kill-every) kill_every=$2; shift 2 ;;
      --out) out=$2; shift 2 ;;
      --no-build) do_build=0; shift ;;
      -h|--help) awk 'NR > 1 && /^#/ {sub(/^# ?/, ""); print; next} NR > 1 {exit}' "$0"; exit 0 ;;
      *) echo "soak: unknown option $1" >&2; exit 2 ;;
    esac
  done
  for tool in Xvfb openbox xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "soak: $tool not found (scripts/setup.sh all)" >&2; exit 2; }
  done
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "soak: port $port is taken; choose another with --port" >&2
    exit 2
  fi
  if [ "$do_build" = 1 ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELVETDEN_SANITIZE=OFF -DVELVETDEN_TESTS=OFF \
      -DVELVETDEN_SITE_BASE="http://127.0.0.1:$port" >/dev/null || exit 2
    cmake --build "$build" --target velvetden velvetden-site || exit 2
  fi
  built_base=$(sed -n 's/^VELVETDEN_SITE_BASE:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null)
  if [ "$built_base" != "http://127.0.0.1:$port" ]; then
    echo "soak: $build is built for '$built_base', not port $port" >&2
    exit 2
  fi
  [ -n "$out" ] || out="$build/runs/$(date +%Y%m%d-%H%M%S)"
  mkdir -p "$out" || exit 2
  out="$(cd "$out" && pwd)"
  export SOAK_SECONDS="$seconds" SOAK_PORT="$port" SOAK_PAUSE="$pause" \
    SOAK_KILL_EVERY="$kill_every" SOAK_OUT="$out" SOAK_BUILD="$build"
  exec "$here/tests/desktop/xsession.sh" "$0" --in-session
fi

# --- In the X session from here on.

out="$SOAK_OUT"
build="$SOAK_BUILD"
port="$SOAK_PORT"
ticks_per_s=$(getconf CLK_TCK)
: >"$out/steps.log"
: >"$out/table.txt"

# What the main window's client area looks like, in pixels: the side panel's disclaimer (a
# surface that brings up the popup menu), the Clone button, and where the added links sit once
# a page of the site shows in the chat view.
readonly POPUP_AT=(985 372)
readonly CLONE_AT=(984 52)
readonly LINKS_X=160
readonly LINK_Y=(177 247 317)
readonly LINK_TARGET=("/elsewhere.html" "/script-away.html" "/redirect-away")
# The popup menu's rows, top to bottom; two separators sit before "Unload Single Chat" and
# before "Exit". The main window has "Dual Login" and "Unload Single Chat" greyed out.
readonly ROW_NAMES=("VelvetDen" "Dual Login" "Gameroom" "Westside Chat" "Unload Single Chat")
readonly ROW_PAGES=("/" "/rooms.html" "/gameroom/" "/westside/" "")

log() {
  local line
  line="$(date +%H:%M:%S) $*"
  echo "$line" >>"$out/steps.log"
  echo "$line" >&2
}

# --- The site: the build's pages, each page of the site's own with three links that lead off it.

www="$out/www"
rm -rf "$www"
cp -r "$build/site/www" "$www"
links='<div style="position:fixed;left:100px;top:180px;z-index:2147483647">'
for i in 0 1 2; do
  links+="<a href=\"${LINK_TARGET[$i]}\" style=\"position:absolute;left:0;top:$((i * 70))px;"
  links+='width:200px;height:50px;display:block;background:#602;color:#fff">away</a>'
done
links+='</div>'
for page in index.html rooms.html gameroom/index.html westside/index.html; do
  sed -i "s|</body>|${links}</body>|" "$www/$page"
done
"$build/tests/site/velvetden-site" --root "$www" --port "$port" --log "$out/site.log" \
  >/dev/null 2>>"$out/site.stderr" &
site_pid=$!
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

# --- Processes and windows.

client_pid=""
main_window=""
started_at=$(date +%s)
deadline=$((started_at + SOAK_SECONDS))
declare -A count=()
declare -A previous_ticks=()
gone_ticks=0  # CPU of processes that have ended, as last seen
last_sample_at=0
kills=0
restarts=0

descendants() {
  local -a found=("$1") children
  local i=0 task child
  while [ $i -lt ${#found[@]} ]; do
    for task in /proc/"${found[$i]}"/task/*; do
      read -ra children <"$task/children" 2>/dev/null || true
      for child in "${children[@]}"; do found+=("$child"); done
    done
    i=$((i + 1))
  done
  echo "${found[@]:1}"
}

comm_of() { cat "/proc/$1/comm" 2>/dev/null; }

web_processes() {
  local p
  for p in $(descendants "$client_pid"); do
    [ "$(comm_of "$p")" = WebKitWebProces ] && echo "$p"
  done
}

client_alive() { [ -n "$client_pid" ] && kill -0 "$client_pid" 2>/dev/null; }

# Visible windows of the client: "id type width height" per line.
client_window_list() {
  local w geometry type
  for w in $(xdotool search --onlyvisible --pid "$client_pid" 2>/dev/null); do
    geometry=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/ *Geometry: //p')
    type=$(xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | sed -n 's/.*_NET_WM_WINDOW_TYPE_//p')
    echo "$w ${type:-NONE} ${geometry/x/ }"
  done
}

chat_windows() { client_window_list | awk '$2 == "NORMAL" && $3 == 1073 && $4 == 601 {print $1}'; }
dialogs() { client_window_list | awk '$2 == "DIALOG" {print $1}'; }
popup_menu() { client_window_list | awk '$2 == "POPUP_MENU" {print $1; exit}'; }

# Polls a command every fifth of a second until it succeeds or the time is up; samples the table
# when a minute has passed meanwhile.
wait_until() {
  local limit=$1
  shift
  local end=$(($(date +%s%N) / 1000000 + limit * 1000))
  while [ $(($(date +%s%N) / 1000000)) -lt $end ]; do
    "$@" && return 0
    maybe_sample
    sleep 0.2
  done
  return 1
}

# Brings a window forward and makes sure it has the focus, so that clicks and keys land in it.
activate() {
  timeout 5 xdotool windowactivate --sync "$1" >/dev/null 2>&1
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}

click_in() {  # window x y button
  activate "$1" || return 1
  xdotool mousemove --window "$1" "$2" "$3" click "$4"
}

site_lines() { wc -l <"$out/site.log" 2>/dev/null || echo 0; }
# Whether the site was asked for a path after line $1 of its log.
site_got_since() { tail -n +"$(($1 + 1))" "$out/site.log" 2>/dev/null | grep -qx "GET $2"; }

# Answers every box of the client with OK (Return while the box has the focus); the number
# answered.
answer_boxes() {
  local answered=0 box
  for box in $(dialogs); do
    if activate "$box"; then
      xdotool key --clearmodifiers Return
      answered=$((answered + 1))
    fi
  done
  echo "$answered"
}

no_dialogs() { [ -z "$(dialogs)" ]; }
has_dialogs() { [ -n "$(dialogs)" ]; }
menu_open() { [ -n "$(popup_menu)" ]; }
menu_closed() { [ -z "$(popup_menu)" ]; }

# Chooses a row of a window's popup menu with a click on it.
menu_choose() {  # window row
  local window=$1 row=$2 menu height rowHeight y
  click_in "$window" "${POPUP_AT[0]}" "${POPUP_AT[1]}" 3 || { log "  no focus for the popup"; return 1; }
  if ! wait_until 3 menu_open; then
    log "  no popup menu came up"
    return 1
  fi
  menu=$(popup_menu)
  height=$(xdotool getwindowgeometry "$menu" | sed -n 's/ *Geometry: [0-9]*x//p')
  # Six rows and two thin separators between 4-pixel paddings; the rows share the rest.
  rowHeight=$(((height - 8 - 2) / 6))
  y=$((4 + row * rowHeight + rowHeight / 2 + (row >= 4 ? 1 : 0)))
  xdotool mousemove --window "$menu" 40 "$y" click 1
  if ! wait_until 2 menu_closed; then
    xdotool key Escape
    log "  the menu stayed open: row $row is not available here"
    return 1
  fi
}

start_client() {
  "$build/velvetden" 2>>"$out/client.stderr" &
  client_pid=$!
  main_window=""
  if wait_until 60 first_chat_window; then
    log "client $client_pid started, main window $main_window"
    return 0
  fi
  log "client $client_pid showed no chat window within a minute"
  return 1
}
first_chat_window() {
  main_window=$(chat_windows | sort -n | head -n1)
  [ -n "$main_window" ]
}

# --- The table.

print_header() {
  printf '%-8s %7s %5s %3s %10s %10s %10s %10s %10s %8s %6s %5s %5s %5s %5s\n' \
    time elapsed procs web client_MiB web_MiB net_MiB other_MiB total_MiB cpu_s cpu_% \
    ok fail kills rest | tee -a "$out/table.txt"
}

sample() {
  local now p name pss ticks stat
  local -i client=0 web=0 net=0 other=0 procs=0 webs=0 all_ticks=0 interval_ticks=0
  local -A seen_ticks=()
  now=$(date +%s)
  # Processes seen last time and gone now keep their share of the CPU column.
  for p in "${!previous_ticks[@]}"; do
    [ -d "/proc/$p" ] || gone_ticks=$((gone_ticks + previous_ticks[$p]))
  done
  if client_alive; then
    for p in "$client_pid" $(descendants "$client_pid"); do
      name=$(comm_of "$p") || continue
      [ -n "$name" ] || continue
      pss=$(awk '/^Pss:/ {print $2; exit}' "/proc/$p/smaps_rollup" 2>/dev/null)
      stat=$(cat "/proc/$p/stat" 2>/dev/null) || continue
      stat=${stat##*) }
      # After the command: state ppid ... utime (12th) stime (13th).
      ticks=$(echo "$stat" | awk '{print $12 + $13}')
      procs+=1
      all_ticks+=ticks
      interval_ticks+=$((ticks - ${previous_ticks[$p]:-0}))
      seen_ticks[$p]=$ticks
      case "$name" in
        velvetden) client+=${pss:-0} ;;
        WebKitWebProces) web+=${pss:-0}; webs+=1 ;;
        WebKitNetworkPr) net+=${pss:-0} ;;
        *) other+=${pss:-0} ;;
      esac
    done
  fi
  local span=$((now - last_sample_at))
  local percent="-"
  if [ "$last_sample_at" -gt 0 ] && [ "$span" -gt 0 ]; then
    percent=$(awk -v t="$interval_ticks" -v s="$span" -v hz="$ticks_per_s" \
      'BEGIN {printf "%.1f", 100 * t / hz / s}')
  fi
  previous_ticks=()
  for p in "${!seen_ticks[@]}"; do previous_ticks[$p]=${seen_ticks[$p]}; done
  last_sample_at=$now
  local elapsed=$((now - started_at))
  printf '%-8s %4d:%02d %5d %3d %10.1f %10.1f %10.1f %10.1f %10.1f %8.1f %6s %5d %5d %5d %5d\n' \
    "$(date +%H:%M:%S)" $((elapsed / 60)) $((elapsed % 60)) "$procs" "$webs" \
    "$(awk -v k="$client" 'BEGIN {print k / 1024}')" "$(awk -v k="$web" 'BEGIN {print k / 1024}')" \
    "$(awk -v k="$net" 'BEGIN {print k / 1024}')" "$(awk -v k="$other" 'BEGIN {print k / 1024}')" \
    "$(awk -v k="$((client + web + net + other))" 'BEGIN {print k / 1024}')" \
    "$(awk -v t="$((all_ticks + gone_ticks))" -v hz="$ticks_per_s" 'BEGIN {print t / hz}')" \
    "$percent" \
    "${count[ok]:-0}" "${count[fail]:-0}" "$kills" "$restarts" | tee -a "$out/table.txt"
}

maybe_sample() {
  [ "$last_sample_at" -gt 0 ] && [ $(($(date +%s) - last_sample_at)) -ge 60 ] && sample
  return 0
}

# --- The steps.

# Runs a step, logs how it went and counts it.
step() {
  local name=$1 stray
  shift
  log "$name"
  # Warnings that came meanwhile (a view whose web process was killed leaves the site's pages).
  stray=$(answer_boxes)
  [ "$stray" -gt 0 ] && log "  answered $stray box(es) that came meanwhile" && sleep 1
  if "$@"; then
    count[ok]=$((${count[ok]:-0} + 1))
    count["ok $name"]=$((${count["ok $name"]:-0} + 1))
    log "  ok"
  else
    count[fail]=$((${count[fail]:-0} + 1))
    count["fail $name"]=$((${count["fail $name"]:-0} + 1))
    log "  FAILED"
    if command -v import >/dev/null; then
      import -window root "$out/failed-${count[fail]}.png" 2>/dev/null &&
        log "  screen in $out/failed-${count[fail]}.png"
    fi
    local answered
    answered=$(answer_boxes)
    [ "$answered" -gt 0 ] && log "  answered $answered box(es) left behind"
    menu_open && xdotool key Escape
  fi
}

# Shows one of the site's own pages in a chat window through its popup menu.
go_to_page() {  # window row
  local mark
  mark=$(site_lines)
  menu_choose "$1" "$2" || return 1
  if ! wait_until 15 site_got_since "$mark" "${ROW_PAGES[$2]}"; then
    log "  the site was not asked for ${ROW_PAGES[$2]}"
    return 1
  fi
  log "  ${ROW_NAMES[$2]}: ${ROW_PAGES[$2]} asked for"
}

step_page() {
  local rows=(0 2 3)
  go_to_page "$main_window" "${rows[$((RANDOM % 3))]}"
}

# Leaves the site through one of the added links; the warning is answered with OK and the view
# goes back home.
step_away() {
  local rows=(0 2 3) link=$((RANDOM % 3)) mark answered=0
  go_to_page "$main_window" "${rows[$((RANDOM % 3))]}" || return 1
  sleep 1.5  # the page is drawn, its links in place
  mark=$(site_lines)
  click_in "$main_window" "$LINKS_X" "${LINK_Y[$link]}" 1 || return 1
  if ! wait_until 10 site_got_since "$mark" /elsewhere.html; then
    log "  the link to ${LINK_TARGET[$link]} did not lead off the site"
    return 1
  fi
  log "  left through ${LINK_TARGET[$link]}"
  if ! wait_until 10 has_dialogs; then
    log "  no warning came"
    return 1
  fi
  # The guard may warn twice before the view is home again.
  while [ -n "$(dialogs)" ]; do
    answered=$((answered + $(answer_boxes)))
    wait_until 2 no_dialogs || true
    [ "$answered" -gt 5 ] && break
  done
  log "  answered $answered warning(s)"
  no_dialogs || { log "  a warning stays"; return 1; }
  if ! wait_until 10 site_got_since "$mark" /; then
    log "  the view did not go back home"
    return 1
  fi
}

# A chat window that was not there before the Clone button was clicked.
clone_before=""
clone=""
find_clone() {
  local w
  for w in $(chat_windows); do
    case " $clone_before " in *" $w "*) ;; *) clone=$w; return 0 ;; esac
  done
  return 1
}
clone_gone() { ! chat_windows | grep -qx "$clone"; }

# Opens a Clone window, moves its view to a page of the site, and unloads it through its popup.
step_clone() {
  local rows=(0 1 2 3)
  clone_before=$(chat_windows | tr '\n' ' ')
  clone=""
  click_in "$main_window" "${CLONE_AT[0]}" "${CLONE_AT[1]}" 1 || return 1
  if ! wait_until 20 find_clone; then
    log "  no Clone window came"
    return 1
  fi
  log "  Clone window $clone"
  sleep 2
  go_to_page "$clone" "${rows[$((RANDOM % 4))]}" || log "  (the Clone's page did not change)"
  sleep 2
  menu_choose "$clone" 4 || return 1
  if ! wait_until 10 clone_gone; then
    log "  the Clone window is still there after Unload Single Chat"
    return 1
  fi
  log "  Clone window unloaded"
}

step_kill_web() {
  local -a victims
  local victim
  mapfile -t victims < <(web_processes)
  if [ ${#victims[@]} -eq 0 ]; then
    log "  no web process to kill"
    return 1
  fi
  victim=${victims[$((RANDOM % ${#victims[@]}))]}
  kill -KILL "$victim" 2>/dev/null || return 1
  kills=$((kills + 1))
  log "  killed web process $victim (of ${#victims[@]})"
  sleep 3
  client_alive
}

# --- The run.

log "soak for ${SOAK_SECONDS}s against http://127.0.0.1:$port, logs in $out"
print_header
start_client || { kill "$site_pid"; exit 1; }
sleep 3
sample
next_kill=$(($(date +%s) + SOAK_KILL_EVERY))
steps=(page away page clone away page)
i=0
while [ "$(date +%s)" -lt "$deadline" ]; do
  if ! client_alive; then
    wait "$client_pid"
    log "client $client_pid ended with status $?; starting it again"
    restarts=$((restarts + 1))
    start_client || { sleep 5; continue; }
    sleep 3
  fi
  if [ "$SOAK_KILL_EVERY" -gt 0 ] && [ "$(date +%s)" -ge "$next_kill" ]; then
    step kill-web step_kill_web
    next_kill=$(($(date +%s) + SOAK_KILL_EVERY))
  else
    name=${steps[$((i % ${#steps[@]}))]}
    i=$((i + 1))
    step "$name" "step_${name}"
  fi
  maybe_sample
  sleep "$SOAK_PAUSE"
done
sample

log "steps: ${count[ok]:-0} ok, ${count[fail]:-0} failed; web processes killed: $kills; client restarts: $restarts"
for key in "${!count[@]}"; do
  case "$key" in "ok "*|"fail "*) log "  $key: ${count[$key]}" ;; esac
done
if client_alive; then
  kill -TERM "$client_pid"
  for _ in $(seq 100); do client_alive || break; sleep 0.1; done
  client_alive && { log "the client did not end on SIGTERM"; kill -KILL "$client_pid"; }
  wait "$client_pid" 2>/dev/null
fi
kill -TERM "$site_pid" 2>/dev/null
wait "$site_pid" 2>/dev/null
log "table in $out/table.txt, steps in $out/steps.log"
[ "${count[fail]:-0}" -eq 0 ] && [ "$restarts" -eq 0 ]
