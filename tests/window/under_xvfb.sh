#!/usr/bin/env bash
# Runs a command inside a fresh virtual X server (a real X11 window, software GL).
# Exits 77, which CTest reports as skipped, when xvfb-run is not installed.
set -euo pipefail
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run not found (apt-get install xvfb xauth): skipping" >&2
  exit 77
fi
exec xvfb-run -a -s '-screen 0 1280x720x24' "$@"
