#!/usr/bin/env bash
# Builds the web version (Emscripten, Release) into a build folder, default build-web/:
#   tools/web-build.sh [BUILD_DIR]
# Bullet and SQLite for the web are built once into build-web-deps/ (tools/web-deps.sh) and
# reused; the game itself builds incrementally like the desktop build.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$here/build-web}")"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
command -v emcmake >/dev/null || { echo "web-build: Emscripten is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
"$here/tools/web-deps.sh" "$here/build-web-deps/prefix"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  emcmake cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKEZO_WERROR=ON \
    -DKEZO_WEB_DEPS="$here/build-web-deps/prefix" "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -j "${KEZO_JOBS:-$(nproc)}"
