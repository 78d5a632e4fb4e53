"""What the tests that run a tool as a user's machine would share: the
failure they raise, a PATH that lacks some programs, scratch directories
that a killed test does not leave behind, a run of a command bounded in time
and in what it writes, and how a test script ends on failures. Imported by
the scripts beside it."""

import contextlib
import os
import re
import selectors
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Compilers, linkers, assemblers and build tools, by the names Debian gives
# them (with a target prefix or a version suffix too): without them on PATH,
# nothing can be built.
BUILD_TOOLS = re.compile(r"^(.*-)?(cc|c\+\+|gcc|g\+\+|cpp|clang|clang\+\+|ld|ld\..*|as|cmake|make|"
                         r"gmake|ninja|cc1.*|collect2)(-[0-9.]+)?$")


class Failure(Exception):
    pass


def path_of_links(root, leave_out=None):
    """A directory of links to the programs on this process's PATH, but
    plumbline and those whose names leave_out matches, to be used as PATH."""
    os.makedirs(root)
    for directory in os.environ.get("PATH", "/usr/bin:/bin").split(":"):
        if not os.path.isdir(directory):
            continue
        for name in os.listdir(directory):
            target, link = os.path.join(directory, name), os.path.join(root, name)
            if (name == "plumbline" or (leave_out is not None and leave_out.match(name))
                    or os.path.lexists(link) or not os.access(target, os.X_OK)):
                continue
            os.symlink(target, link)
    return root


# How much of each stream run_bounded keeps: far more than any report the
# tests make, little enough that a command which writes without end fills
# neither the memory nor the disk. And how long a command may run: less than
# a test's own limit of 120 seconds, so that it is the test that says which
# command hung.
CAPTURE_LIMIT = 256 << 20
TIME_LIMIT = 90

# A scratch directory's name: plumbline-, the id of the process that made it,
# -, and letters, digits or underscores; the C++ tests' scratch directories
# are named so too.
SCRATCH_NAME = re.compile(r"^plumbline-([0-9]{1,9})-[A-Za-z0-9_]{6,}$")


def _mount_points():
    """The mount points this process sees, or None where it cannot tell."""
    try:
        with open("/proc/self/mountinfo", encoding="utf-8", errors="surrogateescape") as f:
            return [re.sub(r"\\([0-7]{3})", lambda m: chr(int(m.group(1), 8)), line.split()[4])
                    for line in f if len(line.split()) > 4]
    except OSError:
        return None


def remove_orphaned_scratch_dirs(parent):
    """Removes from parent the scratch directories of this user whose maker
    has ended (a test that CTest killed past its time limit), but any with
    something mounted in it, which removing would reach through."""
    mounts = _mount_points()
    if mounts is None:
        return
    try:
        names = os.listdir(parent)
    except OSError:
        return
    for name in names:
        m = SCRATCH_NAME.match(name)
        path = os.path.join(parent, name)
        try:
            st = os.lstat(path)
        except OSError:
            continue
        if not m or not os.path.isdir(path) or os.path.islink(path) or st.st_uid != os.geteuid():
            continue
        try:
            os.kill(int(m.group(1)), 0)
            continue
        except ProcessLookupError:
            pass
        except OSError:
            continue
        real = os.path.realpath(path)
        if not any(p == real or p.startswith(real + "/") for p in mounts):
            shutil.rmtree(path, ignore_errors=True)


@contextlib.contextmanager
def scratch_dir():
    """A scratch directory, removed at the end, named after this process so
    that should the test be killed first, the next one removes it."""
    parent = tempfile.gettempdir()
    remove_orphaned_scratch_dirs(parent)
    with tempfile.TemporaryDirectory(prefix=f"plumbline-{os.getpid()}-", dir=parent) as tmp:
        yield tmp


def _amount(n):
    if n and n % (1 << 20) == 0:
        return f"{n >> 20} MiB"
    if n and n % 1024 == 0:
        return f"{n >> 10} KiB"
    return f"{n} bytes"


def run_bounded(args, limit=TIME_LIMIT, capture_limit=CAPTURE_LIMIT, stderr=subprocess.PIPE,
                **kwargs):
    """Runs args as subprocess.run(args, stdout=PIPE, stderr=stderr, ...)
    would, standard input /dev/null unless told otherwise, in a process
    group of its own: once the command has run for limit seconds, or written
    more than capture_limit bytes to a stream, the group is killed and a
    Failure raised that says which. stderr may be PIPE or STDOUT."""
    kwargs.setdefault("stdin", subprocess.DEVNULL)
    with subprocess.Popen(args, stdout=subprocess.PIPE, stderr=stderr, start_new_session=True,
                          **kwargs) as p:
        names = {p.stdout: "standard output"}
        if p.stderr is not None:
            names[p.stderr] = "standard error"
        streams = {name: bytearray() for name in names.values()}
        deadline = time.monotonic() + limit
        overflowed = None
        with selectors.DefaultSelector() as selector:
            for f in names:
                os.set_blocking(f.fileno(), False)
                selector.register(f, selectors.EVENT_READ)
            while selector.get_map() and overflowed is None and time.monotonic() < deadline:
                for key, _ in selector.select(deadline - time.monotonic()):
                    chunk = os.read(key.fileobj.fileno(), 1 << 16)
                    if not chunk:
                        selector.unregister(key.fileobj)
                        continue
                    name = names[key.fileobj]
                    streams[name] += chunk
                    if len(streams[name]) > capture_limit:
                        overflowed = name
            ended = not selector.get_map()
        status = None
        if ended and overflowed is None:
            try:
                status = p.wait(max(deadline - time.monotonic(), 0))
            except subprocess.TimeoutExpired:
                pass
        if status is None:
            # Not reaped yet, so that its group is still its own.
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
            if overflowed is not None:
                raise Failure(f"{args[0]} wrote more than {_amount(capture_limit)} to its "
                              f"{overflowed} and was killed")
            raise Failure(f"{args[0]} outlived its limit of {limit} s and was killed")
    return subprocess.CompletedProcess(args, status, bytes(streams["standard output"]),
                                       bytes(streams["standard error"])
                                       if "standard error" in streams else None)


def raise_any(failures):
    """Raises the failures collected, one a line, if there are any."""
    if failures:
        raise Failure("\n".join(failures))


def run(main):
    """Runs main, and exits with 1 after printing the failure it raised."""
    try:
        main()
    except Failure as e:
        print(f"FAIL: {e}")
        sys.exit(1)
