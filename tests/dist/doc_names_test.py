#!/usr/bin/env python3
"""Checks that the documents for contributors name only files that exist.

Usage: doc_names_test.py SOURCE_DIR

ARCHITECTURE.md, CONTRIBUTING.md and every file under doc/ name files of the
command and scripts: a path under cmd/plumbline/ or tools/ must be a file or
directory of the tree as it is, and a bare source name (drift.cc,
byte_words.h, printable_table.inc) must be a file of cmd/plumbline/ or, for
the tests, benchmarks and fuzzers that the map names so too, one anywhere in
the tree. Build trees (build*/, out/) and .git/ are not the tree. A name is
taken wherever it stands, in prose, code spans and code blocks alike.
"""

import os
import re
import sys

from scratch_env import raise_any, run

PATH = re.compile(r"(?<![\w./-])((?:cmd/plumbline|tools)/[\w.+-]*[\w+-])")
SOURCE = re.compile(r"(?<![\w./-])([\w-]+\.(?:h|cc|inc))(?![\w-])")


def tree_files(source_dir):
    """The names of the files of the tree, without their directories."""
    names = set()
    for directory, subdirectories, files in os.walk(source_dir):
        subdirectories[:] = [d for d in subdirectories
                             if d != ".git" and not d.startswith("build") and d != "out"]
        names.update(files)
    return names


def documents(source_dir):
    found = [os.path.join(source_dir, name) for name in ("ARCHITECTURE.md", "CONTRIBUTING.md")]
    for directory, _, files in os.walk(os.path.join(source_dir, "doc")):
        found += [os.path.join(directory, name) for name in sorted(files)]
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    source_dir = os.path.abspath(sys.argv[1])
    command_files = set(os.listdir(os.path.join(source_dir, "cmd", "plumbline")))
    anywhere = tree_files(source_dir)
    failures, checked = [], 0
    for document in documents(source_dir):
        where = os.path.relpath(document, source_dir)
        if not os.path.isfile(document):
            failures.append(f"{where} is missing")
            continue
        with open(document, encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n")
        for number, line in enumerate(lines, 1):
            for m in PATH.finditer(line):
                checked += 1
                if not os.path.exists(os.path.join(source_dir, m.group(1))):
                    failures.append(f"{where}:{number}: {m.group(1)}: no such file")
            for m in SOURCE.finditer(line):
                checked += 1
                if m.group(1) not in command_files and m.group(1) not in anywhere:
                    failures.append(f"{where}:{number}: {m.group(1)}: no such file in "
                                    "cmd/plumbline/ or elsewhere")
    raise_any(failures)
    print(f"{checked} names of files in the documents exist")


if __name__ == "__main__":
    run(main)
