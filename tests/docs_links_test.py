#!/usr/bin/python3
"""Every link between README.md and docs/*.md leads somewhere: the file it
names exists, and the heading it points at (#anchor) is one of that file's
headings, spelt as GitHub spells anchors. Links inside code blocks and to
other sites are not followed.

usage: docs_links_test.py SOURCE_DIR
"""
import os
import re
import sys

LINK = re.compile(r"\]\(([^)\s]+)\)")
FENCE = re.compile(r"^ *```")


def prose_lines(path):
    """The lines of PATH outside its code blocks."""
    inside = False
    with open(path, encoding="utf-8") as file:
        for line in file:
            if FENCE.match(line):
                inside = not inside
                continue
            if not inside:
                yield line


def anchor_of(heading):
    heading = heading.strip().lower()
    heading = re.sub(r"[^\w\- ]", "", heading)
    return heading.replace(" ", "-")


def anchors_of(path):
    return {anchor_of(line.lstrip("#")) for line in prose_lines(path) if line.startswith("#")}


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    source = sys.argv[1]
    documents = ["README.md"] + sorted(os.path.join("docs", name)
                                       for name in os.listdir(os.path.join(source, "docs"))
                                       if name.endswith(".md"))
    failures = []
    nb_links = 0
    for document in documents:
        for line in prose_lines(os.path.join(source, document)):
            for target in LINK.findall(line):
                if re.match(r"[a-z]+:", target):
                    continue
                nb_links += 1
                path, _, anchor = target.partition("#")
                linked = os.path.normpath(os.path.join(os.path.dirname(document), path)) \
                    if path else document
                where = "%s: link %s" % (document, target)
                if not os.path.exists(os.path.join(source, linked)):
                    failures.append(where + ": no such file " + linked)
                elif anchor and linked.endswith(".md") and \
                        anchor not in anchors_of(os.path.join(source, linked)):
                    failures.append(where + ": no heading #%s in %s" % (anchor, linked))
    for failure in failures:
        print("FAILED: " + failure)
    if not failures:
        print("%d links between the documents resolve" % nb_links)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
