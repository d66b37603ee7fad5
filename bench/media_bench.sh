#!/usr/bin/env bash
# A media view of the mp/qt/rm families (build/bench/media_play) against gst-launch-1.0 playbin
# on the same clip (an MJPEG video of CLIP_S seconds at CLIP_SIZE, 30 frames a second, made
# here), under Xvfb with plain X11 drawing on both sides, each showing the clip at its own size
# (ximagesink cannot scale, so neither does the view). Targets: CPU over the whole clip
# <= 1.15x playbin, start <= 1.2x. "Start" is the wall time from the load to the end of the
# clip less the clip's length: the time to the first frame, as both sides can be measured; the
# player's own first-frame time is reported beside it (no reference). The view is the mp
# family's: its controller bar hidden, so the picture fills it.
#   CLIP_S=10           seconds of the clip (each run plays it once on each side)
#   CLIP_SIZE=320x240   the clip's width x height
# Usage: bash bench/media_bench.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
with_display
CLIP_S=${CLIP_S:-10}
CLIP_SIZE=${CLIP_SIZE:-320x240}
need gst-launch-1.0
need_built bench/media_play
export QT_XCB_GL_INTEGRATION=none
cd "$WORK"
gst-launch-1.0 -q videotestsrc num-buffers=$((CLIP_S * 30)) pattern=ball ! \
  "video/x-raw,width=${CLIP_SIZE%x*},height=${CLIP_SIZE#*x},framerate=30/1" ! jpegenc ! avimux ! filesink location=clip.avi
CLIP_MS=$((CLIP_S * 1000))

# run_usage COMMAND...: "wall_ms cpu_ms" of one run, CPU of the child processes.
run_usage() {
  "$PYTHON" - "$@" <<'PY'
import resource, subprocess, sys, time
t = time.monotonic()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
wall = (time.monotonic() - t) * 1000
u = resource.getrusage(resource.RUSAGE_CHILDREN)
print(int(wall), int((u.ru_utime + u.ru_stime) * 1000))
PY
}

for ((run = 0; run < RUNS; run++)); do
  out=$("$BUILD/bench/media_play" clip.avi 2>/dev/null)
  awk '/first_frame_ms/ { print $2 }' <<<"$out" >>ours.first
  awk -v clip="$CLIP_MS" '/end_ms/ { print $2 - clip }' <<<"$out" >>ours.start
  awk '/cpu_ms/ { print $2 }' <<<"$out" >>ours.cpu
  read -r wall cpu < <(run_usage gst-launch-1.0 -q playbin "uri=file://$WORK/clip.avi" video-sink=ximagesink \
    audio-sink=fakesink)
  echo $((wall - CLIP_MS)) >>ref.start
  echo "$cpu" >>ref.cpu
done
report media.start "$(median <ours.start)" ms "$(median <ref.start)" "<=1.2" \
  "start (end of clip - ${CLIP_S} s) / playbin"
report media.cpu "$(median <ours.cpu)" ms "$(median <ref.cpu)" "<=1.15" "CPU over the whole clip / playbin"
report media.first_frame "$(median <ours.first)" ms - - "player: load to first frame"
