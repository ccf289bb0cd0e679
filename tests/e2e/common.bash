# The shared start of the end-to-end scripts, sourced as
#   source "$(dirname "$0")/common.bash" "$@"
# by a script run as `bash script <kezo> [<source dir>]`. It sets `kezo` (the program),
# `source_dir`, `assets`, a scratch folder `tmp` that is removed on exit, and `fail`.
set -u
kezo="$1"
source_dir="${2:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
assets="$source_dir/assets"
fail() { echo "FAIL: $*"; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# level_scene JOB LEVEL: the map scene of LEVEL (from 1) of reskin job JOB ("shipped" for the
# catalogue's gameSelect), read from the catalogue as the game reads it.
level_scene() {
    python3 - "$assets/data/LevelData.json" "$1" "$2" <<'PY'
import json, sys
text = "".join(l for l in open(sys.argv[1], encoding="utf-8") if not l.lstrip().startswith("//"))
data = json.loads(text)
job = data.get("gameSelect", 0) if sys.argv[2] == "shipped" else int(sys.argv[2])
level = data["myReskinJob"][job]["enemy_Level_Scene"][int(sys.argv[3]) - 1]
print(data["mapData"][level.get("sceneName", 0)])
PY
}
