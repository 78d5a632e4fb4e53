#!/usr/bin/env python3
"""Checks what the Python tests share for running commands and keeping
scratch directories: a command that writes without end, or hangs, is killed
with all it started and fails the test with a message that says which; what
a command writes up to the limit is kept whole; and the scratch directories
of a test that was killed are removed by the next, but those of a live
process and any that are not scratch directories.

Usage: scratch_env_test.py."""

import os
import subprocess
import tempfile
import time

from scratch_env import Failure, raise_any, remove_orphaned_scratch_dirs, run, run_bounded


def failure_of(*args, **kwargs):
    try:
        run_bounded(*args, **kwargs)
    except Failure as e:
        return str(e)
    return None


def gone(pid):
    """Whether the process is gone, or a zombie that nothing reaps."""
    for _ in range(500):
        try:
            with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
                if ") Z " in f.read():
                    return True
        except FileNotFoundError:
            return True
        time.sleep(0.01)
    return False


def check_bounds(failures):
    with tempfile.TemporaryDirectory() as tmp:
        pid_file = os.path.join(tmp, "writer")
        cases = [
            (["yes"], {}, "yes wrote more than 64 KiB to its standard output and was killed"),
            (["sh", "-c", "exec yes >&2"], {},
             "sh wrote more than 64 KiB to its standard error and was killed"),
            (["sh", "-c", "exec yes >&2"], {"stderr": subprocess.STDOUT},
             "sh wrote more than 64 KiB to its standard output and was killed"),
            # The writer the shell starts, which outlives it, dies with it.
            (["sh", "-c", f"sh -c 'echo $$ >{pid_file}; exec yes' & wait"], {},
             "sh wrote more than 64 KiB to its standard output and was killed"),
            (["sh", "-c", f"sh -c 'echo $$ >{pid_file}; exec sleep 60' & wait"], {"limit": 1},
             "sh outlived its limit of 1 s and was killed"),
            # A process it started holds the pipe open after it has ended.
            (["sh", "-c", f"sh -c 'echo $$ >{pid_file}; exec sleep 60' &"], {"limit": 1},
             "sh outlived its limit of 1 s and was killed"),
        ]
        for args, options, want in cases:
            got = failure_of(args, capture_limit=64 << 10, **{"limit": 10, **options})
            if got != want:
                failures.append(f"{args} {options}: {got!r}, not {want!r}")
            if os.path.exists(pid_file):
                with open(pid_file, encoding="utf-8") as f:
                    writer = int(f.read())
                os.remove(pid_file)
                if not gone(writer):
                    failures.append(f"{args}: the process it started, {writer}, is still there")
    r = run_bounded(["sh", "-c", "head -c 65536 /dev/zero; head -c 65535 /dev/zero >&2; exit 3"],
                    capture_limit=64 << 10)
    if (r.returncode, r.stdout, r.stderr) != (3, bytes(65536), bytes(65535)):
        failures.append(f"up to the limit: status {r.returncode}, {len(r.stdout)} and "
                        f"{len(r.stderr)} bytes")


def check_sweep(failures):
    ended = subprocess.Popen(["true"])
    ended.wait()
    dead = f"plumbline-{ended.pid}-"
    removed = [dead + "abc123", dead + "py_8char"]
    kept = [f"plumbline-{os.getpid()}-abc123", "plumbline-12x-abc123", "plumbline-abc123",
            "plumbline-bench-abc123", dead + "ab_12", dead + "abc.12"]
    with tempfile.TemporaryDirectory() as tmp:
        for name in removed + kept:
            os.makedirs(os.path.join(tmp, name, ".brindle"))
        with open(os.path.join(tmp, dead + "a_file"), "w", encoding="utf-8"):
            pass
        kept.append(dead + "a_file")
        # As root, where the kernel lets it, one with a file system mounted in it.
        mount_point = os.path.join(tmp, dead + "mounted", "proc")
        os.makedirs(mount_point)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "none", mount_point],
                                 stderr=subprocess.DEVNULL).returncode == 0
        if mounted:
            kept.append(dead + "mounted")
            with open(os.path.join(mount_point, "f"), "w", encoding="utf-8"):
                pass
        try:
            remove_orphaned_scratch_dirs(tmp)
            if mounted and not os.path.exists(os.path.join(mount_point, "f")):
                failures.append("the sweep reached into a file system mounted in a directory")
        finally:
            if mounted:
                subprocess.run(["umount", mount_point], check=True)
        left = sorted(name for name in os.listdir(tmp) if mounted or name != dead + "mounted")
        if left != sorted(kept):
            failures.append(f"the sweep left {left}")


def main():
    failures = []
    check_bounds(failures)
    check_sweep(failures)
    raise_any(failures)
    print("run_bounded and the scratch directories hold")


if __name__ == "__main__":
    run(main)
