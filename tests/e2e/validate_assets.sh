#!/usr/bin/env bash
# `kezo validate` passes the shipped assets, a copy with one broken catalogue index fails with a
# line naming the catalogue file and the broken field, and a copy whose first scene is missing
# fails with a line naming the settings field and the scene, and a copy naming a sound that does not
# exist (or an sfx name the AudioPlayer does not hold) fails with a line naming the template, the
# member and the sound.
source "$(dirname "$0")/common.bash" "$@"

"$kezo" validate --assets "$assets" >"$tmp/shipped" 2>&1
code=$?
[ $code -eq 0 ] || fail "validate of the shipped assets exited $code: $(head -20 "$tmp/shipped")"
[ "$(wc -l <"$tmp/shipped")" -eq 1 ] || fail "a clean validate prints more than one line: $(cat "$tmp/shipped")"

cp -r "$assets" "$tmp/assets"
python3 - "$tmp/assets/data/LevelData.json" <<'PY' || fail "cannot break the copied catalogue"
import json, re, sys
path = sys.argv[1]
text = re.sub(r"^\s*//.*$", "", open(path, encoding="utf-8").read(), flags=re.M)
data = json.loads(text)
job = data["myReskinJob"][data.get("gameSelect", 0)]
job["enemy_Level_Scene"][0]["sceneName"] = len(data["mapData"]) + 5
open(path, "w", encoding="utf-8").write(json.dumps(data, ensure_ascii=False, indent=2))
PY
"$kezo" validate --assets "$tmp/assets" >"$tmp/broken" 2>&1
code=$?
[ $code -eq 1 ] || fail "validate of a broken catalogue exited $code, not 1: $(head -20 "$tmp/broken")"
grep -q "LevelData.json: myReskinJob\[[0-9]*\].enemy_Level_Scene\[0\].sceneName: .* is out of range (mapData has" \
    "$tmp/broken" || fail "no line names the broken file and field: $(head -20 "$tmp/broken")"
# A copy whose first scene after the boot does not exist: the boot would sit in the Boot scene.
rm -rf "$tmp/assets"
cp -r "$assets" "$tmp/assets"
python3 - "$tmp/assets/data/AdSettingsData.json" <<'PY' || fail "cannot break the copied ad settings"
import json, re, sys
path = sys.argv[1]
text = re.sub(r"^\s*//.*$", "", open(path, encoding="utf-8").read(), flags=re.M)
data = json.loads(text)
data["sceneLoad"] = "NoSuchScene"
open(path, "w", encoding="utf-8").write(json.dumps(data, ensure_ascii=False, indent=2))
PY
"$kezo" validate --assets "$tmp/assets" >"$tmp/noscene" 2>&1
code=$?
[ $code -eq 1 ] || fail "validate of a missing first scene exited $code, not 1: $(head -20 "$tmp/noscene")"
grep -q "AdSettingsData.json: sceneLoad: scene 'NoSuchScene' is not in the build list" "$tmp/noscene" ||
    fail "no line names the missing first scene: $(head -20 "$tmp/noscene")"
# A copy whose hit sound names no sound file: the game would play silence there, a check fails.
rm -rf "$tmp/assets"
cp -r "$assets" "$tmp/assets"
sed -i 's|"item/diamond"|"item/no_such_sound"|' "$tmp/assets/templates/UI.json"
grep -q '"item/no_such_sound"' "$tmp/assets/templates/UI.json" || fail "cannot break the copied UI template"
"$kezo" validate --assets "$tmp/assets" >"$tmp/nosound" 2>&1
code=$?
[ $code -eq 1 ] || fail "validate of a missing sound exited $code, not 1: $(head -20 "$tmp/nosound")"
grep -q 'templates/UI.json: .*clip: no sound named "item/no_such_sound"' "$tmp/nosound" ||
    fail "no line names the template, the member and the missing sound: $(head -20 "$tmp/nosound")"
# A copy whose Striker names a hit sound the AudioPlayer does not hold: its kicks would be silent.
rm -rf "$tmp/assets"
cp -r "$assets" "$tmp/assets"
sed -i 's|"hitSFX": "KickHit"|"hitSFX": "NoSuchHit"|' "$tmp/assets/templates/Enemies/Striker.json"
"$kezo" validate --assets "$tmp/assets" >"$tmp/nosfx" 2>&1
code=$?
[ $code -eq 1 ] || fail "validate of a missing sfx name exited $code, not 1: $(head -20 "$tmp/nosfx")"
grep -q "templates/Enemies/Striker.json: .*hitSFX: sfx 'NoSuchHit' is no entry of the AudioPlayer" "$tmp/nosfx" ||
    fail "no line names the template, the member and the sfx: $(head -20 "$tmp/nosfx")"
echo "ok"
