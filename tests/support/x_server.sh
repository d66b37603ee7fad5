# Sourced by the scripts that start an X server for tests.
# x_server_start WORK SERVER [ARG...]: starts the server on a display of its own, waits until it
# takes connections (-displayfd), and sets DISPLAY and X_SERVER_PID; returns 1 when it does not
# start within 120 s.
# Starts take turns under a lock of this machine, and each takes the next free number of a
# counter that runs from 100 to 999. Reusing the number of a server that is still ending fails
# at random: the old server removes the new one's socket as it goes. Servers for tests want
# -noreset: a server that resets when its last client leaves refuses the clients that come
# meanwhile (a player whose start-up check has just closed its connection, xdotool, ...).
x_server_start() {
  local work=$1 lock number
  shift
  exec {lock}>/tmp/lumenforge-x-start.lock  # X keeps its own locks in /tmp too
  flock "$lock"
  number=$(cat /tmp/lumenforge-x-next 2>/dev/null || echo 100)
  for ((tries = 0; tries < 900; tries++)); do
    ((number >= 100 && number <= 999)) || number=100
    [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] || break
    number=$((number + 1))
  done
  echo $((number + 1)) >/tmp/lumenforge-x-next
  "$@" ":$number" -displayfd 3 3>"$work/display" >"$work/x-server.log" 2>&1 {lock}>&- &
  X_SERVER_PID=$!
  local deadline=$((SECONDS + 120))
  until [ -s "$work/display" ]; do
    if ! kill -0 "$X_SERVER_PID" 2>/dev/null || ((SECONDS >= deadline)); then
      exec {lock}>&-
      return 1
    fi
    sleep 0.05
  done
  exec {lock}>&-
  export DISPLAY=":$(head -n1 "$work/display")"
}
