#!/usr/bin/env bash
# Takes the menu's screenshots in a real window under a virtual display, at the phone and desktop
# sizes we check, into docs/screenshots/ (or the folder given):
#
#     tools/screenshots.sh [OUT_DIR]
#
# Each shot walks the game there through the automation driver from a fresh save, as a player
# would, so a shot shows what the buttons really lead to. Needs build/taxi (./dev build) and
# xvfb-run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/docs/screenshots}"
TAXI="${TAXI_EXE:-$ROOT/build/taxi}"
mkdir -p "$OUT"

# shot NAME SIZE COMMANDS...: a fresh run at that size, the commands, then a picture.
shot() {
  local name="$1" size="$2"
  shift 2
  local data
  data="$(mktemp -d)"
  {
    printf '%s\n' "$@"
    printf 'frames 2\nscreenshot %s\nquit\n' "$OUT/$name-$size.png"
  } | xvfb-run -a -s "-screen 0 ${size}x24" \
    "$TAXI" --driver --window-size "$size" --frame-time 0.0166667 --data-dir "$data" \
    --network wifi >"$data/answers" 2>"$data/log" || {
    echo "screenshots: $name at $size failed; the game said:" >&2
    cat "$data/log" >&2
    rm -rf "$data"
    return 1
  }
  if grep -q '"ok":false' "$data/answers"; then
    echo "screenshots: $name at $size: a step was refused:" >&2
    grep '"ok":false' "$data/answers" >&2
    rm -rf "$data"
    return 1
  fi
  rm -rf "$data"
  echo "$OUT/$name-$size.png"
}

for size in 1280x720 2400x1080; do
  shot splash "$size" "wait 1.5"
  # A player a few levels in: coins to spend and the first levels open.
  shot menu "$size" "set-int coins 1500" "set-int Levels 1" "wait 4.5"
  shot garage "$size" "set-int coins 1500" "wait 3.5" "press openGaragePanel" "press NextCar" \
    "wait 1"
  shot levels "$size" "set-int Levels 1" "wait 3.5" "press openGaragePanel" "press selectCar" \
    "press openLevelSelectionPanel" "wait 0.5"
  shot store "$size" "wait 3.5" "press openStorePanel" "wait 0.5"
  shot settings "$size" "wait 3.5" "press openSettingPanel" "wait 0.5"
done
