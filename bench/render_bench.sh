#!/usr/bin/env bash
# Runs the city drawing benchmark (render_bench) in a window on a virtual display.
# ./dev bench runs this with TAXI_BUILD_DIR set; by hand: TAXI_BUILD_DIR=build bash bench/render_bench.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${TAXI_BUILD_DIR:-build}"
[[ "$BUILD_DIR" == /* ]] || BUILD_DIR="$ROOT/$BUILD_DIR"
BENCH="$BUILD_DIR/bench/render_bench"
if [[ ! -x "$BENCH" ]]; then
  echo "render_bench.sh: $BENCH is not built (is TAXI_BENCH off?)" >&2
  exit 0
fi
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "render_bench.sh: xvfb-run is missing (./dev deps installs it); running on the current display" >&2
  exec "$BENCH" --benchmark_min_time=0.5 "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x720x24" "$BENCH" --benchmark_min_time=0.5 "$@"
