#!/usr/bin/env bash
# End-to-end tests of the real player under Xvfb. Usage: e2e.sh BUILD_DIR CASE
# Each case builds its movie with `lumenforge mkmovie`, packs it and runs it,
# observing what the movie reports through the trace log (LUMENFORGE_TRACE).
set -uo pipefail
BUILD=$1
CASE=$2
HERE=$(cd "$(dirname "$0")" && pwd)
TOOL="$BUILD/bin/lumenforge"
TRAY_WAITER="$BUILD/tests/lf_drag_source"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/lf-e2e-$CASE.XXXXXX")
export LUMENFORGE_RUNTIME="$BUILD/runtime/ruffle"
export LUMENFORGE_TRACE="$WORK/trace.log"
export XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" TMPDIR="$WORK/tmp"
# Without XDG_RUNTIME_DIR the player keeps its temporary files in a private folder of its own
# under TMPDIR; the temporary_folder case sets it.
unset XDG_RUNTIME_DIR
PRIVATE="$TMPDIR/lumenforge-$(id -u)"
mkdir -p "$TMPDIR"
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

. "$HERE/../support/desktop.sh"

fail() {
  echo "FAIL [$CASE]: $*"
  echo "--- trace log"; cat "$LUMENFORGE_TRACE" 2>/dev/null | grep -v '^\[player\] \(INFO\|ERROR\)' | tail -40
  echo "--- what the players wrote"; tail -40 "$WORK/player.out" 2>/dev/null
  if [ -n "${X_SERVER_PID:-}" ]; then
    kill -0 "$X_SERVER_PID" 2>/dev/null || echo "--- the X server on $DISPLAY has ended"
    tail -20 "$WORK/x-server.log" 2>/dev/null
  fi
  exit 1
}

# pack NAME MOVIE [pack options...]: builds the movie and packs it as $WORK/NAME.
pack() {
  local name=$1 movie=$2; shift 2
  "$TOOL" mkmovie "$HERE/movies/$movie.movie" -o "$WORK/$movie.swf" || fail "mkmovie $movie"
  "$TOOL" pack "$WORK/$movie.swf" -o "$WORK/$name" -q "$@" || fail "pack $name"
}

# restage SWF WIDTH HEIGHT: rewrites the stage size in the header of an uncompressed movie.
restage() {
  /usr/bin/python3 - "$@" <<'PY' || fail "restage $1"
import struct, sys
path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(path, "rb").read()
bits = data[8] >> 3
rest = data[8 + (5 + 4 * bits + 7) // 8:]
fields = [0, width * 20, 0, height * 20]
size = max(v.bit_length() for v in fields) + 1
text = format(size, "05b") + "".join(format(v, "0%db" % size) for v in fields)
text += "0" * (-len(text) % 8)
body = bytes(int(text[i:i + 8], 2) for i in range(0, len(text), 8)) + rest
open(path, "wb").write(data[:4] + struct.pack("<I", 8 + len(body)) + body)
PY
}

# wait_for PATTERN [SECONDS]: until the trace log holds a line matching PATTERN.
wait_for() {
  local pattern=$1 limit=${2:-90}
  for ((i = 0; i < limit * 10; i++)); do
    grep -q -- "$pattern" "$LUMENFORGE_TRACE" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "no trace line matching '$pattern' within ${limit}s"
}

# until_holds CONDITION [SECONDS]: until the shell CONDITION holds; false when it still does not
# after SECONDS (60 unless told).
until_holds() {
  local condition=$1 deadline=$((SECONDS + ${2:-60}))
  until eval "$condition"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# window_geometry TITLE: "WIDTHxHEIGHT" of the top-level window named TITLE.
# Qt also names small helper windows after the title: the largest one is the window.
window_geometry() {
  xwininfo -root -tree 2>/dev/null | grep -F "\"$1\"" | grep -oE '[0-9]+x[0-9]+\+' | tr -d + |
    awk -Fx '{ if ($1 * $2 > best) { best = $1 * $2; geometry = $0 } } END { print geometry }'
}

# window_id TITLE: the id of the visible top-level window named TITLE.
window_id() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

# ended PID [SECONDS]: true once the process has ended.
ended() {
  local pid=$1 limit=${2:-10}
  for ((i = 0; i < limit * 10; i++)); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}

# focused_window TITLE: waits for the window and gives it the keyboard.
focused_window() {
  local id=""
  for ((i = 0; i < 100; i++)); do id=$(window_id "$1"); [ -n "$id" ] && break; sleep 0.1; done
  [ -n "$id" ] || fail "no window named '$1'"
  xdotool windowfocus --sync "$id" 2>/dev/null
  echo "$id"
}

start_display
cd "$WORK"
case "$CASE" in
  bridge_roundtrip)
    pack show bridge_roundtrip
    ./show hello-from-e2e >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^done$'
    wait_for 'answered lumenforge.other'
    grep -q '^param=hello-from-e2e$' trace.log || fail "the movie did not read back the command's result"
    grep -qx "lux_temp=$PRIVATE" trace.log || fail "lux_temp is not the private temporary folder"
    grep -qx 'lux_winverstring_det=MS OS unknown' trace.log || fail "lux_winverstring_det not set"
    grep -q 'error: ' trace.log && fail "a command failed"
    ;;
  levels)
    pack levels levels
    "$TOOL" mkmovie "$HERE/movies/child.movie" -o "$WORK/child.swf" || fail "mkmovie child"
    ./levels >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^rounds=30$' 60
    grep -qx 'empty=\[\]' trace.log || fail "an empty text did not arrive empty: $(grep '^empty=' trace.log)"
    grep -q 'did not answer' trace.log && fail "a wait for the page ran out"
    grep -q 'error: ' trace.log && fail "a command failed"
    ;;
  old_version)
    pack old old_version
    ./old from-v6 >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^done$'
    wait_for 'answered lumenforge.other'
    grep -q '^param=from-v6$' trace.log || fail "the version 6 movie did not read back the result"
    grep -q 'error: ' trace.log && fail "a command failed"
    ;;
  single_instance)
    pack solo still
    ./solo >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^started$'
    timeout 20 ./solo >/dev/null 2>second.err || fail "the second start did not end by itself"
    grep -q 'another instance is running' trace.log || fail "the second start did not defer to the first"
    grep -q '^solo: already running; the running one was brought to the front$' second.err ||
      fail "the second start did not say it handed over: '$(cat second.err)'"
    kill -0 "${PIDS[-1]}" 2>/dev/null || fail "the first instance ended"
    ;;
  preview_switch)
    pack preview still
    timeout 20 ./preview /p 1234 >/dev/null 2>&1 || fail "/p did not end at once"
    grep -q '^started$' trace.log && fail "/p played the movie"
    ;;
  about_box)
    pack about still
    ./about /c >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    for ((i = 0; i < 100; i++)); do [ -n "$(window_geometry About)" ] && break; sleep 0.1; done
    [ "$(window_geometry About)" = "189x131" ] || fail "no 189x131 About box (got '$(window_geometry About)')"
    ;;
  custom_size)
    pack custom still --size CUS --height 300 --width 500 --caption "Custom Size Window"
    ./custom >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^started$'
    [ "$(window_geometry "Custom Size Window")" = "500x300" ] ||
      fail "window is '$(window_geometry "Custom Size Window")', not 500x300"
    ;;
  fixed_border)
    # A new projector's border stops the user from resizing the window, not the movie.
    start_desktop
    pack fixed resize --caption "Fixed Border"
    ./fixed >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^size=' 90
    grep -qx 'size=500x400' trace.log || fail "size gave $(grep ^size= trace.log)"
    wait_for '^maximized=' 90
    grep -qx 'maximized=500x400' trace.log && fail "maximize left the window at 500x400"
    ;;
  bad_settings)
    # A number line that does not convert stops the set-up with an error box; the
    # window opens without the movie and the movie copy is not left behind. The box's text, which
    # names the line, goes to stderr too, and SIGTERM still ends the program while the box is open.
    pack bad still --set-line 16=abc 2>/dev/null
    ./bad >/dev/null 2>bad.err & PIDS+=($!)
    wait_for "set-up stopped: Settings line 16: 'abc' is not a valid integer value"
    grep -q "^bad: Settings line 16: 'abc' is not a valid integer value$" bad.err || fail "stderr: '$(cat bad.err)'"
    sleep 1
    grep -q '^started$' trace.log && fail "the movie played after a bad record"
    ls "$PRIVATE"/rf*.swf >/dev/null 2>&1 && fail "the movie copy was left behind"
    kill -TERM "${PIDS[-1]}"
    ended "${PIDS[-1]}" 30 || fail "SIGTERM was lost while the error box was open"
    ;;
  damaged_movies)
    # A truncated movie and a compressed movie whose data is damaged play as far as
    # they go, without variable access; the player stays up.
    "$TOOL" mkmovie "$HERE/movies/still.movie" -o still.swf || fail "mkmovie"
    head -c 40 still.swf >truncated.swf
    printf 'CWS\x08\x00\x10\x00\x00damaged-deflate-data' >damaged.swf
    for movie in truncated damaged; do
      "$TOOL" pack "$movie.swf" -o "$movie" -q || fail "pack $movie"
      : >"$LUMENFORGE_TRACE"
      "./$movie" >>"$WORK/player.out" 2>&1 & PIDS+=($!)
      wait_for 'movie played without variable access'
      sleep 2
      kill -0 "${PIDS[-1]}" 2>/dev/null || fail "the player ended on the $movie movie"
      kill "${PIDS[-1]}"; wait "${PIDS[-1]}" 2>/dev/null
    done
    ;;
  missing_runtime)
    unset LUMENFORGE_RUNTIME
    pack lonely still
    ./lonely >/dev/null 2>lonely.err & PIDS+=($!)
    wait_for 'no player runtime found'
    sleep 1
    kill -0 "${PIDS[-1]}" 2>/dev/null || fail "the player ended instead of saying what is missing"
    grep -q '^lonely: The player runtime is missing' lonely.err || fail "stderr: '$(cat lonely.err)'"
    kill -TERM "${PIDS[-1]}"
    ended "${PIDS[-1]}" 30 || fail "SIGTERM was lost while the error box was open"
    ;;
  no_resources)
    cp "$BUILD/bin/lumenforge-player" bare
    ./bare >/dev/null 2>bare.err & PIDS+=($!)
    wait_for "set-up stopped: This projector is incomplete or damaged: pack it again. (Resource FLASHRES not found)"
    kill -0 "${PIDS[-1]}" 2>/dev/null || fail "the player ended instead of opening its window"
    grep -q '^bare: This projector is incomplete or damaged' bare.err || fail "stderr: '$(cat bare.err)'"
    kill -INT "${PIDS[-1]}"
    ended "${PIDS[-1]}" 30 || fail "SIGINT was lost while the error box was open"
    ;;
  no_display)
    # Without a display the projector says so in one line and exits 1 (the toolkit would abort).
    pack headless still
    code=0; env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ./headless >/dev/null 2>unset.err || code=$?
    [ "$code" = 1 ] || fail "exit code $code without DISPLAY"
    [ "$(cat unset.err)" = "headless: no display: set DISPLAY, or run it under Xvfb" ] || fail "'$(cat unset.err)'"
    code=0; env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4242 ./headless >/dev/null 2>gone.err || code=$?
    [ "$code" = 1 ] || fail "exit code $code with a display that is not there"
    grep -q '^headless: cannot open display :4242: set DISPLAY, or run it under Xvfb$' gone.err || fail "'$(cat gone.err)'"
    ;;
  embedded_runtime)
    # The runtime carried in the executable is installed for the user, checked by
    # the registration child, and used; "Yes" on line 33 replaces it every start.
    unset LUMENFORGE_RUNTIME
    installed="$XDG_DATA_HOME/lumenforge/runtime"
    pack carrier still --embed-runtime="$BUILD/runtime/ruffle"
    ./carrier >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^started$' 60
    [ -f "$installed/ruffle.js" ] || fail "the runtime was not installed"
    [ -f "$installed/lumenforge-runtime.manifest" ] || fail "the runtime was not registered"
    kill "${PIDS[-1]}"; wait "${PIDS[-1]}" 2>/dev/null
    touch "$installed/stale-marker"
    pack replacer still --embed-runtime="$BUILD/runtime/ruffle" --force-runtime-update
    : >"$LUMENFORGE_TRACE"
    ./replacer >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^started$' 60
    [ -e "$installed/stale-marker" ] && fail "line 33 Yes did not replace the installed runtime"
    [ -f "$installed/lumenforge-runtime.manifest" ] || fail "the replaced runtime was not registered"
    ;;
  abort_ends_program)
    # Abort in the error box ends the program normally, window and player torn down.
    pack abortme abort
    ./abortme >/dev/null 2>"$WORK/stderr.log" & PIDS+=($!)
    player=${PIDS[-1]}
    wait_for '^\[player\] error: Lumenforge Error Handler'
    sleep 0.5
    xdotool key Return  # Abort is the default button
    for ((i = 0; i < 100; i++)); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$player" 2>/dev/null && fail "Abort did not end the program"
    wait "$player"; code=$?
    [ "$code" -eq 0 ] || fail "the program ended with code $code"
    ;;
  escape_closes)
    # Escape closes the window under the default rule, not under NOKE.
    pack keep still --caption "Keep Open" --set-line 14=NOKE
    ./keep >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    keep=${PIDS[-1]}
    wait_for '^started$'
    focused_window "Keep Open" >/dev/null
    xdotool key Escape
    ended "$keep" 2 && fail "Escape closed a NOKE window"
    kill "$keep"; wait "$keep" 2>/dev/null
    pack leave still --caption "Leave Me"
    : >"$LUMENFORGE_TRACE"
    ./leave >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^started$'
    focused_window "Leave Me" >/dev/null
    xdotool key Escape
    ended "${PIDS[-1]}" || fail "Escape did not close the window"
    ;;
  menu_click)
    # A menu item chosen with the mouse sends the movie to the label of its caption.
    pack menus menus --caption "Menu Window"
    ./menus >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^menus ready$'
    id=$(focused_window "Menu Window")
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove $((X + 15)) $((Y + 10)) click 1
    sleep 0.5
    xdotool key Down Return
    wait_for '^chose Save$' 10
    ;;
  screensaver_exits)
    # Under /S the armed exits end the program at the first real input; not otherwise.
    pack saver saver --caption "Saver"
    ./saver >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    normal=${PIDS[-1]}
    wait_for '^armed$'
    id=$(focused_window "Saver")
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove $((X + 50)) $((Y + 50)) sleep 0.2 mousemove $((X + 80)) $((Y + 60)) type a
    ended "$normal" 2 && fail "input ended a normal run"
    kill "$normal"; wait "$normal" 2>/dev/null
    for exit_by in key mouse; do
      : >"$LUMENFORGE_TRACE"
      ./saver /s >>"$WORK/player.out" 2>&1 & PIDS+=($!)
      wait_for '^armed$'
      id=$(focused_window "Saver")
      eval "$(xdotool getwindowgeometry --shell "$id")"
      if [ "$exit_by" = key ]; then
        xdotool key shift
        ended "${PIDS[-1]}" 1 && fail "Shift alone ended the screen saver"
        xdotool type a
      else
        xdotool mousemove $((X + 40)) $((Y + 40))
      fi
      ended "${PIDS[-1]}" || fail "the screen saver did not end on the $exit_by"
    done
    ;;
  fade_in)
    # Translucent with a fade-in: the opacity climbs in steps to the target.
    pack fader still --caption "Fader" --set-line 15=TR1 --set-line 16=125 --set-line 17=FI1 --set-line 18=2
    ./fader >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    id=""
    for ((i = 0; i < 200; i++)); do id=$(window_id "Fader"); [ -n "$id" ] && break; sleep 0.05; done
    [ -n "$id" ] || fail "no window"
    seen=""
    for ((i = 0; i < 300; i++)); do
      value=$(xprop -id "$id" _NET_WM_WINDOW_OPACITY 2>/dev/null | grep -oE '[0-9]+$')
      [ -n "$value" ] && seen="$seen $value"
      [ "$value" = "$((125 * 4294967295 / 255))" ] && break
      sleep 0.01
    done
    distinct=$(echo $seen | tr ' ' '\n' | sort -u | wc -l)
    [ "$value" = "$((125 * 4294967295 / 255))" ] || fail "the opacity did not reach 125 (saw:$seen)"
    [ "$distinct" -ge 3 ] || fail "the opacity did not fade in steps (saw:$seen)"
    echo "opacities seen:$(echo $seen | tr " " "\n" | sort -un | tr "\n" " ")"
    ;;
  temporary_folder)
    # Another user's entries in the shared temporary folder are not in the way: the player
    # works in a private folder of its own, and two players starting together each get
    # their own record and movie copy.
    mkdir "$TMPDIR/dav2ire.ini"
    echo keep >victim
    ln -s "$WORK/victim" "$TMPDIR/rf.swf"
    pack one still --caption "Player One"
    pack two still --caption "Player Two"
    ./one >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    ./two >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    for ((i = 0; i < 300; i++)); do
      [ "$(grep -c '^started$' trace.log)" -ge 2 ] && break
      sleep 0.1
    done
    [ "$(grep -c '^started$' trace.log)" -ge 2 ] || fail "the two players did not both start"
    for title in "Player One" "Player Two"; do
      [ -n "$(window_geometry "$title")" ] || fail "no window titled '$title': a player read the other's record"
    done
    grep -q 'set-up stopped' trace.log && fail "a player stopped setting up"
    [ "$(stat -c %a "$PRIVATE")" = 700 ] || fail "the private folder is not 0700"
    [ "$(cat victim)" = keep ] || fail "a planted link was written through"
    [ -z "$(ls -A "$PRIVATE" | grep -v '\.lock$\|\.instance$')" ] || fail "left in the private folder: $(ls -A "$PRIVATE")"
    kill "${PIDS[@]:1}"; wait "${PIDS[@]:1}" 2>/dev/null; PIDS=("${PIDS[0]}")
    # With XDG_RUNTIME_DIR the private folder lives there.
    mkdir -m 700 "$WORK/run"
    : >"$LUMENFORGE_TRACE"
    pack show bridge_roundtrip
    XDG_RUNTIME_DIR="$WORK/run" ./show x >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^done$'
    grep -qx "lux_temp=$WORK/run/lumenforge" trace.log || fail "lux_temp is not under XDG_RUNTIME_DIR"
    kill "${PIDS[-1]}"; wait "${PIDS[-1]}" 2>/dev/null
    # A link planted in place of the private folder is refused: the window opens with the error.
    rm -rf "$PRIVATE"
    ln -s "$WORK" "$PRIVATE"
    : >"$LUMENFORGE_TRACE"
    ./one >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for "set-up stopped: the temporary folder $PRIVATE is not a folder"
    ls "$WORK"/rf*.swf >/dev/null 2>&1 && fail "the movie was written through the planted link"
    ;;
  runtime_precedence)
    # LUMENFORGE_RUNTIME wins over the runtime installed for the user; without it the
    # installed one is used; `lumenforge play` uses the runtime beside the tool.
    unset LUMENFORGE_RUNTIME
    installed="$XDG_DATA_HOME/lumenforge/runtime"
    pack carrier still --embed-runtime="$BUILD/runtime/ruffle"
    ./carrier >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^started$' 60
    grep -qx "\[player\] runtime $installed" trace.log || fail "the installed runtime was not used"
    kill "${PIDS[-1]}"; wait "${PIDS[-1]}" 2>/dev/null
    cp -r "$BUILD/runtime/ruffle" "$WORK/own-runtime"
    : >"$LUMENFORGE_TRACE"
    LUMENFORGE_RUNTIME="$WORK/own-runtime" ./carrier >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^started$' 60
    grep -qx "\[player\] runtime $WORK/own-runtime" trace.log || fail "LUMENFORGE_RUNTIME did not win"
    kill "${PIDS[-1]}"; wait "${PIDS[-1]}" 2>/dev/null
    # One that holds no runtime is said, on stderr and in the trace, and the installed one plays.
    : >"$LUMENFORGE_TRACE"
    LUMENFORGE_RUNTIME="$WORK/no-runtime" ./carrier >/dev/null 2>"$WORK/stderr" & PIDS+=($!)
    wait_for '^started$' 60
    grep -q "LUMENFORGE_RUNTIME=$WORK/no-runtime holds no player runtime" "$WORK/stderr" ||
      fail "a LUMENFORGE_RUNTIME without a runtime was passed over silently"
    grep -q "holds no player runtime" trace.log || fail "the trace does not say LUMENFORGE_RUNTIME was passed over"
    grep -qx "\[player\] runtime $installed" trace.log || fail "the installed runtime was not used"
    kill "${PIDS[-1]}"; wait "${PIDS[-1]}" 2>/dev/null
    : >"$LUMENFORGE_TRACE"
    "$TOOL" play still.swf >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^started$' 60
    beside=$(cd "$BUILD/runtime/ruffle" && pwd -P)
    grep -qx "\[player\] runtime $beside" trace.log || fail "play did not use the runtime beside the tool"
    kill "${PIDS[-1]}"; wait "${PIDS[-1]}" 2>/dev/null
    ls -d "$TMPDIR"/lumenforge-play.* >/dev/null 2>&1 && fail "play left its executable behind"
    ;;
  runtime_in_use)
    # Line 33 "Yes" while another player uses the installed runtime: the replacement is
    # refused with the update message and the runtime stays as it is.
    unset LUMENFORGE_RUNTIME
    installed="$XDG_DATA_HOME/lumenforge/runtime"
    pack carrier still --embed-runtime="$BUILD/runtime/ruffle"
    ./carrier >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    carrier=${PIDS[-1]}
    wait_for '^started$' 60
    touch "$installed/in-use-marker"
    pack replacer still --embed-runtime="$BUILD/runtime/ruffle" --force-runtime-update
    ./replacer >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for 'runtime replacement failed: the runtime is in use'
    sleep 1
    grep -c '^started$' trace.log | grep -qx 1 || fail "the refused start opened its window"
    [ -e "$installed/in-use-marker" ] || fail "the runtime was replaced under a running player"
    [ -f "$installed/lumenforge-runtime.manifest" ] || fail "the runtime was left unregistered"
    kill -0 "$carrier" 2>/dev/null || fail "the running player ended"
    ;;
  command_line)
    # The parameters are the user's, never the toolkit's options.
    pack preview still
    timeout 20 ./preview /P -reverse >/dev/null 2>&1 || fail "/P -reverse did not end at once"
    grep -q '^started$' trace.log && fail "/P -reverse played the movie"
    ./preview -reverse /P >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^started$'  # -reverse is the first parameter: a normal run
    kill "${PIDS[-1]}"; wait "${PIDS[-1]}" 2>/dev/null
    pack show bridge_roundtrip
    ./show -title T extra >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^done$'
    grep -qx 'param=-title' trace.log || fail "parameter 1 is not -title: $(grep '^param=' trace.log)"
    kill "${PIDS[-1]}"; wait "${PIDS[-1]}" 2>/dev/null
    # What once selected the registration child is an ordinary parameter now.
    mkdir reg && touch reg/ruffle.js
    : >"$LUMENFORGE_TRACE"
    ./show --register-runtime "$WORK/reg" >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^done$'
    grep -qx 'param=--register-runtime' trace.log || fail "--register-runtime was not parameter 1"
    [ -e reg/lumenforge-runtime.manifest ] && fail "--register-runtime wrote a manifest"
    ;;
  drop_files)
    # Files dragged from another program reach the movie, an HTML file among them, and the
    # player page stays (a dropped page never replaces it).
    pack dropper drop --caption "Drop Here"
    ./dropper >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^accepting$'
    echo '<html><body>replaced</body></html>' >page.html
    echo data >"notes file.txt"
    "$BUILD/tests/lf_drag_source" "$WORK/notes file.txt" "$WORK/page.html" >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    for ((i = 0; i < 100; i++)); do [ -n "$(window_id "Drag Source")" ] && break; sleep 0.1; done
    id=$(window_id "Drop Here")
    [ -n "$id" ] || fail "no player window"
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove 40 40 mousedown 1 sleep 0.3 mousemove 60 60 sleep 0.3 \
      mousemove $((X + 100)) $((Y + 100)) sleep 0.3 mousemove $((X + 110)) $((Y + 105)) sleep 0.5 mouseup 1
    wait_for '^still answering$' 15
    grep -qxF "one=$WORK/page.html" trace.log || fail "the single-drop variable is not the last file"
    grep -qxF "many=|$WORK/notes file.txt|$WORK/page.html" trace.log || fail "the multiple-drop list is wrong"
    ;;
  term_ends_af4)
    # SIGTERM ends a window whose close rules and exit label refuse every close.
    pack stubborn still --set-line 14=AF4
    ./stubborn >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^started$'
    kill -TERM "${PIDS[-1]}"
    ended "${PIDS[-1]}" || fail "SIGTERM did not end an AF4 window"
    ;;
  window_desktop)
    # Under a window manager with a panel: the mask shapes the window, the window list names it,
    # another window gets the focus, and the hidden panel comes back when the player ends.
    start_desktop
    [ -n "$(xdotool search --onlyvisible --class tint2)" ] || fail "no panel to test with"
    convert -size 200x100 xc:white -fill black -draw "rectangle 10,10 109,59" BMP3:mask.bmp || fail "convert"
    "$BUILD/tests/lf_drag_source" >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    for ((i = 0; i < 100; i++)); do other=$(window_id "Drag Source"); [ -n "$other" ] && break; sleep 0.1; done
    [ -n "$other" ] || fail "no other window"
    pack shaped window --caption "Shaped Window"
    ./shaped "$other" >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    player=${PIDS[-1]}
    wait_for 'answered lumenforge.hidetaskbar'
    sleep 0.5
    # The title is exactly what the movie set, in the window manager's list as in getwindowlist.
    id=$(window_id "Parity Title")
    [ -n "$id" ] || fail "no window titled exactly 'Parity Title': $(xwininfo -root -tree | grep -F Parity)"
    grep -qE "^list=(;[^;]*)*;Parity Title,$id(;|\$)" trace.log || fail "the window list lacks the window $id: $(grep ^list= trace.log)"
    xwininfo -shape -id "$id" | grep -qE '(Window|Bounding) shape extents: +(-geometry )?100x50\+10\+10' ||
      fail "the window is not shaped by the mask: $(xwininfo -shape -id "$id")"
    until_holds '[ "$(xdotool getactivewindow)" = "$other" ]' || fail "the other window did not get the focus"
    until_holds '[ -z "$(xdotool search --onlyvisible --class tint2)" ]' || fail "the panel was not hidden"
    kill -TERM "$player"
    ended "$player" || fail "the player did not end"
    until_holds '[ -n "$(xdotool search --onlyvisible --class tint2)" ]' || fail "the panel did not come back"
    ;;
  tray_clicks)
    # With a panel's tray: a click on the balloon and a tray menu item call back into the movie.
    start_desktop
    "$BUILD/tests/lf_drag_source" --wait-for-tray || fail "the panel offers no tray"
    pack tray tray --caption "Tray Window"
    ./tray >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for 'answered lumenforge.trayiconballoon'
    balloon="" icon=""
    for ((i = 0; i < 150; i++)); do
      # The icon and the balloon are windows of the projector's class: read them off the window tree
      # (absolute positions last).
      while read -r width height x y; do
        if [ "$width" -le 32 ] && [ "$height" -le 32 ]; then icon="$x $y"
        elif [ "$width" -ne 320 ] && [ "$width" -gt 32 ]; then balloon="$((x + width / 2)) $((y + height / 2))"; fi
      done < <(xwininfo -root -tree | grep -F ': ("tray" "tray")' |
               sed -E 's/.* ([0-9]+)x([0-9]+)[+-][0-9-]+[+-][0-9-]+ +\+(-?[0-9]+)\+(-?[0-9]+).*/\1 \2 \3 \4/')
      [ -n "$balloon" ] && [ -n "$icon" ] && break
      sleep 0.1
    done
    [ -n "$icon" ] || fail "no tray icon in the panel"
    [ -n "$balloon" ] || fail "no balloon shown"
    xdotool mousemove $balloon click 1
    wait_for '^balloon clicked$' 10
    read -r ix iy <<<"$icon"
    # The menu takes a moment to open on a busy machine: try again a few times.
    for attempt in 1 2 3; do
      xdotool mousemove $((ix + 10)) $((iy + 10)) click 3
      sleep 1
      xdotool key Down Down Return
      for ((i = 0; i < 30; i++)); do grep -q '^tray Save$' "$LUMENFORGE_TRACE" && break 2; sleep 0.1; done
    done
    wait_for '^tray Save$' 5
    ;;
  context_menu)
    # A right click over the movie: with RC3 the movie's own menu opens (a popup window of the
    # projector) and the runtime's stays shut; with RC2 the runtime's menu is drawn in the page
    # and the movie's does not open.
    start_desktop
    popups() { xwininfo -root -tree | grep -F ": (\"$1\" \"$1\")" | grep -cv "\"$2\""; }
    differs() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" != 0 ]; }
    for rule in RC3 RC2; do
      name=menu_$rule
      pack "$name" context --caption "Menu $rule" --right-click $rule
      : >"$LUMENFORGE_TRACE"
      "./$name" >>"$WORK/player.out" 2>&1 & PIDS+=($!)
      wait_for '^context ready$'
      id=$(focused_window "Menu $rule")
      eval "$(xdotool getwindowgeometry --shell "$id")"
      xdotool mousemove $((X + 60)) $((Y + 60))
      # The picture to compare with is the movie once it has settled: two grabs alike.
      import -window "$id" before.png 2>/dev/null
      until_holds 'import -window "$id" again.png 2>/dev/null && ! differs before.png again.png || { mv again.png before.png; false; }' ||
        fail "the window's picture did not settle"
      windows=$(popups "$name" "Menu $rule")
      xdotool click 3
      if [ $rule = RC3 ]; then
        until_holds '[ "$(popups "$name" "Menu $rule")" -gt "$windows" ]' || fail "RC3: the movie's menu did not open"
        xdotool key Down Return
        wait_for '^chose Save$' 10
        import -window "$id" after.png
        differs before.png after.png && fail "RC3: the runtime's menu was drawn as well"
      else
        until_holds 'import -window "$id" after.png 2>/dev/null && differs before.png after.png' ||
          fail "RC2: the runtime's menu was not drawn"
        [ "$(popups "$name" "Menu $rule")" = "$windows" ] || fail "RC2: the movie's menu opened"
      fi
      kill "${PIDS[-1]}"; wait "${PIDS[-1]}" 2>/dev/null
    done
    ;;
  media_frame_one)
    # A video, two sound players and a browser loaded in the same frame: the video plays (its
    # position moves) and its picture starts.
    start_desktop
    gst-launch-1.0 -q videotestsrc num-buffers=300 ! video/x-raw,width=160,height=120,framerate=30/1 ! jpegenc ! \
      avimux ! filesink location=clip.avi || fail "gst-launch video"
    gst-launch-1.0 -q audiotestsrc num-buffers=400 ! wavenc ! filesink location=tone1.wav || fail "gst-launch sound"
    cp tone1.wav tone2.wav
    echo '<html><body>page</body></html>' >page.html
    pack media media_frame_one
    ./media >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^position=' 120
    grep -q 'Failed to start video surface' "$WORK/player.out" && fail "the video's picture did not start"
    ;;
  minimized)
    # A minimised movie plays on, in the taskbar and in the tray; in the tray the window is out of
    # the taskbar.
    start_desktop
    "$BUILD/tests/lf_drag_source" --wait-for-tray || fail "the panel offers no tray"
    pack minimized minimized --caption "Minimized"
    ./minimized >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^counted while minimized$' 60
    wait_for '^counted in the tray$' 60
    out_of_taskbar() {
      for id in $(xdotool search --name '^Minimized$' 2>/dev/null); do
        xprop -id "$id" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_SKIP_TASKBAR && return 0
      done
      return 1
    }
    until_holds out_of_taskbar || fail "the window minimised to the tray is still in the taskbar"
    ;;
  huge_stage)
    # A header asking for a 50000x50000 stage, and then the movie asking for such a window: both
    # are held to the screen (1024x768), memory stays that of a small window, SIGTERM still ends it.
    "$TOOL" mkmovie "$HERE/movies/huge_stage.movie" -o huge.swf || fail "mkmovie"
    restage huge.swf 50000 50000
    "$TOOL" pack huge.swf -o huge -q --caption "Huge Stage" || fail "pack"
    ./huge >>"$WORK/player.out" 2>&1 & PIDS+=($!)
    wait_for '^size=' 120
    grep -q "stage, 50000x50000, is larger than the largest screen, 1024x768: played at 1024x768" trace.log ||
      fail "the trace log does not say the stage was held to the screen"
    grep -qx 'size=1024x768' trace.log || fail "the window is not held to the screen: $(grep ^size= trace.log)"
    [ "$(window_geometry "Huge Stage")" = "1024x768" ] || fail "window is '$(window_geometry "Huge Stage")'"
    rss=$(ps -o rss= -p "${PIDS[-1]}")
    ((rss < 1024 * 1024)) || fail "the player holds $((rss / 1024)) MB"
    kill -TERM "${PIDS[-1]}"
    ended "${PIDS[-1]}" 30 || fail "SIGTERM did not end the player"
      ;;
  standalone_error_box)
    # A standalone projector that cannot start says why in a box on the display, and on stderr;
    # its launcher links no library, so it draws the box itself. Here: an engine that asks for a
    # C library newer than any.
    mkdir -p engine/bin && cp "$BUILD/bin/lumenforge-player" engine/bin/
    printf 'version=0.1.0\nlibc=99.0\n' >engine/engine.info
    "$TOOL" mkmovie "$HERE/movies/still.movie" -o still.swf || fail "mkmovie"
    XDG_CACHE_HOME="$WORK/cache" "$TOOL" pack still.swf -o needs-newer --standalone=engine -q || fail "pack"
    ./needs-newer 2>box.err & PIDS+=($!)
    box=""
    for ((i = 0; i < 300; i++)); do box=$(window_id needs-newer); [ -n "$box" ] && break; sleep 0.1; done
    [ -n "$box" ] || fail "no box named needs-newer"
    size=$(window_geometry needs-newer)
    [ "${size%x*}" -ge 240 ] && [ "${size#*x}" -ge 60 ] || fail "the box is $size"
    xdotool key --window "$box" Return 2>/dev/null
    ended "${PIDS[-1]}" 30 || fail "the box did not close on a key"
    wait "${PIDS[-1]}"
    code=$?
    [ "$code" -eq 1 ] || fail "exit code $code, not 1"
    libc=$(getconf GNU_LIBC_VERSION | cut -d' ' -f2)
    [ "$(cat box.err)" = "needs-newer: This program needs the GNU C library 99.0 or newer; this system has $libc." ] ||
      fail "stderr: '$(cat box.err)'"
    ;;
  *) fail "unknown case" ;;
esac
echo "ok [$CASE]"
