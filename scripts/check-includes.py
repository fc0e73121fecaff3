#!/usr/bin/env python3
"""Holds every source file to the include table of ARCHITECTURE.md.

The table's rows name folders (in backticks) and what their files may include:
folders or single headers (in backticks), or the word "anything". A third
column names headers a folder must never include, even where its folder is
allowed. A file belongs to the row of its deepest folder named; a file whose
folder has no row, or that includes what its row does not allow, fails.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
table = (root / "ARCHITECTURE.md").read_text(encoding="utf-8")
section = table.split("## Which folder may include which", 1)[1]
section = section[section.index("| Folder | May include") :].split("\n\n", 1)[0]

rows = {}  # folder -> (allowed prefixes or None for anything, never list)
for line in section.splitlines():
    cells = [c.strip() for c in line.strip().strip("|").split("|")]
    if len(cells) < 2 or not cells[0].startswith("`"):
        continue
    allowed = None if "anything" in cells[1] else re.findall(r"`([^`]+)`", cells[1])
    never = re.findall(r"`([^`]+)`", cells[2]) if len(cells) > 2 else []
    for folder in re.findall(r"`([^`]+)`", cells[0]):
        rows[folder] = (allowed, never)


def row_of(path):
    rel = path.relative_to(root).as_posix()
    if "/tests/" in rel and "*/tests/" in rows:
        return "*/tests/"
    best = None
    for folder in rows:
        if rel.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
problems = []
for path in sorted(root.rglob("*")):
    rel = path.relative_to(root).as_posix()
    if path.suffix not in (".cpp", ".h", ".cc") or rel.startswith(("build", ".")):
        continue
    folder = row_of(path)
    if folder is None:
        problems.append(f"{rel}: its folder has no row in the include table")
        continue
    allowed, never = rows[folder]
    for name in include.findall(path.read_text(encoding="utf-8", errors="replace")):
        if "/" not in name:
            continue  # a header beside the file
        if any(name == n or (n.endswith("/") and name.startswith(n)) for n in never):
            problems.append(f"{rel}: includes {name}, which {folder} never includes")
        elif allowed is not None and not any(
            name == a or (a.endswith("/") and name.startswith(a)) for a in allowed
        ):
            problems.append(f"{rel}: includes {name}, which the row of {folder} does not allow")

for p in problems:
    print(p)
sys.exit(1 if problems else 0)
