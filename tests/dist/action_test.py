#!/usr/bin/env python3
"""Runs the CI action (action.yml) as a GitHub runner would, on scratch repositories.

Usage: action_test.py SOURCE_DIR

The action's own checkout is a copy of SOURCE_DIR. Each case makes a scratch
repository holding some planning documents and runs the action's steps in
it: the inputs resolved into each step's environment as the runner resolves
`${{ inputs.NAME }}` (the given value or the input's default), and
`${{ github.action_ref }}` and `${{ github.action_repository }}` as the ref
and repository the case takes the action from; the runner's variables set
(GITHUB_WORKSPACE, GITHUB_ACTION_PATH, RUNNER_TEMP, RUNNER_OS, RUNNER_ARCH,
GITHUB_SERVER_URL, GITHUB_STEP_SUMMARY, and GITHUB_ACTION_REF and
GITHUB_ACTION_REPOSITORY empty, as the runner leaves them in a composite
action); and the step's script run by bash as the runner runs it. A case
checks the status, and so whether the job fails, what was written, and the
job summary.

Taken at a branch, the cases also check the exact workflow commands that
annotate the outcome, where the runner takes them: each drifting row an
error on its line of the table, for a table with an identifier on a
consistent row and on drifting rows, one that is a prefix of another, a
lower-case one, CRLF lines, a line of prose that names identifiers, and
paths with a space, with a percent sign, a colon, a comma and a line feed;
more than ten drifting rows give ten errors on the table's first ten rows
and a notice that counts the rest in the right number; an error outcome
gives one error. The job summary lists the drifting rows in the table's
order, each linked to its line, and 25,000 of them stop just below 1 MiB
with a line that counts the rest.

Taken at a branch, the action builds plumbline and plumbline-explain, once
in a RUNNER_TEMP those cases share. Taken at the release tag, it downloads
from a release server on 127.0.0.1 (GITHUB_SERVER_URL) and checks against
the sums the case commits in the action's checkout (dist/SHA256SUMS): with
a PATH that holds no compiler and a RUNNER_TEMP of its own, it runs the
tarball of this machine's processor; with RUNNER_ARCH of the other
processor, that one's; a tarball that does not match fails and is never
run; without a release for the processor, where the download fails, or
where the tarball holds no plumbline-explain, the action builds. A release
whose programs note their runs shows that each runs once; its
plumbline-explain, standing in with lines a case gives, shows the warnings
for lines that look meant but do not count, their notice, and their rows in
the summary, escaped as Markdown, cut below 1 MiB. Exits with 77 (skipped)
without PyYAML, or on a processor that has no release.
"""

import hashlib
import http.server
import io
import os
import platform
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import threading
import urllib.parse

from scratch_env import BUILD_TOOLS, Failure, path_of_links, run, run_bounded, scratch_dir

try:
    import yaml
except ImportError:
    print("SKIP: PyYAML (python3-yaml) is not installed")
    sys.exit(77)

SHA = "0123456789abcdef0123456789abcdef01234567"
INPUT = re.compile(r"^\$\{\{ inputs\.([A-Za-z0-9_-]+) \}\}$")
# The expressions of the github context the action may pass to its steps.
GITHUB = re.compile(r"^\$\{\{ github\.(action_ref|action_repository) \}\}$")


def load_action(source_dir):
    """Returns the action's inputs' defaults and its steps, checked for what
    the emulation below relies on and for expressions spliced into scripts."""
    with open(os.path.join(source_dir, "action.yml"), encoding="utf-8") as f:
        action = yaml.safe_load(f)
    if action["runs"]["using"] != "composite":
        raise Failure("action.yml is not a composite action")
    defaults = {name: spec.get("default", "") for name, spec in action["inputs"].items()}
    steps = action["runs"]["steps"]
    for step in steps:
        if step.get("shell") != "bash" or "run" not in step:
            raise Failure(f"a step that is not a bash script: {step}")
        if "${{" in step["run"]:
            raise Failure(f"an expression inside a script; pass it through env: {step['run']!r}")
        for var, value in step.get("env", {}).items():
            m = INPUT.match(str(value))
            if not (m and m.group(1) in defaults) and not GITHUB.match(str(value)):
                raise Failure(f"env {var}: {value!r} is neither an input nor github.action_*")
    return defaults, steps


def run_action(action_dir, runner_temp, workspace, defaults, steps, inputs, runner=None, path=None):
    """Runs the steps in order as the runner does; returns the status of the
    first failing step, or 0, and everything written. runner holds the
    github context's action_ref and action_repository and the runner's
    variables that differ from case to case (RUNNER_ARCH,
    GITHUB_SERVER_URL, GITHUB_STEP_SUMMARY); path is the PATH."""
    unknown = set(inputs) - set(defaults)
    if unknown:
        raise Failure(f"the action has no inputs {sorted(unknown)}")
    values = {**defaults, **inputs}
    runner = {"action_ref": "main", "action_repository": "example/plumbline", **(runner or {})}
    output = ""
    for step in steps:
        env = {
            "PATH": path or os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.environ.get("HOME", "/root"),
            "GITHUB_ACTIONS": "true",
            "CI": "true",
            "GITHUB_WORKSPACE": workspace,
            "GITHUB_ACTION_PATH": action_dir,
            # Left empty inside a composite action's steps (a runner bug).
            "GITHUB_ACTION_REF": "",
            "GITHUB_ACTION_REPOSITORY": "",
            "RUNNER_TEMP": runner_temp,
            "RUNNER_OS": "Linux",
            "RUNNER_ARCH": "X64",
            "GITHUB_SERVER_URL": "http://127.0.0.1:9",
            # The calling repository and the commit checked, for the job
            # summary's links.
            "GITHUB_REPOSITORY": "example/project",
            "GITHUB_SHA": SHA,
            # This test's share of the machine's cores for the build.
            "CMAKE_BUILD_PARALLEL_LEVEL": os.environ.get("PLUMBLINE_TEST_JOBS", "2"),
        }
        env.update({k: v for k, v in runner.items() if k.isupper()})
        for var, value in step.get("env", {}).items():
            m = INPUT.match(str(value))
            env[var] = values[m.group(1)] if m else runner[GITHUB.match(str(value)).group(1)]
        script = os.path.join(runner_temp, "step.sh")
        with open(script, "w", encoding="utf-8") as f:
            f.write(step["run"])
        # A step may build plumbline: far less than the test's 900 s.
        r = run_bounded(["bash", "--noprofile", "--norc", "-eo", "pipefail", script], limit=600,
                        cwd=workspace, env=env, stderr=subprocess.STDOUT)
        output += r.stdout.decode("utf-8", "replace")
        if r.returncode != 0:
            return r.returncode, output
    return 0, output


def scratch_repository(root, name, documents):
    """A directory holding the given files (path to the example project's
    .brindle/ document that it copies, or to the file's bytes)."""
    repo = os.path.join(root, name)
    for path, origin in documents.items():
        os.makedirs(os.path.dirname(os.path.join(repo, path)), exist_ok=True)
        if isinstance(origin, bytes):
            with open(os.path.join(repo, path), "wb") as f:
                f.write(origin)
        else:
            shutil.copyfile(origin, os.path.join(repo, path))
    if shutil.which("git"):
        subprocess.run(["git", "init", "-q", repo], check=True)
    return repo


def copy_checkout(source_dir, action_dir):
    """The action's checkout as the runner has it: the source tree without
    build trees, release output or git's data, into which a case commits
    release sums of its own."""
    def ignore(directory, names):
        if os.path.samefile(directory, source_dir):
            return [n for n in names if n.startswith("build") or n in (".git", "out", "dist")]
        return []
    shutil.copytree(source_dir, action_dir, ignore=ignore, symlinks=True)


def make_tarball(path, top, programs):
    """A release tarball at path: top/bin/NAME holding the bytes of each
    program of programs (NAME to bytes)."""
    with tarfile.open(path, "w:gz") as tar:
        for name, program in programs.items():
            info = tarfile.TarInfo(f"{top}/bin/{name}")
            info.size, info.mode = len(program), 0o755
            tar.addfile(info, io.BytesIO(program))
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Releases:
    """A release server on 127.0.0.1, as GITHUB_SERVER_URL names it: serves
    a scratch directory laid out as OWNER/NAME/releases/download/TAG/FILE,
    and keeps the paths asked for."""

    def __init__(self, root):
        self.root, self.asked = root, []
        asked = self.asked

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=root, **kwargs)

            def log_message(self, format, *args):
                asked.append(self.path)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def publish(self, repository, tag, name, programs):
        directory = os.path.join(self.root, repository, "releases", "download", tag)
        os.makedirs(directory, exist_ok=True)
        return make_tarball(os.path.join(directory, name), name[: -len(".tar.gz")], programs)


def link(server, path, line):
    """The address of line of the calling repository's file at path, at the
    commit checked, as the job summary links it."""
    return f"{server}/example/project/blob/{SHA}/{urllib.parse.quote(path, safe='/~')}#L{line}"


def drift_summary(server):
    return f"""## plumbline: .brindle/REQUIREMENTS.md

requirements drift detected (2):

| Row | Identifier | Status | Expected status | Direction |
| --- | --- | --- | --- | --- |
| [6]({link(server, ".brindle/REQUIREMENTS.md", 6)}) | REQ-2 | Pending | Complete | forward |
| [7]({link(server, ".brindle/REQUIREMENTS.md", 7)}) | REQ-3 | Complete | Pending | reverse |

"""


ERROR_SUMMARY = """## plumbline: .brindle/REQUIREMENTS.md

```
plumbline: no REQ rows found in .brindle/REQUIREMENTS.md
```

"""
# A path with a run of three backticks: the fence around the error is longer.
FENCE_SUMMARY = """## plumbline: .brindle/REQUIREMENTS.md

````
plumbline: parse roadmap "no```such/ROADMAP.md": open no```such/ROADMAP.md: no such file or directory
````

"""
CONSISTENT_SUMMARY = """## plumbline: .brindle/REQUIREMENTS.md

✓ 4 requirements consistent with roadmap

"""
LIMIT = 1048576  # GitHub's limit of a step's summary: it takes none this long or longer


def summary_rows(text):
    """The identifiers and linked lines of the drifting rows' table of a job
    summary, in its order."""
    return [(m.group(2), int(m.group(1))) for m in
            re.finditer(r"^\| \[([0-9]+)\]\([^)]*#L\1\) \| (\S+) \| Pending \| Complete \| forward \|$",
                        text, re.M)]


def rows_in_order(count, cut=None):
    """A check of a job summary that lists count drifting rows REQ-1, REQ-2, ...
    on lines 3, 4, ... of the table, in that order, each linked to its line:
    all of them, or, with cut, as many as fit below GitHub's limit with
    little room to spare, and then the line that counts the rest."""
    def problem(text):
        rows = summary_rows(text)
        if rows != [(f"REQ-{n}", n + 2) for n in range(1, len(rows) + 1)]:
            return f"rows not REQ-1, REQ-2, ... on lines 3, 4, ...: {rows[:12]}"
        size = len(text.encode())
        if cut is None:
            return None if len(rows) == count else f"{len(rows)} rows, not {count}"
        if not LIMIT - 4096 < size < LIMIT:
            return f"{size} bytes, not just below {LIMIT}"
        end = (f"Left out here, to keep this summary below GitHub's limit of 1 MiB: {count - len(rows)} "
               f"{cut}. The step's log holds them all.\n\n")
        return None if text.endswith(end) else f"does not end with {end!r}: {text[-300:]!r}"
    return problem


def main():
    source_dir = os.path.abspath(sys.argv[1])
    defaults, steps = load_action(source_dir)
    examples = os.path.join(source_dir, "examples")
    with open(os.path.join(source_dir, "CMakeLists.txt"), encoding="utf-8") as f:
        version = re.search(r"^project\(plumbline VERSION ([0-9.]+)", f.read(), re.M).group(1)
    tag = f"v{version}"

    def plans(example):
        base = os.path.join(examples, example, ".brindle")
        return {".brindle/ROADMAP.md": os.path.join(base, "ROADMAP.md"),
                ".brindle/REQUIREMENTS.md": os.path.join(base, "REQUIREMENTS.md")}

    # A path with a space and shell syntax in it, given as inputs, stays a path.
    odd = "plans dir/$(touch injected) `touch injected`;"
    consistent, drifting = plans("consistent"), plans("drifting")
    built = "plumbline: building it from source: the action was taken at 'main', not at the release tag " + tag
    forward = "title=plumbline%3A forward drift::{}: status=Pending, expected=Complete (direction=forward)"
    reverse = ("title=plumbline%3A reverse drift::{}: status=Complete, expected=Pending "
               "(milestone not COMPLETE in ROADMAP) (direction=reverse)")

    def errors(file, *rows):
        """The error commands of drift lines (line number, forward or
        reverse, identifier) on the table at file, its property escaped."""
        return [f"::error file={file},line={line},{form.format(id_)}" for line, form, id_ in rows]

    def drift_notice(more, total, where="job summary"):
        verb = "requirement drifts" if more == 1 else "requirements drift"
        return (f"::notice title=plumbline::{more} more {verb} than the 10 marked on their rows; "
                f"the {where} lists all {total}")

    # A table with CRLF lines whose identifiers stand on more rows than one,
    # on prose and inside each other: REQ-2 on a consistent row, then on
    # another that drifts; REQ-20, which holds REQ-2; req-3, written in
    # lower case, which drifts, and REQ-3, which does not; REQ-5 on two rows
    # that drift alike; REQ-6 and REQ-7 with bars and a tab beside them.
    crowded = b"".join(line + b"\r\n" for line in [
        b"# Requirements", b"", b"REQ-2 is the report, req-3 ships it.",         # 1-3
        b"| ID | Requirement | Phase | Status |", b"|----|----|----|----|",       # 4-5
        b"| REQ-2 | Print a report | v0.2 | Complete |",                          # 6
        b"| REQ-20 | Print a summary | v0.2 | Pending |",                         # 7
        b"| REQ-2 | Print it again | v0.2 | Pending |",                           # 8
        b"| req-3 | Ship a .deb | v0.3 | Complete |",                             # 9
        b"| REQ-3 | Ship a tarball | v0.3 | Pending |",                           # 10
        b"| REQ-5 | Read A | v0.1 | Pending |", b"| REQ-5 | Read B | v0.1 | Pending |",  # 11-12
        b"|REQ-6|Tight|v0.1|Pending|", b"| REQ-7\t| Tab | v0.1 | Pending |",       # 13-14
    ])
    crowded_errors = [(7, forward, "REQ-20"), (8, forward, "REQ-2"), (9, reverse, "req-3"),
                      (11, forward, "REQ-5"), (12, forward, "REQ-5"), (13, forward, "REQ-6"),
                      (14, forward, "REQ-7")]

    # Tables of N drifting rows, REQ-1 to REQ-N on lines 3 to N + 2: the
    # first ten rows of the table are marked, not the first ten of the
    # report, which sorts REQ-1, REQ-10, REQ-100, ... before REQ-2.
    head = b"| ID | R | Phase | Status |\n|--|--|--|--|\n"

    def table(count):
        return head + b"".join(b"| REQ-%d | R | v0.1 | Pending |\n" % n for n in range(1, count + 1))

    first_ten = [(n + 2, forward, f"REQ-{n}") for n in range(1, 11)]
    # A table's path that holds what a property escapes.
    escaped = "50%, a:b\r\nc/REQS.md"
    roadmap = {".brindle/ROADMAP.md": drifting[".brindle/ROADMAP.md"]}
    source_cases = [
        # name, documents, inputs, status, lines of the command's output,
        # the workflow commands that annotate the outcome, and the job
        # summary (not kept, its text, or a check of it)
        ("consistent", consistent, {}, 0, ["✓ 4 requirements consistent with roadmap"], [], None),
        ("drifting", drifting, {}, 1, ["requirements drift detected (2):"],
         errors(".brindle/REQUIREMENTS.md", (6, forward, "REQ-2"), (7, reverse, "REQ-3")),
         drift_summary("http://127.0.0.1:9")),
        ("given-paths", {f"{odd}/ROADMAP.md": consistent[".brindle/ROADMAP.md"],
                         f"{odd}/REQS.md": consistent[".brindle/REQUIREMENTS.md"]},
         {"roadmap": f"{odd}/ROADMAP.md", "requirements": f"{odd}/REQS.md"},
         0, ["✓ 4 requirements consistent with roadmap"], [], None),
        ("given-paths-drifting", {"docs/roadmap.md": drifting[".brindle/ROADMAP.md"],
                                  ".brindle/REQUIREMENTS.md": drifting[".brindle/REQUIREMENTS.md"]},
         {"roadmap": "docs/roadmap.md"}, 1,
         ["  REQ-2: status=Pending, expected=Complete (direction=forward)"],
         errors(".brindle/REQUIREMENTS.md", (6, forward, "REQ-2"), (7, reverse, "REQ-3")), None),
        ("rows-told-apart", {**roadmap, "plans dir/REQUIREMENTS.md": crowded},
         {"requirements": "plans dir/REQUIREMENTS.md"}, 1, ["requirements drift detected (7):"],
         errors("plans dir/REQUIREMENTS.md", *crowded_errors), None),
        # plumbline-explain writes the path as it is, line feed and all.
        ("path-escaped", {**roadmap, escaped: table(2)}, {"requirements": f"./{escaped}"}, 1,
         ["requirements drift detected (2):"],
         errors("50%25%2C a%3Ab%0D%0Ac/REQS.md", (3, forward, "REQ-1"), (4, forward, "REQ-2")), None),
        # An absolute path inside the repository is marked relative to its top.
        ("absolute-path", drifting, {"requirements": "{workspace}/.brindle/REQUIREMENTS.md"}, 1,
         ["requirements drift detected (2):"],
         errors(".brindle/REQUIREMENTS.md", (6, forward, "REQ-2"), (7, reverse, "REQ-3")), None),
        ("eleven-rows", {**roadmap, ".brindle/REQUIREMENTS.md": table(11)}, {}, 1,
         ["requirements drift detected (11):"],
         errors(".brindle/REQUIREMENTS.md", *first_ten) + [drift_notice(1, 11)], rows_in_order(11)),
        ("two-hundred-rows", {**roadmap, ".brindle/REQUIREMENTS.md": table(200)}, {}, 1,
         ["requirements drift detected (200):"],
         errors(".brindle/REQUIREMENTS.md", *first_ten) + [drift_notice(190, 200)], rows_in_order(200)),
        # More rows than a summary holds: cut below the limit, and so the
        # notice sends the reader to the log.
        ("twenty-five-thousand-rows", {**roadmap, ".brindle/REQUIREMENTS.md": table(25000)}, {}, 1,
         ["requirements drift detected (25000):"],
         errors(".brindle/REQUIREMENTS.md", *first_ten) + [drift_notice(24990, 25000, "step's log")],
         rows_in_order(25000, "more requirements that drift")),
        ("no-plans", {"README.md": os.path.join(source_dir, "README.md")},
         {}, 2, ['plumbline: parse roadmap ".brindle/ROADMAP.md": open .brindle/ROADMAP.md: '
                 "no such file or directory"],
         ['::error::plumbline: parse roadmap ".brindle/ROADMAP.md": open .brindle/ROADMAP.md: '
          "no such file or directory"], None),
        # The error line shows the path bare, line feed and all, and so writes
        # a line the runner would take for a workflow command; its error
        # command escapes it.
        ("workflow-command", consistent, {"roadmap": "x%\n::error::injected"}, 2,
         ["::error::injected: no such file or directory"],
         ['::error::plumbline: parse roadmap "x%25\\n::error::injected": '
          "open x%25%0A::error::injected: no such file or directory"], None),
    ]
    failures = []

    def check(name, repo, got, output, status, lines, summary=None, expected_summary=None):
        missing = [line for line in lines if line not in output.split("\n")]
        problem = None
        if summary is not None and callable(expected_summary):
            problem = expected_summary(read(summary) or "")
        elif expected_summary is not None and read(summary) != expected_summary:
            problem = f"is\n{read(summary)!r}, not\n{expected_summary!r}"
        if got != status or missing:
            failures.append(f"{name}: status {got} (expected {status}); "
                            f"expected the lines {missing!r} in:\n{output}")
        elif os.path.exists(os.path.join(repo, "injected")):
            failures.append(f"{name}: an input ran as shell code")
        elif os.path.exists(os.path.join(repo, "ran")):
            failures.append(f"{name}: a tarball that does not check was run")
        elif problem:
            failures.append(f"{name}: the job summary {problem}")
        else:
            print(f"{name}: status {got}, the job {'passes' if got == 0 else 'fails'}")
            return True
        return False

    def check_commands(name, output, lines, commands):
        if not commands_stopped(output, lines):
            failures.append(f"{name}: the command's output is not inside ::stop-commands::\n{output}")
        elif annotations(output) != commands:
            failures.append(f"{name}: the workflow commands are\n" + "\n".join(annotations(output))
                            + "\nnot\n" + "\n".join(commands))

    with scratch_dir() as tmp:
        action_dir = os.path.join(tmp, "action")
        copy_checkout(source_dir, action_dir)
        runner_temp = os.path.join(tmp, "runner-temp")
        os.mkdir(runner_temp)

        # Taken at a branch: the action builds plumbline and plumbline-explain
        # (once, in the shared RUNNER_TEMP) and runs them.
        for name, documents, inputs, status, lines, commands, summary_text in source_cases:
            repo = scratch_repository(tmp, name, documents)
            inputs = {k: v.replace("{workspace}", repo) for k, v in inputs.items()}
            summary = os.path.join(tmp, f"{name}.summary.md") if summary_text else None
            got, output = run_action(action_dir, runner_temp, repo, defaults, steps, inputs,
                                     runner={"GITHUB_STEP_SUMMARY": summary} if summary else None)
            if check(name, repo, got, output, status, lines + [built], summary, summary_text):
                check_commands(name, output, lines, commands)
        if failures:
            raise Failure("\n".join(failures))

        # The release of this version, published on a server on 127.0.0.1:
        # for this machine's processor a tarball of the programs just built,
        # for the other a stand-in that only says which it is; and their sums
        # committed in the action's checkout. A tarball published for
        # "tampered/plumbline" has the same name, other bytes, and would
        # leave a file named "ran" if it were run. One published for
        # "stand-in/plumbline" holds programs that note each run of theirs in
        # RUNNER_TEMP/runs and then run those just built, or, where the case
        # leaves lines in RUNNER_TEMP/explained, a plumbline-explain that
        # writes them (and fails with RUNNER_TEMP/explained.err, where there
        # is one). One for "old/plumbline" holds plumbline alone.
        processors = {"x86_64": "X64", "aarch64": "ARM64"}
        here = platform.machine()
        if here not in processors:
            print(f"SKIP: no release is made for {here}")
            sys.exit(77)
        other = next(p for p in processors if p != here)
        releases = Releases(os.path.join(tmp, "served"))
        build = os.path.join(runner_temp, "plumbline-build")
        programs = {}
        for program in ("plumbline", "plumbline-explain"):
            with open(os.path.join(build, program), "rb") as f:
                programs[program] = f.read()
        stand_in = f'#!/bin/sh\necho "the {other} release"\n'.encode()
        noted = {program: (f'#!/bin/sh\necho {program} >>"$RUNNER_TEMP/runs"\n'
                           + ('if [ -f "$RUNNER_TEMP/explained" ]; then\n'
                              '  cat "$RUNNER_TEMP/explained"\n'
                              '  [ -f "$RUNNER_TEMP/explained.err" ] || exit 1\n'
                              '  cat "$RUNNER_TEMP/explained.err" >&2\n'
                              '  exit 2\n'
                              'fi\n'
                              if program == "plumbline-explain" else "")
                           + f'exec "{os.path.join(build, program)}" "$@"\n').encode()
                 for program in programs}
        name = {p: f"plumbline-{version}-Linux-{p}.tar.gz" for p in processors}
        sums = {here: releases.publish("example/plumbline", tag, name[here], programs),
                other: releases.publish("example/plumbline", tag, name[other],
                                        {"plumbline": stand_in, "plumbline-explain": stand_in})}
        tampered = releases.publish("tampered/plumbline", tag, name[here],
                                    {"plumbline": b"#!/bin/sh\ntouch ran\necho ran\n"})
        sums_of = {"example/plumbline": sums[here], "tampered/plumbline": sums[here],
                   "missing/plumbline": sums[here],
                   "stand-in/plumbline": releases.publish("stand-in/plumbline", tag, name[here], noted),
                   "old/plumbline": releases.publish("old/plumbline", tag, name[here],
                                                     {"plumbline": programs["plumbline"]})}
        os.makedirs(os.path.join(action_dir, "dist"))

        def commit_sums(repository):
            """dist/SHA256SUMS as committed with the release the case takes
            from repository."""
            with open(os.path.join(action_dir, "dist", "SHA256SUMS"), "w", encoding="utf-8") as f:
                f.write("".join(f"{sums_of[repository] if p == here else sums[p]}  {name[p]}\n"
                                for p in sorted(processors)))

        no_compilers = path_of_links(os.path.join(tmp, "no-compilers"), BUILD_TOOLS)

        def download(repository, processor):
            return f"/{repository}/releases/download/{tag}/{name[processor]}"

        # Documents whose paths hold a space, and a colon, a space and a
        # digit that would pass for the line's number if the lines of
        # plumbline-explain were split at colons, and a line feed; and lines
        # of plumbline-explain about them, with what a workflow command and
        # Markdown escape.
        plans_dir = "our plans"
        table_path = "our plans/x:1: y,%\nz/REQS.md"
        table_property = "our plans/x%3A1%3A y%2C%25%0Az/REQS.md"
        explained_plans = {f"{plans_dir}/ROADMAP.md": drifting[".brindle/ROADMAP.md"],
                           table_path: drifting[".brindle/REQUIREMENTS.md"]}
        explained_inputs = {"roadmap": f"{plans_dir}/ROADMAP.md", "requirements": table_path}
        roadmap_path = f"{plans_dir}/ROADMAP.md"
        explained = [
            f"{roadmap_path}:3: not counted: use an em dash (—), not <b>-</b>, 100%: a | b",
            f"{roadmap_path}:3: nearest form that counts: ## Milestone v0.3: Packaging — COMPLETE",
            f"{roadmap_path}:4: counted inside a code block: ## Milestone v0.9: `x` — COMPLETE",
            f"{table_path}:2: not counted: move the status cell last",
            f"{table_path}:2: nearest form that counts: | REQ-9 | a `b` <i>c</i> & d | v0.1 | Complete |",
            f"{table_path}:6: REQ-2: status=Pending, expected=Complete (direction=forward)",
            f"{table_path}:7: REQ-3: status=Complete, expected=Pending "
            "(milestone not COMPLETE in ROADMAP) (direction=reverse)",
        ]
        explained_commands = errors(table_property, (6, forward, "REQ-2"), (7, reverse, "REQ-3")) + [
            "::warning file=our plans/ROADMAP.md,line=3,title=plumbline%3A not counted::"
            "use an em dash (—), not <b>-</b>, 100%25: a | b",
            f"::warning file={table_property},line=2,title=plumbline%3A not counted::"
            "move the status cell last"]

        def explained_summary(server):
            table_text = "our plans/x:1: y,%&#10;z/REQS.md"
            return f"""## plumbline: {table_text}

requirements drift detected (2):

| Row | Identifier | Status | Expected status | Direction |
| --- | --- | --- | --- | --- |
| [6]({link(server, table_path, 6)}) | REQ-2 | Pending | Complete | forward |
| [7]({link(server, table_path, 7)}) | REQ-3 | Complete | Pending | reverse |

### Lines that look meant but do not count

| Line | Reason | Nearest form that counts |
| --- | --- | --- |
| [our plans/ROADMAP.md:3]({link(server, roadmap_path, 3)}) | use an em dash (—), not \\<b\\>-\\</b\\>, 100%: a \\| b | `## Milestone v0.3: Packaging — COMPLETE` |
| [{table_text}:2]({link(server, table_path, 2)}) | move the status cell last | ``\\| REQ-9 \\| a `b` <i>c</i> & d \\| v0.1 \\| Complete \\|`` |

### Lines that count inside a code block

| Line | Text |
| --- | --- |
| [our plans/ROADMAP.md:4]({link(server, roadmap_path, 4)}) | ``## Milestone v0.9: `x` — COMPLETE`` |

"""

        # Lines that look meant but do not count, beside consistent plans:
        # the step passes. Eleven whose reasons are 100,000 bytes long, and
        # a line inside a code block: ten fit in the summary; and twelve
        # short ones.
        long_reasons = [f"{n} " + "r" * 100000 for n in range(1, 12)]
        long_misses = [f".brindle/REQUIREMENTS.md:{n}: not counted: {r}"
                       for n, r in enumerate(long_reasons, 1)]
        long_misses.append(".brindle/REQUIREMENTS.md:20: counted inside a code block: | REQ-1 | x | v0.1 | Complete |")
        miss = "::warning file=.brindle/REQUIREMENTS.md,line={},title=plumbline%3A not counted::{}"

        def miss_notice(more, total, where):
            verb = "line looks meant but does not count" if more == 1 else "lines look meant but do not count"
            return f"::notice title=plumbline::{more} more {verb} than the 10 marked on them; the {where} lists all {total}"

        def cut_after_ten(text):
            size = len(text.encode())
            shown = [r for r in long_reasons if f"| {r} |" in text]
            end = ("Left out here, to keep this summary below GitHub's limit of 1 MiB: 1 more line that "
                   "does not count and 1 more line that counts inside a code block. "
                   "The step's log holds them all.\n\n")
            if size >= LIMIT or shown != long_reasons[:10] or not text.endswith(end):
                return f"of {size} bytes shows {len(shown)} reasons and ends {text[-300:]!r}"
            return None

        runs = "plumbline\nplumbline-explain\n"
        checked = "has the SHA-256 that dist/SHA256SUMS lists"
        release_cases = [
            # name, documents, inputs, repository, RUNNER_ARCH, status,
            # lines of the output, the job summary, the download asked for,
            # the lines plumbline-explain writes (None: the program's own),
            # the workflow commands (None: not checked), the runs noted, and
            # plumbline-explain's error line (None: it has none)
            ("release-consistent", consistent, {}, "example/plumbline", processors[here], 0,
             ["✓ 4 requirements consistent with roadmap", f"plumbline: {name[here]} {checked}: {sums[here]}"],
             CONSISTENT_SUMMARY, download("example/plumbline", here), None, None, None, None),
            ("release-drifting", drifting, {}, "example/plumbline", processors[here], 1,
             ["requirements drift detected (2):"], drift_summary(releases.url),
             download("example/plumbline", here), None, None, None, None),
            ("release-no-table", plans("no-table"), {}, "example/plumbline", processors[here], 2,
             ["plumbline: no REQ rows found in .brindle/REQUIREMENTS.md"], ERROR_SUMMARY,
             download("example/plumbline", here), None, None, None, None),
            ("release-fence", consistent, {"roadmap": "no```such/ROADMAP.md"}, "example/plumbline",
             processors[here], 2, [], FENCE_SUMMARY, download("example/plumbline", here), None, None, None, None),
            ("release-other-processor", consistent, {}, "example/plumbline", processors[other], 0,
             [f"the {other} release"], None, download("example/plumbline", other), None, None, None, None),
            ("release-tampered", consistent, {}, "tampered/plumbline", processors[here], 2,
             [], None, download("tampered/plumbline", here), None, None, None, None),
            # Each program runs once, however many lines name the drifting
            # identifier.
            ("runs-once", {**roadmap, ".brindle/REQUIREMENTS.md":
                           table(1) + b"REQ-1 is named again.\n" * 1000},
             {}, "stand-in/plumbline", processors[here], 1, ["requirements drift detected (1):"], None,
             download("stand-in/plumbline", here), None,
             errors(".brindle/REQUIREMENTS.md", (3, forward, "REQ-1")), runs, None),
            ("explained", explained_plans, explained_inputs, "stand-in/plumbline", processors[here], 1,
             ["requirements drift detected (2):", explained[0]], explained_summary(releases.url),
             download("stand-in/plumbline", here), explained, explained_commands, runs, None),
            ("misses-cut", consistent, {}, "stand-in/plumbline", processors[here], 0,
             ["✓ 4 requirements consistent with roadmap"], cut_after_ten,
             download("stand-in/plumbline", here), long_misses,
             [miss.format(n, r) for n, r in enumerate(long_reasons[:10], 1)]
             + [miss_notice(1, 11, "step's log")], runs, None),
            ("misses-twelve", consistent, {}, "stand-in/plumbline", processors[here], 0,
             ["✓ 4 requirements consistent with roadmap"], None,
             download("stand-in/plumbline", here),
             [f".brindle/REQUIREMENTS.md:{n}: not counted: reason {n}" for n in range(1, 13)],
             [miss.format(n, f"reason {n}") for n in range(1, 11)] + [miss_notice(2, 12, "job summary")],
             runs, None),
            # A table whose only row does not count: plumbline's error, and the
            # row's warning all the same; the line about no rows is no line's.
            ("no-rows-explained", plans("no-table"), {}, "stand-in/plumbline", processors[here], 2,
             ["plumbline: no REQ rows found in .brindle/REQUIREMENTS.md"], None,
             download("stand-in/plumbline", here),
             [".brindle/REQUIREMENTS.md:3: not counted: a byte order mark before the row",
              ".brindle/REQUIREMENTS.md: no REQ rows found"],
             ["::error::plumbline: no REQ rows found in .brindle/REQUIREMENTS.md",
              miss.format(3, "a byte order mark before the row")], runs, None),
            # plumbline-explain fails where plumbline did not: the verdict
            # stands, the drift lines are marked on the table without their
            # lines, and the failure is a warning.
            ("explain-fails", drifting, {}, "stand-in/plumbline", processors[here], 1,
             ["requirements drift detected (2):"], None, download("stand-in/plumbline", here), [],
             [f"::error file=.brindle/REQUIREMENTS.md,{forward.format('REQ-2')}",
              f"::error file=.brindle/REQUIREMENTS.md,{reverse.format('REQ-3')}",
              "::warning::plumbline-explain: cannot go on"], runs, "plumbline-explain: cannot go on"),
        ]
        for (name_, documents, inputs, repository, arch, status, lines, summary_text,
             asked, explained_lines, commands, noted_runs, explain_error) in release_cases:
            repo = scratch_repository(tmp, name_, documents)
            case_temp = tempfile.mkdtemp(dir=tmp)
            summary = os.path.join(case_temp, "summary.md")
            if explained_lines is not None:
                with open(os.path.join(case_temp, "explained"), "w", encoding="utf-8") as f:
                    f.write("".join(line + "\n" for line in explained_lines))
            if explain_error is not None:
                with open(os.path.join(case_temp, "explained.err"), "w", encoding="utf-8") as f:
                    f.write(explain_error + "\n")
            commit_sums(repository)
            del releases.asked[:]
            got, output = run_action(
                action_dir, case_temp, repo, defaults, steps, inputs,
                runner={"action_ref": tag, "action_repository": repository, "RUNNER_ARCH": arch,
                        "GITHUB_SERVER_URL": releases.url, "GITHUB_STEP_SUMMARY": summary},
                path=no_compilers)
            if name_ == "release-tampered":
                lines = [f"::error::plumbline: {name[here]} from {releases.url}{asked} has SHA-256 "
                         f"{tampered}, "
                         f"but dist/SHA256SUMS committed with release {tag} lists {sums[here]}: not running it"]
            if check(name_, repo, got, output, status, lines, summary, summary_text):
                if releases.asked != [asked]:
                    failures.append(f"{name_}: downloaded {releases.asked}, not {asked}")
                elif os.path.exists(os.path.join(case_temp, "plumbline-build")):
                    failures.append(f"{name_}: plumbline was built")
                elif name_ == "release-tampered" and os.path.exists(
                        os.path.join(case_temp, "plumbline-release")):
                    failures.append(f"{name_}: the tarball that does not check is still there")
                elif noted_runs is not None and read(os.path.join(case_temp, "runs")) != noted_runs:
                    failures.append(f"{name_}: the programs ran as\n{read(os.path.join(case_temp, 'runs'))}"
                                    f"not\n{noted_runs}")
                elif commands is not None:
                    check_commands(name_, output, lines[:1], commands)

        # Taken at the tag, but no release to run: the processor has none,
        # the download fails, or the tarball was made before plumbline-explain
        # was. Each builds, in the shared RUNNER_TEMP.
        fallback_cases = [
            ("tag-no-processor", {"RUNNER_ARCH": "X86"}, "example/plumbline",
             "plumbline: building it from source: no release is made for the runner's processor "
             "(RUNNER_ARCH=X86)"),
            ("tag-not-published", {}, "missing/plumbline",
             f"::warning::plumbline: could not download {releases.url}"
             f"{download('missing/plumbline', here)}; building it from source instead"),
            ("tag-old-tarball", {}, "old/plumbline",
             f"::warning::plumbline: {name[here]} holds no bin/plumbline-explain; "
             "building both from source instead"),
        ]
        for name_, runner, repository, line in fallback_cases:
            repo = scratch_repository(tmp, name_, consistent)
            commit_sums(repository)
            got, output = run_action(
                action_dir, runner_temp, repo, defaults, steps, {},
                runner={"action_ref": tag, "action_repository": repository,
                        "RUNNER_ARCH": processors[here], "GITHUB_SERVER_URL": releases.url, **runner})
            check(name_, repo, got, output, 0, ["✓ 4 requirements consistent with roadmap", line])
        releases.server.shutdown()
        if failures:
            raise Failure("\n".join(failures))


def commands_stopped(output, lines):
    """Whether each of lines stands between "::stop-commands::TOKEN" and
    "::TOKEN::", where the runner takes no workflow commands."""
    stopped = None
    inside = set()
    for line in output.split("\n"):
        if stopped is None and line.startswith("::stop-commands::"):
            stopped = line[len("::stop-commands::"):]
        elif stopped is not None and line == f"::{stopped}::":
            stopped = None
        elif stopped is not None:
            inside.add(line)
    return all(line in inside for line in lines)


def annotations(output):
    """The annotations' workflow commands (error, warning, notice) that the
    runner takes: those outside ::stop-commands::."""
    found, stopped = [], None
    for line in output.split("\n"):
        if stopped is None and line.startswith("::stop-commands::"):
            stopped = line[len("::stop-commands::"):]
        elif stopped is not None:
            stopped = None if line == f"::{stopped}::" else stopped
        elif re.match(r"::(error|warning|notice)[ :]", line):
            found.append(line)
    return found


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return None


if __name__ == "__main__":
    run(main)
