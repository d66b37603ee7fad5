#!/usr/bin/env bash
# Assembles the engine that `lumenforge pack --standalone` puts into a projector: the player,
# the Qt libraries and plugins it loads, the WebEngine process with its resources and locales,
# the player runtime, the libraries a desktop without Qt lacks, a fallback font and the licence
# texts of everything taken from this system.
#
# usage: make_engine.sh PLAYER RUNTIME_DIR OUT_DIR VERSION
#
# Layout of OUT_DIR (the folder a projector installs per user):
#   bin/lumenforge-player, bin/qt.conf      the player; qt.conf points Qt at the folders below
#   lib/                                    the libraries, each under its soname
#   plugins/<kind>/                         the Qt plugins
#   libexec/QtWebEngineProcess, qt.conf     the browser's helper process
#   resources/, translations/qtwebengine_locales/   the browser's resources and locales
#   runtime/ruffle/                         the player runtime
#   fonts/                                  the fallback font
#   licenses/<package>                      the copyright file of each Debian package taken
#   engine.info                             version and the oldest C library that loads it all
#
# Every program and library finds the bundled libraries through its RPATH ($ORIGIN-relative,
# set with patchelf); nothing needs LD_LIBRARY_PATH, so programs the movie starts see the
# system's libraries only. It is DT_RPATH, not DT_RUNPATH, because the loader searches an RPATH
# before LD_LIBRARY_PATH: a user's LD_LIBRARY_PATH naming another Qt still serves the libraries
# the engine does not carry, never the ones it does. The libraries in system-libraries.txt beside this script, and the C
# library's own, come from the system. Files already in place and newer than their source are
# kept, so a rebuild after the player changed copies the player only.
set -euo pipefail
PLAYER=$1
RUNTIME=$2
OUT=$3
VERSION=$4
HERE=$(cd "$(dirname "$0")" && pwd)
QTPATHS=${QTPATHS:-qtpaths6}

qt_path() { "$QTPATHS" --query "$1"; }
QT_PLUGINS=$(qt_path QT_INSTALL_PLUGINS)
QT_LIBEXECS=$(qt_path QT_INSTALL_LIBEXECS)
QT_DATA=$(qt_path QT_INSTALL_DATA)
QT_TRANSLATIONS=$(qt_path QT_INSTALL_TRANSLATIONS)

# Plugins whose whole dependency tree is carried: what every projector needs to show a window,
# its pictures, keyboard input, TLS, the network state and its databases.
FULL_PLUGINS=(
  platforms/libqxcb.so
  xcbglintegrations/libqxcb-glx-integration.so
  xcbglintegrations/libqxcb-egl-integration.so
  imageformats/libqgif.so imageformats/libqico.so imageformats/libqjpeg.so
  platforminputcontexts/libcomposeplatforminputcontextplugin.so
  platforminputcontexts/libibusplatforminputcontextplugin.so
  tls/libqopensslbackend.so tls/libqcertonlybackend.so
  networkinformation/libqnetworkmanager.so networkinformation/libqglib.so
  sqldrivers/libqsqlite.so sqldrivers/libqsqlmysql.so
)
# Plugins that drive a service of the desktop (printing, media codecs, speech, ODBC drivers):
# they are carried with the Qt libraries they need, and the service's own libraries come from
# the system where it is installed. Without them the plugin does not load, and the commands
# that need it report it missing, as on any machine without that service.
SERVICE_PLUGINS=(
  printsupport/libcupsprintersupport.so
  multimedia/libgstreamermediaplugin.so
  texttospeech/libqtexttospeech_flite.so
  sqldrivers/libqsqlodbc.so
)

# The C library's own libraries: always the system's.
is_libc_part() {
  case "$1" in
    ld-linux*.so.* | libc.so.* | libm.so.* | libmvec.so.* | libpthread.so.* | libdl.so.* | librt.so.* | \
      libresolv.so.* | libutil.so.* | libanl.so.* | libnss_*.so.* | libBrokenLocale.so.* | libthread_db.so.* | \
      libc_malloc_debug.so.*) return 0 ;;
  esac
  return 1
}
declare -A SYSTEM
while read -r name; do
  [[ -z "$name" || "$name" == \#* ]] || SYSTEM[$name]=1
done <"$HERE/system-libraries.txt"

declare -A CARRIED=()   # soname -> source path
declare -A WANTED=()    # engine path -> source path (every file the engine holds)

# needed_libraries FILE: "soname path" for each library FILE loads, directly or not.
needed_libraries() {
  local out
  out=$(LC_ALL=C ldd "$1") || { echo "make_engine: ldd $1 failed" >&2; exit 1; }
  if grep -q 'not found' <<<"$out"; then
    echo "make_engine: $1 needs a library this system lacks:" >&2
    grep 'not found' <<<"$out" >&2
    exit 1
  fi
  awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }' <<<"$out"
}

# carry FILE MODE: takes the libraries FILE needs; MODE "full" takes every one the system
# lacks, "qt" only Qt's own (and what those need).
carry() {
  local soname path
  while read -r soname path; do
    is_libc_part "$soname" && continue
    [ -n "${SYSTEM[$soname]:-}" ] && continue
    if [ "$2" = qt ] && [[ "$soname" != libQt6* ]] && [ -z "${CARRIED[$soname]:-}" ]; then continue; fi
    if [ -z "${CARRIED[$soname]:-}" ]; then
      CARRIED[$soname]=$path
      if [ "$2" = qt ]; then carry "$path" full; fi
    fi
  done < <(needed_libraries "$1")
  return 0
}

carry "$PLAYER" full
carry "$QT_LIBEXECS/QtWebEngineProcess" full
for plugin in "${FULL_PLUGINS[@]}"; do carry "$QT_PLUGINS/$plugin" full; done
for plugin in "${SERVICE_PLUGINS[@]}"; do carry "$QT_PLUGINS/$plugin" qt; done

WANTED[bin/lumenforge-player]=$PLAYER
WANTED[libexec/QtWebEngineProcess]=$QT_LIBEXECS/QtWebEngineProcess
for plugin in "${FULL_PLUGINS[@]}" "${SERVICE_PLUGINS[@]}"; do WANTED[plugins/$plugin]=$QT_PLUGINS/$plugin; done
for soname in "${!CARRIED[@]}"; do WANTED[lib/$soname]=${CARRIED[$soname]}; done
# The browser's resources, but its developer tools' pages (7.6 MB that do not compress): no
# command opens them, and a page's developer tools are served from them only to a browser that
# connects to QTWEBENGINE_REMOTE_DEBUGGING without bringing its own.
for file in "$QT_DATA"/resources/*; do
  [[ "$file" == */qtwebengine_devtools_resources.pak ]] || WANTED[resources/${file##*/}]=$file
done
for file in "$QT_TRANSLATIONS"/qtwebengine_locales/*.pak; do
  WANTED[translations/qtwebengine_locales/${file##*/}]=$file
done
for file in "$RUNTIME"/*; do WANTED[runtime/ruffle/${file##*/}]=$file; done
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
WANTED[fonts/DejaVuSans.ttf]=$FONT

# The RPATH each kind of ELF file gets: the folder of the libraries, seen from its own.
runpath_for() {
  case "$1" in
    bin/* | libexec/*) echo '$ORIGIN/../lib' ;;
    lib/*) echo '$ORIGIN' ;;
    plugins/*) echo '$ORIGIN/../../lib' ;;
    *) echo '' ;;
  esac
}

# keep_if_changed PART FILE: PART becomes FILE unless FILE holds the same already. A file left as
# it was keeps its time, by which `pack` knows that the compressed engine it keeps still fits.
keep_if_changed() {
  if cmp -s "$1" "$2"; then rm -f "$1"; else mv -f "$1" "$2"; fi
}

# Files made by a run that made them another way (before this stamp changed) are made anew.
LAYOUT="rpath 2"
mkdir -p "$OUT"
if [ "$(cat "$OUT.layout" 2>/dev/null)" != "$LAYOUT" ]; then
  find "$OUT" -mindepth 1 -delete
  echo "$LAYOUT" >"$OUT.layout"
fi
for target in "${!WANTED[@]}"; do
  source=${WANTED[$target]}
  dest="$OUT/$target"
  [ -f "$dest" ] && [ "$dest" -nt "$source" ] && continue
  mkdir -p "$(dirname "$dest")"
  cp -L --preserve=mode "$source" "$dest.part"
  runpath=$(runpath_for "$target")
  if [ -n "$runpath" ]; then
    chmod u+w "$dest.part"
    patchelf --force-rpath --set-rpath "$runpath" "$dest.part"
  fi
  mv -f "$dest.part" "$dest"
done

for folder in bin libexec; do
  cat >"$OUT/$folder/qt.conf.part" <<'EOF'
[Paths]
Prefix=..
Libraries=lib
Plugins=plugins
LibraryExecutables=libexec
Data=.
Translations=translations
EOF
  keep_if_changed "$OUT/$folder/qt.conf.part" "$OUT/$folder/qt.conf"
done

# Licence texts: the copyright file of every Debian package a file was taken from (the player
# runtime brings its own licence files, the player is ours).
taken=()
for target in "${!WANTED[@]}"; do
  [[ "$target" == runtime/* || "$target" == bin/* ]] || taken+=("$(realpath "${WANTED[$target]}")")
done
# packages_of PATH...: the packages dpkg names for the paths it knows; a file under /usr/lib of a
# merged-/usr system may be known to dpkg under /lib only, so the unknown ones are asked again so.
packages_of() {
  local known unknown
  known=$(dpkg -S "$@" 2>/dev/null || true)
  unknown=$(for path in "$@"; do grep -qF ": $path" <<<"$known" || echo "${path#/usr}"; done)
  [ -n "$unknown" ] && known+=$'\n'$(xargs dpkg -S <<<"$unknown" 2>/dev/null || true)
  cut -d: -f1 <<<"$known" | tr ',' '\n' | sed 's/^ *//' | grep -v '^$' | sort -u
}
mkdir -p "$OUT/licenses"
declare -A LICENSED=()
for package in $(packages_of "${taken[@]}"); do
  copyright="/usr/share/doc/$package/copyright"
  [ -f "$copyright" ] || continue
  LICENSED[$package]=1
  cp "$copyright" "$OUT/licenses/$package.part"
  keep_if_changed "$OUT/licenses/$package.part" "$OUT/licenses/$package"
done
for file in "$OUT"/licenses/*; do
  [ -n "${LICENSED[${file##*/}]:-}" ] || rm -f "$file"
done

# Whatever an earlier run put there and this one did not: gone.
find "$OUT" -type f ! -name qt.conf ! -name engine.info ! -path "$OUT/licenses/*" | while read -r file; do
  [ -n "${WANTED[${file#"$OUT"/}]+x}" ] || rm -f "$file"
done
find "$OUT" -mindepth 1 -type d -empty -delete

# The newest C library version any carried program or library asks for: older ones cannot load it.
libc=$(find "$OUT" -type f \( -path "$OUT/lib/*" -o -path "$OUT/bin/*" -o -path "$OUT/libexec/*" -o -path "$OUT/plugins/*" \) \
  ! -name qt.conf -exec objdump -p {} + 2>/dev/null | grep -oE 'GLIBC_[0-9]+\.[0-9]+(\.[0-9]+)?' |
  sed 's/GLIBC_//' | sort -V | tail -n 1)
printf 'version=%s\nlibc=%s\n' "$VERSION" "$libc" >"$OUT/engine.info.part"
keep_if_changed "$OUT/engine.info.part" "$OUT/engine.info"
echo "make_engine: $(find "$OUT" -type f | wc -l) files, $(du -sm "$OUT" | cut -f1) MB, needs the C library $libc"
