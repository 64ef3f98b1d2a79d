#!/bin/sh
# The autoplay demo on a phone profile from a fresh store: the test ads come up on the way (the
# level picker's rewarded video, the result screen's video) and the player closes each of them;
# the level is completed all the same.
set -eu
app="$1"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
out=$("$app" --headless --device android --data-dir "$data")
printf '%s\n' "$out"
printf '%s\n' "$out" | grep -q '^autoplay: ad ironSource rewarded "DefaultRewardedVideo"'
printf '%s\n' "$out" | grep -q '^autoplay: scene LevelEnd'
