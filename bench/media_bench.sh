#!/usr/bin/env bash
# A media player of the mp/qt/rm families against gst-launch-1.0 playbin on the same clip (a
# 10 s 320x240 MJPEG video made here), under Xvfb with plain X11 drawing on both sides, each
# showing the clip at its own size (ximagesink cannot scale, so neither does the view). Medians
# of 3 runs. Target: wall time and CPU while playing <= 1.2x playbin. "Start" is the wall time
# from the load to the end of the clip less the clip's length: the time to the first frame, as
# both sides can be measured; the player's own first-frame time is shown beside it.
# Usage: bench/media_bench.sh [BUILD_DIR]
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a "$0" "$@"; fi
source "$(dirname "$0")/lib.sh"
export QT_XCB_GL_INTEGRATION=none
cd "$WORK"
gst-launch-1.0 -q videotestsrc num-buffers=300 pattern=ball ! video/x-raw,width=320,height=240,framerate=30/1 ! \
  jpegenc ! avimux ! filesink location=clip.avi
CLIP_MS=10000

# run_usage COMMAND...: "wall_ms cpu_ms" of one run, CPU of the child processes.
run_usage() {
  python3 - "$@" <<'PY'
import resource, subprocess, sys, time
t = time.monotonic()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
wall = (time.monotonic() - t) * 1000
u = resource.getrusage(resource.RUSAGE_CHILDREN)
print(int(wall), int((u.ru_utime + u.ru_stime) * 1000))
PY
}
median() { sort -n | sed -n 2p; }

ours_start=() ours_cpu=() ours_first=() ref_start=() ref_cpu=()
for _ in 1 2 3; do
  out=$("$BUILD/bench/media_play" clip.avi 2>/dev/null)
  ours_first+=("$(awk '/first_frame_ms/ {print $2}' <<<"$out")")
  ours_start+=("$(($(awk '/end_ms/ {print $2}' <<<"$out") - CLIP_MS))")
  ours_cpu+=("$(awk '/cpu_ms/ {print $2}' <<<"$out")")
  read -r wall cpu < <(run_usage gst-launch-1.0 -q playbin "uri=file://$WORK/clip.avi" video-sink=ximagesink \
    audio-sink=fakesink)
  ref_start+=("$((wall - CLIP_MS))")
  ref_cpu+=("$cpu")
done
os=$(printf '%s\n' "${ours_start[@]}" | median); rs=$(printf '%s\n' "${ref_start[@]}" | median)
oc=$(printf '%s\n' "${ours_cpu[@]}" | median); rc=$(printf '%s\n' "${ref_cpu[@]}" | median)
of=$(printf '%s\n' "${ours_first[@]}" | median)
printf '%-34s %10s %10s %7s\n' "" "player" "playbin" "ratio"
printf '%-34s %8s ms %8s ms %7s\n' "start (end of clip - 10 s)" "$os" "$rs" "$(awk -v a="$os" -v b="$rs" 'BEGIN { printf "%.2fx", (b > 0 ? a / b : 0) }')"
printf '%-34s %8s ms %8s ms %7s\n' "CPU over the whole clip" "$oc" "$rc" "$(awk -v a="$oc" -v b="$rc" 'BEGIN { printf "%.2fx", (b > 0 ? a / b : 0) }')"
printf '%-34s %8s ms\n' "player: load to first frame" "$of"
