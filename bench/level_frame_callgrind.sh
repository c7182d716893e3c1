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
# The level's own city, then the dense one, each in a process of its own: counted after another
# level run in the same process, the dense run's Bullet side came out at half its cost alone (147k
# against 335k instructions, where the timed runs show no such drop), so the two do not share one.
count_run() {
  local name="$1"
  shift
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$OUT/$name.out" \
    "$BENCH" "$@" --callgrind "$FRAMES" >"$OUT/$name.log" 2>&1 || {
    cat "$OUT/$name.log" >&2
    exit 1
  }
}
count_run full --level 3
count_run dense --level 3 --crowd 100 --traffic 30
# Each dump names its side and batch size ("level3/level/100") in its trigger line and gives its
# total; a side's batches add up, under the run's name.
declare -A sum count per
for f in "$OUT"/full.out.* "$OUT"/dense.out.*; do
  label="$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")"
  [[ -n "$label" ]] || continue
  total="$(sed -n 's/^summary: //p;s/^totals: //p' "$f" | head -n 1 | awk '{print $1}')"
  run="$(basename "$f")"
  run="${run%%.*}"
  side="$run/$(echo "$label" | cut -d/ -f2)"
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
