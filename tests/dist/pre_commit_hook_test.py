#!/usr/bin/env python3
"""Commits through the hook plumbline-build with the real pre-commit framework.

Usage: pre_commit_hook_test.py SOURCE_DIR

The hook's repository is a local clone of SOURCE_DIR at its commit (with the
uncommitted changes to tracked files, as commit_under_test.sh records them), and
a scratch project names it at that commit in its .pre-commit-config.yaml; a
second project does the same, sharing the framework's cache (PRE_COMMIT_HOME).
The cache, HOME and the repositories are in a temporary directory; PATH holds
no plumbline unless a case puts one there: a stand-in that passes every
commit, which the hook must never run. In order, each step a `git commit`
through the hook that pre-commit installed:

1. a commit that touches nothing under .brindle/ passes without running the
   hook, which would fail there (the project has no plans yet), and builds
   nothing;
2. the first commit of .brindle/, with no cmake on PATH, is refused, the hook
   naming cmake and the package that holds it;
3. the same commit in both projects at once, with everything and the
   stand-in on PATH: one build of plumbline in the cache, both commits
   checked by it and made;
4. the next commit of .brindle/, with no compiler or build tool on PATH,
   passes on that build, and the build is left as it was;
5. a commit that makes the plans drift is refused with the drift report;
6. so is the same commit with the stand-in on PATH;
7. in a third project, whose configuration gives the hook `args:` (two paths
   in a directory whose name holds a space) and `files:` for them, a
   consistent pair there is committed while the project has no .brindle/ at
   all;
8. and a drifting pair there is refused, while a consistent .brindle/
   committed beside it would let the commit through;
9. in a fourth project, whose configuration names the hook
   plumbline-explain-build, a table with a row that does not count is
   refused with its reason, run by the plumbline-explain of the same build,
   built along with plumbline in step 3;
10. and with the row mended, the commit is made;
11. in a fifth, naming the hook plumbline-explain, the plumbline-explain on
   PATH runs: a stand-in that reports a line refuses the commit.

Exits with 77 (skipped) where pre-commit or git is missing.
"""

import concurrent.futures
import glob
import os
import re
import shutil
import subprocess
import sys

from scratch_env import BUILD_TOOLS, Failure, path_of_links, run, run_bounded, scratch_dir

# A commit through the hook, the first of which builds plumbline: bounded in
# time and in what it may write, as every command the tests run is.
COMMIT_LIMIT = 600

for tool in ("pre-commit", "git"):
    if not shutil.which(tool):
        print(f"SKIP: no {tool} (Debian package {tool})")
        sys.exit(77)


def git(*args, cwd, env=None):
    return subprocess.run(["git", *args], cwd=cwd, env=env, check=True, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout.decode()


def main():
    with concurrent.futures.ThreadPoolExecutor() as pool:
        check(os.path.abspath(sys.argv[1]), pool)


def check(source_dir, pool):
    examples = os.path.join(source_dir, "examples")
    with scratch_dir() as tmp:
        home = os.path.join(tmp, "home")
        os.makedirs(home)
        with open(os.path.join(home, ".gitconfig"), "w", encoding="utf-8") as f:
            f.write("[user]\n\tname = Test\n\temail = test@example.com\n"
                    "[init]\n\tdefaultBranch = main\n[advice]\n\tdetachedHead = false\n")
        cache = os.path.join(tmp, "cache")
        paths = {
            "all": path_of_links(os.path.join(tmp, "path-all")),
            "no-cmake": path_of_links(os.path.join(tmp, "path-no-cmake"), re.compile(r"^cmake$")),
            "no-compilers": path_of_links(os.path.join(tmp, "path-no-compilers"), BUILD_TOOLS),
        }
        stand_in = os.path.join(tmp, "stand-in")
        os.makedirs(stand_in)
        with open(os.path.join(stand_in, "plumbline"), "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\necho 'the plumbline on PATH'\n")
        os.chmod(os.path.join(stand_in, "plumbline"), 0o755)
        # A plumbline-explain on PATH that reports a line, as the installed
        # one does on a near miss.
        with open(os.path.join(stand_in, "plumbline-explain"), "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\necho 'the plumbline-explain on PATH'\nexit 1\n")
        os.chmod(os.path.join(stand_in, "plumbline-explain"), 0o755)
        paths["stand-in"] = stand_in + ":" + paths["all"]

        def env(path):
            return {"PATH": paths[path], "HOME": home, "PRE_COMMIT_HOME": cache,
                    "GIT_CONFIG_NOSYSTEM": "1", "LANG": "C.UTF-8", "TERM": "dumb",
                    # The build's jobs: this test's share of the machine.
                    "CMAKE_BUILD_PARALLEL_LEVEL": os.environ.get("PLUMBLINE_TEST_JOBS", "2")}

        # The hook's repository: a clone at the commit under test.
        commit = subprocess.run(
            ["sh", os.path.join(os.path.dirname(os.path.abspath(__file__)), "commit_under_test.sh"),
             source_dir], check=True, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE
        ).stdout.decode().strip()
        hooks = os.path.join(tmp, "hooks")
        git("clone", "-q", "--no-checkout", source_dir, hooks, cwd=tmp)
        git("checkout", "-q", "-B", "under-test", commit, cwd=hooks)

        def new_project(name, options="", hook="plumbline-build"):
            project = os.path.join(tmp, name)
            os.makedirs(project)
            git("init", "-q", cwd=project, env=env("all"))
            with open(os.path.join(project, ".pre-commit-config.yaml"), "w",
                      encoding="utf-8") as f:
                f.write(f"repos:\n  - repo: {hooks}\n    rev: {commit}\n"
                        f"    hooks:\n      - id: {hook}\n" + options)
            r = subprocess.run(["pre-commit", "install"], cwd=project, env=env("all"),
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
            if r.returncode != 0:
                raise Failure(f"pre-commit install failed: {r.stdout.decode()}")
            return project

        project, other = new_project("project"), new_project("other")

        def put(example, extra="", project=project, where=".brindle"):
            os.makedirs(os.path.join(project, where), exist_ok=True)
            for doc in ("ROADMAP.md", "REQUIREMENTS.md"):
                with open(os.path.join(examples, example, ".brindle", doc), encoding="utf-8") as f:
                    text = f.read()
                with open(os.path.join(project, where, doc), "w", encoding="utf-8") as f:
                    f.write(text + (extra if doc == "ROADMAP.md" else ""))

        def head(path, project):
            return subprocess.run(["git", "rev-parse", "-q", "--verify", "HEAD"], cwd=project,
                                  env=env(path), stdout=subprocess.PIPE).stdout.decode().strip()

        def commit_all(path, message, projects=(project,)):
            """Stages everything and commits through the hook in each of the
            projects, all at once; returns whether the commit was made and
            what the hook wrote, or a list of those, one for each project."""
            started = []
            for p in projects:
                git("add", "-A", cwd=p, env=env(path))
                started.append((p, head(path, p), pool.submit(
                    run_bounded, ["git", "commit", "-q", "-m", message], limit=COMMIT_LIMIT,
                    cwd=p, env=env(path), stderr=subprocess.STDOUT)))
            results = []
            for p, before, running in started:
                proc = running.result()
                out = proc.stdout.decode("utf-8", "replace")
                after = head(path, p)
                made = proc.returncode == 0 and after != before
                if (proc.returncode == 0) != made:
                    raise Failure(f"{message}: git commit gave {proc.returncode}, "
                                  f"HEAD {before!r} -> {after!r}")
                results.append((made, out))
            return results[0] if len(projects) == 1 else results

        def built():
            found = glob.glob(os.path.join(cache, "*", "build-hook", "bin", "plumbline"))
            return found[0] if found else None

        building = "plumbline-build: building plumbline once in "
        stand_in_ran = "the plumbline on PATH"
        failures = []

        def expect(step, made, out, want_made, lines=(), absent=()):
            problems = []
            if made != want_made:
                problems.append("was made" if made else "was refused")
            problems += [f"no line starting {line!r}" for line in lines
                         if not any(o.startswith(line) for o in out.split("\n"))]
            problems += [f"a line starting {line!r}" for line in absent
                         if any(o.startswith(line) for o in out.split("\n"))]
            if problems:
                failures.append(f"{step}: {'; '.join(problems)}, in:\n{out}")
            else:
                print(f"{step}: {'made' if made else 'refused'}")
            return not problems

        # 1. Nothing under .brindle/.
        with open(os.path.join(project, "README.md"), "w", encoding="utf-8") as f:
            f.write("A project.\n")
        made, out = commit_all("all", "no plans yet")
        expect("1 no .brindle/", made, out, True, ["plumbline" + "." * 10], [building])
        if "Skipped" not in out or built():
            failures.append(f"1 no .brindle/: the hook ran, or built:\n{out}")

        # 2. No cmake.
        put("consistent")
        made, out = commit_all("no-cmake", "the plans, without cmake")
        expect("2 no cmake", made, out, False, [
            "plumbline-build: building plumbline needs cmake; on Debian or Ubuntu: "
            "sudo apt-get install cmake"])

        # 3. The first build, started by two commits at once.
        put("consistent", project=other)
        both = commit_all("stand-in", "the plans", (project, other))
        for name, (made, out) in zip(("3 first build, project", "3 first build, other"), both):
            expect(name, made, out, True, ["✓ 4 requirements consistent with roadmap"],
                   [stand_in_ran])
        builds = sum(any(o.startswith(building) for o in out.split("\n")) for _, out in both)
        if builds != 1 or not built():
            failures.append(f"3 first build: {builds} builds started, "
                            f"{'a' if built() else 'no'} build in the cache:\n"
                            + "\n".join(out for _, out in both))
        binary = built()
        stamp = os.stat(binary).st_mtime_ns if binary else None

        # 4. No compilers: the build is reused.
        put("consistent", "\n## Notes\n")
        made, out = commit_all("no-compilers", "a note")
        expect("4 reused", made, out, True, ["✓ 4 requirements consistent with roadmap"], [building])
        if binary and os.stat(binary).st_mtime_ns != stamp:
            failures.append("4 reused: the build was made again")

        # 5. Drift.
        put("drifting")
        made, out = commit_all("no-compilers", "drift")
        expect("5 drift", made, out, False, ["requirements drift detected (2):"])

        # 6. Drift, with a plumbline on PATH that would let it through.
        made, out = commit_all("stand-in", "drift, with another plumbline on PATH")
        expect("6 on PATH", made, out, False, ["requirements drift detected (2):"],
               [stand_in_ran, building])

        # 7. Documents outside .brindle/, named by args: and matched by files:.
        plans = "plans and notes"
        elsewhere = new_project("elsewhere", f"""\
        args: ["{plans}/ROADMAP.md", "{plans}/REQUIREMENTS.md"]
        files: ^plans and notes/
""")
        put("consistent", project=elsewhere, where=plans)
        made, out = commit_all("no-compilers", "plans elsewhere", (elsewhere,))
        expect("7 args, consistent", made, out, True,
               ["✓ 4 requirements consistent with roadmap"], [building])

        # 8. Drift there, beside a consistent .brindle/.
        put("drifting", project=elsewhere, where=plans)
        put("consistent", project=elsewhere)
        made, out = commit_all("no-compilers", "drift elsewhere", (elsewhere,))
        expect("8 args, drift", made, out, False, ["requirements drift detected (2):"])

        # 9. plumbline-explain from the same build, on a row that does not count.
        explaining = new_project("explaining", hook="plumbline-explain-build")
        put("consistent", project=explaining)
        table = os.path.join(explaining, ".brindle", "REQUIREMENTS.md")
        with open(table, encoding="utf-8") as f:
            consistent_table = f.read()
        with open(table, "w", encoding="utf-8") as f:
            f.write(consistent_table.replace("| Complete |", "| Done |", 1))
        made, out = commit_all("no-compilers", "a status that is no status", (explaining,))
        expect("9 explain, not counted", made, out, False,
               [".brindle/REQUIREMENTS.md:5: not counted: Done is no status: use Complete"],
               [building])

        # 10. The row mended.
        with open(table, "w", encoding="utf-8") as f:
            f.write(consistent_table)
        made, out = commit_all("no-compilers", "the status mended", (explaining,))
        expect("10 explain, mended", made, out, True, [], [building])

        # 11. The system form runs the plumbline-explain on PATH.
        system = new_project("system", hook="plumbline-explain")
        put("consistent", project=system)
        made, out = commit_all("stand-in", "the plans, checked by the installed command",
                               (system,))
        expect("11 explain on PATH", made, out, False, ["the plumbline-explain on PATH"],
               [building])

        if failures:
            raise Failure("\n".join(failures))


if __name__ == "__main__":
    run(main)
