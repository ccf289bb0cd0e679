#!/usr/bin/env bash
# The bot clears the street as a player would, seen through the trace: the three waves start in
# order, the level completes, and the run stops there with exit code 0. A short second run starts
# level 1 without naming a scene and plays the fighter chosen on the command line.
source "$(dirname "$0")/common.bash" "$@"

"$kezo" --headless --scene Level_Street --level 1 --bot --until level-complete --frames 40000 \
    --assets "$assets" --data-dir "$tmp/data" --trace "$tmp/trace.jsonl" >"$tmp/out.txt" 2>&1
code=$?
[ $code -eq 0 ] || fail "the bot did not clear the street (exit $code): $(tail -5 "$tmp/out.txt")"

python3 - "$tmp/trace.jsonl" <<'PY' || exit 1
import json, sys
events = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
def fail(message):
    print("FAIL: " + message)
    sys.exit(1)
for e in events:
    if not {"frame", "time", "event"} <= e.keys():
        fail("a trace line lacks frame, time or event: %s" % e)
frames = [e["frame"] for e in events]
if frames != sorted(frames):
    fail("trace frames go back")
scenes = [e for e in events if e["event"] == "scene"]
if not scenes or scenes[0]["name"] != "Level_Street":
    fail("no scene line for Level_Street first: %s" % scenes[:1])
# A fighter that dies restarts the level, so waves may repeat; the last attempt plays all three.
waves = [e["index"] for e in events if e["event"] == "wave"]
last_start = max(i for i, w in enumerate(waves) if w == 0)
if waves[last_start:] != [0, 1, 2]:
    fail("the winning attempt did not start waves 0, 1, 2 in order: %s" % waves)
complete = [e for e in events if e["event"] == "level_complete"]
if len(complete) != 1 or complete[0]["level"] != 1:
    fail("expected one level_complete of level 1: %s" % complete)
kinds = {e["event"] for e in events}
for kind in ("state", "health", "screen", "log"):
    if kind not in kinds:
        fail("no %s line in the trace" % kind)
states = {e["state"] for e in events if e["event"] == "state"}
for state in ("PUNCH", "WALK", "DEATH"):
    if state not in states:
        fail("no unit ever entered %s (states seen: %s)" % (state, sorted(states)))
dead = [e for e in events if e["event"] == "health" and e["hp"] == 0 and not e["unit"].startswith("Fighter")]
if len(dead) < 3:
    fail("fewer than three enemies lost all their health")
if events[-1]["event"] != "end" or events[-1]["reason"] != "until":
    fail("the last line is not end {reason: until}: %s" % events[-1])
PY

# --level without --scene starts the level's map with the level stored, --fighter picks the fighter.
"$kezo" --headless --level 1 --fighter Fighter2 --frames 5 --assets "$assets" --data-dir "$tmp/data2" \
    --trace "$tmp/short.jsonl" >"$tmp/short.txt" 2>&1 || fail "a 5-frame run of --level 1 exited $?"
grep -q '"event":"scene","name":"Level_Street"' "$tmp/short.jsonl" \
    || fail "--level 1 did not start Level_Street: $(grep '"scene"' "$tmp/short.jsonl")"
grep -q '"unit":"Fighter2#1"' "$tmp/short.jsonl" || fail "--fighter Fighter2 did not play Fighter2"
# Options the catalogue cannot honour stop the run before it starts, saying why.
"$kezo" --headless --level 999 --frames 5 --assets "$assets" --data-dir "$tmp/data3" 2>"$tmp/err"
[ $? -eq 2 ] || fail "--level 999 did not exit 2"
grep -q -- "--level 999: LevelData: job '.*' has no level 999" "$tmp/err" || fail "no reason for --level 999: $(cat "$tmp/err")"
"$kezo" --headless --level 1 --fighter NoSuchFighter --frames 5 --assets "$assets" --data-dir "$tmp/data3" 2>"$tmp/err"
[ $? -eq 2 ] || fail "--fighter NoSuchFighter did not exit 2"
grep -q "Player/NoSuchFighter.json" "$tmp/err" || fail "no reason for --fighter NoSuchFighter: $(cat "$tmp/err")"
echo "ok"
