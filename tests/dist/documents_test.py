#!/usr/bin/env python3
"""Checks the case tables of doc/documents.md against the built command.

Usage: documents_test.py SOURCE_DIR BINARY [EMULATOR]

EMULATOR, in a build for another architecture, is the program that runs its
binaries with its options, as words separated by spaces.

A table is known by its header row. In the first column, each code span is
one whole line of a document (`\\|` in a table cell is a `|` of the line);
the other columns say what the command must make of it:

  | Heading | Completes |          the milestone versions the roadmap heading
                                   completes, or "nothing"; a parenthesis
                                   after them is a comment
  | Row | Identifier | Phase | Status |
                                   the requirement row the line is
  | Row | Why |                    the line is no requirement row
  | Phase | Names |                the milestones a phase names, or "nothing"
  | As people write it | What plumbline-explain says | The nearest form that counts |
                                   each line of the first column is no
                                   requirement row, and each line of the
                                   third (unless it says none) is exactly one
  | Heading as people write it | What plumbline-explain says | The nearest form that counts |
                                   each line of the first column completes
                                   nothing, and each of the third completes
                                   the versions on it
  | Phase as people write it | ... |
                                   each line of the first column and of the
                                   third is exactly one requirement row

(What plumbline-explain says of those lines, explain_documents_test.py
checks.)

Each case is run as the command's documents in a scratch directory: a
heading as the roadmap, with one Pending row for each version on it, so that
the forward drift shows which it completed; a row as the table, under a
roadmap that completes none, then each version of its phase alone, then each
other version on the line alone, so that the identifier, the status and the
milestones of the phase all show in the outcome; a phase in a row under a roadmap that
completes one candidate version at a time; a near miss as the table under a
roadmap that completes the versions on it, and its nearest form likewise,
which must then be read as one row, consistent or drifting.
"""

import os
import re
import sys

from scratch_env import raise_any, run, run_bounded, scratch_dir

EXPLAINED = ("What plumbline-explain says", "The nearest form that counts")
NEAR_MISSES = ("As people write it",) + EXPLAINED
HEADING_MISSES = ("Heading as people write it",) + EXPLAINED
PHASE_MISSES = ("Phase as people write it",) + EXPLAINED
MISSES = (NEAR_MISSES, HEADING_MISSES, PHASE_MISSES)
KINDS = (("Heading", "Completes"), ("Row", "Identifier", "Phase", "Status"), ("Row", "Why"),
         ("Phase", "Names")) + MISSES
VERSION = re.compile(r"v0\.[0-9]+")
CODE = re.compile(r"(`+)(.+?)(?<!`)\1(?!`)")
SUCCESS = "✓ {} requirements consistent with roadmap\n"
FORWARD = "  {}: status=Pending, expected=Complete (direction=forward)\n"
REVERSE = "  {}: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) (direction=reverse)\n"


def cells(line):
    """The cells of a Markdown table row, with `\\|` read as `|`."""
    inner = line.strip()[1:-1]
    return [c.strip().replace("\\|", "|") for c in re.split(r"(?<!\\)\|", inner)]


def code_spans(cell):
    spans = []
    for m in CODE.finditer(cell):
        text = m.group(2)
        if text.startswith(" ") and text.endswith(" ") and text.strip():
            text = text[1:-1]
        spans.append(text)
    return spans


def versions_of(text):
    """The versions a Completes or Names cell lists, before any comment."""
    words = text.split(" (")[0].strip()
    return set() if words == "nothing" else {v.strip() for v in words.split(",")}


def tables(path):
    """Yields (line number, header, rows) for every table of the document."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        if lines[i].startswith("|") and i + 1 < len(lines) and lines[i + 1].startswith("|-"):
            header, start, i = tuple(cells(lines[i])), i + 1, i + 2
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append((i + 1, cells(lines[i])))
                i += 1
            yield start, header, rows
        else:
            i += 1


class Command:
    def __init__(self, command, tmp):
        self.command, self.tmp, self.runs = command, tmp, 0

    def __call__(self, roadmap_lines, table_lines):
        """Runs the command on the two documents; returns its status and
        what it wrote, and the table's path."""
        self.runs += 1
        roadmap = os.path.join(self.tmp, f"road{self.runs}.md")
        table = os.path.join(self.tmp, f"table{self.runs}.md")
        for path, lines in ((roadmap, roadmap_lines), (table, table_lines)):
            with open(path, "wb") as f:
                f.write("".join(line + "\n" for line in lines).encode("utf-8"))
        r = run_bounded(self.command + [roadmap, table])
        return r.returncode, (r.stdout + r.stderr).decode("utf-8", "replace"), table


def completing(versions):
    return ["# Roadmap"] + [f"## Milestone {v}: M — COMPLETE" for v in sorted(versions)]


def check_heading(run_command, heading, completes):
    # A heading that holds no version (v1.0) can complete nothing a phase
    # names; the row of v0.0 keeps the table from being empty.
    found = sorted(set(VERSION.findall(heading)) | completes) or ["v0.0"]
    rows = [f"| REQ-{i} | r | {v} | Pending |" for i, v in enumerate(found)]
    status, out, _ = run_command([heading], rows)
    lines = out.splitlines(keepends=True)
    if status == 0 and out == SUCCESS.format(len(rows)):
        completed = set()
    elif status == 1 and lines[0] == f"requirements drift detected ({len(lines) - 1}):\n":
        completed = {found[int(m.group(1))] for m in
                     (re.fullmatch(r"  REQ-(\d+): status=Pending.*\n", l) for l in lines[1:]) if m}
    else:
        return f"gave status {status}:\n{out}"
    if completed != completes:
        return f"completes {sorted(completed) or 'nothing'}, not {sorted(completes) or 'nothing'}"
    return None


def check_row(run_command, row, identifier, phase, status_word):
    named = set(VERSION.findall(phase))
    others = set(VERSION.findall(row)) - named
    complete = status_word == "Complete"
    # Nothing completed: a Complete row drifts in reverse, a Pending one agrees.
    none = (1, "requirements drift detected (1):\n" + REVERSE.format(identifier)) if complete \
        else (0, SUCCESS.format(1))
    # One of the phase's milestones completed: a Complete row agrees, a
    # Pending one drifts forward; one of the line's others: as with none.
    some = (0, SUCCESS.format(1)) if complete \
        else (1, "requirements drift detected (1):\n" + FORWARD.format(identifier))
    cases = [("no milestone completed", set(), none)]
    cases += [(f"{v} of the phase completed", {v}, some) for v in sorted(named)]
    cases += [(f"{v}, not of the phase, completed", {v}, none) for v in sorted(others)]
    for what, versions, want in cases:
        status, out, _ = run_command(completing(versions), [row])
        if (status, out) != want:
            return f"with {what}, gave status {status}:\n{out}instead of status {want[0]}:\n{want[1]}"
    return None


def check_skipped(run_command, row):
    status, out, table = run_command(completing(VERSION.findall(row)), [row])
    if (status, out) != (2, f"plumbline: no REQ rows found in {table}\n"):
        return f"was not skipped: status {status}:\n{out}"
    return None


def check_one_row(run_command, row):
    status, out, _ = run_command(completing(VERSION.findall(row)), [row])
    if (status, out) != (0, SUCCESS.format(1)) and not (
            status == 1 and re.fullmatch(r"requirements drift detected \(1\):\n  [^\n]*\n", out)):
        return f"is not one row: status {status}:\n{out}"
    return None


def check_phase(run_command, phase, names):
    # Every version that a careless reading of the phase might name: those
    # of any case or major number, and every shorter run of their digits.
    candidates = set(names)
    for m in re.finditer(r"(?i)v[0-9]*\.([0-9]+)", phase):
        candidates |= {"v0." + m.group(1)[:n] for n in range(1, len(m.group(1)) + 1)}
    row = f"| REQ-1 | r | {phase} | Pending |"
    named = set()
    for v in sorted(candidates):
        status, out, _ = run_command(completing([v]), [row])
        if status == 1:
            named.add(v)
        elif status != 0:
            return f"gave status {status}:\n{out}"
    if named != names:
        return f"names {sorted(named) or 'nothing'}, not {sorted(names) or 'nothing'}"
    return None


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    source_dir, binary = sys.argv[1:3]
    command = (sys.argv[3].split() if len(sys.argv) == 4 else []) + [binary]
    path = os.path.join(source_dir, "doc", "documents.md")
    failures, checked, kinds = [], 0, set()
    with scratch_dir() as tmp:
        run_command = Command(command, tmp)
        for where, header, rows in tables(path):
            if header not in KINDS:
                failures.append(f"documents.md:{where}: a table the check does not know: {header}")
                continue
            kinds.add(header)
            for line_number, row in rows:
                if len(row) != len(header):
                    failures.append(f"documents.md:{line_number}: {len(row)} cells, not "
                                    f"{len(header)}")
                    continue
                lines = code_spans(row[0])
                if not lines:
                    failures.append(f"documents.md:{line_number}: no code span in the first cell")
                if header in MISSES:
                    counted = code_spans(row[2])
                    if not counted and row[2] != "none":
                        failures.append(f"documents.md:{line_number}: no code span in the third "
                                        "cell, nor none")
                    for line in counted:
                        checked += 1
                        if header == HEADING_MISSES:
                            problem = check_heading(run_command, line,
                                                    set(VERSION.findall(line)))
                        else:
                            problem = check_one_row(run_command, line)
                        if problem:
                            failures.append(f"documents.md:{line_number}: {line!r} {problem}")
                for line in lines:
                    if header == NEAR_MISSES:
                        problem = check_skipped(run_command, line)
                    elif header == HEADING_MISSES:
                        problem = check_heading(run_command, line, set())
                    elif header == PHASE_MISSES:
                        problem = check_one_row(run_command, line)
                    elif header == ("Heading", "Completes"):
                        problem = check_heading(run_command, line, versions_of(row[1]))
                    elif header == ("Row", "Identifier", "Phase", "Status"):
                        identifier, phase = code_spans(row[1]), code_spans(row[2])
                        if len(identifier) != 1 or (len(phase) != 1 and row[2] != "empty"):
                            problem = "the identifier and the phase must be code spans"
                        else:
                            problem = check_row(run_command, line, identifier[0],
                                                phase[0] if phase else "", row[3])
                    elif header == ("Row", "Why"):
                        problem = check_skipped(run_command, line)
                    else:
                        problem = check_phase(run_command, line, versions_of(row[1]))
                    checked += 1
                    if problem:
                        failures.append(f"documents.md:{line_number}: {line!r} {problem}")
    if kinds != set(KINDS):
        failures.append(f"documents.md lacks a case table of each kind: {sorted(set(KINDS) - kinds)}")
    raise_any(failures)
    print(f"{checked} cases of doc/documents.md agree with the command")


if __name__ == "__main__":
    run(main)
