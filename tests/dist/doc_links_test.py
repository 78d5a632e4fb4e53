#!/usr/bin/env python3
"""Checks that every link of README.md, and of the documents it leads to
(CONTRIBUTING.md, ARCHITECTURE.md and doc/*.md), resolves within the
repository: to a file or directory that exists and, after a #, to a heading
of that file as GitHub names its anchors. Links to other sites
(https:, mailto:, ...) are left alone; links inside code are not links.
Given DOCUMENTs, it checks those instead, within ROOT: the documents of an
unpacked package within its top directory.

Usage: doc_links_test.py SOURCE_DIR
       doc_links_test.py ROOT DOCUMENT...
"""

import glob
import os
import re
import sys

from scratch_env import raise_any, run

FENCE = re.compile(r"^ {0,3}(```+|~~~+)")
CODE_SPAN = re.compile(r"(`+).+?(?<!`)\1(?!`)")
INLINE = re.compile(r"\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
SCHEME = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")


def prose_lines(path):
    """The lines of a Markdown file outside fenced code blocks, numbered."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    fence = None
    for number, line in enumerate(lines, 1):
        m = FENCE.match(line)
        if fence is None and m:
            fence = m.group(1)
        elif fence is not None:
            if line.strip().startswith(fence[0] * len(fence)) and not line.strip().strip(fence[0]):
                fence = None
        else:
            yield number, line


def anchors(path):
    """The anchors GitHub gives the headings of a Markdown file."""
    seen, result = {}, set()
    for _, line in prose_lines(path):
        m = HEADING.match(line)
        if not m:
            continue
        text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", m.group(2))  # a link's text
        text = text.replace("`", "").replace("*", "")
        slug = re.sub(r"[^\w\- ]", "", text.lower()).replace(" ", "-")
        n = seen.get(slug, 0)
        seen[slug] = n + 1
        result.add(slug if n == 0 else f"{slug}-{n}")
    return result


def links(path):
    for number, line in prose_lines(path):
        line = CODE_SPAN.sub("", line)
        for m in INLINE.finditer(line):
            yield number, m.group(1)
        m = REFERENCE.match(line)
        if m:
            yield number, m.group(1)


def main():
    source_dir = os.path.abspath(sys.argv[1])
    if len(sys.argv) > 2:
        documents = [os.path.abspath(d) for d in sys.argv[2:]]
    else:
        documents = [os.path.join(source_dir, name) for name in
                     ("README.md", "CONTRIBUTING.md", "ARCHITECTURE.md")]
        documents += sorted(glob.glob(os.path.join(source_dir, "doc", "*.md")))
    failures, checked = [], 0
    for document in documents:
        if not os.path.isfile(document):
            failures.append(f"{os.path.relpath(document, source_dir)} is missing")
            continue
        where = os.path.relpath(document, source_dir)
        for number, target in links(document):
            if SCHEME.match(target):
                continue
            checked += 1
            file_part, _, anchor = target.partition("#")
            resolved = os.path.normpath(os.path.join(os.path.dirname(document), file_part)) \
                if file_part else document
            if os.path.commonpath([resolved, source_dir]) != source_dir:
                failures.append(f"{where}:{number}: {target} leads out of the repository")
            elif not os.path.exists(resolved):
                failures.append(f"{where}:{number}: {target}: no such file")
            elif anchor and (not resolved.endswith(".md") or anchor not in anchors(resolved)):
                failures.append(f"{where}:{number}: {target}: no heading #{anchor} there")
    raise_any(failures)
    print(f"{checked} links of {len(documents)} documents resolve")


if __name__ == "__main__":
    run(main)
