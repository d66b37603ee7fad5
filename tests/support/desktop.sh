# The X display and desktop that the tests of the real player run on: one Xvfb, a window manager
# and a panel. Sourced by tests/e2e/e2e.sh and tests/support/player_mode.sh; the caller keeps the
# array PIDS (what it ends at its end) and defines fail MESSAGE.

# One X server for the whole case, on a display number the server picks itself (tests that start
# at once never pick the same one). Needs $WORK.
start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
  PIDS+=($!)
  for ((i = 0; i < 100; i++)); do [ -s "$WORK/display" ] && break; sleep 0.1; done
  [ -s "$WORK/display" ] || fail "no X display"
  export DISPLAY=":$(head -n 1 "$WORK/display")"
  for ((i = 0; i < 50; i++)); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "no X display"
}

# start_until PROGRAM TEST: starts PROGRAM until TEST holds, up to three times (a client's first
# connection to the display is now and then refused); false when it never does. A loaded machine
# (tests run in parallel) can take several seconds to bring a program up.
start_until() {
  local program=$1 test=$2
  for ((attempt = 0; attempt < 3; attempt++)); do
    "$program" >/dev/null 2>&1 & PIDS+=($!)
    local deadline=$((SECONDS + 30))
    while ((SECONDS < deadline)) && kill -0 "${PIDS[-1]}" 2>/dev/null; do
      eval "$test" && return 0
      sleep 0.1
    done
  done
  return 1
}

# start_desktop: a window manager and a panel with a tray on the display.
start_desktop() {
  start_until openbox 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window' ||
    fail "no window manager came up"
  # The cases that need the panel say so themselves.
  start_until tint2 '[ -n "$(xdotool search --onlyvisible --class tint2 2>/dev/null)" ]' || :
  sleep 1  # the panel's tray takes its selection a moment after the panel shows
}

