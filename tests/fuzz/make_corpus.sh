#!/usr/bin/env bash
# Writes the seed inputs of every fuzz target into tests/fuzz/corpus/<target>/. Seeds have names
# of their own and are rewritten; other files there (inputs a fuzzing run found and merged in,
# named by their SHA-1) are left alone. Needs the built tool (build/bin/lumenforge, or
# $LF_BUILD_DIR/bin/lumenforge), ImageMagick's convert and python3.
# Usage: tests/fuzz/make_corpus.sh [TARGET...]   (default: every target)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ "${1:-}" = "--help" ]; then sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0; fi

TOOL=${LF_BUILD_DIR:-build}/bin/lumenforge
CORPUS=tests/fuzz/corpus
[ -x "$TOOL" ] || { echo "make_corpus: $TOOL is missing (cmake --build build --target lumenforge)" >&2; exit 1; }
command -v convert >/dev/null || { echo "make_corpus: ImageMagick's convert is missing" >&2; exit 1; }
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT

# Pictures without dates or comments, so that seeds come out the same on every run.
picture() { convert "$@"; }
STRIP=(-strip -define png:exclude-chunks=date,time)

seed_swf_header() {
  local d=$CORPUS/fuzz_swf_header
  "$TOOL" mkmovie demo/demo.movie -o "$d/demo.swf" >/dev/null
  "$TOOL" mkmovie demo/demo.movie -o "$d/demo-cws.swf" --compress >/dev/null
  picture -size 8x6 gradient:red-blue "${STRIP[@]}" "$SCRATCH/p.jpg"
  "$TOOL" mkmovie --image "$SCRATCH/p.jpg" -o "$d/picture.swf" >/dev/null
}

seed_avm1_decoder() {
  local d=$CORPUS/fuzz_avm1_decoder
  "$TOOL" mkmovie demo/demo.movie -o "$SCRATCH/demo.swf" >/dev/null
  { printf '\x11'; cat "$SCRATCH/demo.swf"; } >"$d/demo-movie"
  # Each DoAction body, as a block (first byte 0) and as a tag (bytes 0x11 0).
  python3 - "$SCRATCH/demo.swf" "$d" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
p = 8 + (5 + 4 * (d[8] >> 3) + 7) // 8 + 4
while p + 2 <= len(d):
    code, n = struct.unpack('<H', d[p:p + 2])[0] >> 6, d[p] & 63
    p += 2
    if n == 63: n, p = struct.unpack('<I', d[p:p + 4])[0], p + 4
    if code == 12:
        open(f'{sys.argv[2]}/block-{p}', 'wb').write(b'\x00' + d[p:p + n])
        open(f'{sys.argv[2]}/tag-{p}', 'wb').write(b'\x11\x00' + d[p:p + n])
    if code == 0: break
    p += n
PY
}

seed_resources() {
  local d=$CORPUS/fuzz_resources
  mkdir -p "$SCRATCH/rt"
  printf '\x7fELF tiny stub' >"$SCRATCH/stub"
  printf 'FWS\x06\x0F\x00\x00\x00\x00\x00\x0C\x01\x00\x00\x00' >"$SCRATCH/m.swf"
  echo js >"$SCRATCH/rt/a.js"
  "$TOOL" pack "$SCRATCH/m.swf" -o "$d/packed" --stub "$SCRATCH/stub" -q
  "$TOOL" pack "$SCRATCH/m.swf" -o "$d/with-runtime" --stub "$SCRATCH/stub" -q --embed-runtime="$SCRATCH/rt" \
    --resource Extra="$SCRATCH/m.swf"
  # The same files as the harness sees them when it repairs the checksum (first byte odd).
  { printf '\x7f'; tail -c +2 "$d/packed"; } >"$d/packed-repaired"
}

seed_settings() {
  local d=$CORPUS/fuzz_settings
  seed_resources
  "$TOOL" unpack "$CORPUS/fuzz_resources/with-runtime" OCXRES -o - >"$d/bundle"
  "$TOOL" unpack "$CORPUS/fuzz_resources/with-runtime" INIRES -o - >"$d/record"
  printf 'NO\rBT2\nx\r\n\r\n' >"$d/mixed"
}

seed_bridge() {
  local d=$CORPUS/fuzz_bridge
  printf '\x00lumenforge.other\n"x",b,"y",r\nb=hello' >"$d/other"
  printf '\x05LUMENFORGE.CMDPARAMETERS\n"1.9",p' >"$d/cmdparameters"
  printf '\x02lumenforge.nest\na,other,"q"&b,$FF\na=1\nb=@AMP@' >"$d/nested"
  printf '\x00lumenforge.setexithandler\n"Hello "&name&"!"\nname=World' >"$d/expression"
}

seed_local_request() {
  local d=$CORPUS/fuzz_local_request T=0123456789abcdef0123456789abcdef
  printf "GET /$T/index.html HTTP/1.1\r\nHost: 127.0.0.1:20000\r\nAccept: */*\r\n\r\n" >"$d/get"
  printf "HEAD /$T/ruffle/sub/a.js?x=1 HTTP/1.0\r\n\r\nGET /$T/base/%%2e%%2e/x HTTP/1.1\r\nContent-Length: 0\r\n\r\n" \
    >"$d/pipelined"
  printf "GET /$T/base/a%%20b.txt HTTP/1.1\r\nConnection: keep-alive\r\n\r\n" >"$d/escaped"
}

seed_http_request() {
  local d=$CORPUS/fuzz_http_request
  printf 'GET /?get&title HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n' >"$d/get"
  printf 'POST /?q HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\nset&a&1' \
    >"$d/post"
  printf 'GET /?gotolabel_ret&ask&4%%32\r\n' >"$d/http09"
  printf 'HEAD /?set&a&x+y%%00 HTTP/1.1\r\nOrigin: http://localhost:1\r\nSec-Fetch-Site: same-site\r\n\r\n' >"$d/head"
}

seed_ftp_reply() {
  printf '220-Welcome\n220 Ready\n227 Entering Passive Mode (127,0,0,1,4,1).\n' >"$CORPUS/fuzz_ftp_reply/a"
}

seed_ftp_listing() {
  printf 'drwxr-xr-x 2 a b 4096 Jan 01 12:00 sub\n01-02-24  10:30AM  <DIR>  x\nA.DIR;1 1/3 1-JAN-2024 12:00 [G,O] (RWE)\n' \
    >"$CORPUS/fuzz_ftp_listing/a"
}

seed_vbscript() {
  python3 - "$CORPUS/fuzz_vbscript" <<'PY'
import re, sys
src = open('tests/unit/vbscript/vbscript_test.cpp').read()
for i, m in enumerate(re.finditer(r'\{"((?:[^"\\]|\\.)*Function (?:[^"\\]|\\.)*)"', src)):
    text = bytes(m.group(1), 'utf-8').decode('unicode_escape').encode('latin-1')
    open(f'{sys.argv[1]}/s{i}', 'wb').write(text)
PY
}

seed_image_bmp() {
  local d=$CORPUS/fuzz_image_bmp
  picture -size 7x5 gradient:red-blue BMP3:"$d/a24.bmp"
  picture -size 7x5 gradient:red-blue -type palette BMP3:"$d/a8.bmp"
  picture -size 9x3 pattern:checkerboard -monochrome BMP3:"$d/a1.bmp"
  picture -size 5x5 gradient:red-blue -colors 16 BMP3:"$d/a4.bmp"
  picture -size 6x4 gradient:red-blue -alpha on BMP:"$d/a32.bmp"
  picture -size 6x4 gradient: -define bmp:subtype=RGB565 BMP:"$d/a565.bmp"
}

seed_mask_bmp() {
  local d=$CORPUS/fuzz_mask_bmp
  picture -size 9x7 xc:white -fill black -draw 'rectangle 2,1 6,5' -monochrome BMP3:"$d/mask1.bmp"
  picture -size 9x7 xc:white -fill black -draw 'circle 4,3 4,1' -type truecolor BMP3:"$d/mask24.bmp"
  picture -size 6x4 xc:white -fill black -draw 'point 1,1' -type palette BMP3:"$d/mask8.bmp"
}

seed_image_jpeg() {
  local d=$CORPUS/fuzz_image_jpeg
  picture -size 16x12 gradient:red-blue "${STRIP[@]}" "$d/a.jpg"
  picture -size 16x12 gradient:red-blue -interlace JPEG "${STRIP[@]}" "$d/p.jpg"
  picture -size 16x12 gradient: -colorspace gray "${STRIP[@]}" "$d/g.jpg"
  picture -size 16x12 gradient:red-blue -colorspace CMYK "${STRIP[@]}" "$d/c.jpg"
}

seed_image_png() {
  local d=$CORPUS/fuzz_image_png
  picture -size 8x6 gradient:red-blue -type palette "${STRIP[@]}" "$d/p.png"
  picture -size 8x6 gradient:red-blue -alpha on "${STRIP[@]}" "$d/a.png"
  picture -size 8x6 gradient: -depth 16 "${STRIP[@]}" "$d/g16.png"
  picture -size 8x6 gradient:red-blue -interlace PNG "${STRIP[@]}" "$d/i.png"
}

TARGETS=(swf_header avm1_decoder resources settings bridge local_request http_request ftp_reply ftp_listing vbscript
         image_bmp mask_bmp image_jpeg image_png)
[ $# -gt 0 ] && TARGETS=("${@#fuzz_}")
for t in "${TARGETS[@]}"; do
  declare -F "seed_$t" >/dev/null || { echo "make_corpus: no target fuzz_$t" >&2; exit 1; }
  mkdir -p "$CORPUS/fuzz_$t"
  "seed_$t"
  echo "make_corpus: fuzz_$t: $(find "$CORPUS/fuzz_$t" -type f | wc -l) inputs"
done
