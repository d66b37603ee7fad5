#!/usr/bin/env bash
# Sets everything up, builds, checks the formatting of changed files and runs every test (unit
# and end-to-end) with CTest. Then builds the unit tests and the fuzz targets' corpus replays
# again with AddressSanitizer and UndefinedBehaviorSanitizer (into build-asan/, without the GUI,
# the benchmarks and the end-to-end tests) and runs them. Arguments go to both CTest runs.
# LF_SANITIZE=OFF leaves the sanitizer build out; LF_ASAN_BUILD_DIR names its folder.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--help" ]; then sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0; fi
bash scripts/setup.sh
bash scripts/build.sh
bash scripts/check-format.sh
(cd "${LF_BUILD_DIR:-build}" && ctest --output-on-failure -j"$(nproc)" "$@")

[ "${LF_SANITIZE:-ON}" = "OFF" ] && exit 0
start=$SECONDS
ASAN_DIR=${LF_ASAN_BUILD_DIR:-build-asan}
LF_BUILD_DIR=$ASAN_DIR bash scripts/build.sh -DLF_SANITIZE=ON -DLF_GUI=OFF -DLF_BENCH=OFF
built=$SECONDS
(cd "$ASAN_DIR" && ctest --output-on-failure -j"$(nproc)" "$@")
echo "test: sanitizer build $((built - start)) s, its tests $((SECONDS - built)) s"
