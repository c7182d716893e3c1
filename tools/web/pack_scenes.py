#!/usr/bin/env python3
"""Copies scenes/ for the browser build's content package with every JSON file written compact
(no indentation): the files the game reads are the same documents, in about a third of the bytes,
so the page has less to download and unpack before its first frame. Other files are copied as
they are; the hand-written notes (*.md) are left out, as the package leaves them out.

usage: pack_scenes.py SCENES_DIR OUT_DIR
"""
import json
import shutil
import sys
from pathlib import Path


def main():
    src, out = Path(sys.argv[1]), Path(sys.argv[2])
    if out.exists():
        shutil.rmtree(out)
    for path in sorted(src.rglob("*")):
        if path.is_dir() or path.suffix == ".md":
            continue
        target = out / path.relative_to(src)
        target.parent.mkdir(parents=True, exist_ok=True)
        if path.suffix == ".json":
            doc = json.loads(path.read_text())
            target.write_text(json.dumps(doc, separators=(",", ":"), ensure_ascii=False))
        else:
            shutil.copyfile(path, target)


if __name__ == "__main__":
    main()
