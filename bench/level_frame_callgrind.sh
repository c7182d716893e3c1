#!/usr/bin/env bash
# The level frame's instructions per frame, counted by callgrind, for each side of
# level_frame_compare: the busiest level's full city ("level"), Bullet alone on the same world
# ("bullet") and the same level with its traffic and crowd off ("quiet"), then the same level with
# 30 traffic cars and 100 walkers against Bullet alone. Instruction counts do not wander with the
# machine's load, so they show what a change saved where the timed ratios are noisy.
# ./dev bench runs this with TAXI_BUILD_DIR set; by hand:
#   TAXI_BUILD_DIR=build bash bench/level_frame_callgrind.sh [frames a side, default 600]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${TAXI_BUILD_DIR:-build}"
[[ "$BUILD_DIR" == /* ]] || BUILD_DIR="$ROOT/$BUILD_DIR"
BENCH="$BUILD_DIR/bench/level_frame_compare"
FRAMES="${1:-600}"
if [[ ! -x "$BENCH" ]]; then
  echo "level_frame_callgrind.sh: $BENCH is not built (is TAXI_BENCH off?)" >&2
  exit 0
fi
if ! command -v valgrind >/dev/null 2>&1; then
  echo "level_frame_callgrind.sh: valgrind is missing; no instruction counts" >&2
  exit 0
fi
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT
valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$OUT/cg.out" \
  "$BENCH" --callgrind "$FRAMES" >"$OUT/log" 2>&1 || {
  cat "$OUT/log" >&2
  exit 1
}
# Each dump names its side and batch size ("full/level/100") in its trigger line and gives its
# total; a side's batches add up.
declare -A sum count per
for f in "$OUT"/cg.out.*; do
  label="$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")"
  [[ -n "$label" ]] || continue
  total="$(sed -n 's/^summary: //p;s/^totals: //p' "$f" | head -n 1 | awk '{print $1}')"
  side="${label%/*}"
  sum["$side"]=$((${sum[$side]:-0} + total))
  count["$side"]=$((${count[$side]:-0} + ${label##*/}))
done
for side in "${!sum[@]}"; do per["$side"]=$((sum[$side] / count[$side])); done
show() { printf '  %-44s %10s instructions a frame\n' "$1" "${per[$2]:-?}"; }
ratio() { awk -v a="${per[$1]:-0}" -v b="${per[$2]:-0}" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "?" }'; }
echo "level frame instructions (callgrind, $FRAMES frames a side)"
echo " level 3, its own traffic and crowd"
show "level frame (App::step)" full/level
show "Bullet alone" full/bullet
show "traffic and crowd off" full/quiet
echo "  ratio to Bullet alone $(ratio full/level full/bullet) (goal 1.2); to the quiet city $(ratio full/level full/quiet) (goal 1.6)"
echo " level 3, 30 traffic cars and 100 walkers"
show "level frame (App::step)" dense/level
show "Bullet alone" dense/bullet
echo "  ratio to Bullet alone $(ratio dense/level dense/bullet) (goal 1.2)"
