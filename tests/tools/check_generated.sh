#!/bin/sh
# Runs tools/make_levels.py into a temporary folder and compares what it writes with the
# committed scenes/scenery, scenes/prefabs and scenes/roads: any difference (a hand edit of a generated file, a
# tool change that was not run, a file the tool no longer writes) fails, with the diff.
#
#   tests/tools/check_generated.sh python3 /path/to/repo
set -u
python=$1
root=$2
out=$(mktemp -d) || exit 2
trap 'rm -rf "$out"' EXIT
"$python" "$root/tools/make_levels.py" --out "$out" || exit 2
status=0
for dir in scenery prefabs roads; do
  if ! diff -r -u "$root/scenes/$dir" "$out/$dir"; then
    echo "scenes/$dir differs from what tools/make_levels.py writes: run python3 tools/make_levels.py" >&2
    status=1
  fi
done
exit $status
