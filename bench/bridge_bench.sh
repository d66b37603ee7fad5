#!/usr/bin/env bash
# Runs build/bench/bench_bridge (Google Benchmark; built only when libbenchmark-dev is there)
# with RUNS = 5 repetitions of each case and reports the median wall time of each:
#   DispatchFiveArguments          one command with four value arguments and a result through
#                                  the bridge (no reference, no target)
#   ArgumentFieldsFullScan/N       reading every field of an argument string of N fields with one
#                                  splitter, against GetFieldOneShotFullScan/N, the one-shot
#                                  lookup asked for every field (the reference; no target)
# No sizes to set: the cases and their N (100 to 1600) are fixed in bench/bench_bridge.cpp.
# Usage: bash bench/bridge_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
need_built bench/bench_bridge

"$BUILD/bench/bench_bridge" --benchmark_repetitions="$RUNS" --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$WORK/bridge.json" --benchmark_out_format=json >/dev/null
# One line per case: name, median real time, time unit, the reference's median (or -).
"$PYTHON" - "$WORK/bridge.json" >"$WORK/cases" <<'PY'
import json, re, sys
medians = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        medians[b["run_name"]] = (b["real_time"], b["time_unit"])
for name, (time, unit) in medians.items():
    if name.startswith("BM_GetFieldOneShotFullScan"):
        continue  # printed as the reference of ArgumentFieldsFullScan
    ref = medians.get(name.replace("BM_ArgumentFieldsFullScan", "BM_GetFieldOneShotFullScan"))
    ref = "%.1f" % ref[0] if ref and name.startswith("BM_ArgumentFieldsFullScan") else "-"
    case = re.sub(r"(?<!^)(?=[A-Z])", "_", name[3:] if name.startswith("BM_") else name).lower().replace("/", "_")
    print(case, "%.1f" % time, unit, ref, name)
PY
while read -r case value unit ref name; do
  label=$name
  [ "$ref" = - ] || label="$name / GetFieldOneShotFullScan"
  report "bridge.$case" "$value" "$unit" "$ref" - "$label"
done <"$WORK/cases"
