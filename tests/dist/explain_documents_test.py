#!/usr/bin/env python3
"""Runs every near miss of doc/documents.md through the built plumbline-explain,
and what it suggests through the built plumbline.

Usage: explain_documents_test.py SOURCE_DIR EXPLAIN PLUMBLINE [EMULATOR]

EMULATOR, in a build for another architecture, is the program that runs its
binaries with its options, as words separated by spaces.

The tables of the section on lines not counted (documents_test.py reads them
alike) each give, for a line alone in its document, what plumbline-explain
says of it and the nearest form that counts, or none:

  | Heading as people write it | What plumbline-explain says | The nearest form that counts |
  | As people write it | ... |          a row of the table
  | Phase as people write it | ... |    a row of the table that counts

Each line is written as its document, the other document holding one
consistent line, and plumbline-explain must write exactly
"PATH:1: not counted: REASON" and, unless the third column says none,
"PATH:1: nearest form that counts: LINE", then nothing but the table's lack
of rows or the row's drift line. plumbline must then count the nearest form:
a heading completes the versions on it (a Pending row naming one drifts
forward), and a row is read as exactly one row.
"""

import os
import re
import subprocess
import sys
import tempfile

from documents_test import HEADING_MISSES, MISSES, VERSION, code_spans, tables
from scratch_env import raise_any, run

QUIET_ROADMAP = "# Roadmap\n"
QUIET_TABLE = "| REQ-1 | r | v0.99 | Pending |\n"


class Runner:
    def __init__(self, emulator, tmp):
        self.emulator, self.tmp, self.runs = emulator, tmp, 0

    def __call__(self, binary, roadmap, table):
        """Runs a binary on the two documents' texts; returns its status,
        standard output and standard error, and the documents' paths."""
        self.runs += 1
        paths = (os.path.join(self.tmp, f"road{self.runs}.md"),
                 os.path.join(self.tmp, f"table{self.runs}.md"))
        for path, text in zip(paths, (roadmap, table)):
            with open(path, "wb") as f:
                f.write(text.encode("utf-8"))
        r = subprocess.run(self.emulator + [binary] + list(paths), stdin=subprocess.DEVNULL,
                           capture_output=True)
        return r.returncode, r.stdout.decode("utf-8", "replace"), r.stderr.decode(
            "utf-8", "replace"), paths


def check_explained(run_binary, explain, header, line, reason, nearest):
    if header == HEADING_MISSES:
        roadmap, table = line + "\n", QUIET_TABLE
    else:
        roadmap, table = QUIET_ROADMAP, line + "\n"
    status, out, err, paths = run_binary(explain, roadmap, table)
    path = paths[0] if header == HEADING_MISSES else paths[1]
    want = [f"{path}:1: not counted: {reason}"]
    if nearest is not None:
        want.append(f"{path}:1: nearest form that counts: {nearest}")
    said = out.splitlines()
    if status != 1 or err or said[:len(want)] != want:
        return f"gave status {status}:\n{out}{err}instead of:\n" + "\n".join(want)
    rest = re.compile(re.escape(path) + r"(: no REQ rows found|:1: REQ-1: status=.*)")
    if not all(rest.fullmatch(extra) for extra in said[len(want):]):
        return f"said more:\n{out}"
    return None


def check_counted(run_binary, plumbline, header, nearest):
    if header == HEADING_MISSES:
        versions = sorted(set(VERSION.findall(nearest)))
        rows = "".join(f"| REQ-{i} | r | {v} | Pending |\n" for i, v in enumerate(versions))
        status, _, err, _ = run_binary(plumbline, nearest + "\n", rows)
        drifting = set(re.findall(r"  REQ-(\d+): status=Pending", err))
        if not versions or status != 1 or drifting != {str(i) for i in range(len(versions))}:
            return f"completes not all of {versions}: status {status}:\n{err}"
        return None
    status, out, err, _ = run_binary(plumbline, QUIET_ROADMAP, nearest + "\n")
    if not (status == 0 and out == "✓ 1 requirements consistent with roadmap\n") and not (
            status == 1 and re.fullmatch(r"requirements drift detected \(1\):\n  [^\n]*\n", err)):
        return f"is not one row to plumbline: status {status}:\n{out}{err}"
    return None


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    source_dir, explain, plumbline = sys.argv[1:4]
    emulator = sys.argv[4].split() if len(sys.argv) == 5 else []
    failures, checked, kinds = [], 0, set()
    with tempfile.TemporaryDirectory() as tmp:
        run_binary = Runner(emulator, tmp)
        for _, header, rows in tables(os.path.join(source_dir, "doc", "documents.md")):
            if header not in MISSES:
                continue
            kinds.add(header)
            for line_number, row in rows:
                where = f"documents.md:{line_number}"
                lines, reasons = code_spans(row[0]), code_spans(row[1])
                nearest = code_spans(row[2])
                if len(lines) != 1 or len(reasons) != 1 or (len(nearest) != 1 and row[2] != "none"):
                    failures.append(f"{where}: one line, one reason and one nearest form or none")
                    continue
                form = nearest[0] if nearest else None
                problem = check_explained(run_binary, explain, header, lines[0], reasons[0], form)
                if problem is None and form is not None:
                    problem = check_counted(run_binary, plumbline, header, form)
                checked += 1
                if problem:
                    failures.append(f"{where}: {lines[0]!r} {problem}")
    if kinds != set(MISSES):
        failures.append(f"documents.md lacks a table of near misses of each kind: "
                        f"{sorted(set(MISSES) - kinds)}")
    raise_any(failures)
    print(f"{checked} near misses of doc/documents.md are explained and their nearest forms count")


if __name__ == "__main__":
    run(main)
