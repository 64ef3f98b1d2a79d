#!/bin/sh
# The autoplay demo from a fresh player's store through all ten levels in a row, the way
# `whistlestop --headless --levels 10` runs it: it exits 0 only when every level was completed,
# each on the navigation mesh baked for it (assets/navmesh).
set -eu
app="$1"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$app" --headless --levels 10 --data-dir "$data" | tee "$data/out.txt"
if ! grep -q '^autoplay: navigation meshes 10 baked, 0 reused, 0 voxelised$' "$data/out.txt"; then
  echo "ten_levels: a level voxelised its navigation mesh: the baked meshes are out of date (run scripts/bake-navmesh)" >&2
  exit 1
fi
