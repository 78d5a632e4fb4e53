#!/usr/bin/env python3
"""Checks that the workflows of .github/workflows/ are ones GitHub would run
as they are meant to run: each parses as YAML, and every job names a
GitHub-hosted runner, has a time limit and steps that each either use an
action or run a script, checks out without leaving the job's token in the
repository's git configuration (nothing after the checkout needs git to
authenticate), and writes to the repository only where it must.

ci.yml, on a push and on a pull request, reading the repository only, a
newer run of the same ref cancelling the older:

- one job in a debian:12 container, a matrix of one entry for each part
  that `.ci/run --list` prints, in its order, each with a name and a time
  limit of its own, none cancelled when another fails, which checks the
  repository out and then runs `bash .ci/run "$PART"`, PART the entry's part
  (through the environment, never spliced into the script);
- that job's container given the entry's privileges alone (options:
  ${{ matrix.options }}): --privileged for the bare Debian root, ptrace
  alone (--cap-add SYS_PTRACE) for the parts that run strace or
  LeakSanitizer, none for the others; its checkout holding the commit's
  parent, which the release part looks at;
- one that checks the repository out and then uses its own action (`./`).

No other container of either workflow has options: no job runs with more
privileges than Docker gives by default.

release.yml, on a pushed tag v* and nothing else, no permissions but the
ones a job names:

- one job in a debian:12 container, which reads the repository, checks it
  out, runs `make release` and then `tools/publish-release --check` on the
  tag;
- one that needs it and alone may write the repository's contents, and runs
  `tools/publish-release` on the tag with the job's token.

Usage: workflow_test.py SOURCE_DIR. Exits with 77 (skipped) without PyYAML.
"""

import os
import re
import subprocess
import sys

from scratch_env import Failure, run

try:
    import yaml
except ImportError:
    print("SKIP: no PyYAML (Debian package python3-yaml)")
    sys.exit(77)

# The container options of each part of .ci/run that needs more than
# Docker's defaults; every other part has none.
PTRACE = "--cap-add SYS_PTRACE"
PRIVILEGES = {"bare-debian": "--privileged", "suite": PTRACE, "i386": PTRACE, "asan": PTRACE,
              "fuzz": PTRACE}
MATRIX = re.compile(r"^\$\{\{ matrix\.([a-z]+) \}\}$")
TAG = '"$GITHUB_REF_NAME"'


def load(source_dir, name):
    with open(os.path.join(source_dir, ".github", "workflows", name), encoding="utf-8") as f:
        workflow = yaml.safe_load(f)
    if not isinstance(workflow, dict) or not isinstance(workflow.get("jobs"), dict):
        raise Failure(f"{name} is not a mapping with jobs")
    # YAML 1.1, which PyYAML reads, takes a bare `on` for true.
    workflow["on"] = workflow.get("on", workflow.get(True))
    return workflow


def matrix_entries(job):
    strategy = job.get("strategy") or {}
    matrix = strategy.get("matrix") or {}
    return matrix.get("include") or []


def check_job(workflow, name, job):
    """Checks what every job needs, and returns its steps after its checkout
    (or all of them, where it checks nothing out)."""
    if not isinstance(job.get("runs-on"), str) or not job["runs-on"]:
        raise Failure(f"{workflow}: job {name} names no runner (runs-on)")
    limit = job.get("timeout-minutes")
    m = MATRIX.match(str(limit))
    if m:
        entries = matrix_entries(job)
        if not entries or not all(isinstance(e.get(m.group(1)), int) and e[m.group(1)] > 0
                                  for e in entries):
            raise Failure(f"{workflow}: job {name}: a matrix entry without a time limit {m.group(1)}")
    elif not (isinstance(limit, int) and limit > 0):
        raise Failure(f"{workflow}: job {name} has no time limit (timeout-minutes)")
    steps = job.get("steps")
    if not isinstance(steps, list) or not steps:
        raise Failure(f"{workflow}: job {name} has no steps")
    for i, step in enumerate(steps):
        if not isinstance(step, dict) or ("uses" in step) == ("run" in step):
            raise Failure(f"{workflow}: job {name}, step {i + 1}: neither or both of uses and run")
        if "${{" in str(step.get("run", "")):
            raise Failure(f"{workflow}: job {name}, step {i + 1}: an expression inside a script")
    checkouts = [i for i, s in enumerate(steps)
                 if str(s.get("uses", "")).startswith("actions/checkout@")]
    for i in checkouts:
        if (steps[i].get("with") or {}).get("persist-credentials") is not False:
            raise Failure(f"{workflow}: job {name}, step {i + 1}: the checkout keeps the job's "
                          "token in the repository's git configuration (persist-credentials)")
    return steps[checkouts[0] + 1:] if checkouts else None


def runs(steps, script):
    """The index of the first step that runs exactly script, or None."""
    return next((i for i, s in enumerate(steps) if str(s.get("run", "")).strip() == script), None)


def image(job):
    container = job.get("container")
    return container.get("image") if isinstance(container, dict) else container


def options(job):
    container = job.get("container")
    return container.get("options") if isinstance(container, dict) else None


def writes(job):
    permissions = job.get("permissions")
    return permissions == "write-all" or (
        isinstance(permissions, dict) and "write" in permissions.values())


def check_ci(source_dir):
    workflow = load(source_dir, "ci.yml")
    triggers = workflow["on"]
    if isinstance(triggers, str):
        triggers = [triggers]
    if triggers is None or not {"push", "pull_request"} <= set(triggers):
        raise Failure(f"ci.yml does not run on both push and pull_request: {triggers!r}")
    if workflow.get("permissions") != {"contents": "read"}:
        raise Failure(f"ci.yml's permissions are {workflow.get('permissions')!r}, not contents: read")
    concurrency = workflow.get("concurrency") or {}
    if "github.ref" not in str(concurrency.get("group")) or concurrency.get("cancel-in-progress") is not True:
        raise Failure(f"ci.yml does not cancel superseded runs of a ref: {concurrency!r}")
    parts = subprocess.run(["bash", os.path.join(source_dir, ".ci", "run"), "--list"],
                           check=True, stdout=subprocess.PIPE, text=True).stdout.split()
    suite = action = None
    for name, job in workflow["jobs"].items():
        after = check_job("ci.yml", name, job) or []
        if writes(job):
            raise Failure(f"ci.yml: job {name} may write to the repository")
        if options(job) not in (None, "${{ matrix.options }}"):
            raise Failure(f"ci.yml: job {name}'s container has the options {options(job)!r}")
        if any(s.get("uses") == "./" for s in after):
            action = name
        i = runs(after, 'bash .ci/run "$PART"')
        if i is None:
            continue
        if image(job) != "debian:12":
            raise Failure(f"ci.yml: job {name} runs .ci/run outside a debian:12 container")
        if after[i].get("env", {}).get("PART") != "${{ matrix.part }}":
            raise Failure(f"ci.yml: job {name} does not take PART from matrix.part")
        entries = matrix_entries(job)
        if [e.get("part") for e in entries] != parts:
            raise Failure(f"ci.yml: job {name} runs the parts {[e.get('part') for e in entries]}, "
                          f"not those of .ci/run --list, {parts}")
        given = {e.get("part"): e.get("options") for e in entries}
        wanted = {part: PRIVILEGES.get(part, "") for part in parts}
        if options(job) != "${{ matrix.options }}" or given != wanted:
            raise Failure(f"ci.yml: job {name}'s parts have the container options {given}, "
                          f"not {wanted}")
        checkout = next(s for s in job["steps"] if str(s.get("uses", "")).startswith("actions/checkout@"))
        depth = (checkout.get("with") or {}).get("fetch-depth", 1)
        if not (isinstance(depth, int) and (depth == 0 or depth >= 2)):
            raise Failure(f"ci.yml: job {name} checks out without the commit's parent "
                          f"(fetch-depth {depth!r})")
        names = [e.get("name") for e in entries]
        if job.get("name") != "${{ matrix.name }}" or not all(names) or len(set(names)) != len(names):
            raise Failure(f"ci.yml: job {name}'s parts are not each named: {names}")
        if job["strategy"].get("fail-fast") is not False:
            raise Failure(f"ci.yml: job {name}: a part that fails cancels the others (fail-fast)")
        suite = name
    if suite is None:
        raise Failure('ci.yml: no job runs `bash .ci/run "$PART"` after the checkout')
    if action is None:
        raise Failure("ci.yml: no job uses the repository's own action (uses: ./) after the checkout")
    print(f"ci.yml: job {suite} runs the parts {', '.join(parts)}; job {action} runs the action")


def check_release(source_dir):
    workflow = load(source_dir, "release.yml")
    if workflow["on"] != {"push": {"tags": ["v*"]}}:
        raise Failure(f"release.yml does not run on a pushed tag v* alone: {workflow['on']!r}")
    if workflow.get("permissions") != {}:
        raise Failure(f"release.yml grants {workflow.get('permissions')!r} to every job")
    build = publish = None
    for name, job in workflow["jobs"].items():
        after = check_job("release.yml", name, job)
        if options(job) is not None:
            raise Failure(f"release.yml: job {name}'s container has the options {options(job)!r}")
        if after is None:
            raise Failure(f"release.yml: job {name} does not check the repository out")
        made, checked = runs(after, "make release"), runs(after, f"tools/publish-release --check {TAG} out/release")
        published = runs(after, f"tools/publish-release {TAG} out/release")
        if made is not None and checked is not None and made < checked:
            if image(job) != "debian:12":
                raise Failure(f"release.yml: job {name} builds the release outside debian:12")
            if job.get("permissions") != {"contents": "read"} or published is not None:
                raise Failure(f"release.yml: job {name}, which builds, may do more than read")
            build = name
        elif published is not None:
            if job.get("permissions") != {"contents": "write"}:
                raise Failure(f"release.yml: job {name} publishes without contents: write alone")
            if after[published].get("env", {}).get("GH_TOKEN") != "${{ github.token }}":
                raise Failure(f"release.yml: job {name} gives gh no token")
            publish = name
        elif writes(job):
            raise Failure(f"release.yml: job {name} may write, and does not publish")
    if build is None or publish is None:
        raise Failure("release.yml: no job builds and checks the release, or none publishes it")
    needs = workflow["jobs"][publish].get("needs")
    if build not in ([needs] if isinstance(needs, str) else needs or []):
        raise Failure(f"release.yml: job {publish} does not wait for {build}")
    print(f"release.yml: job {build} builds and checks the release, job {publish} publishes it")


def main():
    check_ci(sys.argv[1])
    check_release(sys.argv[1])


if __name__ == "__main__":
    run(main)
