#!/usr/bin/env bash
# The files family's listing and search commands through the headless console against the
# system's tools, side by side, same cache state (every folder is read once before timing), the
# console's start-up (an empty session) subtracted.
#   getfilelist_del on a flat folder of FLAT_FILES files   vs ls -f          (target <= 2x)
#   getfilelist_del with mask *.TXT                        vs find -iname    (target <= 1.5x)
#   findfile over TREE_DIRS folders x TREE_FILES files     vs find -name     (target <= 2x)
#   one wrong-case loadfromfile in the flat folder         vs find -iname    (target <= 1x)
#   FLAT_FILES=100000   files in the flat folder (half *.txt, half *.TXT)
#   TREE_DIRS=1000      folders in the tree
#   TREE_FILES=100      files in each folder of the tree (half *.txt, half *.dat)
# Usage: bash bench/files_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
FLAT_FILES=${FLAT_FILES:-100000}
TREE_DIRS=${TREE_DIRS:-1000}
TREE_FILES=${TREE_FILES:-100}
need_built bin/lumenforge

FLAT="$WORK/flat"
TREE="$WORK/tree"
mkdir -p "$FLAT" "$TREE"
half=$((FLAT_FILES / 2))
(cd "$FLAT" && seq -f 'file%06g.txt' 0 $((half - 1)) | xargs -r touch &&
  seq -f 'File%06g.TXT' "$half" $((FLAT_FILES - 1)) | xargs -r touch)
echo 'needle' >"$FLAT/Target.Txt"
for ((d = 0; d < TREE_DIRS; d++)); do
  mkdir -p "$TREE/d$d"
  (cd "$TREE/d$d" && seq -f 'f%g.txt' 0 $((TREE_FILES / 2 - 1)) | xargs -r touch &&
    seq -f 'f%g.dat' $((TREE_FILES / 2)) $((TREE_FILES - 1)) | xargs -r touch)
done
ls -f "$FLAT" >/dev/null
find "$TREE" >/dev/null

: >"$WORK/empty.in"
call getfilelist_del "\\\"$FLAT\\\",\\\"*.*\\\",r,\\\"|\\\"" >"$WORK/list.in"
call getfilelist_del "\\\"$FLAT\\\",\\\"*.TXT\\\",r,\\\"|\\\"" >"$WORK/mask.in"
call findfile "\\\"$TREE/*.txt\\\",r" >"$WORK/find.in"
call loadfromfile '\"flat\\TARGET.TXT\",r' >"$WORK/load.in"  # relative: the console runs in $WORK

cd "$WORK"
start=$(median_ns console "$WORK/empty.in")
compare() {  # compare NAME LABEL TARGET INPUT REFERENCE_COMMAND...
  local name=$1 label=$2 target=$3 input=$4
  shift 4
  local ours ref
  ours=$(($(median_ns console "$input") - start))
  ref=$(median_ns "$@")
  report "$name" "$(ns_to_ms "$ours")" ms "$(ns_to_ms "$ref")" "$target" "$label"
}
report files.console_start "$(ns_to_ms "$start")" ms - - "console start-up (subtracted below)"
compare files.getfilelist_del "getfilelist_del, $FLAT_FILES files / ls -f" "<=2" "$WORK/list.in" ls -f "$FLAT"
compare files.getfilelist_del_mask "getfilelist_del *.TXT / find -iname" "<=1.5" "$WORK/mask.in" \
  find "$FLAT" -maxdepth 1 -type f -iname '*.TXT'
compare files.findfile "findfile, $TREE_DIRS x $TREE_FILES / find -name" "<=2" "$WORK/find.in" find "$TREE" -name '*.txt'
compare files.loadfromfile_wrong_case "wrong-case loadfromfile / find -iname" "<=1" "$WORK/load.in" \
  find "$FLAT" -maxdepth 1 -iname 'TARGET.TXT'
