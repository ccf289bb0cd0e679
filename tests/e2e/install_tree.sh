#!/usr/bin/env bash
# The program finds its assets from where it is installed, not from the build machine: an install
# tree, moved to another folder and started from a third, plays level 1 through; a copy of the
# bare binary with no assets near it says what it misses.
source "$(dirname "$0")/common.bash" "$@"

cmake --install "$(dirname "$kezo")" --prefix "$tmp/prefix" >/dev/null || fail "cmake --install failed"
mv "$tmp/prefix" "$tmp/moved"
mkdir -p "$tmp/cwd" && cd "$tmp/cwd" || fail "no scratch folder"
"$tmp/moved/bin/kezo" --headless --level 1 --bot --until level-complete --frames 40000 \
    --data-dir "$tmp/data" >"$tmp/out" 2>&1 || fail "the moved install tree did not complete level 1: $(tail -3 "$tmp/out")"

cp "$tmp/moved/bin/kezo" "$tmp/cwd/kezo-alone"
"$tmp/cwd/kezo-alone" --headless --frames 1 2>"$tmp/err"
[ $? -eq 2 ] || fail "a binary without assets did not exit 2"
grep -q -- "--assets DIR" "$tmp/err" || fail "the message does not say how to name the assets: $(cat "$tmp/err")"
"$tmp/cwd/kezo-alone" --headless --scene TestArena --frames 5 --assets "$assets" --data-dir "$tmp/data" \
    || fail "--assets did not serve the bare binary"
echo "ok"
