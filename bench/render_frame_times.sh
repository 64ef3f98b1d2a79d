#!/usr/bin/env bash
# Frame times in a real X window under Xvfb on the software rasteriser (llvmpipe):
#  1. the autoplay driving a level in the window (boot and menus included, then the gameplay scene),
#     as the game itself reports them with --frame-stats; then the gameplay scene's frames alone and
#     what its slowest frames did, from the frame log (setting debug.frame_log);
#  2. the test world and the UI alone (the window benchmarks of ws_bench).
# Usage: bench/render_frame_times.sh [build dir] [WIDTHxHEIGHT] [level]   (default 1280x720, level 1)
# WS_BENCH_FRAMES changes the autoplay's frame count (default 700 frames of 0.05 s game time: the
# boot and menus take the first ~150, the rest is the level).
set -euo pipefail
build="${1:-build/release}"
size="${2:-1280x720}"
level="${3:-1}"
frames="${WS_BENCH_FRAMES:-700}"
cd "$(dirname "$0")/.."
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is missing (apt-get install xvfb xauth); measuring offscreen instead" >&2
  exec "$build/bench/ws_bench" --benchmark_filter='BM_Window'
fi
w="${size%x*}"
h="${size#*x}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
# A fresh data folder opens only level 1: the levels before the one asked for are played headless
# first (under a second each), so that it is open.
if [ "$level" -gt 1 ]; then
  "$build/whistlestop" --headless --data-dir "$data" --levels "$((level - 1))" > "$data/unlock.log" 2>&1 ||
    { echo "could not open level $level:" >&2; tail -5 "$data/unlock.log" >&2; exit 1; }
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "autoplay, level $level, ${w}x${h}, $frames frames:"
xvfb-run -a -s "-screen 0 ${w}x${h}x24" "$build/whistlestop" --autoplay --level "$level" --data-dir "$data" \
  --dt 0.05 --frames "$frames" --frame-stats --set "window.width=$w" --set "window.height=$h" \
  --set "debug.frame_log=$data/frames.csv" 2>&1 | grep -E '^(frame-stats|autoplay: scene GamePlay)'
# Nearest-rank percentiles over the gameplay scene's frames, and its five slowest frames.
awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) col[$i] = i; next }
  $col["scene"] == "GamePlay" { print $col["ms"], $0 }' "$data/frames.csv" | sort -g > "$data/gameplay.txt"
n=$(wc -l < "$data/gameplay.txt")
if [ "$n" -gt 0 ]; then
  at() { sed -n "$(( ($1 * n + 99) / 100 ))p" "$data/gameplay.txt" | cut -d' ' -f1; }
  echo "gameplay scene alone: frames $n median $(at 50) ms p95 $(at 95) ms p99 $(at 99) ms"
  echo "its slowest frames ($(head -1 "$data/frames.csv")):"
  tail -5 "$data/gameplay.txt" | cut -d' ' -f2-
fi
xvfb-run -a -s "-screen 0 ${w}x${h}x24" "$build/bench/ws_bench" --benchmark_filter='BM_Window'
