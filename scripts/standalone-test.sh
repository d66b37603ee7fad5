#!/usr/bin/env bash
# Plays a standalone projector in minimal Debian 12 and Debian 13 systems that hold only the
# desktop basics and nothing of Qt: its first start (which installs the engine) and its second
# start must each answer the movie's first command. Then starts it on this machine as an
# unprivileged user whose LD_LIBRARY_PATH names another Qt: it must play, and its browser pages
# must run in the browser's sandbox.
#
# usage: scripts/standalone-test.sh [--prepare | --system-libraries] [BUILD_DIR]
#   --prepare            only make the minimal systems (once per machine, cached under
#                        ${LF_MINIMAL_ROOT:-/var/tmp/lumenforge-minimal}; delete it to make them anew)
#   --system-libraries   print the libraries both systems hold (cmake/engine/system-libraries.txt)
#
# The systems are made with debootstrap --variant=minbase from LF_DEBIAN_MIRROR, else the mirror
# of this machine's own apt sources, else debootstrap's default; each is entered with chroot
# inside a mount namespace of its own (unshare -m) with /proc, /dev, a tmpfs /dev/shm and the
# host's /tmp/.X11-unix, so that an Xvfb on the host is the display. Needs root (or sudo without
# a password). Exit code 0 when all passed, 1 with the reason when not (also when a system cannot
# be made: no network, no mirror), 77 when it cannot run here.
set -uo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--help" ]; then sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0; fi
MODE=test
case "${1:-}" in
  --prepare) MODE=prepare; shift ;;
  --system-libraries) MODE=libraries; shift ;;
esac
BUILD=$(realpath "${1:-build}")
CACHE=${LF_MINIMAL_ROOT:-/var/tmp/lumenforge-minimal}
# How long making one system may take before the test gives up on it.
BOOTSTRAP_LIMIT=${LF_BOOTSTRAP_LIMIT:-1800}

BASICS="libx11-6 libx11-xcb1 libxcb1 libxkbcommon0 libxkbcommon-x11-0 libfontconfig1 fonts-dejavu-core libgl1 libegl1 libdbus-1-3"
declare -A INCLUDE=(
  [bookworm]="$BASICS libasound2 libglib2.0-0"
  [trixie]="$BASICS libasound2t64 libglib2.0-0t64"
)
SUITES=(bookworm trixie)

fail() {
  echo "FAIL [standalone]: $*" >&2
  exit 1
}

# debootstrap, chroot and unshare -m need root: through sudo when it asks no password, else skipped.
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null && exec sudo -n bash "$0" "$@"
  echo "standalone: skipped: needs root, or sudo without a password" >&2
  exit 77
fi
for tool in debootstrap unshare chroot; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh"
done

# The Debian mirror: LF_DEBIAN_MIRROR, else the one this machine's apt uses (deb822 sources
# first, then the one-line format); empty for debootstrap's own default.
machine_mirror() {
  local uri=${LF_DEBIAN_MIRROR:-}
  [ -n "$uri" ] && { echo "$uri"; return; }
  uri=$(grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | tr ' ' '\n' | grep -E '^https?://' |
    grep -v -- '-security' | grep -E '/debian/?$' | head -n 1)
  [ -z "$uri" ] && uri=$(grep -hs '^deb ' /etc/apt/sources.list | awk '{print $2}' | grep -v -- '-security' |
    grep -E '/debian/?$' | head -n 1)
  echo "$uri"
}

# make_system SUITE: the minimal system of SUITE under $CACHE/SUITE, made once. It is made in a
# folder of its own and renamed into place when complete, so a run that was stopped leaves
# nothing that passes for a system; a lock keeps two runs from making it at once.
make_system() {
  local suite=$1 root="$CACHE/$1"
  mkdir -p "$CACHE"
  exec {lock}>"$CACHE/.$suite.lock"
  flock "$lock"
  if [ ! -f "$root/.complete" ]; then
    local staging="$CACHE/.$suite.staging" log="$CACHE/$suite.log" mirror
    rm -rf "$staging"
    mirror=$(machine_mirror)
    echo "standalone: making the minimal $suite system (minutes, once per machine; log: $log)"
    local started=$SECONDS
    if ! timeout "$BOOTSTRAP_LIMIT" debootstrap --variant=minbase --include="$(echo ${INCLUDE[$suite]} | tr ' ' ,)" \
      "$suite" "$staging" $mirror >"$log" 2>&1; then
      tail -n 5 "$log" >&2
      rm -rf "$staging"
      flock -u "$lock"
      fail "cannot make the minimal $suite system with debootstrap (see $log)"
    fi
    # Nothing of the apt cache is needed to run a program there.
    rm -rf "$staging"/var/cache/apt/archives/*.deb
    touch "$staging/.complete"
    rm -rf "$root"
    mv "$staging" "$root"
    echo "standalone: $suite made in $((SECONDS - started)) s"
  fi
  flock -u "$lock"
  exec {lock}>&-
}

for suite in "${SUITES[@]}"; do make_system "$suite"; done
[ "$MODE" = prepare ] && exit 0

# The libraries (by file name, which for a library's link is its soname) under the system's
# library folders.
system_libraries() {
  (cd "$CACHE/$1" && find usr/lib/x86_64-linux-gnu lib/x86_64-linux-gnu -maxdepth 1 \( -type f -o -type l \) \
    -name '*.so.*' 2>/dev/null | xargs -n1 basename | grep -E '^(lib|ld-).*\.so\.[0-9]+$' | sort -u)
}
if [ "$MODE" = libraries ]; then
  comm -12 <(system_libraries bookworm) <(system_libraries trixie)
  exit 0
fi

TOOL="$BUILD/bin/lumenforge"
[ -x "$TOOL" ] || fail "$TOOL is missing: build first (scripts/build.sh)"
command -v Xvfb >/dev/null || fail "Xvfb is missing: run scripts/setup.sh"
# One run at a time on this machine: the runs share the minimal systems.
exec {runlock}>"$CACHE/.run.lock"
flock "$runlock"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/lf-standalone.XXXXXX")
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  for suite in "${SUITES[@]}"; do rm -rf "$CACHE/$suite/opt/lf-standalone"; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# The display: an Xvfb on this machine, reached in the minimal systems through /tmp/.X11-unix,
# started as the tests start theirs (a number of its own; -noreset, so that it still takes the
# second start's connection after the first start's player has left).
source "$(dirname "$0")/../tests/support/x_server.sh"
start_display() {
  x_server_start "$WORK" Xvfb -screen 0 1024x768x24 -nolisten tcp -noreset || fail "no X display could be started"
  PIDS+=("$X_SERVER_PID")
  DISPLAY_NUMBER=${DISPLAY#:}
}

echo "standalone: packing a standalone projector of the demo movie"
packed=$SECONDS
"$TOOL" mkmovie demo/demo.movie -o "$WORK/show.swf" || fail "mkmovie"
# The compressed engine is kept in the build folder, not in the user's cache: minutes the first time.
XDG_CACHE_HOME="$BUILD/engine-cache" "$TOOL" pack "$WORK/show.swf" -o "$WORK/show" --standalone -q ||
  fail "pack --standalone"
echo "standalone: packed in $((SECONDS - packed)) s ($(($(stat -c %s "$WORK/show") / 1000000)) MB)"
start_display

# play SUITE RUN: starts the projector in the minimal system of SUITE and waits until the trace
# log says the movie's first command was answered and the movie showed the answer.
play() {
  local suite=$1 run=$2 root="$CACHE/$1" inside=/opt/lf-standalone
  local trace="$root$inside/trace-$run.log" started=$SECONDS
  unshare -m -- bash -c '
    set -e
    root=$1 display=$2 inside=$3 run=$4
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    mkdir -p "$root/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    exec chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root DISPLAY=":$display" \
      XDG_DATA_HOME="$inside/data" LUMENFORGE_TRACE="$inside/trace-$run.log" "$inside/show" from-the-minimal-system
  ' play "$root" "$DISPLAY_NUMBER" "$inside" "$run" >"$WORK/$suite-$run.out" 2>&1 &
  local pid=$!
  PIDS+=($pid)
  local deadline=$((SECONDS + 180))
  until grep -q '^demo: first parameter = from-the-minimal-system$' "$trace" 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null || ((SECONDS > deadline)); then
      echo "--- output"; tail -n 20 "$WORK/$suite-$run.out"; echo "--- trace"; tail -n 20 "$trace" 2>/dev/null
      fail "$suite, $run start: the movie's first command was not answered"
    fi
    sleep 0.1
  done
  grep -q 'answered lumenforge.cmdparameters' "$trace" || fail "$suite, $run start: no answer in the trace log"
  echo "standalone: $suite, $run start: the movie's first command answered after $((SECONDS - started)) s"
  kill -TERM "$pid"
  for ((i = 0; i < 300; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "$suite, $run start: the player did not end on SIGTERM"
}

for suite in "${SUITES[@]}"; do
  root="$CACHE/$suite"
  rm -rf "$root/opt/lf-standalone"
  mkdir -p "$root/opt/lf-standalone"
  cp "$WORK/show" "$root/opt/lf-standalone/show"
  play "$suite" first
  grep -q '^\[launcher\] engine .* installed in' "$root/opt/lf-standalone/trace-first.log" ||
    fail "$suite: the first start did not install the engine"
  play "$suite" second
  grep -q '^\[launcher\] engine .* installed in' "$root/opt/lf-standalone/trace-second.log" &&
    fail "$suite: the second start installed the engine again"
done

# descendants PID: every process below PID.
descendants() {
  local child
  for child in $(pgrep -P "$1"); do echo "$child"; descendants "$child"; done
}

# The browser's sandbox with the installed engine: started by an unprivileged user (nobody) on
# this machine, the projector's pages run in user and PID namespaces of their own. (In a chroot
# the kernel refuses new user namespaces, and the runs above are root's, for whom the player
# turns the sandbox off.) The user's LD_LIBRARY_PATH names another Qt (here a library that is
# no Qt at all, under Qt's name): the engine's programs still load the libraries they carry.
check_sandbox() {
  local home="$WORK/nobody" foreign="$WORK/foreign-qt" started=$SECONDS
  mkdir -p "$home" "$foreign"
  cp "$WORK/show" "$home/show"
  local stand_in
  stand_in=$(ldconfig -p | awk '$1 == "libz.so.1" && /x86-64/ { print $NF; exit }')
  [ -n "$stand_in" ] && cp -L "$stand_in" "$foreign/libQt6Core.so.6" || fail "sandbox: no libz.so.1 to stand in for another Qt"
  chmod -R a+rX "$foreign"
  chmod 755 "$WORK"
  chown -R 65534:65534 "$home"
  setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=/usr/bin:/bin HOME="$home" \
    LD_LIBRARY_PATH="$foreign" DISPLAY=":$DISPLAY_NUMBER" LUMENFORGE_TRACE="$home/trace.log" "$home/show" sandboxed \
    >"$WORK/sandbox.out" 2>&1 &
  local pid=$! deadline=$((SECONDS + 180))
  PIDS+=($pid)
  until grep -q '^demo: first parameter = sandboxed$' "$home/trace.log" 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null || ((SECONDS > deadline)); then
      tail -n 20 "$WORK/sandbox.out"
      fail "sandbox: the projector started by nobody did not answer its first command"
    fi
    sleep 0.1
  done
  local own sandboxed=0 child
  own=$(readlink "/proc/$pid/ns/user")
  for child in $(descendants "$pid"); do
    [ "$(readlink "/proc/$child/ns/user" 2>/dev/null)" != "$own" ] && [ -n "$(readlink "/proc/$child/ns/user" 2>/dev/null)" ] &&
      sandboxed=$((sandboxed + 1))
  done
  kill -TERM "$pid"
  grep -q 'Sandboxing disabled' "$WORK/sandbox.out" && fail "sandbox: the browser turned its sandbox off"
  ((sandboxed > 0)) || fail "sandbox: no browser process runs in a user namespace of its own"
  echo "standalone: sandbox: $sandboxed browser processes in namespaces of their own ($((SECONDS - started)) s)"
}
check_sandbox
echo "standalone: ok"
