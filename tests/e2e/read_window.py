#!/usr/bin/python3
"""Reads Ladeuhr's main window back through the accessibility bus, as a screen reader would,
and prints what it finds as JSON.

Usage: read_window.py            the summary: the list's cells, the status panels, the totals
       read_window.py --tree     every object of the application, for diagnostics

Each call is a fresh process on purpose: the accessibility library caches names and would
otherwise return the texts of an earlier poll.
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402

APP_NAMES = ("ladeuhr",)
FRAME_NAME = "Ladeuhr"
LABEL_NAMES = ("Statistik", "Hinweis", "Gesamtladezeit")
TABLE_ROLES = (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE)
# Bounds for the walk: a broken tree must not keep the poll busy.
MAX_DEPTH = 25
MAX_CHILDREN = 400


def role_name(acc):
    try:
        return acc.getRoleName()
    except Exception:  # noqa: BLE001 - a vanished object must not end the walk
        return "?"


def safe_name(acc):
    try:
        return acc.name or ""
    except Exception:  # noqa: BLE001
        return ""


def text_of(acc):
    """The object's text through the text interface, if it offers one."""
    try:
        text = acc.queryText()
    except NotImplementedError:
        return None
    except Exception:  # noqa: BLE001
        return None
    try:
        return text.getText(0, -1)
    except Exception:  # noqa: BLE001
        return None


def children(acc):
    try:
        count = min(acc.childCount, MAX_CHILDREN)
    except Exception:  # noqa: BLE001
        return
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:  # noqa: BLE001
            continue
        if child is not None:
            yield child


def walk(acc, depth=0):
    yield acc, depth
    if depth >= MAX_DEPTH:
        return
    # A table's cells are read through its table interface, not as children.
    if depth > 0 and acc.getRole() in TABLE_ROLES:
        return
    for child in children(acc):
        yield from walk(child, depth + 1)


def find_application():
    desktop = pyatspi.Registry.getDesktop(0)
    apps = list(children(desktop))
    for app in apps:
        if safe_name(app).lower() in APP_NAMES:
            return app, apps
    for app in apps:
        for child in children(app):
            if safe_name(child) == FRAME_NAME:
                return app, apps
    return None, apps


def extents(acc):
    try:
        box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return {"x": box.x, "y": box.y, "width": box.width, "height": box.height}
    except Exception:  # noqa: BLE001
        return None


def read_table(acc):
    table = acc.queryTable()
    rows, columns = table.nRows, table.nColumns
    headers = []
    for c in range(columns):
        header = ""
        try:
            header = table.getColumnDescription(c) or ""
            if not header:
                cell = table.getColumnHeader(c)
                header = safe_name(cell) if cell is not None else ""
        except Exception:  # noqa: BLE001
            pass
        headers.append(header)
    cells = []
    for r in range(rows):
        row = []
        for c in range(columns):
            cell = table.getAccessibleAt(r, c)
            row.append(safe_name(cell) if cell is not None else None)
        cells.append(row)
    return {
        "role": role_name(acc),
        "name": safe_name(acc),
        "rows": rows,
        "columns": columns,
        "headers": headers,
        "cells": cells,
        "extents": extents(acc),
    }


def summary():
    app, apps = find_application()
    result = {"applications": [safe_name(a) for a in apps], "found": app is not None}
    if app is None:
        return result
    result["application"] = safe_name(app)
    labels = {}
    table = None
    frame = None
    for acc, depth in walk(app):
        if depth == 0:
            continue
        role = acc.getRole()
        name = safe_name(acc)
        if role == pyatspi.ROLE_FRAME and name == FRAME_NAME and frame is None:
            frame = {"name": name, "extents": extents(acc)}
        if role in TABLE_ROLES and table is None:
            table = read_table(acc)
        elif name in LABEL_NAMES and name not in labels:
            try:
                description = acc.description or ""
            except Exception:  # noqa: BLE001
                description = ""
            labels[name] = {"role": role_name(acc), "text": text_of(acc),
                            "description": description}
    result["frame"] = frame
    result["table"] = table
    result["labels"] = labels
    return result


def tree():
    lines = []
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        for acc, depth in walk(app):
            line = "%s%s %r" % ("  " * depth, role_name(acc), safe_name(acc))
            text = text_of(acc)
            if text:
                line += " text=%r" % text
            if acc.getRole() in TABLE_ROLES and depth > 0:
                try:
                    line += " table=%s" % json.dumps(read_table(acc), ensure_ascii=False)
                except Exception as error:  # noqa: BLE001
                    line += " table-error=%r" % error
            lines.append(line)
    return "\n".join(lines)


def main():
    if "--tree" in sys.argv[1:]:
        print(tree())
    else:
        print(json.dumps(summary(), ensure_ascii=False, indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
