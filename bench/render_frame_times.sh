#!/usr/bin/env bash
# Frame times in a real X window under Xvfb on the software rasteriser (llvmpipe):
#  1. the autoplay driving a level in the window (boot and menus included, then the gameplay scene),
#     as the game itself reports them with --frame-stats;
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
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "autoplay, level $level, ${w}x${h}, $frames frames:"
xvfb-run -a -s "-screen 0 ${w}x${h}x24" "$build/whistlestop" --autoplay --level "$level" --data-dir "$data" \
  --dt 0.05 --frames "$frames" --frame-stats --set "window.width=$w" --set "window.height=$h" 2>&1 |
  grep -E '^(frame-stats|autoplay: scene GamePlay)'
xvfb-run -a -s "-screen 0 ${w}x${h}x24" "$build/bench/ws_bench" --benchmark_filter='BM_Window'
