#!/usr/bin/env bash
# The Python generators' drift check: the menu scenes and the benchmark workload regenerated from
# tools/ must equal the committed files, as the level builder's unit test does for the gameplay
# scene. Run from the repository root.
set -euo pipefail

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir -p "$out/menus" "$out/bench/scenes/bench" "$out/bench/prefabs/bench"

python3 tools/menu_scenes.py "$out/menus" >/dev/null
python3 tools/make_bench_scene.py "$out/bench"

drifted=0
check() { # generated committed command
  if ! cmp -s "$1" "$2"; then
    echo "$2 differs from what $3 writes: run it from the repository root"
    drifted=1
  fi
}
for f in "$out"/menus/*.json; do
  check "$f" "assets/scenes/$(basename "$f")" tools/menu_scenes.py
done
check "$out/prefabs/SettingsPanel.json" assets/prefabs/SettingsPanel.json tools/menu_scenes.py
for f in scenes/bench/Workload.json prefabs/bench/TrafficRig.json prefabs/bench/Walker.json; do
  check "$out/bench/$f" "assets/$f" tools/make_bench_scene.py
done
n=$(ls "$out"/menus/*.json | wc -l)
if [ "$drifted" -eq 0 ]; then echo "generated scenes: $n menu scenes and the workload match their generators"; fi
exit "$drifted"
