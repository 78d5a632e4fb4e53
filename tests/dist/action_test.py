#!/usr/bin/env python3
"""Runs the CI action (action.yml) as a GitHub runner would, on scratch repositories.

Usage: action_test.py SOURCE_DIR

The action's own checkout is SOURCE_DIR. Each case makes a scratch repository
holding some planning documents and runs the action's steps in it: the
inputs resolved into each step's environment as the runner resolves
`${{ inputs.NAME }}` (the given value or the input's default), the runner's
variables set (GITHUB_WORKSPACE, GITHUB_ACTION_PATH, RUNNER_TEMP), and the
step's script run by bash as the runner runs it. A case checks the status,
and so whether the job fails, and what the command wrote. The cases share one
RUNNER_TEMP, so the action builds plumbline once and then only finds it up to
date. Exits with 77 (skipped) without PyYAML.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    import yaml
except ImportError:
    print("SKIP: PyYAML (python3-yaml) is not installed")
    sys.exit(77)

INPUT = re.compile(r"^\$\{\{ inputs\.([A-Za-z0-9_-]+) \}\}$")


class Failure(Exception):
    pass


def load_action(source_dir):
    """Returns the action's inputs' defaults and its steps, checked for what
    the emulation below relies on and for inputs spliced into scripts."""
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
            if not m or m.group(1) not in defaults:
                raise Failure(f"env {var}: {value!r} is not one of the action's inputs")
    return defaults, steps


def run_action(source_dir, runner_temp, workspace, defaults, steps, inputs):
    """Runs the steps in order as the runner does; returns the status of the
    first failing step, or 0, and everything written."""
    unknown = set(inputs) - set(defaults)
    if unknown:
        raise Failure(f"the action has no inputs {sorted(unknown)}")
    values = {**defaults, **inputs}
    output = ""
    for step in steps:
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.environ.get("HOME", "/root"),
            "GITHUB_ACTIONS": "true",
            "CI": "true",
            "GITHUB_WORKSPACE": workspace,
            "GITHUB_ACTION_PATH": source_dir,
            "RUNNER_TEMP": runner_temp,
            # This machine's share of cores for the build.
            "CMAKE_BUILD_PARALLEL_LEVEL": "4",
        }
        for var, value in step.get("env", {}).items():
            env[var] = values[INPUT.match(str(value)).group(1)]
        script = os.path.join(runner_temp, "step.sh")
        with open(script, "w", encoding="utf-8") as f:
            f.write(step["run"])
        r = subprocess.run(["bash", "--noprofile", "--norc", "-eo", "pipefail", script],
                           cwd=workspace, env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        output += r.stdout.decode("utf-8", "replace")
        if r.returncode != 0:
            return r.returncode, output
    return 0, output


def scratch_repository(root, name, documents):
    """A directory holding the given files (path to the example project's
    .brindle/ document that it copies)."""
    repo = os.path.join(root, name)
    for path, origin in documents.items():
        os.makedirs(os.path.dirname(os.path.join(repo, path)), exist_ok=True)
        shutil.copyfile(origin, os.path.join(repo, path))
    if shutil.which("git"):
        subprocess.run(["git", "init", "-q", repo], check=True)
    return repo


def main():
    source_dir = os.path.abspath(sys.argv[1])
    defaults, steps = load_action(source_dir)
    examples = os.path.join(source_dir, "examples")

    def plans(example):
        base = os.path.join(examples, example, ".brindle")
        return os.path.join(base, "ROADMAP.md"), os.path.join(base, "REQUIREMENTS.md")

    # A path with a space and shell syntax in it, given as inputs, stays a path.
    odd = "plans dir/$(touch injected) `touch injected`;"
    road, reqs = plans("consistent")
    drift_road, drift_reqs = plans("drifting")
    cases = [
        # name, documents, inputs, status, a line of the output
        ("consistent", {".brindle/ROADMAP.md": road, ".brindle/REQUIREMENTS.md": reqs},
         {}, 0, "✓ 4 requirements consistent with roadmap"),
        ("drifting", {".brindle/ROADMAP.md": drift_road, ".brindle/REQUIREMENTS.md": drift_reqs},
         {}, 1, "requirements drift detected (2):"),
        ("given-paths", {f"{odd}/ROADMAP.md": road, f"{odd}/REQS.md": reqs},
         {"roadmap": f"{odd}/ROADMAP.md", "requirements": f"{odd}/REQS.md"},
         0, "✓ 4 requirements consistent with roadmap"),
        ("given-paths-drifting", {"docs/roadmap.md": drift_road, ".brindle/REQUIREMENTS.md": drift_reqs},
         {"roadmap": "docs/roadmap.md"}, 1, "  REQ-2: status=Pending, expected=Complete (direction=forward)"),
        ("no-plans", {"README.md": os.path.join(source_dir, "README.md")},
         {}, 2, 'plumbline: parse roadmap ".brindle/ROADMAP.md": open .brindle/ROADMAP.md: '
         "no such file or directory"),
    ]
    with tempfile.TemporaryDirectory() as tmp:
        runner_temp = os.path.join(tmp, "runner-temp")
        os.mkdir(runner_temp)
        failures = []
        for name, documents, inputs, status, line in cases:
            repo = scratch_repository(tmp, name, documents)
            got, output = run_action(source_dir, runner_temp, repo, defaults, steps, inputs)
            if got != status or line not in output.split("\n"):
                failures.append(f"{name}: status {got} (expected {status}); "
                                f"expected the line {line!r} in:\n{output}")
            elif os.path.exists(os.path.join(repo, "injected")):
                failures.append(f"{name}: an input ran as shell code")
            else:
                print(f"{name}: status {got}, the job {'passes' if got == 0 else 'fails'}")
        if failures:
            raise Failure("\n".join(failures))


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        print(f"FAIL: {e}")
        sys.exit(1)
