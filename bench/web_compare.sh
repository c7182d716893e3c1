#!/usr/bin/env bash
# The browser build's figures, each against its yardstick on this machine:
#  - the headless level frame of the WebAssembly build (under Node) against the desktop build's:
#    bench/web_level_frame built both ways, each giving seven batches' time a frame; batch i of
#    one side is paired with batch i of the other for the ratio (goal: within 2x);
#  - the download, gzip-compressed, file by file (goal: under 15 MB);
#  - navigation to the first drawn frame in headless Chromium (bench/web_first_frame.py).
# Needs the web build (./dev web-test or ./dev web makes it); says so and stops without one.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TAXI_BUILD_DIR:-build}"
[[ "$BUILD" == /* ]] || BUILD="$ROOT/$BUILD"
WEB="${TAXI_WEB_BUILD_DIR:-$ROOT/build-web}"
native="$BUILD/bench/web_level_frame"
wasm="$WEB/bench/web_level_frame.js"
if [[ ! -x "$native" || ! -f "$wasm" ]]; then
  echo "web_frame_compare: needs $native and $wasm (./dev build, ./dev web-test)"
  exit 0
fi
native_out="$("$native" --content "$ROOT")"
wasm_out="$(cd "$(dirname "$wasm")" && node "$(basename "$wasm")")"
python3 - "$native_out" "$wasm_out" <<'PY'
import statistics, sys
def ms(text):
    return [float(l.split()[1]) for l in text.splitlines() if l.startswith("frame_ms ")]
native, wasm = ms(sys.argv[1]), ms(sys.argv[2])
ratios = [w / n for n, w in zip(native, wasm)]
row = lambda name, v, unit: print(f"  {name:<28} {min(v):9.4f} / {statistics.median(v):9.4f} / {max(v):9.4f} {unit}")
print("headless level frame, min / median / max")
row("desktop build", native, "ms")
row("WebAssembly under Node", wasm, "ms")
row("ratio", ratios, "")
print(f"  goal: median ratio <= 2.00: {'met' if statistics.median(ratios) <= 2 else 'NOT met'}")
PY

echo "download, gzip -9 (goal: under 15 MB)"
total=0
for f in index.html index.js index.worker.js index.wasm index.data; do
  raw=$(stat -c %s "$WEB/site/$f")
  packed=$(gzip -9 -c "$WEB/site/$f" | wc -c)
  total=$((total + packed))
  printf "  %-28s %10d bytes, %10d gzip\n" "$f" "$raw" "$packed"
done
printf "  %-28s %10s        %10d gzip (%.2f MB): %s\n" "in all" "" "$total" \
  "$(python3 -c "print($total / 1048576)")" "$([[ $total -lt 15728640 ]] && echo met || echo NOT met)"
python3 "$ROOT/bench/web_first_frame.py" "$WEB/site"
