# The X display and desktop that the tests of the real player run on: one Xvfb, a window manager
# and a panel. Sourced by tests/e2e/e2e.sh and tests/support/player_mode.sh; the caller keeps the
# array PIDS (what it ends at its end), defines fail MESSAGE and names in TRAY_WAITER the build's
# lf_drag_source, which waits for the panel's tray.

source "$(dirname "${BASH_SOURCE[0]}")/x_server.sh"

# One X server for the whole case; its start-up files go to WORK.
start_display() {
  x_server_start "$WORK" Xvfb -screen 0 1024x768x24 -nolisten tcp -noreset || fail "no X display"
  PIDS+=("$X_SERVER_PID")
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
  # The panel's tray takes its selection a moment after the panel shows.
  "$TRAY_WAITER" --wait-for-tray || :
}

