#!/usr/bin/env bash
# The files family's listing and search commands through the headless console against the
# system's tools, side by side: medians of 5 runs each, same cache state (every folder is read
# once before timing), the console's start-up (an empty session) subtracted.
#   getfilelist_del on a flat folder of 100k files      vs ls -f            (target <= 2x)
#   getfilelist_del with mask *.TXT                     vs find -iname      (target <= 1.5x)
#   findfile over 1000 folders x 100 files              vs find -name       (target <= 2x)
#   one wrong-case loadfromfile in the 100k folder      vs find -iname      (target <= 1x)
# Usage: bench/files_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"

FLAT="$WORK/flat"
TREE="$WORK/tree"
mkdir -p "$FLAT" "$TREE"
(cd "$FLAT" && seq -f 'file%06g.txt' 0 49999 | xargs touch && seq -f 'File%06g.TXT' 50000 99999 | xargs touch)
echo 'needle' >"$FLAT/Target.Txt"
for ((d = 0; d < 1000; d++)); do
  mkdir -p "$TREE/d$d"
  (cd "$TREE/d$d" && seq -f 'f%g.txt' 0 49 | xargs touch && seq -f 'f%g.dat' 50 99 | xargs touch)
done
ls -f "$FLAT" >/dev/null
find "$TREE" >/dev/null

call() {  # a console session with one call
  printf '{"call":"lumenforge.%s","args":"%s"}\n' "$1" "$2"
}
: >"$WORK/empty.in"
call getfilelist_del "\\\"$FLAT\\\",\\\"*.*\\\",r,\\\"|\\\"" >"$WORK/list.in"
call getfilelist_del "\\\"$FLAT\\\",\\\"*.TXT\\\",r,\\\"|\\\"" >"$WORK/mask.in"
call findfile "\\\"$TREE/*.txt\\\",r" >"$WORK/find.in"
call loadfromfile '\"flat\\TARGET.TXT\",r' >"$WORK/load.in"  # relative: the console runs in $WORK


start=$(median_ns console "$WORK/empty.in")
report() {  # name, console input, reference command..., target
  local name=$1 input=$2 target=$3; shift 3
  local ours ref
  ours=$(( $(median_ns console "$input") - start ))
  ref=$(median_ns "$@")
  awk -v n="$name" -v o="$ours" -v r="$ref" -v t="$target" 'BEGIN {
    printf "%-34s %8.2f ms  reference %8.2f ms  ratio %.2fx (target <= %sx)\n", n, o / 1e6, r / 1e6, o / r, t }'
}
cd "$WORK"
echo "console start-up: $(awk -v s="$start" 'BEGIN { printf "%.2f ms", s / 1e6 }') (subtracted)"
report "getfilelist_del, 100k files" "$WORK/list.in" 2 ls -f "$FLAT"
report "getfilelist_del *.TXT, 100k files" "$WORK/mask.in" 1.5 find "$FLAT" -maxdepth 1 -type f -iname '*.TXT'
report "findfile, 1000 x 100" "$WORK/find.in" 2 find "$TREE" -name '*.txt'
report "wrong-case loadfromfile, 100k" "$WORK/load.in" 1 find "$FLAT" -maxdepth 1 -iname 'TARGET.TXT'
