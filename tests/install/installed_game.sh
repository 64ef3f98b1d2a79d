#!/usr/bin/env bash
# The game as a player gets it: installed with `cmake --install` into a temporary prefix, and
# packed by CPack into a .deb that is unpacked with dpkg -x; each copy plays the headless demo
# from a working folder far from the source tree, finding its assets beside the executable.
set -euo pipefail
build="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check_tree() { # ROOT: the usr/ or prefix folder of one copy
  local root="$1" f
  for f in bin/whistlestop share/whistlestop/settings.toml share/whistlestop/scenes/Loading.json \
           share/whistlestop/fonts/DejaVuSans.ttf share/whistlestop/fonts/DejaVuSans-Bold.ttf \
           share/whistlestop/fonts/DejaVuSans-Oblique.ttf share/whistlestop/fonts/DejaVuSans-BoldOblique.ttf \
           share/applications/whistlestop.desktop share/man/man6/whistlestop.6.gz; do
    [ -f "$root/$f" ] || fail "$root/$f is missing"
  done
  for s in 16 24 32 48 64 128 256; do
    local icon="$root/share/icons/hicolor/${s}x${s}/apps/whistlestop.png"
    [ -f "$icon" ] || fail "$icon is missing"
    # PNG signature, then the IHDR width and height (big-endian) match the folder's size.
    local head
    head=$(od -An -tx1 -N24 "$icon" | tr -d ' \n')
    [ "${head:0:16}" = "89504e470d0a1a0a" ] || fail "$icon is not a PNG"
    [ $((16#${head:32:8})) -eq "$s" ] && [ $((16#${head:40:8})) -eq "$s" ] || fail "$icon is not ${s}x${s}"
  done
  grep -q '^Exec=whistlestop$' "$root/share/applications/whistlestop.desktop" || fail "the menu entry does not start whistlestop"
  local man
  man=$(gzip -dc "$root/share/man/man6/whistlestop.6.gz")
  for w in 'headless' 'F9' 'XDG_PICTURES_DIR' 'settings.toml'; do
    grep -q -- "$w" <<<"$man" || fail "the man page does not mention $w"
  done
}

play() { # ROOT LABEL: the headless demo of that copy, from another working folder
  local root="$1" label="$2" out
  mkdir -p "$tmp/elsewhere-$label"
  out=$(cd "$tmp/elsewhere-$label" && "$root/bin/whistlestop" --headless --data-dir "$tmp/data-$label" 2>&1) ||
    { printf '%s\n' "$out" | tail -n 20 >&2; fail "$label: the installed game exited non-zero"; }
  grep -q "^I assets: $root/share/whistlestop\$" <<<"$out" || { printf '%s\n' "$out" | head -n 5 >&2; fail "$label: the assets did not come from $root/share/whistlestop"; }
  grep -q 'autoplay: 1 of 1 level(s) completed' <<<"$out" || fail "$label: the demo did not complete its level"
  echo "$label: $(grep 'level(s) completed' <<<"$out")"
}

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log" >&2; fail "cmake --install"; }
check_tree "$tmp/prefix"
play "$tmp/prefix" prefix

(cd "$build" && cpack -G DEB -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$tmp"/pkg/whistlestop_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libsdl2 libopenal1 libsqlite3 libcurl4 libfreetype6 libbullet libepoxy0 libc6 libgl1; do
  grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package is not in section games"
dpkg -x "$deb" "$tmp/root"
check_tree "$tmp/root/usr"
play "$tmp/root/usr" deb
