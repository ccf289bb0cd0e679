#!/usr/bin/env bash
# Both reskin jobs play from level 1 into level 2 as a person would: the bot clears level 1 of the
# job chosen with --job, touches NEXT on the level-complete panel, and the run stops once level 2's
# map is up, with the progress stored (currentLevel 2, levelReach 2). The lift-and-throw job plays
# its maps' pick-up-game scenes, where the fighter lifts and throws enemies. Then a fighter left alone in level 5 of the shipped job is beaten,
# and --job values the catalogue cannot honour stop the run before it starts.
source "$(dirname "$0")/common.bash" "$@"

# The integer a key holds in the store of a data directory, or "missing".
stored() {
    python3 - "$1/prefs.sqlite" "$2" <<'PY'
import sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute("SELECT value FROM kv WHERE key = ?", (sys.argv[2],)).fetchone()
print("missing" if row is None else row[0])
PY
}

for job in 0 1; do
    first="$(level_scene $job 1)" || fail "no level 1 in job $job"
    second="$(level_scene $job 2)" || fail "no level 2 in job $job"
    data="$tmp/data$job"
    "$kezo" --headless --job $job --level 1 --bot --until "scene:$second" --frames 40000 \
        --assets "$assets" --data-dir "$data" --trace "$tmp/trace$job.jsonl" >"$tmp/out$job.txt" 2>&1
    code=$?
    [ $code -eq 0 ] || fail "job $job: the bot did not reach level 2's $second (exit $code): $(tail -5 "$tmp/out$job.txt")"
    python3 - "$tmp/trace$job.jsonl" "$first" "$second" <<'PY' || fail "job $job: trace"
import json, sys
events = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
scenes = [e["name"] for e in events if e["event"] == "scene"]
if scenes[:1] != [sys.argv[2]] or scenes[-1] != sys.argv[3]:
    print("FAIL: expected %s first and %s last, scenes were %s" % (sys.argv[2], sys.argv[3], scenes))
    sys.exit(1)
if not any(e["event"] == "level_complete" and e["level"] == 1 for e in events):
    print("FAIL: level 1 was never completed before %s loaded" % sys.argv[3])
    sys.exit(1)
# In the pick-up game the fighter lifts and throws floored enemies; in the brawler it never does.
fighter = [e["state"] for e in events if e["event"] == "state" and e["unit"].startswith("Fighter")]
threw = "PK_THROW" in fighter
if threw != sys.argv[2].endswith("_PG"):
    print("FAIL: in %s the fighter %s" % (sys.argv[2], "threw an enemy" if threw else "never threw an enemy"))
    sys.exit(1)
PY
    for key in currentLevel levelReach; do
        value="$(stored "$data" $key)"
        [ "$value" = "2" ] || fail "job $job: $key is $value after advancing, expected 2"
    done
done
case "$(level_scene 1 1)" in
    *_PG) ;;
    *) fail "the lift-and-throw job's level 1 is not a pick-up-game scene: $(level_scene 1 1)" ;;
esac

# Standing still is no way through: level 5's enemies come and beat the fighter.
"$kezo" --headless --level 5 --until game-over --frames 12000 --assets "$assets" --data-dir "$tmp/still" \
    >"$tmp/still.txt" 2>&1 || fail "a fighter standing still in level 5 survived 12000 frames: $(tail -3 "$tmp/still.txt")"

# --job values the catalogue cannot honour stop the run before it starts, saying why.
for bad in x 1x -1 99; do
    "$kezo" --headless --job "$bad" --level 1 --frames 5 --assets "$assets" --data-dir "$tmp/bad" 2>"$tmp/err"
    [ $? -eq 2 ] || fail "--job $bad did not exit 2"
    grep -q -- "--job $bad: " "$tmp/err" || fail "no reason for --job $bad: $(cat "$tmp/err")"
done
grep -q "myReskinJob has no entry 99" "$tmp/err" || fail "--job 99 does not name the job list: $(cat "$tmp/err")"
echo "ok"
