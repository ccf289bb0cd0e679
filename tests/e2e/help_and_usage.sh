#!/usr/bin/env bash
# --help lists the options and exits 0; an unknown option or a bad value prints the usage and exits 2.
set -u
kezo="$1"
fail() { echo "FAIL: $*"; exit 1; }

out="$("$kezo" --help)" || fail "--help exited $?"
for option in --headless --offscreen --bot --until --trace --input --record --screenshot --frames; do
    grep -q -- "$option" <<<"$out" || fail "--help does not list $option"
done

err="$("$kezo" --no-such-option 2>&1 >/dev/null)"
code=$?
[ "$code" -eq 2 ] || fail "an unknown option exited $code, not 2"
grep -q "unknown option: --no-such-option" <<<"$err" || fail "no message for the unknown option: $err"
grep -q "Usage: kezo" <<<"$err" || fail "no usage text after the message"

"$kezo" --frames many >/dev/null 2>&1
[ $? -eq 2 ] || fail "--frames many did not exit 2"
"$kezo" --headless --until level-finished --frames 1 >/dev/null 2>&1
[ $? -eq 2 ] || fail "an unknown --until condition did not exit 2"
err="$("$kezo" --headless --screenshot 1:/tmp/x.png --frames 1 2>&1)"
[ $? -eq 2 ] || fail "a headless screenshot did not exit 2"
grep -q -- "--offscreen" <<<"$err" || fail "the headless screenshot message does not point to --offscreen: $err"
echo "ok"
