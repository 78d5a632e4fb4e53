#!/usr/bin/env python3
"""Checks that the documents state the oldest CMake that CMakeLists.txt
accepts: README.md and CONTRIBUTING.md, where they say what building needs,
each name "CMake X.Y" and no other CMake version, X.Y being the lowest
version of cmake_minimum_required.

Usage: toolchain_test.py SOURCE_DIR
"""

import os
import re
import sys

from scratch_env import Failure, raise_any, run


def main():
    source_dir = sys.argv[1]
    with open(os.path.join(source_dir, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"^cmake_minimum_required\(VERSION ([0-9]+(?:\.[0-9]+)*)(?:\.\.\.[0-9.]+)?\)", f.read(),
                      re.MULTILINE)
    if not m:
        raise Failure("CMakeLists.txt has no cmake_minimum_required(VERSION ...)")
    oldest = m.group(1)
    failures = []
    for name in ("README.md", "CONTRIBUTING.md"):
        with open(os.path.join(source_dir, name), encoding="utf-8") as f:
            stated = re.findall(r"CMake\s+([0-9]+\.[0-9]+(?:\.[0-9]+)?)", f.read())
        if stated != [oldest]:
            failures.append(f"{name} states CMake {', '.join(stated) or 'nowhere'}; "
                            f"CMakeLists.txt accepts {oldest} and later")
    raise_any(failures)
    print(f"README.md and CONTRIBUTING.md state CMake {oldest}, as CMakeLists.txt asks")


if __name__ == "__main__":
    run(main)
