#!/usr/bin/env bash
# An offscreen run writes PNG screenshots of the asked size; skipped where no GL context can be made.
source "$(dirname "$0")/common.bash" "$@"

"$kezo" --offscreen --scene TestArena --size 640x360 --frames 3 --data-dir "$tmp/data" \
    --screenshot "2:$tmp/a.png" --screenshot "3:$tmp/b.png" 2>"$tmp/err"
code=$?
if grep -q "offscreen rendering is not available" "$tmp/err"; then
    echo "SKIP: no offscreen OpenGL on this machine"
    exit 0
fi
[ $code -eq 0 ] || fail "the offscreen run exited $code: $(cat "$tmp/err")"
for png in "$tmp/a.png" "$tmp/b.png"; do
    [ -s "$png" ] || fail "$png was not written"
    header="$(od -An -tx1 -N8 "$png" | tr -d ' \n')"
    [ "$header" = "89504e470d0a1a0a" ] || fail "$png is not a PNG (header $header)"
    # IHDR: width and height as big-endian 32-bit numbers at bytes 16 and 20.
    width=$((16#$(od -An -tx1 -j16 -N4 "$png" | tr -d ' \n')))
    height=$((16#$(od -An -tx1 -j20 -N4 "$png" | tr -d ' \n')))
    [ "$width" -eq 640 ] && [ "$height" -eq 360 ] || fail "$png is ${width}x${height}, not 640x360"
done
echo "ok"
