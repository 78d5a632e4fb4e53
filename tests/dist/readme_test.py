#!/usr/bin/env python3
"""Checks that what the README shows is what the built command does.

Usage:
  readme_test.py examples SOURCE_DIR BINARY [EMULATOR]
  readme_test.py hook SOURCE_DIR BINARY [EMULATOR]
  readme_test.py quick-start SOURCE_DIR

EMULATOR, in a build for another architecture, is the program that runs its
binaries with its options, as words separated by spaces; BINARY is started
through it.

A checked block of README.md is a fenced code block right after a marker line
"<!-- checked: KIND -->", blank lines between them allowed:

  file PATH        the block is the exact text of PATH in the source tree;
  session          the block is a shell session, run from the top of the
                   source tree: "$ cd DIR", "$ plumbline ARGS..." (or
                   "$ plumbline-explain ARGS...", the binary beside BINARY)
                   followed by the exact lines it writes (standard output
                   and standard error together, since it writes to only one
                   of them), and
                   "$ echo $?" followed by the exit status of the last run;
  pre-commit hook  the block is a git pre-commit hook;
  quick start      the block is the lines a newcomer types first, at the top
                   of a clone.

`examples` checks every file and session block, and that the sessions show
all three exit statuses 0, 1 and 2. `hook` checks that the hook is
tools/git-pre-commit, installs it in a scratch repository and commits
through it, case by case; it exits with 77 (skipped) without git.
`quick-start` does what a newcomer does: in a fresh clone of the commit under
test (commit_under_test.sh) and a fresh shell (sh, with a HOME of its own and
no plumbline on PATH), it runs the quick start's lines as they stand, each of
which must succeed, and then, in the same shell, the commands of the first
session as they stand; what they write must be the session's lines. Last,
where man is installed, `man plumbline` in that shell must show the manual
of the clone's build (where it is not, it says so and goes without). The
build runs PLUMBLINE_TEST_JOBS jobs (JOBS, 2 by default). It exits with 77
(skipped) without git.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys

from scratch_env import Failure, path_of_links, run_bounded, scratch_dir

MARKER = re.compile(r"^<!-- checked: (.+?) -->$")
FENCE = re.compile(r"^(```+|~~~+)")


def raise_failures(failures):
    if failures:
        raise Failure("\n".join(failures))


def checked_blocks(readme_path):
    """Yields (line number of the marker, kind, lines of the block)."""
    with open(readme_path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        m = MARKER.match(lines[i])
        i += 1
        if not m:
            continue
        marker_line = i
        while i < len(lines) and lines[i] == "":
            i += 1
        fence = FENCE.match(lines[i]) if i < len(lines) else None
        if not fence:
            raise Failure(f"README.md:{marker_line}: no fenced block after the marker")
        i += 1
        start = i
        while i < len(lines) and not lines[i].startswith(fence.group(1)):
            i += 1
        if i == len(lines):
            raise Failure(f"README.md:{marker_line}: the fenced block is not closed")
        yield marker_line, m.group(1), lines[start:i]
        i += 1


def check_file(source_dir, where, path, block):
    with open(os.path.join(source_dir, path), "rb") as f:
        actual = f.read()
    shown = "".join(line + "\n" for line in block).encode("utf-8")
    if actual != shown:
        raise Failure(f"README.md:{where}: the block differs from {path}")


def run_session(source_dir, command, where, block):
    """Runs the session; returns the statuses that it shows with echo $?."""
    cwd = source_dir
    shown_statuses = []
    status = None
    i = 0
    while i < len(block):
        line = block[i]
        i += 1
        if not line.startswith("$ "):
            raise Failure(f"README.md:{where}: output without a command: {line!r}")
        words = shlex.split(line[2:])
        if words[:1] == ["cd"] and len(words) == 2:
            cwd = os.path.normpath(os.path.join(cwd, words[1]))
            if not os.path.isdir(cwd):
                raise Failure(f"README.md:{where}: no directory {words[1]}")
        elif words == ["echo", "$?"]:
            if status is None or i == len(block):
                raise Failure(f"README.md:{where}: echo $? needs a run before and a status after")
            if block[i] != str(status):
                raise Failure(
                    f"README.md:{where}: shows status {block[i]}, the run gave {status}")
            shown_statuses.append(status)
            i += 1
        elif words[:1] in (["plumbline"], ["plumbline-explain"]):
            shown = []
            while i < len(block) and not block[i].startswith("$ "):
                shown.append(block[i])
                i += 1
            explain = words[0] == "plumbline-explain"
            binary = command[:-1] + [os.path.join(os.path.dirname(command[-1]), words[0])
                                     if explain else command[-1]]
            r = run_bounded(binary + words[1:], cwd=cwd)
            status = r.returncode
            # plumbline writes its success line alone to standard output,
            # plumbline-explain everything but its error line.
            on_stdout = status in (0, 1) if explain else status == 0
            if (r.stderr if on_stdout else r.stdout) != b"":
                raise Failure(f"README.md:{where}: {line[2:]} wrote to the other stream too")
            expected = "".join(s + "\n" for s in shown).encode("utf-8")
            if r.stdout + r.stderr != expected:
                raise Failure(
                    f"README.md:{where}: {line[2:]} in {os.path.relpath(cwd, source_dir)} "
                    f"printed\n{(r.stdout + r.stderr).decode('utf-8', 'replace')}"
                    f"but the README shows\n{expected.decode('utf-8')}")
        else:
            raise Failure(f"README.md:{where}: a command the check does not know: {line!r}")
    return shown_statuses


def check_examples(source_dir, command):
    statuses = set()
    checked = 0
    for where, kind, block in checked_blocks(os.path.join(source_dir, "README.md")):
        if kind.startswith("file "):
            check_file(source_dir, where, kind[len("file "):], block)
        elif kind == "session":
            statuses.update(run_session(source_dir, command, where, block))
        elif kind in ("pre-commit hook", "quick start"):
            continue  # the hook and quick start checks run them
        else:
            raise Failure(f"README.md:{where}: unknown kind of checked block: {kind}")
        checked += 1
    if statuses != {0, 1, 2}:
        raise Failure(f"the README's sessions show the statuses {sorted(statuses)}, "
                      "not all of 0, 1 and 2")
    print(f"{checked} checked blocks of README.md agree with the command")


def git(repo, *args, check=True):
    r = run_bounded(["git", "-C", repo, "-c", "user.name=t", "-c", "user.email=t@t"] + list(args))
    r.stdout, r.stderr = (b.decode("utf-8", "replace") for b in (r.stdout, r.stderr))
    if check and r.returncode != 0:
        raise Failure(f"git {' '.join(args)} failed: {r.stderr}")
    return r


def check_hook(source_dir, command):
    """Commits through the README's hook in a scratch repository, case by
    case; each case names what the index and the working tree hold."""
    if shutil.which("git") is None:
        print("SKIP: git is not installed")
        sys.exit(77)
    hooks = [b for _, kind, b in checked_blocks(os.path.join(source_dir, "README.md"))
             if kind == "pre-commit hook"]
    if len(hooks) != 1:
        raise Failure(f"README.md has {len(hooks)} checked pre-commit hooks, not one")
    hook_text = "".join(line + "\n" for line in hooks[0])
    with open(os.path.join(source_dir, "tools", "git-pre-commit"), encoding="utf-8") as f:
        if f.read() != hook_text:
            raise Failure("the README's pre-commit hook differs from tools/git-pre-commit")
    examples = os.path.join(source_dir, "examples")

    def example(name, doc):
        with open(os.path.join(examples, name, ".brindle", doc), encoding="utf-8") as f:
            return f.read()

    consistent = {d: example("consistent", d) for d in ("ROADMAP.md", "REQUIREMENTS.md")}
    drifting = {d: example("drifting", d) for d in ("ROADMAP.md", "REQUIREMENTS.md")}
    with scratch_dir() as tmp:
        bindir, repo = os.path.join(tmp, "bin"), os.path.join(tmp, "repo")
        # The hook's own temporary files go here, to be found if left behind;
        # its name holds a space.
        hook_tmp = os.path.join(tmp, "hook tmp")
        os.mkdir(bindir)
        os.mkdir(hook_tmp)
        plumbline = os.path.join(bindir, "plumbline")
        if len(command) == 1:
            os.symlink(command[0], plumbline)
        else:
            # The hook runs `plumbline` by name: under an emulator, a script
            # that starts the binary through it.
            with open(plumbline, "w", encoding="utf-8") as f:
                f.write(f'#!/bin/sh\nexec {shlex.join(command)} "$@"\n')
            os.chmod(plumbline, 0o755)
        # A plumbline that kills the hook that runs it, as an interrupt would.
        killer = os.path.join(tmp, "killer")
        os.mkdir(killer)
        with open(os.path.join(killer, "plumbline"), "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\n"
                    "p=$PPID\n"
                    "while [ \"$p\" -gt 1 ]; do\n"
                    "  case $(tr '\\0' ' ' </proc/$p/cmdline) in\n"
                    "    *hooks/pre-commit*) kill -TERM \"$p\"; exit 1 ;;\n"
                    "  esac\n"
                    "  p=$(sed 's/.*) . //' /proc/$p/stat | cut -d ' ' -f 1)\n"
                    "done\n"
                    "exit 3\n")
        os.chmod(os.path.join(killer, "plumbline"), 0o755)
        path = os.environ["PATH"]
        os.environ["PATH"] = bindir + os.pathsep + path
        os.environ["HOME"] = tmp
        os.environ["GIT_CONFIG_NOSYSTEM"] = "1"
        os.environ["TMPDIR"] = hook_tmp
        git(tmp, "init", "-q", repo)
        hook = os.path.join(repo, ".git", "hooks", "pre-commit")

        def install(text):
            with open(hook, "w", encoding="utf-8") as f:
                f.write(text)
            os.chmod(hook, 0o755)

        def write(docs, where=".brindle"):
            os.makedirs(os.path.join(repo, where), exist_ok=True)
            for doc, text in docs.items():
                with open(os.path.join(repo, where, doc), "w", encoding="utf-8") as f:
                    f.write(text)

        failures = []

        def commit(case, made, lines=(), absent=(), options=()):
            """Commits what is staged (with git commit's options); the commit
            must be made or refused as told, what the hook writes hold each of
            lines and none of absent, and the hook must leave no file behind."""
            before = git(repo, "rev-parse", "-q", "--verify", "HEAD", check=False).stdout
            r = git(repo, "commit", "-q", *options, "-m", case, check=False)
            after = git(repo, "rev-parse", "-q", "--verify", "HEAD", check=False).stdout
            out = (r.stdout + r.stderr).split("\n")
            problems = []
            if (r.returncode == 0 and after != before) != made:
                problems.append("was made" if r.returncode == 0 else "was refused")
            problems += [f"no line {line!r}" for line in lines if line not in out]
            problems += [f"a line {line!r}" for line in absent if line in out]
            left = os.listdir(hook_tmp)
            if left:
                problems.append(f"left behind in TMPDIR: {left}")
                for name in left:
                    shutil.rmtree(os.path.join(hook_tmp, name), ignore_errors=True)
            if problems:
                failures.append(f"{case}: {'; '.join(problems)}, in:\n" + "\n".join(out))

        ok = "✓ 4 requirements consistent with roadmap"
        drift = "requirements drift detected (2):"
        refused = ("plumbline hook: commit refused; plumbline checked the documents as staged "
                   "(git diff --cached)")
        try:
            install(hook_text)

            write(consistent)
            git(repo, "add", ".brindle")
            commit("consistent plans", True, [ok])

            with open(os.path.join(repo, "notes.txt"), "w", encoding="utf-8") as f:
                f.write("not a planning document\n")
            git(repo, "add", "notes.txt")
            commit("a change beside the plans", True, absent=[ok])

            # Staged drift, the working tree consistent again.
            write(drifting)
            git(repo, "add", ".brindle")
            write(consistent)
            commit("staged drift, consistent working tree", False, [drift, refused])

            # A consistent change staged, the working tree drifting.
            git(repo, "reset", "-q")
            write({"ROADMAP.md": consistent["ROADMAP.md"] + "\n## Notes\n"})
            git(repo, "add", ".brindle")
            write(drifting)
            commit("consistent change staged, drifting working tree", True, [ok])
            # git commit -a stages the drift into an index of its own, which
            # the hook must read.
            commit("git commit -a of the drift", False, [drift, refused], options=["-a"])
            git(repo, "checkout", "-q", "--", ".brindle")

            # Interrupted: the hook is killed while plumbline runs.
            write({"ROADMAP.md": consistent["ROADMAP.md"] + "\n## More notes\n"})
            git(repo, "add", ".brindle")
            os.environ["PATH"] = killer + os.pathsep + path
            commit("the hook killed", False)
            # No plumbline to run.
            os.environ["PATH"] = path_of_links(os.path.join(tmp, "no-plumbline"))
            commit("no plumbline on PATH", False, ["plumbline hook: no plumbline on PATH"])
            os.environ["PATH"] = bindir + os.pathsep + path
            git(repo, "reset", "-q", "--hard")

            # Only one of the two: plumbline cannot open the other.
            git(repo, "rm", "-q", ".brindle/REQUIREMENTS.md")
            commit("the table removed", False, [
                'plumbline: parse requirements ".brindle/REQUIREMENTS.md": '
                "open .brindle/REQUIREMENTS.md: no such file or directory", refused])

            # Both removed.
            git(repo, "rm", "-q", ".brindle/ROADMAP.md")
            commit("the plans removed", True, [
                "plumbline hook: the commit holds neither .brindle/ROADMAP.md nor "
                ".brindle/REQUIREMENTS.md: nothing to check"])

            # Documents elsewhere, in a directory whose name holds a space; the
            # hook told so in its two lines at the top.
            lines = hook_text.split("\n")
            for name, doc in (("roadmap", "ROADMAP.md"), ("requirements", "REQUIREMENTS.md")):
                at = [i for i, line in enumerate(lines) if line.startswith(name + "=")]
                if len(at) != 1:
                    raise Failure(f"the README's hook sets {name} on {len(at)} lines, not one")
                lines[at[0]] = f"{name}='our plans/{doc}'"
            install("\n".join(lines))
            write(consistent, "our plans")
            git(repo, "add", "our plans")
            commit("plans with a space in their path", True, [ok])
            write(drifting, "our plans")
            git(repo, "add", "our plans")
            write(consistent, "our plans")
            commit("staged drift with a space in its path", False, [drift, refused])
        except Failure as e:
            # A step the cases need failed: what failed before it tells why.
            failures.append(str(e))
        raise_failures(failures)
    print("the README's pre-commit hook checks the plans as staged, refuses drift and "
          "lets the rest through")


def check_quick_start(source_dir):
    source_dir = os.path.abspath(source_dir)
    if shutil.which("git") is None:
        print("SKIP: git is not installed")
        sys.exit(77)
    blocks = list(checked_blocks(os.path.join(source_dir, "README.md")))
    starts = [(where, b) for where, kind, b in blocks if kind == "quick start"]
    sessions = [(where, b) for where, kind, b in blocks if kind == "session"]
    if len(starts) != 1 or not sessions or sessions[0][0] < starts[0][0]:
        raise Failure("README.md needs one checked quick start, and a checked session after it")
    (_, start), (where, session) = starts[0], sessions[0]
    commands = [line[2:] for line in session if line.startswith("$ ")]
    shown = "".join(line + "\n" for line in session if not line.startswith("$ "))
    commit = subprocess.run(
        ["sh", os.path.join(os.path.dirname(os.path.abspath(__file__)), "commit_under_test.sh"),
         source_dir], check=True, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE
    ).stdout.decode().strip()
    with scratch_dir() as tmp:
        clone, home = os.path.join(tmp, "plumbline"), os.path.join(tmp, "home")
        os.mkdir(home)
        git(tmp, "clone", "-q", "--no-checkout", source_dir, clone)
        git(clone, "checkout", "-q", "-B", "under-test", commit)
        marker = "--- the quick start is done ---"
        man_marker = "--- the session is done ---"
        # Each quick start line must succeed (set -e); the session's commands
        # may fail, as the ones that show status 1 or 2 do.
        script = "set -e\n" + "".join(line + "\n" for line in start) + \
            f"set +e\necho '{marker}'\n" + "".join(c + "\n" for c in commands) + \
            f"echo '{man_marker}'\n" + \
            "if command -v man >/dev/null; then man -w plumbline; MANPAGER=cat man plumbline\n" + \
            "else echo 'no man'; fi\n"
        env = {"PATH": path_of_links(os.path.join(tmp, "path")), "HOME": home,
               "LANG": "C.UTF-8", "TERM": "dumb",
               "JOBS": os.environ.get("PLUMBLINE_TEST_JOBS", "2")}
        r = subprocess.run(["sh", "-c", script], cwd=clone, env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        out = r.stdout.decode("utf-8", "replace")
        _, found, after = out.partition(marker + "\n")
        if not found:
            raise Failure(f"the quick start's lines failed (status {r.returncode}):\n{out[-3000:]}")
        after, _, man = after.partition(man_marker + "\n")
        if after != shown:
            raise Failure(f"README.md:{where}: after the quick start, the first session "
                          f"printed\n{after}but the README shows\n{shown}")
        if man == "no man\n":
            print("man is not installed: man plumbline was not tried")
        else:
            page = os.path.join(clone, "build", "man", "man1", "plumbline.1")
            found, _, shown_page = man.partition("\n")
            if found != page or "plumbline - check a requirements table against its roadmap" \
                    not in shown_page:
                raise Failure(f"after the quick start, man plumbline finds {found}, not {page}, "
                              f"or does not show its NAME:\n{man[:2000]}")
    print("the quick start's lines, and after them the first session, run as the README shows; "
          "man plumbline shows the manual built")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "quick-start":
        try:
            check_quick_start(sys.argv[2])
        except Failure as e:
            print(f"FAIL: {e}")
            sys.exit(1)
        return
    if len(sys.argv) not in (4, 5) or sys.argv[1] not in ("examples", "hook"):
        sys.exit(__doc__)
    what, source_dir, binary = sys.argv[1:4]
    command = (sys.argv[4].split() if len(sys.argv) == 5 else []) + [binary]
    try:
        (check_examples if what == "examples" else check_hook)(source_dir, command)
    except Failure as e:
        print(f"FAIL: {e}")
        sys.exit(1)


if __name__ == "__main__":
    main()
