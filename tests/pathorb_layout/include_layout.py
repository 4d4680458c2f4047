#!/usr/bin/env python3
"""Checks how the visualizer's folders include each other, from their #include lines.

The extensions beside the core ({extensions}) may include the core and each other, but
never in a cycle between folders. The core (the files at the
top of the folder) includes neither an extension nor the program's own files (its hooks,
its entry point and the wiring of the extensions), and no extension includes those.

Usage: include_layout.py FOLDER. Prints each breach and exits 1 when there is one.
"""
import os
import re
import sys

EXTENSIONS = ("player", "loading", "view", "recording", "oscquery", "paths", "showOutputs", "tcp")
# The folders the description above names are the ones checked, from this one list.
__doc__ = __doc__.format(extensions=", ".join(f"{folder}/" for folder in EXTENSIONS))
PROGRAM_FILES = {"testApp.cpp", "testApp.h", "main.cpp", "session.cpp", "session.h", "frameMessages.cpp", "frameMessages.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def part_of(relative):
    """The folder a file belongs to: an extension, "core" or "program"."""
    top = relative.split(os.sep)[0]
    if top in EXTENSIONS:
        return top
    return "program" if relative in PROGRAM_FILES else "core"


def resolved(root, including, name):
    """The included file, relative to root, as the compiler finds it: beside the
    including file first, then from root; None for headers from elsewhere."""
    for base in (os.path.dirname(os.path.join(root, including)), root):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return os.path.relpath(candidate, root)
    return None


def includes(root):
    """(including file, included file) for every quoted include between our files."""
    for folder, _, names in os.walk(root):
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            with open(path, encoding="utf-8") as source:
                for line in source:
                    match = INCLUDE.match(line)
                    if match:
                        target = resolved(root, relative, match.group(1))
                        if target is not None:
                            yield relative, target


def folder_cycle(edges):
    """One cycle of folders as a list (first folder repeated at the end), or None."""
    visiting, done = [], set()

    def visit(folder):
        if folder in visiting:
            return visiting[visiting.index(folder):] + [folder]
        if folder in done:
            return None
        visiting.append(folder)
        for following in sorted(edges.get(folder, ())):
            cycle = visit(following)
            if cycle:
                return cycle
        visiting.pop()
        done.add(folder)
        return None

    for folder in sorted(edges):
        cycle = visit(folder)
        if cycle:
            return cycle
    return None


def breaches(root):
    found = []
    edges = {}
    witness = {}
    for including, included in includes(root):
        source, target = part_of(including), part_of(included)
        if source == target:
            continue
        if target == "program" or (source == "core" and target in EXTENSIONS):
            found.append(f"{including} includes {included}")
        if source in EXTENSIONS and target in EXTENSIONS:
            edges.setdefault(source, set()).add(target)
            witness.setdefault((source, target), f"{including} includes {included}")
    cycle = folder_cycle(edges)
    if cycle:
        steps = "; ".join(witness[(a, b)] for a, b in zip(cycle, cycle[1:]))
        found.append(f"include cycle {' -> '.join(cycle)}: {steps}")
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: include_layout.py FOLDER")
    found = breaches(sys.argv[1])
    for breach in found:
        print(breach)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
