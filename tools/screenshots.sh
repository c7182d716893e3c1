#!/usr/bin/env bash
# Takes the menu's and the first level's screenshots in a real window under a virtual display,
# at the phone and desktop sizes we check, into docs/screenshots/ (or the folder given):
#
#     tools/screenshots.sh [OUT_DIR]          (SHOTS=level- for only the level's shots)
#
# Each shot walks the game there through the automation driver from a fresh save, as a player
# would, so a shot shows what the buttons really lead to. A fresh save has a daily reward due, so
# the calendar comes up with the menu: the shots of the other screens close it first, as a player
# would. Needs build/taxi (./dev build) and xvfb-run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/docs/screenshots}"
TAXI="${TAXI_EXE:-$ROOT/build/taxi}"
mkdir -p "$OUT"

# shot NAME SIZE COMMANDS...: a fresh run at that size, the commands, then a picture.
shot() {
  local name="$1" size="$2"
  shift 2
  # SHOTS=level- takes only the shots whose names start so.
  [[ -z "${SHOTS:-}" || "$name" == "$SHOTS"* ]] || return 0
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

# The calendar closed by its back button.
closed="press DailyReward.backRewardBtn"
# A stored date long past (00:00 UTC on 1 January 2024): the run sees a new date.
long_ago="set-text PlayDate -8584975396854775808"

for size in 1280x720 2400x1080; do
  shot splash "$size" "wait 1.5"
  # A player a few levels in: coins to spend and the first levels open.
  shot menu "$size" "set-int coins 1500" "set-int Levels 1" "wait 3.5" "$closed" "wait 1"
  shot garage "$size" "set-int coins 1500" "wait 3.5" "$closed" "press openGaragePanel" \
    "press NextCar" "wait 1"
  # Every car of the garage, in garage order.
  for car in 0 1 2 3 4 5; do
    next=()
    for ((k = 0; k < car; ++k)); do next+=("press NextCar"); done
    shot "garage-car$car" "$size" "set-int coins 1500" "wait 3.5" "$closed" \
      "press openGaragePanel" "${next[@]}" "wait 1"
  done
  shot levels "$size" "set-int Levels 1" "wait 3.5" "$closed" "press openGaragePanel" \
    "press selectCar" "press openLevelSelectionPanel" "wait 0.5"
  shot store "$size" "wait 3.5" "$closed" "press openStorePanel" "wait 0.5"
  shot settings "$size" "wait 3.5" "$closed" "press openSettingPanel" "wait 0.5"
  # The calendar of a first run (day 1 due), right after that claim (day 2 offered for a video),
  # and on a return at the end of the week (day 7, a car, due).
  shot calendar-day1 "$size" "wait 3.5"
  shot calendar-offer "$size" "wait 3.5" "press claimReward 1" "wait 0.5"
  shot calendar-day7 "$size" "$long_ago" "set-int LastTaken1 7" "set-int coins 20500" \
    "wait 3.5"
  # The day reward popup opened from the main panel: day 1 to claim, then day 2 behind a video.
  shot dayreward-claim "$size" "wait 3.5" "$closed" "press showPanel" "wait 0.5"
  shot dayreward-watch "$size" "wait 3.5" "$closed" "press showPanel" \
    "press giveSecondDayreward" "wait 0.5"
done

# The level: reached from the menu's level button like a player, car 0, level 1.
level=("wait 3.2" "press openGaragePanel" "press selectCar" "press openLevelSelectionPanel"
  "press levelOpen 1" "wait 5.6")
for size in 1280x720 2400x1080; do
  # A first run: the first level's lesson opens with the gas.
  shot level-lesson "$size" "${level[@]}" "wait 0.5"
  shot level-driving "$size" "${level[@]}" "drive 1 0 0" "wait 2.5"
  # Braking hard after the run-up: the brake lights lit.
  shot level-braking "$size" "${level[@]}" "drive 1 0 0" "wait 2.5" "drive 0 0 1" "wait 0.3"
  # Into the first pick-up: the camera shot plays and, 2.7 s later, the passenger walks over.
  shot level-pickup "$size" "${level[@]}" "teleport 3 0.6 72" "wait 3.6"
  shot level-picked "$size" "${level[@]}" "teleport 3 0.6 72" "wait ${PICKED_AT:-7.5}"
  shot level-complete "$size" "${level[@]}" "teleport 3 0.6 72" "wait 12" \
    "teleport 93 0.6 72 180" "wait 12"
  shot level-fail "$size" "${level[@]}" "wait 64"
done

