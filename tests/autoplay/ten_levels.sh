#!/bin/sh
# The autoplay demo from a fresh player's store through all ten levels in a row, the way
# `whistlestop --headless --levels 10` runs it: it exits 0 only when every level was completed.
set -eu
app="$1"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$app" --headless --levels 10 --data-dir "$data"
