#!/usr/bin/env bash
# The bot demo's road from a cold start: boot, the menu driven by the demo's own taps (first
# fighter, FIGHT, level 1), then level 1 with its progress printed; headless runs say they take no
# screenshots, offscreen runs write them into out/ under the working directory.
source "$(dirname "$0")/common.bash" "$@"

map="$(level_scene shipped 1)"
[ -n "$map" ] || fail "cannot read level 1's map from the catalogue"

run() {  # run NAME ARGS...: the demo for 700 frames in its own working directory
    local name="$1"
    shift
    mkdir -p "$tmp/$name"
    (cd "$tmp/$name" && "$kezo" --demo "$@" --assets "$assets" --data-dir "$tmp/$name/data" \
        --remote-url http://127.0.0.1:9/uc --trace "$tmp/$name/trace.jsonl" --frames 700 >"$tmp/$name/out.txt" 2>&1)
}

run headless --headless
code=$?
out="$tmp/headless/out.txt"
trace="$tmp/headless/trace.jsonl"
[ $code -eq 0 ] || fail "the headless demo exited $code: $(tail -5 "$out")"
grep -q "demo: headless, so no screenshots" "$out" || fail "the headless demo does not say it takes no screenshots"
[ -z "$(ls "$tmp/headless/out"/*.png 2>/dev/null)" ] || fail "the headless demo wrote pictures"
grep -q '"event":"scene","name":"Menu"' "$trace" || fail "the demo did not reach the menu: $(tail -5 "$out")"
grep -q '"event":"screen","name":"LevelSelection"' "$trace" || fail "the demo's taps did not open level selection"
if [ -f "$assets/scenes/$map.json" ]; then
    grep -q "\"event\":\"scene\",\"name\":\"$map\"" "$trace" || fail "the demo's taps did not start level 1 ($map)"
    grep -Eq "^demo: +[0-9.]+ s  $map  wave [0-9]+/[0-9]+  enemies left [0-9]+  health [0-9-]+/[0-9-]+" "$out" \
        || fail "the demo printed no progress of level 1: $(tail -5 "$out")"
else
    echo "note: level 1's map scene '$map' does not exist yet; checked up to level selection"
fi

# The whole demo, as ./play runs it without a display: it ends once the bot has cleared level 1.
if [ -f "$assets/scenes/$map.json" ]; then
    mkdir -p "$tmp/full"
    (cd "$tmp/full" && "$kezo" --demo --headless --assets "$assets" --data-dir "$tmp/full/data" \
        --remote-url http://127.0.0.1:9/uc >"$tmp/full/out.txt" 2>&1)
    code=$?
    [ $code -eq 0 ] || fail "the full demo exited $code: $(tail -5 "$tmp/full/out.txt")"
    grep -Eq "^demo: .*  $map  wave ([0-9]+)/\1  enemies left 0 .*LEVEL CLEARED$" "$tmp/full/out.txt" \
        || fail "the full demo did not clear level 1: $(tail -5 "$tmp/full/out.txt")"
fi

run offscreen
code=$?
out="$tmp/offscreen/out.txt"
if grep -q "no offscreen rendering on this machine" "$out"; then
    [ $code -eq 0 ] || fail "the demo without GL exited $code: $(tail -5 "$out")"
    echo "ok (no offscreen rendering here: headless demo only)"
    exit 0
fi
[ $code -eq 0 ] || fail "the offscreen demo exited $code: $(tail -5 "$out")"
for shot in demo_menu_200 demo_menu_400 demo_600; do
    file="$tmp/offscreen/out/$shot.png"
    [ -s "$file" ] || fail "the offscreen demo wrote no $shot.png into out/"
    [ "$(head -c 4 "$file" | tail -c 3)" = "PNG" ] || fail "out/$shot.png is not a PNG picture"
done
echo "ok"
