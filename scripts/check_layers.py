#!/usr/bin/env python3
"""Checks that each floor of quorra/ includes from the floors above it only their services.h, or
what DESIGN.md lists as an exception with its reason. The floors, bottom first, and the exceptions
are read from DESIGN.md's fenced block marked `floors`:

    floors: platform data app ...
    outside: resources
    data -> control/controller_base.h: why data reaches up here

A file's floor is the first folder of its path under quorra/. The windows (every ui/ folder) sit
above all the logic: a file under a ui/ folder may include any header, and a logic file that
includes a ui/ header reaches up, even on its own floor. Fails on an upward include that is not
listed, on a listed exception that nothing uses any more, so the list stays true, and on a folder
of quorra/ that is neither a floor nor named outside them.

usage: check_layers.py [REPO]
"""
import os
import re
import sys


def read_design(path):
    text = open(path, encoding="utf-8").read()
    block = re.search(r"```floors\n(.*?)```", text, re.S)
    if not block:
        sys.exit(f"{path}: no ```floors block")
    floors, outside, allowed = [], [], {}
    for line in block.group(1).splitlines():
        line = line.strip()
        if not line:
            continue
        if line.startswith("floors:"):
            floors = line.split(":", 1)[1].split()
            continue
        if line.startswith("outside:"):
            outside = line.split(":", 1)[1].split()
            continue
        m = re.match(r"(\w+) -> ([\w/]+\.h): (.+)", line)
        if not m:
            sys.exit(f"{path}: not an exception line: {line}")
        allowed[(m.group(1), m.group(2))] = m.group(3)
    return floors, outside, allowed


def reaches_up(rank, floor, header):
    top, rest = header.split("/", 1)
    if top not in rank or rest == "services.h":
        return False
    return "ui" in rest.split("/")[:-1] or rank[top] > rank[floor]


def main():
    repo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    floors, outside, allowed = read_design(os.path.join(repo, "DESIGN.md"))
    rank = {f: i for i, f in enumerate(floors)}
    used, wrong = set(), []
    root = os.path.join(repo, "quorra")
    for entry in sorted(os.listdir(root)):
        if os.path.isdir(os.path.join(root, entry)) and entry not in rank and entry not in outside:
            wrong.append(f"quorra/{entry}/ is on no floor: DESIGN.md names it neither in floors nor outside")
    for folder, _, files in os.walk(root):
        parts = os.path.relpath(folder, root).split(os.sep)
        if parts[0] not in rank or "ui" in parts:
            continue
        for name in sorted(files):
            if not name.endswith((".h", ".hpp", ".inl", ".cpp")):
                continue
            path = os.path.join(folder, name)
            for n, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                m = re.match(r'\s*#\s*include\s*["<](?:\.\./)*([\w/]+\.h)[">]', line)
                if not m or "/" not in m.group(1) or not reaches_up(rank, parts[0], m.group(1)):
                    continue
                key = (parts[0], m.group(1))
                if key in allowed:
                    used.add(key)
                else:
                    wrong.append(f"{os.path.relpath(path, repo)}:{n}: {parts[0]} includes {key[1]} from above")
    stale = [f"DESIGN.md lists {f} -> {h}, which nothing includes any more" for (f, h) in allowed if (f, h) not in used]
    for line in wrong + stale:
        print(line)
    if wrong or stale:
        print(f"{len(wrong)} failures (upward includes not listed, folders on no floor), {len(stale)} listed ones unused")
        return 1
    print(f"floors: {' < '.join(floors)} < windows; {len(used)} listed exceptions, no other upward include")
    return 0


if __name__ == "__main__":
    sys.exit(main())
