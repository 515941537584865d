"""What changed since the commit at which a whole-tree check last passed, shared by the checks that
look only at changed files (scripts/compile_alone.py, scripts/tidy_changed).

A base file names that commit on its first line that is neither empty nor a comment.
"""
import os
import re
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ("quorra", "tarvix", "scripthost", "tests", "tools", "bench")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def base_commit(base_file):
    with open(os.path.join(ROOT, "scripts", base_file)) as f:
        lines = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    return lines[0]


def _git(*args):
    return subprocess.run(["git", *args], cwd=ROOT, check=True, capture_output=True, text=True).stdout


def base_missing(base):
    """None when the base commit is in this clone; otherwise why what changed cannot be told."""
    if subprocess.run(["git", "cat-file", "-e", base + "^{commit}"], cwd=ROOT,
                      stderr=subprocess.DEVNULL).returncode == 0:
        return None
    if _git("rev-parse", "--is-shallow-repository").strip() == "true":
        return f"commit {base[:12]} is not in this shallow clone, so what changed since cannot be told"
    return f"commit {base} is not in this clone"


def changed_paths(base, folders=FOLDERS):
    """Paths (absolute) changed since `base` in the working tree, deleted ones included, as
    (existing, deleted) lists."""
    out = _git("diff", "--name-status", "--no-renames", base, "--", *folders)
    existing, deleted = [], []
    for line in out.splitlines():
        status, _, path = line.partition("\t")
        (deleted if status.startswith("D") else existing).append(os.path.join(ROOT, path))
    # Files not yet known to git are changes too.
    for path in _git("ls-files", "--others", "--exclude-standard", "--", *folders).split("\n"):
        if path:
            existing.append(os.path.join(ROOT, path))
    return existing, deleted


def includers(headers, sources):
    """The source files that include any of `headers` (absolute paths, existing or deleted), directly
    or through other headers of the tree. An include is matched by the end of the header's path
    ("data/keyword_line.h" names every header whose path ends so), which can only pick more files
    than the compiler would, never fewer."""
    tree = set()
    for folder in FOLDERS:
        for dirpath, _, names in os.walk(os.path.join(ROOT, folder)):
            tree.update(os.path.join(dirpath, n) for n in names if n.endswith((".h", ".cpp", ".hpp", ".inc")))
    tree.update(sources)
    by_tail = {}
    for path in tree:
        parts = path.split(os.sep)
        for i in range(1, len(parts)):
            by_tail.setdefault("/".join(parts[-i:]), set()).add(path)
    included_by = {}
    for path in tree:
        try:
            with open(path, errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        for name in INCLUDE.findall(text):
            name = os.path.normpath(name)
            for target in by_tail.get(name, ()):
                included_by.setdefault(target, set()).add(path)
            # A header named relative to the including file's folder.
            local = os.path.normpath(os.path.join(os.path.dirname(path), name))
            included_by.setdefault(local, set()).add(path)
    seen, todo = set(), list(headers)
    while todo:
        header = todo.pop()
        for user in included_by.get(header, ()):
            if user not in seen:
                seen.add(user)
                todo.append(user)
    return sorted(seen & set(sources))
