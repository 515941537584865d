#!/usr/bin/env python3
"""Checks that every source file compiles on its own, as an editor's language server and a
non-unity build compile it: each entry of a compile_commands.json is run with -fsyntax-only
(parsing and checking only, no code), side by side. Unity builds hide a file that relies on what
another file of its batch included; this shows it.

usage: compile_alone.py BUILD_DIR [JOBS]
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

import changed_sources


def syntax_only(entry):
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    if os.path.basename(args[0]) == "ccache":
        args = args[1:]
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
        elif a in ("-o", "-MT", "-MF", "-MQ"):
            skip = True
        elif a not in ("-c", "-MD", "-MMD"):
            out.append(a)
    out.insert(1, "-fsyntax-only")
    done = subprocess.run(out, cwd=entry["directory"], capture_output=True, text=True, errors="replace")
    return entry["file"], done.returncode, done.stderr


def since_base(entries):
    """The entries that can have changed since the last whole check, and a line that says which."""
    base = changed_sources.base_commit("compile_alone_base")
    missing = changed_sources.base_missing(base)
    if missing:
        return entries, f"{missing}: every file checked"
    everywhere = sum(changed_sources.changed_paths(base, (".",)), [])
    if any(p.endswith(("CMakeLists.txt", ".cmake")) for p in everywhere):
        return entries, f"the build's configuration changed since {base[:12]}: every file checked"
    existing, deleted = changed_sources.changed_paths(base)
    sources = {e["file"] for e in entries}
    headers = [p for p in existing + deleted if not p.endswith((".cpp", ".c"))]
    picked = {p for p in existing if p in sources}
    picked.update(changed_sources.includers(headers, sources))
    chosen = [e for e in entries if e["file"] in picked]
    return chosen, (f"{len(existing) + len(deleted)} files changed since {base[:12]}: checking {len(chosen)} "
                    f"of {len(entries)} source files")


def main():
    args = [a for a in sys.argv[1:] if a != "--all"]
    build = args[0]
    jobs = int(args[1]) if len(args) > 1 else os.cpu_count() or 2
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    # The code generator's collected files exist only after a build; they are generated, not written.
    entries = [e for e in entries if "_autogen" not in e["file"]]
    everything = len(entries)
    if "--all" not in sys.argv[1:]:
        entries, said = since_base(entries)
        print(f"compile_alone: {said}", flush=True)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for name, rc, err in pool.map(syntax_only, entries):
            if rc != 0:
                failed += 1
                print(f"== does not compile on its own: {name}\n{err}", flush=True)
    print(f"{len(entries) - failed} of {len(entries)} checked files compile on their own ({everything} in the tree)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
