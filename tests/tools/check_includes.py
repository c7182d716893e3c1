#!/usr/bin/env python3
"""Checks every #include in engine/, game/, sdk/ and app/ against the folders' order.

All the libraries compile with the project root as their one include root, so a header of any
folder can be named from any other and the build alone never refuses a wrong include. This check
does: each folder may include its own files and those of the folders in its row below, nothing
else; the outside libraries listed further down may be included only by the folders given there.
README.md's layout section describes the same order in words.

    tests/tools/check_includes.py /path/to/repo     # the tree: every fault, one per line
    tests/tools/check_includes.py --self-test       # the check against a small tree of its own
"""

import os
import re
import sys
import tempfile

# Which folder may include which. A folder always includes its own files; "engine/*" is every
# engine folder, "*" everything. Files right under game/ (the registration) are the folder "game".
ALLOWED = """
engine/core       engine/platform    # Engine.cpp calls the Platform interface, header only
engine/platform   engine/core
engine/store      engine/core
engine/input
engine/ui         engine/core engine/input
engine/audio      engine/core
engine/scene      engine/core
engine/anim       engine/core engine/scene engine/ui engine/input
engine/physics    engine/core
engine/vehicle    engine/core engine/physics engine/anim engine/scene engine/ui engine/input engine/audio
engine/render     engine/core engine/scene engine/ui engine/input
sdk/analytics     engine/*
sdk/ads           engine/*
# game/'s folders: the cross-scene values are the only arrows between them (README's layout says
# which value each arrow is for); there are no cycles
game              engine/* sdk/* game/ads game/core game/menu game/mission game/playground game/rewards
game/config       engine/* sdk/*
game/ads          engine/* sdk/* game/config
game/core         engine/* sdk/* game/ads
game/menu         engine/* sdk/* game/ads game/config game/core
game/mission      engine/* sdk/* game/ads game/core game/menu
game/rewards      engine/* sdk/* game/ads game/core game/menu
game/playground   engine/* sdk/*
app               *
# the autopilot plays the game through the app's driver and the game's scripts
app/autopilot     engine/* sdk/* game/* app
"""

# The outside libraries each held to the few folders that use them: a regular expression for the
# header's name in <...>, and the folders that may include it.
OUTSIDE = """
sqlite3\\.h                                   engine/store
(bt[A-Za-z]*|BulletCollision/.*|BulletDynamics/.*|LinearMath/.*)\\.h   engine/physics
epoxy/.*|GL/.*|imgui.*                        engine/render
SDL.*                                         engine/platform engine/render engine/audio
tiny_gltf\\.h                                 engine/scene
"""

# Headers too heavy for a header: the whole JSON library and the describer that needs it. Source
# files include them freely; a header only when it is listed here. The headers scripts include
# name the JSON type only (<nlohmann/json_fwd.hpp>), which keeps each script's compile light.
SOURCES_ONLY = """
<nlohmann/json.hpp>       engine/core/Describe.h engine/core/SceneFile.h app/Driver.h
"engine/core/Describe.h"
"""

SOURCE_DIRS = ("engine", "game", "sdk", "app")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def parse_allowed(text):
    table = {}
    for line in text.splitlines():
        line = line.split("#", 1)[0].split()
        if line:
            table[line[0]] = line[1:]
    return table


def parse_outside(text):
    rules = []
    for line in text.splitlines():
        if line.strip():
            pattern, *folders = line.split()
            rules.append((re.compile(pattern + "$"), folders))
    return rules


def parse_sources_only(text):
    table = {}
    for line in text.splitlines():
        if line.strip():
            include, *headers = line.split()
            table[include] = headers
    return table


def folder_of(path):
    """engine/core/Engine.h -> engine/core; game/Registration.h -> game; app/App.h -> app."""
    parts = path.split("/")
    return "/".join(parts[:2]) if len(parts) > 2 else parts[0]


def may_include(table, source, target):
    if source == target:
        return True
    for entry in table.get(source, []):
        if entry == "*" or entry == target:
            return True
        if entry.endswith("/*") and target.startswith(entry[:-1]):
            return True
    return False


def check(root, table=None, outside=None, sources_only=None):
    """Every fault in the tree at root, as lines 'file:line: what'."""
    table = parse_allowed(ALLOWED) if table is None else table
    outside = parse_outside(OUTSIDE) if outside is None else outside
    sources_only = parse_sources_only(SOURCES_ONLY) if sources_only is None else sources_only
    faults = []
    for top in SOURCE_DIRS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                source = folder_of(path)
                if source not in table:
                    faults.append(f"{path}: its folder {source} has no row in the include order")
                    continue
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    for number, text in enumerate(f, 1):
                        m = INCLUDE.match(text)
                        if not m:
                            continue
                        kind, name_ = m.groups()
                        where = f"{path}:{number}"
                        written = f"<{name_}>" if kind == "<" else f'"{name_}"'
                        heavy = sources_only.get(written)
                        if heavy is not None and path.endswith(".h") and path not in heavy:
                            faults.append(f"{where}: a header may not include {written}")
                        if kind == '"':
                            if not os.path.isfile(os.path.join(root, name_)):
                                faults.append(f'{where}: "{name_}" names no file under the root')
                            elif not may_include(table, source, folder_of(name_)):
                                faults.append(f'{where}: {source} may not include "{name_}"')
                        else:
                            for pattern, folders in outside:
                                if pattern.match(name_) and source not in folders:
                                    faults.append(f"{where}: {source} may not include <{name_}>")
    return faults


def self_test():
    """The check refuses each kind of wrong include in a small tree, and passes a right one."""
    files = {
        "engine/core/Object.h": "#pragma once\n#include <string>\n",
        "engine/core/Json.h": "#include <nlohmann/json.hpp>\n",  # the one header allowed it
        "engine/core/Object.cpp": "#include <nlohmann/json.hpp>\n",  # a source file may
        "engine/ui/Button.h": "#include <nlohmann/json.hpp>\n",  # a header may not
        "engine/ui/Widgets.h": '#include "engine/core/Object.h"\n',
        "engine/core/Types.cpp": '#include "engine/ui/Widgets.h"\n',  # an arrow back up
        "engine/store/Db.cpp": "#include <sqlite3.h>\n",
        "engine/ui/Db.cpp": "#include <sqlite3.h>\n",  # SQLite outside store/
        "engine/ui/Game.cpp": '#include "game/core/Loader.h"\n',  # the engine reaching the game
        "engine/ui/Typo.cpp": '#include "engine/ui/Widget.h"\n',  # no such file
        "game/core/Loader.h": '#include "engine/ui/Widgets.h"\n#include "sdk/ads/Ads.h"\n',
        "sdk/ads/Ads.h": '#include "engine/core/Object.h"\n',
        "sdk/ads/Back.cpp": '#include "game/core/Loader.h"\n',  # sdk reaching the game
        "app/App.cpp": '#include "game/core/Loader.h"\n#include "sdk/ads/Ads.h"\n',
        "game/newfolder/New.cpp": "",  # a folder the order does not know
    }
    table = parse_allowed(
        """
        engine/core engine/platform
        engine/ui engine/core
        engine/store engine/core
        game/core engine/* sdk/* game/*
        sdk/ads engine/*
        app *
        """
    )
    outside = parse_outside("sqlite3\\.h engine/store")
    sources_only = parse_sources_only("<nlohmann/json.hpp> engine/core/Json.h")
    expected = [
        'engine/core/Types.cpp:1: engine/core may not include "engine/ui/Widgets.h"',
        "engine/ui/Db.cpp:1: engine/ui may not include <sqlite3.h>",
        "engine/ui/Button.h:1: a header may not include <nlohmann/json.hpp>",
        'engine/ui/Game.cpp:1: engine/ui may not include "game/core/Loader.h"',
        'engine/ui/Typo.cpp:1: "engine/ui/Widget.h" names no file under the root',
        "game/newfolder/New.cpp: its folder game/newfolder has no row in the include order",
        'sdk/ads/Back.cpp:1: sdk/ads may not include "game/core/Loader.h"',
    ]
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        got = sorted(check(root, table, outside, sources_only))
    if got != sorted(expected):
        print("self-test: expected\n  " + "\n  ".join(sorted(expected)), file=sys.stderr)
        print("got\n  " + "\n  ".join(got), file=sys.stderr)
        return 1
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} include(s) against the order in tests/tools/check_includes.py",
              file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
