#!/usr/bin/env bash
# Headless runs of the test arena: a fixed number of frames, and --until conditions that hold or not.
source "$(dirname "$0")/common.bash" "$@"

"$kezo" --headless --scene TestArena --frames 30 --data-dir "$tmp/data" --trace "$tmp/trace.jsonl" \
    || fail "a 30-frame headless run exited $?"
grep -q '"event":"scene","name":"TestArena"' "$tmp/trace.jsonl" || fail "the trace has no scene line"

# Without --scene the first scene of the build list (the boot scene) starts; its remote data file
# is asked of a closed loopback port so that the test never leaves the machine.
"$kezo" --headless --frames 2 --until scene:Boot --remote-url http://127.0.0.1:9/uc --data-dir "$tmp/data" \
    || fail "--until scene:Boot did not hold"
"$kezo" --headless --scene TestArena --frames 5 --until scene:Elsewhere --data-dir "$tmp/data" 2>"$tmp/err"
[ $? -eq 1 ] || fail "--until that never holds did not exit 1"
grep -q "did not hold" "$tmp/err" || fail "no message when --until did not hold"

"$kezo" --headless --scene NoSuchScene --frames 1 --data-dir "$tmp/data" 2>"$tmp/err"
[ $? -eq 2 ] || fail "a missing scene did not exit 2"
grep -q "NoSuchScene" "$tmp/err" || fail "the message does not name the missing scene"
echo "ok"
