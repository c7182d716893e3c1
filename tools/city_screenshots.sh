#!/usr/bin/env bash
# Takes the city's pictures in a real window under a virtual display, at the desktop's and the
# phone's sizes, into docs/screenshots/ (or the folder given): a street by day, a crossing with its
# traffic lights and zebra, the city's edge fading into the fog, the same street at night, and a
# street of the busiest level with its traffic and crowd.
#
#     tools/city_screenshots.sh [OUT_DIR]
#
# The night picture plays level 1 with the night prefab included, from a copy of the content in a
# temporary folder (--content): the shipped level files stay as they are. Needs build/taxi and
# xvfb-run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/docs/screenshots}"
TAXI="${TAXI_EXE:-$ROOT/build/taxi}"
mkdir -p "$OUT"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A content folder whose level 1 is played at night.
night="$work/night"
mkdir -p "$night"
cp -r "$ROOT/scenes" "$night/scenes"
ln -s "$ROOT/assets" "$night/assets"
python3 - "$night/scenes/levels/level1.json" <<'PY'
import json, sys
path = sys.argv[1]
doc = json.load(open(path))
doc["objects"][0]["children"].insert(1, {"include": "../prefabs/night.json"})
json.dump(doc, open(path, "w"), indent=1)
PY

# shot NAME SIZE CONTENT COMMANDS...: level $LEVEL (1 unless set) from the menu, the commands,
# then a picture.
shot() {
  local name="$1" size="$2" content="$3" level="${LEVEL:-1}"
  shift 3
  local data="$work/data-$name-$size"
  mkdir -p "$data"
  {
    # The levels before it count as played, so that its button is open.
    printf '%s\n' "set-int Levels $((level - 1))" "wait 3.2" "press openGaragePanel" \
      "press selectCar" "press openLevelSelectionPanel" "press levelOpen $level" "wait 5.6" "$@"
    printf 'frames 2\nscreenshot %s\nquit\n' "$OUT/$name-$size.png"
  } | xvfb-run -a -s "-screen 0 ${size}x24" \
    "$TAXI" --driver --window-size "$size" --frame-time 0.0166667 --data-dir "$data" \
    --network wifi --content "$content" >"$data/answers" 2>"$data/log" || {
    echo "city_screenshots: $name at $size failed; the game said:" >&2
    cat "$data/log" >&2
    return 1
  }
  if grep -q '"ok":false' "$data/answers"; then
    echo "city_screenshots: $name at $size: a step was refused:" >&2
    grep '"ok":false' "$data/answers" >&2
    return 1
  fi
  echo "$OUT/$name-$size.png"
}

for size in 1280x720 2400x1080; do
  shot city-street "$size" "$ROOT" "teleport 45 0.6 150 180" "wait 1.5"
  shot city-crossing "$size" "$ROOT" "teleport 99 0.6 76 0" "wait 1.5"
  shot city-edge "$size" "$ROOT" "teleport 20 0.6 45 90" "wait 1.5"
  shot city-night "$size" "$night" "teleport 45 0.6 150 180" "wait 1.5"
  # The busiest level's crowd and traffic, on the street in view of most of them at that moment.
  LEVEL=3 shot city-crowd "$size" "$ROOT" "teleport 250 0.6 147 270" "wait 1.5"
done
