"""What the tests that run a tool as a user's machine would share: the
failure they raise, a PATH that lacks some programs, and how a test script
ends on failures. Imported by the scripts beside it."""

import os
import re
import sys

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
