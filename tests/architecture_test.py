#!/usr/bin/env python3
"""ARCHITECTURE.md's map of the commands' code holds for it, in two checks,
for each of cmd/plumbline/ and cmd/plumbline-explain/.

names: the map names every file of the directory, so that it cannot fall
behind: a file added without a word about it there fails, and so does a name
left behind in the section on those files by a file that is gone.

layers: every `#include "..."` of the directory follows the map's list of
layers (the numbered list after "Dependencies run one way" for
cmd/plumbline/, after "Dependencies of `cmd/plumbline-explain/` run one way"
for the other), read from ARCHITECTURE.md itself: no file includes a file of
a layer above its own, no two units include each other (nor do more, round a
cycle), and each include names a file of the directory, or for
cmd/plumbline-explain/ one of cmd/plumbline/, whose core lies below all its
layers. An entry of the list is a file (`digits.h`) or a unit, every file of
that stem (`drift`: drift.h and drift.cc); every file is in exactly one layer
but an .inc that the list leaves out, a fragment (a generated table) that
any file may include and that includes nothing.

    architecture_test.py REPOSITORY [names|layers]

Without a check named, both run.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


# Each directory: its name, the words that open its list of layers, and the
# directories whose files its includes may name besides its own.
DIRECTORIES = (
    ("plumbline", "Dependencies run one way", ()),
    ("plumbline-explain", "Dependencies of `cmd/plumbline-explain/` run one way", ("plumbline",)),
)


def check_names(root: pathlib.Path, text: str, files: set, directory: str) -> list:
    heading = f"## The files of `cmd/{directory}/`"
    section = re.search("^" + re.escape(heading) + r"\n(.*?)(?=^## )", text, re.M | re.S)
    if section is None:
        return [f"ARCHITECTURE.md has no section '{heading}'"]
    named = set(re.findall(r"`([A-Za-z0-9_]+\.(?:h|cc|inc))`", section.group(1)))
    problems = [f"ARCHITECTURE.md does not name cmd/{directory}/{name}"
                for name in sorted(files - named)]
    problems += [f"ARCHITECTURE.md names {name}, which is no file of cmd/{directory}/"
                 for name in sorted(named - files)]
    return problems


def read_layers(text: str, opening: str):
    """The list of layers as [(number, [entry, ...]), ...], or None."""
    start = re.search("^" + re.escape(opening) + r"\b.*?\n\n", text, re.M | re.S)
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


def check_layers(root: pathlib.Path, text: str, files: set, directory: str) -> list:
    _, opening, below = next(d for d in DIRECTORIES if d[0] == directory)
    layers = read_layers(text, opening)
    if layers is None:
        return [f"ARCHITECTURE.md has no numbered list of layers after '{opening}'"]
    beneath = set()
    for other in below:
        beneath |= {p.name for p in (root / "cmd" / other).iterdir() if p.is_file()}
    problems = []
    layer_of = {}
    for number, entries in layers:
        for entry in entries:
            matched = {f for f in files if f == entry or ("." not in entry and stem(f) == entry)}
            if not matched:
                problems.append(f"layer {number} of ARCHITECTURE.md names {entry}, "
                                f"which is no file of cmd/{directory}/")
            for f in sorted(matched):
                if f in layer_of:
                    problems.append(f"{f} is in layer {layer_of[f]} and in layer {number}")
                layer_of.setdefault(f, number)
    for f in sorted(files - layer_of.keys()):
        if not f.endswith(".inc"):
            problems.append(f"cmd/{directory}/{f} is in no layer of ARCHITECTURE.md")

    units = {}  # unit -> the units it includes
    for f in sorted(files):
        includes = INCLUDE.findall((root / "cmd" / directory / f).read_text(encoding="utf-8"))
        for included in includes:
            if included not in files and included in beneath:
                continue  # a file of the core below every layer
            if included not in files:
                problems.append(f"{f} includes \"{included}\", which is no file of "
                                f"cmd/{directory}/")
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
    checks = {"names": check_names, "layers": check_layers}
    failed = False
    for name in wanted:
        if name not in checks:
            print(f"architecture_test.py: no check '{name}' (names, layers)")
            return 2
        for directory, _, _ in DIRECTORIES:
            files = {p.name for p in (root / "cmd" / directory).iterdir() if p.is_file()}
            problems = checks[name](root, text, files, directory)
            for problem in problems:
                print(problem)
            failed = failed or bool(problems)
            if not problems:
                print({"names": f"ARCHITECTURE.md names every file of cmd/{directory}/",
                       "layers": f"every include of cmd/{directory}/ follows the layers of "
                                 "ARCHITECTURE.md"}[name])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
