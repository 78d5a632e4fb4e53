#!/usr/bin/env python3
"""ARCHITECTURE.md's map of cmd/plumbline/ holds for the code, in two checks.

names: the map names every file of cmd/plumbline/, so that it cannot fall
behind: a file added without a word about it there fails, and so does a name
left behind in the section on those files by a file that is gone.

layers: every `#include "..."` of cmd/plumbline/ follows the map's list of
layers (the numbered list after "Dependencies run one way"), read from
ARCHITECTURE.md itself: no file includes a file of a layer above its own, no
two units include each other (nor do more, round a cycle), and each include
names a file of cmd/plumbline/. An entry of the list is a file (`digits.h`)
or a unit, every file of that stem (`drift`: drift.h and drift.cc); every
file is in exactly one layer but an .inc that the list leaves out, a fragment
(a generated table) that any file may include and that includes nothing.

    architecture_test.py REPOSITORY [names|layers]

Without a check named, both run.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def check_names(root: pathlib.Path, text: str, files: set) -> list:
    section = re.search(r"^## The files of `cmd/plumbline/`\n(.*?)(?=^## )", text, re.M | re.S)
    if section is None:
        return ["ARCHITECTURE.md has no section '## The files of `cmd/plumbline/`'"]
    named = set(re.findall(r"`([A-Za-z0-9_]+\.(?:h|cc|inc))`", section.group(1)))
    problems = [f"ARCHITECTURE.md does not name cmd/plumbline/{name}"
                for name in sorted(files - named)]
    problems += [f"ARCHITECTURE.md names {name}, which is no file of cmd/plumbline/"
                 for name in sorted(named - files)]
    return problems


def read_layers(text: str):
    """The list of layers as [(number, [entry, ...]), ...], or None."""
    start = re.search(r"^Dependencies run one way\b.*?\n\n", text, re.M | re.S)
    if start is None:
        return None
    layers = []
    for line in text[start.end():].splitlines():
        item = re.match(r"(\d+)\.\s+(.*)", line)
        if item is None:
            break
        layers.append((int(item.group(1)), re.findall(r"`([^`]+)`", item.group(2))))
    return layers or None


def stem(name: str) -> str:
    return name.split(".", 1)[0]


def check_layers(root: pathlib.Path, text: str, files: set) -> list:
    layers = read_layers(text)
    if layers is None:
        return ["ARCHITECTURE.md has no numbered list of layers after 'Dependencies run one way'"]
    problems = []
    layer_of = {}
    for number, entries in layers:
        for entry in entries:
            matched = {f for f in files if f == entry or ("." not in entry and stem(f) == entry)}
            if not matched:
                problems.append(f"layer {number} of ARCHITECTURE.md names {entry}, "
                                "which is no file of cmd/plumbline/")
            for f in sorted(matched):
                if f in layer_of:
                    problems.append(f"{f} is in layer {layer_of[f]} and in layer {number}")
                layer_of.setdefault(f, number)
    for f in sorted(files - layer_of.keys()):
        if not f.endswith(".inc"):
            problems.append(f"cmd/plumbline/{f} is in no layer of ARCHITECTURE.md")

    units = {}  # unit -> the units it includes
    for f in sorted(files):
        includes = INCLUDE.findall((root / "cmd" / "plumbline" / f).read_text(encoding="utf-8"))
        for included in includes:
            if included not in files:
                problems.append(f"{f} includes \"{included}\", which is no file of cmd/plumbline/")
            elif f not in layer_of:
                if f.endswith(".inc"):
                    problems.append(f"{f}, a fragment in no layer, includes {included}")
            elif included in layer_of and layer_of[included] < layer_of[f]:
                problems.append(f"{f} (layer {layer_of[f]}) includes {included}, "
                                f"which is above it (layer {layer_of[included]})")
            if included in files and stem(included) != stem(f):
                units.setdefault(stem(f), set()).add(stem(included))

    # Units that include each other, directly or round a longer cycle: each
    # cycle once, from its least unit.
    cycles = set()

    def walk(path):
        for after in sorted(units.get(path[-1], ())):
            if after == path[0]:
                cycles.add(tuple(path))
            elif after not in path and after > path[0]:
                walk(path + [after])

    for unit in sorted(units):
        walk([unit])
    for cycle in sorted(cycles):
        if len(cycle) == 2:
            problems.append(f"{cycle[0]} and {cycle[1]} include each other")
        else:
            problems.append("these include each other round a cycle: " +
                            " -> ".join(cycle + (cycle[0],)))
    return problems


def main() -> int:
    root = pathlib.Path(sys.argv[1])
    wanted = sys.argv[2:] or ["names", "layers"]
    text = (root / "ARCHITECTURE.md").read_text(encoding="utf-8")
    files = {p.name for p in (root / "cmd" / "plumbline").iterdir() if p.is_file()}
    checks = {"names": check_names, "layers": check_layers}
    failed = False
    for name in wanted:
        if name not in checks:
            print(f"architecture_test.py: no check '{name}' (names, layers)")
            return 2
        problems = checks[name](root, text, files)
        for problem in problems:
            print(problem)
        failed = failed or bool(problems)
        if not problems:
            print({"names": "ARCHITECTURE.md names every file of cmd/plumbline/",
                   "layers": "every include of cmd/plumbline/ follows the layers of "
                             "ARCHITECTURE.md"}[name])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
