#!/usr/bin/env bash
# Takes the first level's screenshot on both kinds of GL context, the desktop's OpenGL 3.3 core and
# OpenGL ES 3.0 (--gles, the phones' API), at 1280x720 under a virtual display, and checks that both
# are real pictures and nearly alike (tools/compare_screenshots.py):
#
#     tools/gl_screenshots.sh [OUT_DIR]      (writes OUT_DIR/level-gl.png and level-gles.png)
#
# .ci/run runs it into a temporary folder; docs/screenshots/ keeps the last pair we looked at.
# Needs build/taxi (./dev build), xvfb-run and python3.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/docs/screenshots}"
TAXI="${TAXI_EXE:-$ROOT/build/taxi}"
mkdir -p "$OUT"

# shot NAME [FLAGS...]: level 1 from a fresh save, 1.5 s of game time at a fixed frame time.
shot() {
  local name="$1"
  shift
  local data
  data="$(mktemp -d)"
  if ! xvfb-run -a -s "-screen 0 1280x720x24" "$TAXI" "$@" --scene GamePlay --frames 90 \
    --frame-time 0.0166667 --window-size 1280x720 --data-dir "$data" \
    --screenshot "$OUT/$name.png" 2>"$data/log"; then
    echo "gl_screenshots: $name failed; the game said:" >&2
    cat "$data/log" >&2
    rm -rf "$data"
    return 1
  fi
  rm -rf "$data"
  echo "$OUT/$name.png"
}

shot level-gl
# Mesa would give a newer ES than asked for; held to 3.0, the level needs nothing more.
MESA_GLES_VERSION_OVERRIDE=3.0 shot level-gles --gles
python3 "$ROOT/tools/compare_screenshots.py" "$OUT/level-gl.png" "$OUT/level-gles.png"
