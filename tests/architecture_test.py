#!/usr/bin/env python3
"""ARCHITECTURE.md names every file of cmd/plumbline/, so that the map of the
code cannot fall behind it: a file added without a word about it there fails
this test, and so does a name left behind in the section on those files by a
file that is gone.

    architecture_test.py REPOSITORY
"""
import pathlib
import re
import sys


def main() -> int:
    root = pathlib.Path(sys.argv[1])
    text = (root / "ARCHITECTURE.md").read_text(encoding="utf-8")
    section = re.search(r"^## The files of `cmd/plumbline/`\n(.*?)(?=^## )", text, re.M | re.S)
    if section is None:
        print("ARCHITECTURE.md has no section '## The files of `cmd/plumbline/`'")
        return 1
    named = set(re.findall(r"`([A-Za-z0-9_]+\.(?:h|cc|inc))`", section.group(1)))
    files = {p.name for p in (root / "cmd" / "plumbline").iterdir() if p.is_file()}
    failed = False
    for name in sorted(files - named):
        print(f"ARCHITECTURE.md does not name cmd/plumbline/{name}")
        failed = True
    for name in sorted(named - files):
        print(f"ARCHITECTURE.md names {name}, which is no file of cmd/plumbline/")
        failed = True
    if not failed:
        print(f"ARCHITECTURE.md names all {len(files)} files of cmd/plumbline/")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
