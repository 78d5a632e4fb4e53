#!/usr/bin/env python3
"""Runs the command in the source directory on its default paths, plumbline's
own plans in .brindle/, and passes it on: what it wrote and its status, so
that drift in the project's plans fails its own suite. The run is held in
time and in what it writes (run_bounded), so that a command that writes
without end fails the test rather than filling CTest's memory.

Usage: own_plans_test.py SOURCE_DIR BINARY [EMULATOR]."""

import sys

from scratch_env import run, run_bounded


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: own_plans_test.py SOURCE_DIR BINARY [EMULATOR]")
    source_dir, binary = sys.argv[1:3]
    command = (sys.argv[3].split() if len(sys.argv) == 4 else []) + [binary]
    r = run_bounded(command, cwd=source_dir)
    sys.stdout.buffer.write(r.stdout)
    sys.stdout.buffer.write(r.stderr)
    sys.exit(r.returncode)


if __name__ == "__main__":
    run(main)
