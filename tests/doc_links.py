#!/usr/bin/env python3
"""Every relative link of the README, docs/*.md and data/README.md leads to a file.

Run as `doc_links.py SRC_DIR`; prints each broken link with its page and
line, and fails when there is one."""
import pathlib
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
CODE = re.compile(r"`[^`]*`")


def broken_links(page):
    found = []
    fenced = False
    for number, line in enumerate(page.read_text(encoding="utf-8").splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
        if fenced or line.startswith("    "):
            continue
        for target in LINK.findall(CODE.sub("", line)):
            if re.match(r"[a-z]+:", target) or target.startswith("#"):
                continue
            path = target.split("#", 1)[0]
            if not (page.parent / path).is_file():
                found.append(f"{page}:{number}: {target}")
    return found


def main():
    src = pathlib.Path(sys.argv[1])
    pages = [src / "README.md", *sorted((src / "docs").glob("*.md")), src / "data" / "README.md"]
    found = [b for page in pages for b in broken_links(page)]
    for b in found:
        print("broken link:", b)
    if found:
        return 1
    print(f"every link of {len(pages)} pages leads to a file")
    return 0


if __name__ == "__main__":
    sys.exit(main())
