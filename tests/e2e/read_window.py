#!/usr/bin/python3
"""Reads Ladeuhr's main window back through the accessibility bus, as a screen reader would,
and prints what it finds as JSON.

Usage: read_window.py            the summary: the list's cells, the status panels, the totals
       read_window.py --tree     every object of the application, for diagnostics
       read_window.py --about    the texts of the about dialog's labels, as a screen reader
                                 gets them (name and text interface)
       read_window.py --press NAME  presses the button of that accessible name, as a screen
                                 reader's user would
       read_window.py --column NAME the list's place and that of its column header NAME
       read_window.py --until-listed ROWS  waits until the list holds ROWS rows, all of them
                                 selected, and the intake has ended; prints "ready" once it
                                 watches, then when it saw that, as JSON

Each call is a fresh process on purpose: the accessibility library caches names and would
otherwise return the texts of an earlier poll. The wait, which polls in one process, empties
that cache before every read.
"""

import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402

APP_NAMES = ("ladeuhr",)
WINDOW_NAME = "Ladeuhr"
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


def safe_description(acc):
    try:
        return acc.description or ""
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
            if safe_name(child) == WINDOW_NAME:
                return app, apps
    return None, apps


def parent_of(acc):
    try:
        return acc.parent
    except Exception:  # noqa: BLE001
        return None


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
        # The header texts come as column descriptions. Asking for the header cell instead
        # makes Qt warn about the untitled spacer column.
        try:
            headers.append(table.getColumnDescription(c) or "")
        except Exception:  # noqa: BLE001
            headers.append("")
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


def label_entry(acc, key, found_by):
    """What a screen reader can learn of a label: its name, its description and, when it has
    one, its text interface. The shown text is the text interface's, else the name unless the
    name is only the label's fixed identifier."""
    name = safe_name(acc)
    description = safe_description(acc)
    text = text_of(acc)
    if text is None and name != key:
        text = name
    return {"role": role_name(acc), "found_by": found_by, "name": name,
            "description": description, "text": text}


def find_labels(objects):
    """The status panels and the total time, as label_entry gives them."""
    return {key: label_entry(acc, key, found_by)
            for key, (acc, found_by) in label_objects(objects).items()}


def label_objects(objects):
    """The status panels and the total time, each with how it was found. Each is looked for by
    its identifier as the accessible description, then as the accessible name, then by its
    place: the status bar's first and second label, and the label beside the progress bar. The
    caption "Gesamtladezeit" above the totals is a label of that same name and must not be
    taken."""
    labels = [(acc, parent) for acc, parent in objects if acc.getRole() == pyatspi.ROLE_LABEL]
    by_place = {}
    status_labels = [acc for acc, parent in labels
                     if parent is not None and parent.getRole() == pyatspi.ROLE_STATUS_BAR]
    if len(status_labels) >= 1:
        by_place["Statistik"] = status_labels[0]
    if len(status_labels) >= 2:
        by_place["Hinweis"] = status_labels[1]
    for acc, parent in labels:
        if parent is not None and any(child.getRole() == pyatspi.ROLE_PROGRESS_BAR
                                      for child in children(parent)):
            by_place.setdefault("Gesamtladezeit", acc)
    found = {}
    for key in LABEL_NAMES:
        place = by_place.get(key)
        described = [acc for acc, _ in labels if safe_description(acc) == key]
        named = [acc for acc, _ in labels if safe_name(acc) == key]
        if described:
            found[key] = (described[0], "description")
        elif place is not None and place in named:
            found[key] = (place, "name and place")
        elif place is not None:
            found[key] = (place, "place")
        elif named:
            found[key] = (named[0], "name")
    return found


def summary():
    app, apps = find_application()
    result = {"applications": [safe_name(a) for a in apps], "found": app is not None}
    if app is None:
        return result
    result["application"] = safe_name(app)
    table = None
    window = None
    objects = []
    for acc, depth in walk(app):
        if depth == 0:
            continue
        objects.append(acc)
        role = acc.getRole()
        if depth == 1 and safe_name(acc) == WINDOW_NAME and window is None:
            window = {"role": role_name(acc), "name": WINDOW_NAME, "extents": extents(acc)}
        if role in TABLE_ROLES and table is None:
            table = read_table(acc)
    result["window"] = window
    result["table"] = table
    result["labels"] = find_labels([(acc, parent_of(acc)) for acc in objects])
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


def about():
    app, _ = find_application()
    result = {"found": False, "labels": []}
    if app is None:
        return result
    for window in children(app):
        if not safe_name(window).startswith("Info über"):
            continue
        result["found"] = True
        result["title"] = safe_name(window)
        for acc, _ in walk(window):
            if acc.getRole() == pyatspi.ROLE_LABEL:
                result["labels"].append({"name": safe_name(acc), "text": text_of(acc),
                                         "description": safe_description(acc)})
    return result


def press(name):
    app, _ = find_application()
    if app is None:
        return False
    for acc, _ in walk(app):
        if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON and safe_name(acc) == name:
            action = acc.queryAction()
            for i in range(action.nActions):
                if action.getName(i) in ("press", "click", "Press"):
                    return bool(action.doAction(i))
            return bool(action.doAction(0))
    return False


def column(name):
    """The list's extents and those of the header of the column described as `name`."""
    app, _ = find_application()
    result = {"table": None, "header": None}
    if app is None:
        return result
    for acc, depth in walk(app):
        if depth == 0 or acc.getRole() not in TABLE_ROLES:
            continue
        result["table"] = extents(acc)
        table = acc.queryTable()
        for c in range(table.nColumns):
            if (table.getColumnDescription(c) or "") == name:
                header = table.getColumnHeader(c)
                result["header"] = extents(header) if header is not None else None
        break
    return result


def until_listed(rows, interval=0.05, limit=900):
    """Polls the statistic, the hint and the list's row count every `interval` seconds until
    they show `rows` rows, all selected, and the intake's end. The window answers a read only
    when its event loop turns, so the read that first sees the end returns right after the
    window got there. Prints, in microseconds of the real-time clock, when that read returned
    ("seen_us") and when the one before it had ("before_us"): the end lies in between."""
    app, _ = find_application()
    if app is None:
        return {"found": False}
    objects = [(acc, parent_of(acc)) for acc, depth in walk(app) if depth > 0]
    tables = [acc for acc, _ in objects if acc.getRole() in TABLE_ROLES]
    labels = label_objects(objects)
    if not tables or "Statistik" not in labels or "Hinweis" not in labels:
        return {"found": False, "labels": sorted(labels)}
    table = tables[0].queryTable()
    statistic, hint = labels["Statistik"][0], labels["Hinweis"][0]
    noun = "Datei" if rows == 1 else "Dateien"
    wanted = ("%d %s, davon %d ausgewählt" % (rows, noun, rows), "Eintragung beendet", rows)
    print("ready", flush=True)
    polls, reading_ns, before = 0, 0, time.time_ns()
    until = time.monotonic() + limit
    while True:
        start = time.time_ns()
        statistic.clear_cache()
        hint.clear_cache()
        shown = (safe_name(statistic), safe_name(hint), table.nRows)
        end = time.time_ns()
        polls += 1
        reading_ns += end - start
        if shown == wanted:
            return {"found": True, "seen_us": end // 1000, "before_us": before // 1000,
                    "polls": polls, "read_ms": reading_ns / polls / 1e6}
        if time.monotonic() > until:
            return {"found": True, "timed_out": True, "shown": list(shown)}
        before = end
        time.sleep(interval)


def main():
    if "--tree" in sys.argv[1:]:
        print(tree())
    elif "--about" in sys.argv[1:]:
        print(json.dumps(about(), ensure_ascii=False, indent=1))
    elif "--column" in sys.argv[1:]:
        print(json.dumps(column(sys.argv[sys.argv.index("--column") + 1]), ensure_ascii=False))
    elif "--until-listed" in sys.argv[1:]:
        waited = until_listed(int(sys.argv[sys.argv.index("--until-listed") + 1]))
        print(json.dumps(waited, ensure_ascii=False), flush=True)
        return 0 if "seen_us" in waited else 1
    elif "--press" in sys.argv[1:]:
        return 0 if press(sys.argv[sys.argv.index("--press") + 1]) else 1
    else:
        print(json.dumps(summary(), ensure_ascii=False, indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
