#!/usr/bin/env bash
# A user in the consent region: the boot waits on the consent form until an input script presses
# its button, then starts the ads with the answer (accept: the primary network; deny: fallback only).
source "$(dirname "$0")/common.bash" "$@"

# On the 1280x720 headless screen the form's buttons are centred at (467, 221) and (813, 221).
printf '{"frame": 90, "mouse": [467, 221], "down": true}\n{"frame": 92, "mouse": [467, 221], "down": false}\n' >"$tmp/accept.jsonl"
printf '{"frame": 90, "mouse": [813, 221], "down": true}\n{"frame": 92, "mouse": [813, 221], "down": false}\n' >"$tmp/deny.jsonl"

run() {  # run NAME [extra options]
    local name="$1"; shift
    "$kezo" --headless --scene Boot --frames 240 --ads eea-form --remote-url http://127.0.0.1:9/uc \
        --data-dir "$tmp/data-$name" --log "$tmp/$name.log" "$@" >/dev/null 2>&1
}

run waiting || fail "the run without an answer exited $?"
grep -qF "=== Start Request UMP Consent ===" "$tmp/waiting.log" || fail "the boot never asked for consent"
grep -qF "=== [UMP Done]" "$tmp/waiting.log" && fail "the boot went on while the form was open"

run accept --input "$tmp/accept.jsonl" || fail "the accepting run exited $?"
grep -qF "=== [UMP Done] canRequestAds = True" "$tmp/accept.log" || fail "accepting did not allow ads"
grep -qF "[Ads] Google Mobile Ads initialized." "$tmp/accept.log" || fail "the primary network did not start"

run deny --input "$tmp/deny.jsonl" || fail "the denying run exited $?"
grep -qF "=== [UMP Done] canRequestAds = False" "$tmp/deny.log" || fail "denying still allowed ads"
grep -qF "[Ads] Chưa được phép request ads (consent) - chỉ dùng Orla Ads fallback." "$tmp/deny.log" \
    || fail "no fallback-only warning after a denial"
echo "ok"
