#!/usr/bin/env bash
# Builds the libraries the web build links that Emscripten does not ship (Bullet, SQLite) from
# Debian's source packages, once, into a prefix the web build reads:
#   tools/web-deps.sh [PREFIX]     (default build-web-deps/prefix)
# The sources come through apt with a private sources list whose deb-src entries are derived from
# this machine's own apt sources, so nothing names a host and the system's apt setup is untouched.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="$(realpath -m "${1:-$here/build-web-deps/prefix}")"
work="$(dirname "$prefix")"
stamp="$prefix/.kezo-web-deps-1"
[ -f "$stamp" ] && exit 0
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
jobs="${KEZO_JOBS:-$(nproc)}"

apt_dir="$work/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$work/src"
: > "$apt_dir/sources.list"
: > "$apt_dir/sources.list.d/src.sources"
# One-line entries "deb [opts] URI suite comps" become "deb-src ..."; deb822 stanzas whose Types
# hold "deb" are copied with Types set to deb-src. Disabled files (other suffixes) are skipped.
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >> "$apt_dir/sources.list"
done
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       /(^|\n)Types:[^\n]*[[:space:]]deb([[:space:]]|$)/ && !/(^|\n)Enabled:[[:space:]]*no/ {
         sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f" \
    >> "$apt_dir/sources.list.d/src.sources"
done
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root" -qq)
command -v dpkg-source >/dev/null || { echo "web-deps: dpkg-source is missing (Debian package dpkg-dev)" >&2; exit 1; }
if [ ! -d "$work/src/bullet" ] || [ ! -d "$work/src/sqlite3" ]; then
  apt-get "${apt_opts[@]}" update
  for pkg in bullet sqlite3; do
    if [ ! -d "$work/src/$pkg" ]; then
      rm -rf "$work/src/fetch-$pkg" && mkdir -p "$work/src/fetch-$pkg"
      (cd "$work/src/fetch-$pkg" && apt-get "${apt_opts[@]}" source "$pkg" >/dev/null)
      tree="$(find "$work/src/fetch-$pkg" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
      mv "$tree" "$work/src/$pkg" && rm -rf "$work/src/fetch-$pkg"
    fi
  done
fi

mkdir -p "$prefix/include" "$prefix/lib"

# Bullet: only the three libraries the engine layer uses, single precision as on the desktop.
bullet_build="$work/build/bullet"
emcmake cmake -S "$work/src/bullet" -B "$bullet_build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF \
  -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
  -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON \
  -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF >/dev/null
cmake --build "$bullet_build" -j "$jobs" --target BulletDynamics BulletCollision LinearMath >/dev/null
for lib in BulletDynamics BulletCollision LinearMath; do
  cp "$(find "$bullet_build" -name "lib$lib.a" | head -n 1)" "$prefix/lib/"
done
rm -rf "$prefix/include/bullet" && mkdir -p "$prefix/include/bullet"
(cd "$work/src/bullet/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)

# SQLite: the amalgamation made from the source tree (needs tclsh), compiled single-threaded
# without extension loading; the store is the only user and runs on the main thread.
sqlite_build="$work/build/sqlite"
if [ ! -f "$sqlite_build/sqlite3.c" ]; then
  rm -rf "$sqlite_build" && mkdir -p "$sqlite_build"
  (cd "$sqlite_build" && "$work/src/sqlite3/configure" --disable-tcl >/dev/null && make -j "$jobs" sqlite3.c >/dev/null)
fi
emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 \
  -DSQLITE_DQS=0 -c "$sqlite_build/sqlite3.c" -o "$sqlite_build/sqlite3.o"
emar rcs "$prefix/lib/libsqlite3.a" "$sqlite_build/sqlite3.o"
cp "$sqlite_build/sqlite3.h" "$prefix/include/"
touch "$stamp"
echo "web-deps: Bullet and SQLite for the web are in $prefix"
