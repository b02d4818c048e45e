#!/usr/bin/env python3
"""Reads the #include lines of src/ and fails when its folders include each other in a circle,
or when a layer reaches above itself: the core includes only the core, the report the core and
itself. A folder that needs one of its includers has its pieces in the wrong place, and one such
circle lets every later change spread through both folders."""

import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
# What each layer may include besides itself, by the first part of a folder's path.
ALLOWED = {"core": {"core"}, "report": {"core", "report"}}


def folder_graph(src: Path) -> dict[str, set[str]]:
    graph: dict[str, set[str]] = {}
    for source in sorted(src.rglob("*")):
        if source.suffix not in {".h", ".cpp"}:
            continue
        folder = source.parent.relative_to(src).as_posix()
        edges = graph.setdefault(folder, set())
        for included in INCLUDE.findall(source.read_text(encoding="utf-8", errors="replace")):
            # Includes name their layer from src/; one without a folder is its includer's own.
            target = Path(included).parent.as_posix() if "/" in included else folder
            if target != folder:
                edges.add(target)
    return graph


def circles(graph: dict[str, set[str]]) -> list[list[str]]:
    """The strongly connected parts of more than one folder (Tarjan, without recursion)."""
    index: dict[str, int] = {}
    low: dict[str, int] = {}
    stack: list[str] = []
    on_stack: set[str] = set()
    found: list[list[str]] = []
    counter = 0
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph.get(root, ()))))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                part = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    part.append(member)
                    if member == node:
                        break
                if len(part) > 1:
                    found.append(sorted(part))
    return found


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: include_graph.py SRC_FOLDER", file=sys.stderr)
        return 2
    src = Path(sys.argv[1])
    graph = folder_graph(src)
    problems = []
    for part in circles(graph):
        problems.append("these folders include each other in a circle: " + ", ".join(part))
        for folder in part:
            for target in sorted(graph[folder] & set(part)):
                problems.append(f"    {folder} -> {target}")
    for folder, targets in sorted(graph.items()):
        layer = folder.split("/")[0]
        for target in sorted(targets):
            if layer in ALLOWED and target.split("/")[0] not in ALLOWED[layer]:
                problems.append(f"{folder} reaches above its layer: it includes {target}")
    for problem in problems:
        print(problem, file=sys.stderr)
    if not problems:
        print(f"{len(graph)} folders of {src}, no circle, every layer below its includers")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
