#!/usr/bin/env bash
# Sets everything up, builds, checks the formatting of changed files and runs every test (unit
# and end-to-end) with CTest, then the standalone projector in minimal Debian systems (label
# standalone). Then builds the unit tests and the fuzz targets' corpus replays again with ASan
# and UBSan (into build-asan/, without the GUI, the benchmarks and the end-to-end tests) and runs
# them. Arguments go to every CTest run. LF_SANITIZE=OFF leaves the sanitizer build out;
# LF_ASAN_BUILD_DIR names its folder.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--help" ]; then sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0; fi
bash scripts/setup.sh
bash scripts/build.sh
bash scripts/check-format.sh
(cd "${LF_BUILD_DIR:-build}" && ctest --output-on-failure -j"$(nproc)" -LE standalone "$@")
# A standalone projector in minimal Debian 12 and 13 systems (scripts/standalone-test.sh), alone:
# 20 to 40 s once the systems and the compressed engine are cached; the first run on a machine
# makes both, which takes about 15 minutes on two cores.
start=$SECONDS
(cd "${LF_BUILD_DIR:-build}" && ctest --output-on-failure -L standalone "$@")
echo "test: standalone projector in minimal systems $((SECONDS - start)) s"

[ "${LF_SANITIZE:-ON}" = "OFF" ] && exit 0
start=$SECONDS
ASAN_DIR=${LF_ASAN_BUILD_DIR:-build-asan}
LF_BUILD_DIR=$ASAN_DIR bash scripts/build.sh -DLF_SANITIZE=ON -DLF_GUI=OFF -DLF_BENCH=OFF
built=$SECONDS
(cd "$ASAN_DIR" && ctest --output-on-failure -j"$(nproc)" "$@")
echo "test: sanitizer build $((built - start)) s, its tests $((SECONDS - built)) s"
