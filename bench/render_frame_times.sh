#!/usr/bin/env bash
# Frame times (median, 95th percentile) of the test world and of the UI alone at 1280 x 720 in a
# real X window under Xvfb on the software rasteriser. Usage: bench/render_frame_times.sh [build dir]
set -euo pipefail
build="${1:-build/release}"
cd "$(dirname "$0")/.."
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is missing (apt-get install xvfb xauth); measuring offscreen instead" >&2
  exec "$build/bench/ws_bench" --benchmark_filter='BM_Window'
fi
exec xvfb-run -a -s '-screen 0 1280x720x24' "$build/bench/ws_bench" --benchmark_filter='BM_Window'
