#!/bin/sh
# Runs tools/make_content.py (every generator, in order) into a temporary folder and compares what
# it writes with the committed content:
# - scenes/: every file but the hand-written ones (README.md, scenes.json, levels/, services/)
#   must be byte for byte what the tools write, with no file the tools do not write and none
#   missing: a hand edit of a generated file, a tool change that was not run, or a file a tool no
#   longer writes fails, with the diff. Every generated scene file carries the "generated" key.
# - assets/: the models and textures the tools make are binary (their bytes may differ with the
#   compression library) and are not compared, but each must be committed; so must every model,
#   texture and sound that a scene file names.
#
#   tests/tools/check_generated.sh python3 /path/to/repo
set -u
python=$1
root=$2
out=$(mktemp -d) || exit 2
trap 'rm -rf "$out"' EXIT
"$python" "$root/tools/make_content.py" --out "$out" >/dev/null || exit 2
status=0
if ! diff -r -u -x README.md -x scenes.json -x levels -x services "$root/scenes" "$out/scenes"; then
  echo "scenes/ differs from what the tools write: run python3 tools/make_content.py" >&2
  status=1
fi
"$python" - "$root" "$out" <<'PY' || status=1
import json, pathlib, sys
root, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
faults = []
for f in sorted((out / "scenes").rglob("*.json")):
    if not isinstance(json.loads(f.read_text()).get("generated"), str):
        faults.append(f"scenes/{f.relative_to(out / 'scenes')}: no \"generated\" key")
for f in sorted((out / "assets").rglob("*")):
    if f.is_file() and not (root / f.relative_to(out)).is_file():
        faults.append(f"{f.relative_to(out)}: made by the tools but not committed")
def named(value):
    if isinstance(value, dict):
        for v in value.values():
            yield from named(v)
    elif isinstance(value, list):
        for v in value:
            yield from named(v)
    elif isinstance(value, str) and value.split("/")[0] in ("models", "textures", "sounds") \
            and "." in value:
        yield value
for f in sorted((root / "scenes").rglob("*.json")):
    for asset in set(named(json.loads(f.read_text()))):
        if not (root / "assets" / asset).is_file():
            faults.append(f"scenes/{f.relative_to(root / 'scenes')} names assets/{asset}, "
                          "which is not there")
for line in faults:
    print(line, file=sys.stderr)
sys.exit(1 if faults else 0)
PY
exit $status
