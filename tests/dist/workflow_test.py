#!/usr/bin/env python3
"""Checks that .github/workflows/ci.yml is a workflow GitHub would run: it
parses as YAML, runs on a push and on a pull request, and has the two jobs
it is there for, each on a GitHub-hosted runner with its steps:

- one in a debian:12 container that checks the repository out and runs
  `bash .ci/run` after the checkout;
- one that checks the repository out and then uses its own action (`./`).

Usage: workflow_test.py SOURCE_DIR. Exits with 77 (skipped) without PyYAML.
"""

import os
import sys

from scratch_env import Failure, run

try:
    import yaml
except ImportError:
    print("SKIP: no PyYAML (Debian package python3-yaml)")
    sys.exit(77)


def steps_after_checkout(name, job):
    """The steps of a job that come after its actions/checkout."""
    if not isinstance(job.get("runs-on"), str) or not job["runs-on"]:
        raise Failure(f"job {name} names no runner (runs-on)")
    steps = job.get("steps")
    if not isinstance(steps, list) or not steps:
        raise Failure(f"job {name} has no steps")
    for i, step in enumerate(steps):
        if not isinstance(step, dict) or ("uses" in step) == ("run" in step):
            raise Failure(f"job {name}, step {i + 1}: neither or both of uses and run")
    checkouts = [i for i, s in enumerate(steps)
                 if str(s.get("uses", "")).startswith("actions/checkout@")]
    if not checkouts:
        raise Failure(f"job {name} does not check the repository out")
    return steps[checkouts[0] + 1:]


def main():
    path = os.path.join(sys.argv[1], ".github", "workflows", "ci.yml")
    with open(path, encoding="utf-8") as f:
        workflow = yaml.safe_load(f)
    if not isinstance(workflow, dict):
        raise Failure("ci.yml is not a mapping")
    # YAML 1.1, which PyYAML reads, takes a bare `on` for true.
    triggers = workflow.get("on", workflow.get(True))
    if isinstance(triggers, str):
        triggers = [triggers]
    if triggers is None or not {"push", "pull_request"} <= set(triggers):
        raise Failure(f"ci.yml does not run on both push and pull_request: {triggers!r}")
    jobs = workflow.get("jobs")
    if not isinstance(jobs, dict) or not jobs:
        raise Failure("ci.yml has no jobs")
    suite = action = None
    for name, job in jobs.items():
        after = steps_after_checkout(name, job)
        container = job.get("container")
        image = container.get("image") if isinstance(container, dict) else container
        if image == "debian:12" and any(
                str(s.get("run", "")).strip() == "bash .ci/run" for s in after):
            suite = name
        if any(s.get("uses") == "./" for s in after):
            action = name
    if suite is None:
        raise Failure("no job runs `bash .ci/run` after the checkout in a debian:12 container")
    if action is None:
        raise Failure("no job uses the repository's own action (uses: ./) after the checkout")
    print(f"ci.yml: job {suite} runs .ci/run in debian:12, job {action} runs the action")


if __name__ == "__main__":
    run(main)
