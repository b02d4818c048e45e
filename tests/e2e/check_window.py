#!/usr/bin/python3
"""Polls Ladeuhr's window through the accessibility bus until it shows what a drop of the
given paths must produce, or the time is up.

Usage: check_window.py TIMEOUT ROW_PATH...

ROW_PATH are the rows the list must hold, exactly; a path ending in "/" is a folder row (the
slash is not part of the row's text). Sizes come from the files as they are on disk now, so a
file changed between two drops proves that the second drop recalculated.

Prints the last reading and, on failure, what differed; exits 0 when everything matched.
"""

import json
import math
import os
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
READER = os.path.join(HERE, "read_window.py")

# The default transfer profile "Modem 56 kBit" (42350 bit/s) at the default availability of
# 90 %, both held in single precision as the program holds them.
RATE_FACTOR = 42350 / 8
AVAIL_PERCENT = 90


def f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def round_half_even(value):
    return int(round(value))  # Python's round() rounds halves to even


def format_bytes(value):
    """Sizes with one decimal that vanishes when it is zero, halves rounded away from zero."""
    units = ((1099511627776.0, "TB"), (1073741824.0, "GB"), (1048576.0, "MB"), (1024.0, "KB"))
    divisor, unit = 1.0, "Byte"
    for candidate, name in units:
        if value >= candidate:
            divisor, unit = candidate, name
            break
    rounded = math.floor(value / divisor * 10 + 0.5)
    whole, tenth = divmod(int(rounded), 10)
    return "%d%s %s" % (whole, "" if tenth == 0 else ",%d" % tenth, unit)


def format_dauer(seconds):
    total = round_half_even(seconds)
    return "%d:%02d:%02d" % (total // 3600, total % 3600 // 60, total % 60)


def expected_state(row_paths):
    speed = f32(f32(RATE_FACTOR) * f32(AVAIL_PERCENT / 100.0))
    rows = {}
    total_bytes = 0
    total_seconds = 0.0
    for entry in row_paths:
        path = entry.rstrip("/")
        length = 0 if entry.endswith("/") else os.stat(path).st_size
        seconds = f32(length / speed)
        rows[path] = {"size": format_bytes(length), "duration": format_dauer(seconds)}
        total_bytes += length
        total_seconds += seconds
    count = len(rows)
    return {
        "rows": rows,
        "Statistik": "%d %s, davon %d ausgewählt" % (count, "Datei" if count == 1 else "Dateien",
                                                     count),
        "Hinweis": "Eintragung beendet",
        "Gesamtladezeit": "%s für %s" % (format_dauer(total_seconds), format_bytes(total_bytes)),
    }


def label_text(reading, name):
    """A status label's shown text: through the text interface when the label offers one."""
    label = (reading.get("labels") or {}).get(name)
    if not label:
        return None
    return label.get("text")


def compare(reading, expected):
    problems = []
    if not reading.get("found"):
        return ["Ladeuhr is not on the accessibility bus (applications: %s)"
                % reading.get("applications")]
    table = reading.get("table")
    if not table:
        problems.append("no table found in the window")
    else:
        headers = table.get("headers") or []
        column = {name: headers.index(name) if name in headers else default
                  for name, default in (("Dateiname", 0), ("Größe", 1), ("Datum", 2),
                                        ("Dauer h:mm:ss", 3))}
        shown = {}
        for cells in table.get("cells") or []:
            if cells and cells[column["Dateiname"]] is not None:
                shown[cells[column["Dateiname"]]] = cells
        wanted = expected["rows"]
        if sorted(shown) != sorted(wanted):
            problems.append("rows differ: missing %s, unexpected %s"
                            % (sorted(set(wanted) - set(shown)), sorted(set(shown) - set(wanted))))
        for path, values in wanted.items():
            cells = shown.get(path)
            if cells is None:
                continue
            if cells[column["Größe"]] != values["size"]:
                problems.append("size of %s: %r, expected %r"
                                % (path, cells[column["Größe"]], values["size"]))
            if cells[column["Dauer h:mm:ss"]] != values["duration"]:
                problems.append("time of %s: %r, expected %r"
                                % (path, cells[column["Dauer h:mm:ss"]], values["duration"]))
            if not cells[column["Datum"]]:
                problems.append("date of %s is empty" % path)
    for name in ("Statistik", "Hinweis", "Gesamtladezeit"):
        label = (reading.get("labels") or {}).get(name)
        text = label_text(reading, name)
        if label and text is None:
            problems.append("label %s is found (by %s) but shows no text: its accessible name is "
                            "its fixed identifier %r, and a QLabel offers no text interface"
                            % (name, label.get("found_by"), label.get("name")))
        elif text != expected[name]:
            problems.append("label %s reads %r, expected %r" % (name, text, expected[name]))
    return problems


def read_once():
    try:
        done = subprocess.run([sys.executable, READER], capture_output=True, text=True,
                              timeout=30)
    except subprocess.TimeoutExpired:
        return {"found": False, "error": "reader timed out"}
    if done.returncode != 0:
        return {"found": False, "error": done.stderr[-2000:]}
    try:
        return json.loads(done.stdout)
    except ValueError:
        return {"found": False, "error": "unreadable output: " + done.stdout[-2000:]}


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    deadline = time.monotonic() + float(sys.argv[1])
    expected = expected_state(sys.argv[2:])
    while True:
        reading = read_once()
        problems = compare(reading, expected)
        if not problems or time.monotonic() > deadline:
            break
        # When all else is right, a label that hides its text behind a fixed name will not
        # show it later either; waiting longer would only delay the report.
        if all("shows no text" in problem for problem in problems):
            break
        time.sleep(0.5)
    print(json.dumps({"expected": expected, "reading": reading}, ensure_ascii=False, indent=1))
    if problems:
        print("MISMATCH:\n  " + "\n  ".join(problems))
        return 1
    print("OK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
