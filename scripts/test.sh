#!/usr/bin/env bash
# Sets everything up, builds, checks the formatting of changed files and runs every test (unit
# and end-to-end) with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
bash scripts/check-format.sh
cd "${LF_BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)" "$@"
