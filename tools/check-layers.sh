#!/usr/bin/env bash
# Fails on an include that crosses a layer the wrong way: the engine layer (src/platform) includes
# no game or program header; no game folder includes the program (src/app); and outside libraries
# (SDL, GL, Bullet, OpenAL, SQLite, curl, the JSON library, stb) are reached from the engine layer
# only. Dependencies point one way: src/app -> game folders -> src/platform.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
game='data|level|player|enemies|world|ui|audio|ads|boot'
outside='SDL[^"]*\.h|GL/|epoxy/|EGL/|btBullet|Bullet[A-Za-z]*/|LinearMath/|AL/|sqlite3\.h|curl/|nlohmann/|stb_|emscripten'
problems=()
check() {  # check FOLDER REGEX WHY [FOLDER_TO_SKIP]
  local hits
  hits="$(grep -rnE --include='*.cpp' --include='*.h' ${4:+--exclude-dir="$4"} \
    "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($2)" "$1" || true)"
  [ -z "$hits" ] || problems+=("$3:" "$hits")
}
check src/platform "($game|app)/" "the engine layer includes a game or program header"
for dir in data level player enemies world ui audio ads boot; do
  [ -d "src/$dir" ] || continue
  check "src/$dir" "app/" "a game folder includes the program"
  check "src/$dir" "$outside" "game code reaches an outside library (go through src/platform)"
done
# The web program's entry point (src/app/web) hands its frame to the browser's main loop, as the
# desktop main() is the process's; it alone may call Emscripten.
check src/app "${outside%|emscripten}" "the program reaches an outside library (go through src/platform)"
check src/app "emscripten" "the program reaches an outside library (go through src/platform)" web
if [ ${#problems[@]} -gt 0 ]; then
  printf '%s\n' "${problems[@]}" >&2
  exit 1
fi
