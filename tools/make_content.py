#!/usr/bin/env python3
"""Makes every generated file of the game, in order, into one content folder: the textures, the
car models, the cities with their road networks and prefabs, the car prefabs and the scenes that
hold them, the splash and the menu, and the level's interface. The hand-written files (the levels
in scenes/levels/, the scene list, the services) are read from the repository and not written.

    python3 tools/make_content.py                 # into the repository's scenes/ and assets/
    python3 tools/make_content.py --out DIR       # into DIR/scenes and DIR/assets instead
    python3 tools/make_content.py --sounds        # the sounds too (tools/make_sounds.sh)

Every generated scene file starts with a "generated" key naming its tool; the regeneration check
(tests/tools/check_generated.sh, `ctest -R generated`) runs this into a temporary folder and
fails on any difference from the committed files.
"""
import argparse
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import make_cars  # noqa: E402
import make_level_ui  # noqa: E402
import make_levels  # noqa: E402
import make_menu  # noqa: E402
import make_scenes  # noqa: E402
import make_textures  # noqa: E402
from content_data import ROOT  # noqa: E402

# In order: each may need what those before it made (the models their textures, the scenes the
# scenery), and none reads what a later one writes.
GENERATORS = [make_textures, make_cars, make_levels, make_scenes, make_menu, make_level_ui]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", type=Path, default=ROOT,
                    help="the folder to write scenes/ and assets/ into (default: the repository)")
    ap.add_argument("--sounds", action="store_true",
                    help="also synthesise assets/sounds (needs espeak-ng, sox, libvorbis-dev)")
    args = ap.parse_args()
    scenes, assets = args.out / "scenes", args.out / "assets"
    for generator in GENERATORS:
        generator.generate(scenes, assets)
    if args.sounds:
        subprocess.run(["sh", str(ROOT / "tools" / "make_sounds.sh"), str(assets / "sounds")],
                       check=True)


if __name__ == "__main__":
    main()
