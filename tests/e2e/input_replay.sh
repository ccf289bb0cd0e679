#!/usr/bin/env bash
# Input scripts drive a run, a recording of it replays to the same recording, and a malformed line
# stops the run with exit code 2 and a message naming the file, the line and the fault.
source "$(dirname "$0")/common.bash" "$@"

cat >"$tmp/script.jsonl" <<'LINES'
{"frame": 2, "key": "c", "down": true}
{"frame": 4, "key": "c", "down": false}
{"frame": 5, "axis": "Joypad Left-Right", "value": -1}
{"frame": 6, "touch": 0, "x": 640, "y": 360, "phase": "began"}
{"frame": 8, "touch": 0, "x": 700, "y": 360, "phase": "moved"}
{"frame": 9, "touch": 0, "x": 700, "y": 360, "phase": "ended"}
{"frame": 10, "mouse": [100, 100], "down": true}
{"frame": 11, "text": "hello"}
LINES
run() { "$kezo" --headless --scene TestArena --frames 20 --seed 7 --data-dir "$tmp/data" "$@"; }
run --input "$tmp/script.jsonl" --record "$tmp/first.jsonl" || fail "the scripted run exited $?"
[ "$(wc -l <"$tmp/first.jsonl")" -eq 8 ] || fail "the recording does not hold the 8 events: $(cat "$tmp/first.jsonl")"
run --input "$tmp/first.jsonl" --record "$tmp/second.jsonl" || fail "the replay exited $?"
cmp -s "$tmp/first.jsonl" "$tmp/second.jsonl" || fail "the replay recorded other input than the first run"

printf '%s\n' '{"frame": 1, "key": "c", "down": true}' '{"frame": 2, "key": "c", "down": "yes"}' >"$tmp/bad.jsonl"
run --input "$tmp/bad.jsonl" 2>"$tmp/err"
[ $? -eq 2 ] || fail "a malformed script did not exit 2"
grep -q "bad.jsonl:2: down: expected true or false" "$tmp/err" || fail "unhelpful message: $(cat "$tmp/err")"

run --input "$tmp/missing.jsonl" 2>"$tmp/err"
[ $? -eq 2 ] || fail "a missing script did not exit 2"
grep -q "missing.jsonl: cannot be read" "$tmp/err" || fail "the message does not name the missing script"

mkdir -p "$tmp/adir"
run --input "$tmp/adir" 2>"$tmp/err"
[ $? -eq 2 ] || fail "a directory as the input script did not exit 2"
grep -q "adir: is a directory, not a file" "$tmp/err" || fail "unhelpful message: $(cat "$tmp/err")"

# A recording (or a trace) that loses lines is a failed run, not one that ends as asked.
for sink in record trace; do
    run --input "$tmp/script.jsonl" "--$sink" /dev/full 2>"$tmp/err"
    [ $? -eq 1 ] || fail "--$sink /dev/full did not exit 1"
    grep -q "/dev/full: cannot write (disk full?)" "$tmp/err" || fail "--$sink: no write error: $(cat "$tmp/err")"
done
echo "ok"
