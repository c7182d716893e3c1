#!/bin/sh
# Rebuilds assets/sounds from tools/make_sounds.cpp (needs g++ and libvorbis-dev, which
# libsdl2-mixer-dev brings along). Usage: tools/make_sounds.sh [OUTPUT_DIR]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/assets/sounds"}
bin=$(mktemp -d)/make_sounds
trap 'rm -rf "$(dirname "$bin")"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra -o "$bin" "$root/tools/make_sounds.cpp" \
  $(pkg-config --cflags --libs vorbisenc vorbis ogg) -lm
"$bin" "$out"
