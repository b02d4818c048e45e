#!/usr/bin/env python3
"""Reads the raw waterfalls that compare.py saved and prints what a page model has to know:
how many connections Chromium opened, the latency each request paid, the rate the throttled
transfers reached together, and when fonts, pictures and background pictures started relative
to the stylesheets and scripts that block the first paint.

    python3 bench/browser/waterfalls.py [build/bench/browser]
"""

import glob
import json
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKOUT = os.path.dirname(os.path.dirname(HERE))


def local(waterfall):
    origin = waterfall["url"].split("/", 3)
    prefix = "/".join(origin[:3]) + "/"
    return [r for r in waterfall["requests"] if r["url"].startswith(prefix)]


def facts(waterfall):
    rows = local(waterfall)
    done = [r for r in rows if r.get("end_ms") is not None and not r.get("failed")]
    document = rows[0]
    # What blocks the first paint: stylesheets and scripts the parser met that Chromium asked
    # for at its two highest priorities (deferred and async scripts get Low).
    blocking = [r for r in done if r["initiator"] == "parser"
                and (r["type"] == "Stylesheet" or (r["type"] == "Script"
                                                   and r["priority"] in ("VeryHigh", "High")))]
    css = [r for r in done if r["type"] == "Stylesheet"]
    fonts = [r for r in rows if r["type"] == "Font"]
    pictures = [r for r in rows if r["type"] == "Image" and r.get("initiator_url")
                and not r["initiator_url"].split("?")[0].endswith(".css")]
    backgrounds = [r for r in rows if r["type"] == "Image" and r.get("initiator_url")
                   and r["initiator_url"].split("?")[0].endswith(".css")]
    latencies = [r["headers_ms"] - r["send_ms"] for r in done
                 if r.get("headers_ms") is not None and r.get("send_ms") is not None]
    waits = [r["send_ms"] - r["start_ms"] for r in pictures if r.get("send_ms") is not None]
    transferred = sum(r.get("encoded_bytes") or 0 for r in done)
    first_byte = min((r["headers_ms"] for r in done if r.get("headers_ms") is not None),
                     default=None)
    last_byte = max((r["end_ms"] for r in done), default=None)
    busy = [c for r in done for c in r["chunks"]]
    # The rate while bytes flow: the body bytes of every chunk (HTTP/2 reports its encoded
    # bytes only at the end) over the span from the first chunk
    # to the last, which leaves out the time all requests wait for their latency at once.
    rate = None
    if len(busy) > 1:
        span = max(c[0] for c in busy) - min(c[0] for c in busy)
        rate = sum(c[2] for c in busy) / span * 8000 if span > 0 else None

    def first(items, key="start_ms"):
        values = [r[key] for r in items if r.get(key) is not None]
        return min(values) if values else None

    return {
        "requests": len(rows), "connections": len({r.get("connection") for r in done
                                                    if r.get("connection")}),
        "protocol": document.get("protocol"), "bytes": transferred,
        "document_end": document.get("end_ms"),
        "blocking_end": max((r["end_ms"] for r in blocking), default=None),
        "css_end": max((r["end_ms"] for r in css), default=None),
        "first_paint": waterfall.get("first_paint_ms"), "fcp": waterfall.get("fcp_ms"),
        "load": waterfall.get("load_ms"), "last_end": last_byte,
        "font_start": first(fonts), "font_send": first(fonts, "send_ms"),
        "picture_start": first(pictures), "picture_send": first(pictures, "send_ms"),
        "picture_wait_median": statistics.median(waits) if waits else None,
        "background_start": first(backgrounds),
        "latency_median": statistics.median(latencies) if latencies else None,
        "latency_min": min(latencies) if latencies else None,
        "rate_bits": rate, "rate_set": waterfall.get("rate_bits_per_second"),
        "first_byte": first_byte,
    }


def number(value, scale=1):
    return "—" if value is None else f"{value / scale:.0f}"


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(CHECKOUT, "build", "bench",
                                                                 "browser")
    groups = {}
    for path in sorted(glob.glob(os.path.join(folder, "*", "chromium-*.json"))):
        with open(path, encoding="utf-8") as stream:
            waterfall = json.load(stream)
        key = (waterfall["page"], waterfall["preset"], waterfall["http"])
        groups.setdefault(key, []).append(facts(waterfall))
    columns = ["requests", "connections", "latency_median", "rate_bits", "document_end",
               "css_end", "blocking_end", "first_paint", "fcp", "font_start", "font_send",
               "picture_start", "picture_send", "picture_wait_median", "background_start",
               "last_end", "load"]
    short = {"requests": "req", "connections": "conn", "latency_median": "lat",
             "rate_bits": "kbit/s", "document_end": "html", "css_end": "css",
             "blocking_end": "block", "first_paint": "FP", "fcp": "FCP", "font_start": "font",
             "font_send": "font>", "picture_start": "img", "picture_send": "img>",
             "picture_wait_median": "imgwait", "background_start": "bg", "last_end": "last",
             "load": "load"}
    print("Medians over the runs, ms from the page's own request (FP, FCP and load from the "
          "navigation's start); x> is when the request was sent, x when it was made.")
    print(f"{'page':<40} {'preset':<18} {'HTTP':<4} "
          + " ".join(f"{short[c]:>7}" for c in columns))
    for (page, preset, protocol), runs in groups.items():
        cells = []
        for column in columns:
            values = [r[column] for r in runs if r[column] is not None]
            middle = statistics.median(values) if values else None
            cells.append(number(middle, 1000 if column == "rate_bits" else 1))
        print(f"{page[-40:]:<40} {preset:<18} {protocol:<4} "
              + " ".join(f"{c:>7}" for c in cells))
    return 0


if __name__ == "__main__":
    sys.exit(main())
