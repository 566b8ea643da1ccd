#!/usr/bin/env python3
"""The README stays a user's five minutes, and the docs hold together:
  check_docs.py SOURCE_DIR
README.md has at most 400 lines and opens with its two commands, the
second of which .ci/run runs as it stands; every relative link of
README.md, CONTRIBUTING.md and docs/*.md leads to a file that exists and,
with a #part, to a heading of it (as GitHub names headings' anchors).
"""

import glob
import os
import re
import sys

BUILD = ('tools/install-deps.sh && cmake --preset program && cmake --build --preset program '
         '-j"$(nproc)" && (cd examples && ../build-program/parvane)')
TEST = ('tools/install-deps.sh --tests && cmake --preset default && cmake --build --preset default '
        '-j"$(nproc)" && ctest --preset default')

failures = []


def anchors(path):
    """The anchors of a Markdown file's headings, duplicates numbered."""
    seen = {}
    found = set()
    in_code = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("```"):
                in_code = not in_code
            heading = re.match(r"#{1,6} (.*)", line) if not in_code else None
            if not heading:
                continue
            slug = re.sub(r"[^\w\- ]", "", heading.group(1).strip().lower()).replace(" ", "-")
            count = seen.get(slug, 0)
            seen[slug] = count + 1
            found.add(slug if count == 0 else f"{slug}-{count}")
    return found


def main():
    source = sys.argv[1]
    readme = os.path.join(source, "README.md")
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    lines = text.splitlines()
    if len(lines) > 400:
        failures.append(f"README.md has {len(lines)} lines, more than 400")
    blocks = re.findall(r"```sh\n(.*?)\n```", text, re.S)
    if blocks[:2] != [BUILD, TEST]:
        failures.append(f"README.md does not open with its two commands: {blocks[:2]}")
    with open(os.path.join(source, ".ci", "run"), encoding="utf-8") as f:
        if TEST not in f.read().splitlines():
            failures.append(".ci/run does not run the README's test command as it stands")

    pages = [readme, os.path.join(source, "CONTRIBUTING.md")]
    pages += sorted(glob.glob(os.path.join(source, "docs", "*.md")))
    for page in pages:
        if not os.path.exists(page):
            failures.append(f"no {os.path.relpath(page, source)}")
            continue
        with open(page, encoding="utf-8") as f:
            body = re.sub(r"```.*?```", "", f.read(), flags=re.S)
        for target in re.findall(r"\]\(([^)\s]+)\)", body):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, part = target.partition("#")
            linked = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            name = os.path.relpath(page, source)
            if not os.path.exists(linked):
                failures.append(f"{name}: the link {target} leads to no file")
            elif part and part not in anchors(linked):
                failures.append(f"{name}: the link {target} leads to no heading")


main()
for text in failures:
    print("FAIL:", text, file=sys.stderr)
sys.exit(1 if failures else 0)
