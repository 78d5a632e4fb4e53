#!/usr/bin/env python3
"""Runs tools/publish-release with a stand-in for the gh client on PATH.

Usage: publish_release_test.py SOURCE_DIR

Each case makes a scratch checkout (a git repository holding the script,
CMakeLists.txt and doc/changelog of SOURCE_DIR, and dist/SHA256SUMS of a
scratch release) tagged at the version, and a release directory OUT with
stand-in packages and their SHA256SUMS, then changes what the case is about
and runs the script on the tag and OUT. The stand-in gh records each call:
its arguments, the bytes of each file among them, and answers `release
view` as though the release existed or not. A release that matches is
published with exactly its files and SHA256SUMS and the changelog's entry as
its notes, or uploaded again where it exists; with --check nothing is run;
and every mismatch (sums that are not those committed, a file with another
sum, a missing file, no sums committed, a tag that is not the version or not
the commit checked out) is refused with gh never run. Exits with 77
(skipped) without git.
"""

import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

from scratch_env import Failure, raise_any, run, scratch_dir

# Records its call as a line of JSON in $GH_LOG: the arguments and, for each
# that is a file, its bytes' SHA-256 and, for the notes, its text.
STAND_IN = r'''#!/usr/bin/env python3
import hashlib, json, os, sys
args = sys.argv[1:]
files = {}
for a in args:
    if os.path.isfile(a):
        with open(a, "rb") as f:
            data = f.read()
        files[a] = hashlib.sha256(data).hexdigest()
notes = args[args.index("--notes-file") + 1] if "--notes-file" in args else None
call = {"args": args, "files": files,
        "notes": open(notes, encoding="utf-8").read() if notes else None}
with open(os.environ["GH_LOG"], "a", encoding="utf-8") as log:
    log.write(json.dumps(call) + "\n")
if args[:2] == ["release", "view"]:
    sys.exit(0 if os.environ.get("GH_RELEASE_EXISTS") else 1)
'''

GIT = ["git", "-c", "user.name=Test", "-c", "user.email=test@example.com",
       "-c", "init.defaultBranch=main", "-c", "commit.gpgsign=false", "-c", "tag.gpgsign=false"]


def changelog_entry(text, version):
    """The lines of version's entry of a Debian changelog between its first
    and its closing line, unindented, without blank lines around them."""
    lines, inside = [], False
    for line in text.split("\n"):
        if line.startswith(f"plumbline ({version}) "):
            inside = True
        elif inside and line.startswith(" -- "):
            break
        elif inside:
            lines.append(line[2:] if line.startswith("  ") else line)
    while lines and not lines[0].strip():
        lines.pop(0)
    while lines and not lines[-1].strip():
        lines.pop()
    return "".join(line + "\n" for line in lines)


def sums_of(directory, names):
    lines = []
    for name in names:
        with open(os.path.join(directory, name), "rb") as f:
            lines.append(f"{hashlib.sha256(f.read()).hexdigest()}  {name}\n")
    return "".join(lines)


def main():
    source_dir = os.path.abspath(sys.argv[1])
    if not shutil.which("git"):
        print("SKIP: no git")
        sys.exit(77)
    with open(os.path.join(source_dir, "CMakeLists.txt"), encoding="utf-8") as f:
        version = re.search(r"^project\(plumbline VERSION ([0-9.]+)", f.read(), re.M).group(1)
    with open(os.path.join(source_dir, "doc", "changelog"), encoding="utf-8") as f:
        notes = changelog_entry(f.read(), version)
    if not notes:
        raise Failure(f"doc/changelog has no entry for {version}")
    tag = f"v{version}"
    names = [f"plumbline-{version}-Linux-aarch64.tar.gz", f"plumbline-{version}-Linux-x86_64.tar.gz",
             f"plumbline_{version}_amd64.deb", f"plumbline_{version}_arm64.deb"]

    def write(path, data):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)

    def git(checkout, *args):
        subprocess.run(GIT + ["-C", checkout, *args], check=True, stdout=subprocess.DEVNULL)

    # Changes to a matching release and its checkout, each made after the
    # tag: to the checkout (then committed or not), or to OUT.
    def rebuilt_differs(checkout, out):
        write(os.path.join(out, names[2]), b"other bytes")
        write(os.path.join(out, "SHA256SUMS"), sums_of(out, names))

    def file_changed(checkout, out):
        write(os.path.join(out, names[0]), b"changed after its sum")

    def file_missing(checkout, out):
        os.remove(os.path.join(out, names[3]))

    def sums_not_committed(checkout, out):
        git(checkout, "rm", "-q", "--cached", "dist/SHA256SUMS")
        git(checkout, "commit", "-q", "-m", "no sums")
        git(checkout, "tag", "-f", tag)

    def other_tag(checkout, out):
        git(checkout, "tag", "v9.9.9")

    def tag_behind(checkout, out):
        write(os.path.join(checkout, "later"), "later\n")
        git(checkout, "add", "later")
        git(checkout, "commit", "-q", "-m", "later")

    def exists(checkout, out):
        pass

    uploads = [os.path.join("OUT", n) for n in names + ["SHA256SUMS"]]
    view = ["release", "view", tag]
    create = ["release", "create", tag, "--verify-tag", "--title", f"plumbline {version}",
              "--notes-file", "NOTES", "--"] + uploads
    upload = ["release", "upload", tag, "--clobber", "--"] + uploads
    cases = [
        # name, change, arguments, release exists, status, gh's calls, a line of
        # what the script writes
        ("publishes", None, [tag], False, 0, [view, create], f"published {tag}"),
        ("exists", exists, [tag], True, 0, [view, upload], f"the release {tag} exists"),
        ("check-only", None, ["--check", tag], False, 0, [], "is the release of " + tag),
        ("rebuilt-differs", rebuilt_differs, [tag], False, 1, [],
         "the release built differs from the one whose sums"),
        ("rebuilt-differs-check", rebuilt_differs, ["--check", tag], False, 1, [],
         "the release built differs from the one whose sums"),
        ("file-changed", file_changed, [tag], False, 1, [], "does not have the sum SHA256SUMS lists"),
        ("file-missing", file_missing, [tag], False, 1, [], "does not have the sum SHA256SUMS lists"),
        ("sums-not-committed", sums_not_committed, [tag], False, 1, [],
         f"the commit of {tag} holds no dist/SHA256SUMS"),
        ("other-tag", other_tag, ["v9.9.9"], False, 1, [],
         f"the tag v9.9.9 is not {tag}, the version in CMakeLists.txt"),
        ("tag-behind", tag_behind, [tag], False, 1, [], f"the tag {tag} is the commit"),
    ]
    failures = []
    with scratch_dir() as tmp:
        bin_dir = os.path.join(tmp, "bin")
        write(os.path.join(bin_dir, "gh"), STAND_IN)
        os.chmod(os.path.join(bin_dir, "gh"), 0o755)
        for name, change, arguments, release_exists, status, calls, line in cases:
            root = os.path.join(tmp, name)
            checkout, out = os.path.join(root, "checkout"), os.path.join(root, "OUT")
            for path in ("tools/publish-release", "CMakeLists.txt", "doc/changelog"):
                os.makedirs(os.path.dirname(os.path.join(checkout, path)), exist_ok=True)
                shutil.copy2(os.path.join(source_dir, path), os.path.join(checkout, path))
            for n in names:
                write(os.path.join(out, n), f"the bytes of {n}\n".encode())
            write(os.path.join(out, "SHA256SUMS"), sums_of(out, names))
            write(os.path.join(checkout, "dist", "SHA256SUMS"), sums_of(out, names))
            subprocess.run(GIT + ["init", "-q", checkout], check=True)
            git(checkout, "add", ".")
            git(checkout, "commit", "-q", "-m", "release")
            git(checkout, "tag", tag)
            if change:
                change(checkout, out)
            log = os.path.join(root, "gh.log")
            env = {"PATH": f"{bin_dir}:{os.environ.get('PATH', '/usr/bin:/bin')}",
                   "HOME": root, "GH_LOG": log, "LC_ALL": "C.UTF-8"}
            if release_exists:
                env["GH_RELEASE_EXISTS"] = "1"
            r = subprocess.run(["bash", os.path.join(checkout, "tools", "publish-release"),
                                *arguments, out], cwd=root, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            got = []
            if os.path.exists(log):
                with open(log, encoding="utf-8") as f:
                    got = [json.loads(entry) for entry in f]
            # The arguments with OUT and the notes' file named for what they are.
            args = [["OUT/" + a[len(out) + 1:] if a.startswith(out + "/") else a
                     for a in call["args"]] for call in got]
            for a in args:
                if "--notes-file" in a:
                    a[a.index("--notes-file") + 1] = "NOTES"
            problem = None
            if r.returncode != status or line not in r.stdout:
                problem = f"status {r.returncode} (expected {status}), expected {line!r} in:\n{r.stdout}"
            elif args != calls:
                problem = f"gh was run as {args}, not {calls}"
            elif calls:
                last = got[-1]
                sent = {p[len(out) + 1:]: h for p, h in last["files"].items()
                        if p.startswith(out + "/")}
                expected = {n: hashlib.sha256(f"the bytes of {n}\n".encode()).hexdigest()
                            for n in names}
                with open(os.path.join(out, "SHA256SUMS"), "rb") as f:
                    expected["SHA256SUMS"] = hashlib.sha256(f.read()).hexdigest()
                if sent != expected:
                    problem = f"the files sent are {sent}, not {expected}"
                elif "--notes-file" in last["args"] and last["notes"] != notes:
                    problem = f"the notes are {last['notes']!r}, not {notes!r}"
            if problem:
                failures.append(f"{name}: {problem}")
            else:
                print(f"{name}: status {r.returncode}, gh run {len(calls)} times")
    raise_any(failures)


if __name__ == "__main__":
    run(main)
