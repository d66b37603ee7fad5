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

seed_tftp() {
  python3 - "$CORPUS/fuzz_tftp" <<'PY'
import struct, sys
d = sys.argv[1]
def put(name, data): open(f'{d}/{name}', 'wb').write(data)
def strings(*s): return b''.join(x + b'\0' for x in s)
put('rrq', struct.pack('>H', 1) + strings(b'dir/file.bin', b'octet'))
put('rrq-options', struct.pack('>H', 1) + strings(b'sub/in.txt', b'NetASCII', b'blksize', b'1428', b'tsize', b'0'))
put('wrq', struct.pack('>H', 2) + strings(b'new.bin', b'octet', b'tsize', b'99999999999999999999'))
put('rrq-leaves', struct.pack('>H', 1) + strings(b'sub/up/../away/secret', b'octet'))
put('rrq-link', struct.pack('>H', 1) + strings(b'near', b'binary'))
put('data', struct.pack('>HH', 3, 1) + b'one\r\ntwo\r\0three\r')
put('ack', struct.pack('>HH', 4, 65535))
put('error', struct.pack('>HH', 5, 1) + b'File not found\0')
put('oack', struct.pack('>H', 6) + strings(b'blksize', b'-3', b'tsize', b'12'))
put('netascii', b'\x07line\nanother\r\nbare\rend\r')
PY
}

seed_dns() {
  python3 - "$CORPUS/fuzz_dns" <<'PY'
import struct, sys
d = sys.argv[1]
def put(name, data): open(f'{d}/{name}', 'wb').write(data)
def name(host): return b''.join(bytes([len(l)]) + l for l in host.encode().split(b'.') if l) + b'\0'
def answer(ident, rcode, records, question=b'example.test'):
    p = struct.pack('>HHHHHH', ident, 0x8180 | rcode, 1, len(records), 0, 0)
    p += name(question.decode()) + struct.pack('>HH', 15, 1)
    for pref, host in records:
        rdata = struct.pack('>H', pref) + (b'\xc0\x0c' if host == '@' else name(host))
        p += b'\xc0\x0c' + struct.pack('>HHIH', 15, 1, 60, len(rdata)) + rdata
    return p
put('found', answer(7, 0, [(20, 'b.mx'), (10, 'z.mx'), (20, 'A.mx'), (5, '@')]))
put('none', answer(7, 0, []))
put('nxdomain', answer(7, 3, []))
put('null-mx', answer(7, 0, [(0, '')]))
put('servfail', answer(7, 2, []))
loop = bytearray(answer(7, 0, [(10, '@')]))
loop[-2:] = b'\xc0' + bytes([len(loop) - 2])  # a pointer to itself
put('loop', bytes(loop))
put('truncated', answer(9, 0, [(10, 'mx.example.test')])[:-3])
# An A record before the MX, the exchanger compressed against the question's name.
p = bytearray(answer(11, 0, []))
p[6:8] = struct.pack('>H', 2)
p += b'\xc0\x0c' + struct.pack('>HHIH', 1, 1, 60, 4) + bytes([127, 0, 0, 1])
rdata = struct.pack('>H', 10) + b'\x02mx\xc0\x0c'
p += b'\xc0\x0c' + struct.pack('>HHIH', 15, 1, 60, len(rdata)) + rdata
put('mixed', bytes(p))
PY
}

seed_reg_file() {
  local d=$CORPUS/fuzz_reg_file
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\My Game]\r\n@="default value"\r\n"Player"="Ann \\"the\\" \\\\ first\\nline"\r\n"Score"=dword:0000000c\r\n"Path"=hex(2):25,00,54,00,\\\r\n  45,00,4d,00,50,00,25,00,00,00\r\n\r\n' \
    >"$d/utf8-crlf.reg"
  printf 'REGEDIT4\n\n[HKCU\\Software\\Old]\n"gone"=-\n\n[-HKLM\\Software\\Old\\Sub]\n\n[hkey_classes_root\\.lfu]\n@="lfu.file"\n; a comment\n' \
    >"$d/regedit4.reg"
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\\xc3\x9cber]\n"Gr\xc3\xbc\xc3\x9fe"="\xe2\x82\xac"\n' | \
    python3 -c 'import sys; sys.stdout.buffer.write(b"\xff\xfe" + sys.stdin.buffer.read().decode().encode("utf-16-le"))' \
      >"$d/utf16.reg"
  printf '\xef\xbb\xbfWindows Registry Editor Version 5.00\n\n[HKU\\.DEFAULT\\x]\n"a"=dword:ffffffff\n"b"=hex(2):00,00\n' \
    >"$d/bom.reg"
}

seed_container_file() {
  python3 - "$CORPUS/fuzz_container_file" <<'PY'
import struct, sys
d = sys.argv[1]
def text16(t): t = t.encode(); return struct.pack('<H', len(t)) + t
def value(v):
    if v is None: return b'\0'
    if isinstance(v, bool): return b'\4' + bytes([v])
    if isinstance(v, str): v = v.encode(); return b'\1' + struct.pack('<I', len(v)) + v
    if isinstance(v, int): return b'\2' + struct.pack('<q', v)
    return b'\3' + struct.pack('<d', v)
def container(cls, state, aspect=1):
    payload = struct.pack('<H', 1) + text16(cls) + struct.pack('<I', len(state))
    for n, v in state: payload += text16(n) + value(v)
    return struct.pack('<III', 0x434F4442, aspect, len(payload)) + payload
open(f'{d}/textbox', 'wb').write(container('Forms.TextBox.1', [('text', 'hello'), ('maxLength', 20),
                                                                 ('readOnly', False), ('objectName', None)]))
open(f'{d}/calendar', 'wb').write(container('MSCAL.Calendar', [('gridVisible', True), ('ratio', 0.25)], aspect=4))
open(f'{d}/empty-state', 'wb').write(container('qlabel', []))
open(f'{d}/document-link', 'wb').write(container('DocumentLink', [('Path', '/tmp/doc.pdf')]))
open(f'{d}/unknown-class', 'wb').write(container('Not.A.Class', [('x', 1.5e300)]))
PY
}

seed_engine() {
  local d=$CORPUS/fuzz_engine e=$SCRATCH/engine
  # A small engine packed by the tool (a real zstd stream)...
  mkdir -p "$e/bin" "$e/lib" "$e/runtime/ruffle"
  printf 'version=0.1.0\nlibc=2.36\n' >"$e/engine.info"
  printf '#!/bin/sh\n' >"$e/bin/lumenforge-player"
  chmod 755 "$e/bin/lumenforge-player"
  printf 'library library library\n' >"$e/lib/libexample.so.1"
  printf 'runtime\n' >"$e/runtime/ruffle/ruffle.js"
  printf 'FWS\x06\x0F\x00\x00\x00\x00\x00\x0C\x01\x00\x00\x00' >"$SCRATCH/m.swf"
  XDG_CACHE_HOME=$SCRATCH/cache "$TOOL" pack "$SCRATCH/m.swf" -o "$SCRATCH/show" --standalone="$e" -q
  "$TOOL" unpack "$SCRATCH/show" ENGINE -o "$d/packed"
  # ...and engines whose records are stored in raw zstd blocks, which a fuzzer's changes keep
  # readable: a good one, and ones the install must refuse.
  python3 - "$d" <<'PY'
import struct, sys, zlib
d = sys.argv[1]
def header(files, total):
    body = struct.pack('<H', 10) + b'0.1.0-seed' + struct.pack('<H', 4) + b'2.36' + struct.pack('<IQ', files, total)
    head = b'LFENGINE' + struct.pack('<II', 1, 8 + 4 + 4 + len(body) + 4) + body
    return head + struct.pack('<I', zlib.crc32(head))
def record(path, data, mode=0o644):
    path = path.encode()
    return struct.pack('<HHIQI', len(path), 0, mode, len(data), zlib.crc32(data)) + path + data
def raw_frame(data):
    # Frame header: no content size, no checksum, a 1 MiB window; then one last raw block.
    return b'\x28\xb5\x2f\xfd\x00\x50' + struct.pack('<I', 1 | (len(data) << 3))[:3] + data
def engine(files, stream=None, count=None, total=None):
    stream = b''.join(record(*f) for f in files) if stream is None else stream
    n = len(files) if count is None else count
    size = sum(len(f[1]) for f in files) if total is None else total
    return header(n, size) + raw_frame(stream)
player = ('bin/lumenforge-player', b'#!/bin/sh\n', 0o755)
lib = ('lib/libexample.so.1', b'library' * 20)
seeds = {
    'raw': engine([player, lib]),
    'raw-dot-dot': engine([player, ('../outside', b'x')]),
    'raw-absolute': engine([player, ('/tmp/outside', b'x')]),
    'raw-manifest': engine([player, ('engine.manifest', b'')]),
    'raw-below-a-file': engine([player, ('lib', b'x'), ('lib/a', b'y')]),
    'raw-twice': engine([player, player]),
    'raw-no-player': engine([lib]),
    'raw-cut': engine([player, lib])[:-40],
    'raw-more-than-counted': engine([player, lib], count=1, total=len(player[1])),
}
for name, data in seeds.items():
    open(f'{d}/{name}', 'wb').write(data)
PY
}

TARGETS=(swf_header avm1_decoder resources settings bridge local_request http_request ftp_reply ftp_listing vbscript
         image_bmp mask_bmp image_jpeg image_png tftp dns reg_file container_file engine)
[ $# -gt 0 ] && TARGETS=("${@#fuzz_}")
for t in "${TARGETS[@]}"; do
  declare -F "seed_$t" >/dev/null || { echo "make_corpus: no target fuzz_$t" >&2; exit 1; }
  mkdir -p "$CORPUS/fuzz_$t"
  "seed_$t"
  echo "make_corpus: fuzz_$t: $(find "$CORPUS/fuzz_$t" -type f | wc -l) inputs"
done
