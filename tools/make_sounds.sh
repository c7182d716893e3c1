#!/bin/sh
# Rebuilds assets/sounds: the synthesised sounds from tools/make_sounds.cpp (needs g++ and
# libvorbis-dev, which libsdl2-mixer-dev brings along) and the passengers' hail, spoken by
# espeak-ng and shaped by sox. The build needs none of these: the files are committed.
# Usage: tools/make_sounds.sh [OUTPUT_DIR]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/assets/sounds"}

# What this script needs beyond the build's packages (Debian names).
SOUND_PACKAGES="espeak-ng sox libvorbis-dev"
missing=""
for tool in espeak-ng sox pkg-config g++; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
  echo "make_sounds: missing$missing; install them with: apt-get install $SOUND_PACKAGES" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra -o "$tmp/make_sounds" "$root/tools/make_sounds.cpp" \
  $(pkg-config --cflags --libs vorbisenc vorbis ogg) -lm
"$tmp/make_sounds" "$out"

# The hail: "Hey, taxi!" called across a street. espeak-ng speaks it (the same bytes on every
# run); sox brings it to the mixer's rate, takes the rumble and the fizz off, lifts the presence
# band so it carries over the engine, evens it out and gives it a little street echo.
#   hail VOICE WORDS-A-MINUTE PITCH FILE
hail() {
  espeak-ng -v "$1" -s "$2" -p "$3" -a 180 -w "$tmp/raw.wav" "Hey, taxi!"
  sox -R "$tmp/raw.wav" -r 44100 -c 1 -b 16 "$out/$4" gain -6 highpass 100 lowpass 7500 \
    equalizer 2500 1q 4 compand 0.01,0.2 -60,-60,-30,-15,0,-6 -5 0 0.05 reverb 12 50 40 \
    gain -n -1 pad 0.05 0.1
}
hail en-us+m3 145 38 male_call.wav
hail en-us+f3 155 62 female_call.wav
echo "wrote male_call.wav, female_call.wav in $out"
