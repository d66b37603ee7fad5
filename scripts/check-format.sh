#!/usr/bin/env bash
# Checks that the C++ files changed since the formatting rule last changed (committed or not) are
# formatted as .clang-format says. Prints each file that is not, with the command that fixes it.
# Usage: scripts/check-format.sh [BASE]   (BASE: a commit; default: the last change of .clang-format)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--help" ]; then sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0; fi
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (scripts/setup.sh installs it)" >&2; exit 1; }
base=${1:-$(git log -1 --format=%H -- .clang-format 2>/dev/null || true)}
if [ -n "$base" ]; then
  files=$( { git diff --name-only --diff-filter=d "$base" -- ; git ls-files --others --exclude-standard; } | sort -u)
else
  files=$(git ls-files)
fi
bad=0
while IFS= read -r f; do
  case "$f" in src/*|tests/*|tools/*|bench/*) ;; *) continue ;; esac
  case "$f" in *.cpp|*.h) ;; *) continue ;; esac
  [ -f "$f" ] || continue
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f   (clang-format -i $f)"
    bad=1
  fi
done <<<"$files"
exit $bad
