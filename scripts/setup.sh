#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build, run and test
# Lumenforge. Idempotent: when every package is present it only checks.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake pkg-config git ccache clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  zlib1g-dev liblzma-dev libgl-dev libx11-dev libxext-dev libxcb1-dev
  qt6-base-dev qt6-webengine-dev libqt6webenginecore6-bin libqt6sql6-sqlite
  libglib2.0-dev shared-mime-info sqlite3 libsqlite3-dev
  xvfb xauth x11-utils xdotool imagemagick fonts-dejavu-core libgl1-mesa-dri
  openbox tint2 wmctrl
  dbus-daemon python3-dbusmock libglib2.0-bin
  libgcrypt20-dev qt6-declarative-dev qt6-speech-dev qt6-speech-flite-plugin
  libasound2-dev libasound2-plugins pulseaudio pulseaudio-utils
  chromium time
  libcurl4-openssl-dev curl python3-pyftpdlib
  libjpeg62-turbo-dev libpng-dev libsdl2-dev libxrandr-dev libxtst-dev
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  libqt6sql6-odbc libqt6sql6-mysql libmariadb-dev unixodbc odbc-mdbtools tdsodbc mariadb-server mariadb-client python3
  tftpd-hpa tftp-hpa atftp wrk nginx-light
  qt6-multimedia-dev gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools
  qt6-serialport-dev socat iputils-ping iproute2 xdg-utils
  qt6-pdf-dev
  man-db desktop-file-utils python3-gi
  gdb libzstd-dev patchelf debootstrap
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js and npm may come from Debian or another source; only a missing command is installed.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
  # tftpd-hpa and nginx start system services when installed; tests and benchmarks run their
  # own on free loopback ports, so the system's copies are stopped and stay off.
  for service in tftpd-hpa nginx; do
    if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
      $SUDO systemctl disable --now "$service" >/dev/null 2>&1 || true
    elif [ -x "/etc/init.d/$service" ]; then
      $SUDO "/etc/init.d/$service" stop >/dev/null 2>&1 || true
      $SUDO update-rc.d "$service" disable >/dev/null 2>&1 || true
    fi
  done
fi

# The pinned player runtime: npm ci only when the installed version differs from the lock.
want=$(node -p "require('./package-lock.json').packages['node_modules/@ruffle-rs/ruffle'].version")
have=$(node -p "require('./node_modules/@ruffle-rs/ruffle/package.json').version" 2>/dev/null || true)
if [ "$want" != "$have" ]; then
  echo "setup: installing the player runtime $want (npm ci)"
  npm ci --no-audit --no-fund --loglevel=error
fi
echo "setup: ok"
