#!/usr/bin/env bash
# The whole road from a cold start, driven by an input script on the 1280x720 headless screen:
# boot scene -> menu -> tap the first fighter -> FIGHT -> level selection -> tap level 1 -> the
# level's map with the chosen fighter, carrying the catalogue's stats. Headless runs keep a
# virtual clock, so the frames of the taps below land on the same screens on every machine.
source "$(dirname "$0")/common.bash" "$@"

# What the catalogue says about the first roster slot and level 1 (the map scene and the fighter).
read -r map fighter hp level_x <<<"$(python3 - "$assets/data/LevelData.json" <<'PY'
import json, re, sys
text = open(sys.argv[1], encoding="utf-8").read()
text = re.sub(r"^\s*//.*$", "", text, flags=re.M)
data = json.loads(text)
job = data["myReskinJob"][data.get("gameSelect", 0)]
level1 = job["enemy_Level_Scene"][0]
fighter = data["charData"][job["playerList"][0]["charName"]]
prefab = (fighter.get("Prefab") or {}).get("template", "")
# Level buttons are 130-unit cells 24 apart, eight a row, centred on the 1920-unit canvas (2/3 px).
columns = min(job["myReskin_Job_Setting"].get("NumberLevel", 30), 8)
first_x = 960 - (columns * 130 + (columns - 1) * 24) / 2 + 65
print(data["mapData"][level1.get("sceneName", 0)], prefab.split("/")[-1] or "-", fighter.get("MaxHP", 20),
      round(first_x * 2 / 3))
PY
)"
[ -n "$map" ] || fail "cannot read level 1's map from $assets/data/LevelData.json"

# Taps (screen pixels, origin bottom-left): the first roster button, then FIGHT, then level 1.
cat >"$tmp/input.jsonl" <<LINES
{"frame": 240, "touch": 0, "x": 240, "y": 513, "phase": "began"}
{"frame": 242, "touch": 0, "x": 240, "y": 513, "phase": "ended"}
{"frame": 330, "touch": 0, "x": 1025, "y": 167, "phase": "began"}
{"frame": 332, "touch": 0, "x": 1025, "y": 167, "phase": "ended"}
{"frame": 450, "touch": 0, "x": $level_x, "y": 517, "phase": "began"}
{"frame": 452, "touch": 0, "x": $level_x, "y": 517, "phase": "ended"}
LINES

"$kezo" --headless --assets "$assets" --data-dir "$tmp/data" --remote-url http://127.0.0.1:9/uc \
    --input "$tmp/input.jsonl" --trace "$tmp/trace.jsonl" --log "$tmp/log.txt" --frames 620 >"$tmp/out" 2>&1
code=$?
trace="$tmp/trace.jsonl"
first() { grep -n "$1" "$trace" | head -1 | cut -d: -f1; }

boot=$(first '"event":"scene","name":"Boot","index":0')
menu=$(first '"event":"scene","name":"Menu","index":1')
roster=$(first '"event":"screen","name":"CharacterSelection"')
levels=$(first '"event":"screen","name":"LevelSelection"')
[ -n "$boot" ] || fail "the run did not start in the boot scene at build index 0"
[ -n "$menu" ] || fail "the boot did not open the menu at build index 1: $(tail -5 "$tmp/out")"
[ -n "$roster" ] && [ "$roster" -gt "$menu" ] || fail "the menu did not show the fighter roster"
[ -n "$levels" ] && [ "$levels" -gt "$roster" ] || fail "tapping a fighter and FIGHT did not open level selection"

if [ ! -f "$assets/scenes/$map.json" ]; then
    # The road ends at the load of level 1 until its map scene exists.
    grep -q "Scene '$map' couldn't be loaded" "$tmp/log.txt" || fail "tapping level 1 did not ask for its map '$map'"
    echo "ok (partial: level 1's map scene '$map' does not exist yet; checked up to its load)"
    exit 0
fi
[ $code -eq 0 ] || fail "the run exited $code: $(tail -5 "$tmp/out")"
level=$(first "\"event\":\"scene\",\"name\":\"$map\"")
[ -n "$level" ] && [ "$level" -gt "$levels" ] || fail "level 1's map '$map' did not load after level selection"
if [ "$fighter" != "-" ]; then
    grep -q "\"event\":\"health\",\"unit\":\"$fighter#1\",\"hp\":$hp,\"max\":$hp" "$trace" \
        || fail "level 1 does not play the chosen fighter $fighter with its $hp health points"
fi
echo "ok"
