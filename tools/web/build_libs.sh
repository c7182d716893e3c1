#!/usr/bin/env bash
# Builds the libraries the game links for WebAssembly, from Debian's source packages, into
# build-web/cache/prefix (headers in include/, archives in lib/). emscripten's own ports download
# their sources at build time, which cannot work here, so every library comes from Debian:
#   SDL2, SDL2_mixer (WAV and OGG only), Bullet: their own CMake builds, under emcmake
#   SQLite: the amalgamation made from its source package, compiled by emcc
#   Dear ImGui: its four sources, compiled by emcc
#   stb (images, fonts), tinygltf: their implementations compiled from the headers of their
#   Debian packages
#   nlohmann-json, glm, CLI11, fmt, spdlog: header-only, copied from their Debian packages into
#   prefix/include (fmt and spdlog in their header-only form), so that emcc never searches the
#   host's /usr/include.
# Each library is built once: a later run finds its stamp and skips it. Remove build-web/cache to
# start over.
#
# Usage: tools/web/build_libs.sh [CACHE_DIR]   (default: build-web/cache)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
CACHE="${1:-$ROOT/build-web/cache}"
SRC="$CACHE/src"
PREFIX="$CACHE/prefix"
JOBS="$(nproc)"
# emcc's JS optimiser runs under Node and needs Debian's node modules (acorn).
export NODE_PATH=/usr/share/nodejs
# Every library is built as the game is (tools/web/web.cmake): with the exceptions its guards
# catch, and for threads (shared memory, atomics), which a threaded program needs of every object.
WEB_CFLAGS="-O2 -fexceptions -pthread"

mkdir -p "$SRC" "$PREFIX/include" "$PREFIX/lib"

# The source packages, fetched once into $SRC/packages and unpacked with Debian's patches.
need_sources() {
  local missing=()
  for pkg in libsdl2 libsdl2-mixer bullet sqlite3 imgui; do
    compgen -G "$SRC/packages/${pkg}_*.dsc" >/dev/null || missing+=("$pkg")
  done
  ((${#missing[@]} == 0)) && return 0
  if ! grep -rqs "deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "build_libs: no deb-src entry in apt's sources (./dev deps adds one)" >&2
    exit 1
  fi
  mkdir -p "$SRC/packages"
  (cd "$SRC/packages" && apt-get source --download-only "${missing[@]}")
}

# The unpacked source folder of a package (unpacking it the first time).
unpacked() {
  local pkg="$1" dsc dir
  dsc="$(compgen -G "$SRC/packages/${pkg}_*.dsc" | head -1)"
  dir="$SRC/$(basename "$dsc" .dsc)"
  if [[ ! -d "$dir" ]]; then
    dpkg-source --no-check -x "$dsc" "$dir" >/dev/null
  fi
  echo "$dir"
}

done_already() { [[ -f "$PREFIX/.built-$1" ]]; }
mark_done() { touch "$PREFIX/.built-$1"; }

build_sdl2() {
  done_already sdl2 && return 0
  local src
  src="$(unpacked libsdl2)"
  emcmake cmake -S "$src" -B "$SRC/build-sdl2" -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=OFF \
    -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_C_FLAGS="$WEB_CFLAGS" >/dev/null
  cmake --build "$SRC/build-sdl2" -j"$JOBS" >/dev/null
  cmake --install "$SRC/build-sdl2" >/dev/null
  mark_done sdl2
}

build_mixer() {
  done_already mixer && return 0
  local src
  src="$(unpacked libsdl2-mixer)"
  # The game plays WAV and OGG clips only: OGG through the mixer's own stb_vorbis, nothing
  # loaded at run time.
  emcmake cmake -S "$src" -B "$SRC/build-mixer" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON \
    -DSDL2_DIR="$PREFIX/lib/cmake/SDL2" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_C_FLAGS="$WEB_CFLAGS" >/dev/null
  cmake --build "$SRC/build-mixer" -j"$JOBS" >/dev/null
  cmake --install "$SRC/build-mixer" >/dev/null
  mark_done mixer
}

build_bullet() {
  done_already bullet && return 0
  local src
  src="$(unpacked bullet)"
  emcmake cmake -S "$src" -B "$SRC/build-bullet" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
    -DINSTALL_LIBS=ON -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_CXX_FLAGS="$WEB_CFLAGS" >/dev/null
  # Only the three libraries the physics links (collision, dynamics, linear math).
  cmake --build "$SRC/build-bullet" -j"$JOBS" \
    --target BulletDynamics BulletCollision LinearMath >/dev/null
  mkdir -p "$PREFIX/include/bullet"
  (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$PREFIX/include/bullet/" \;)
  find "$SRC/build-bullet" \( -name libBulletDynamics.a -o -name libBulletCollision.a \
    -o -name libLinearMath.a \) -exec cp {} "$PREFIX/lib/" \;
  mark_done bullet
}

build_sqlite() {
  done_already sqlite && return 0
  local src
  src="$(unpacked sqlite3)"
  # The source package has no amalgamation; its makefile makes one (with tclsh).
  mkdir -p "$SRC/build-sqlite"
  if [[ ! -f "$SRC/build-sqlite/sqlite3.c" ]]; then
    (cd "$SRC/build-sqlite" && "$src/configure" >/dev/null && make sqlite3.c >/dev/null)
  fi
  # No threads of its own, no extensions to load; the rest as the desktop's save expects.
  emcc $WEB_CFLAGS -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=1 \
    -DSQLITE_ENABLE_FTS5=0 -c "$SRC/build-sqlite/sqlite3.c" -o "$SRC/build-sqlite/sqlite3.o"
  emar rcs "$PREFIX/lib/libsqlite3.a" "$SRC/build-sqlite/sqlite3.o"
  cp "$SRC/build-sqlite/sqlite3.h" "$SRC/build-sqlite/sqlite3ext.h" "$PREFIX/include/"
  mark_done sqlite
}

build_imgui() {
  done_already imgui && return 0
  local src obj=() f
  src="$(unpacked imgui)"
  mkdir -p "$SRC/build-imgui" "$PREFIX/include/imgui"
  for f in imgui imgui_draw imgui_tables imgui_widgets; do
    em++ $WEB_CFLAGS -std=c++17 -I"$src" -c "$src/$f.cpp" -o "$SRC/build-imgui/$f.o"
    obj+=("$SRC/build-imgui/$f.o")
  done
  emar rcs "$PREFIX/lib/libimgui.a" "${obj[@]}"
  cp "$src"/imgui.h "$src"/imconfig.h "$src"/imgui_internal.h "$src"/imstb_*.h \
    "$PREFIX/include/imgui/"
  mark_done imgui
}

# Header-only libraries, as Debian's -dev packages ship them.
copy_headers() {
  done_already headers && return 0
  local dir
  for dir in nlohmann glm CLI fmt spdlog stb; do
    rm -rf "${PREFIX:?}/include/$dir"
    cp -r "/usr/include/$dir" "$PREFIX/include/$dir"
  done
  cp /usr/include/tiny_gltf.h "$PREFIX/include/"
  mark_done headers
}

# The implementations the native build takes from Debian's libstb and libtinygltf.
build_stb_gltf() {
  done_already stb && return 0
  mkdir -p "$SRC/build-stb"
  cat >"$SRC/build-stb/stb.c" <<'EOF'
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_rect_pack.h>
#include <stb_truetype.h>
EOF
  cat >"$SRC/build-stb/tiny_gltf.cc" <<'EOF'
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE
#include <stb_image.h>
#include <stb_image_write.h>
#include <tiny_gltf.h>
EOF
  emcc $WEB_CFLAGS -I"$PREFIX/include/stb" -c "$SRC/build-stb/stb.c" -o "$SRC/build-stb/stb.o"
  em++ $WEB_CFLAGS -std=c++17 -I"$PREFIX/include" -I"$PREFIX/include/stb" \
    -c "$SRC/build-stb/tiny_gltf.cc" -o "$SRC/build-stb/tiny_gltf.o"
  emar rcs "$PREFIX/lib/libstb.a" "$SRC/build-stb/stb.o"
  emar rcs "$PREFIX/lib/libtinygltf.a" "$SRC/build-stb/tiny_gltf.o"
  mark_done stb
}

need_sources
copy_headers
build_sqlite
build_imgui
build_stb_gltf
build_sdl2
build_mixer
build_bullet
echo "build_libs: the WebAssembly libraries are in $PREFIX"
