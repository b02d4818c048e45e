#!/usr/bin/env python3
"""Holds Ladeuhr's page model against Debian's headless Chromium on real pages.

Serves the pages of bench/browser/corpus.txt with nginx (HTTP/1.1 and HTTP/2 over TLS), loads
each in a fresh Chromium with DevTools throttling at a preset's rate and round trip, and prints
Chromium's load event and first contentful paint beside Ladeuhr's figures for the same files,
with the error in per cent. A benchmark, not a test: it exits with 0 whatever the figures, and
with 1 only when it could not run. See bench/README.md.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKOUT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import browser  # noqa: E402
import corpus  # noqa: E402
import server  # noqa: E402

PRESETS = ["Chrome Slow 4G", "Lighthouse Desktop"]
PROTOCOLS = ["1.1", "2"]


# Above the kernel's own threads' usual 1 and below its watchdogs' 99.
REALTIME_PRIORITY = 20


def install_needs():
    """Installs what is missing the way ./run does, through scripts/common.sh."""
    with open(os.path.join(HERE, "needs"), encoding="utf-8") as stream:
        needs = [w for line in stream for w in line.split("#", 1)[0].split()]
    missing = [n for n in needs if not shutil.which({"chromium": "chromium"}.get(n, n))]
    if not missing:
        return
    script = f'source "{CHECKOUT}/scripts/common.sh" && ladeuhr_install_missing "$@"'
    subprocess.run(["bash", "-c", script, "install", *needs], check=True)


def slug(text):
    return re.sub(r"[^A-Za-z0-9.]+", "-", text).strip("-").lower()


class Ladeuhr:
    def __init__(self, program, root):
        self.program = os.path.abspath(program)
        self.root = root
        help_text = subprocess.run([self.program, "--help"], capture_output=True,
                                   text=True).stdout
        self.knows_http = "--http" in help_text

    def measure(self, page, preset, protocol):
        command = [self.program, "--report", "--page", page, "--root", ".", "--profile", preset,
                   "--format", "json"]
        if self.knows_http:
            command += ["--http", protocol]
        done = subprocess.run(command, cwd=self.root, capture_output=True, text=True)
        # 1 is a budget exceeded and 2 a problem such as a missing file: the report is whole.
        if done.returncode not in (0, 1, 2) or not done.stdout.strip():
            raise RuntimeError(f"{' '.join(command)}: exit {done.returncode}: {done.stderr}")
        return json.loads(done.stdout)


def ladeuhr_figures(report, root):
    page = report["pages"][0]
    files, third_party = set(), set()
    for entry in page["files"]:
        if "path" in entry:
            files.add(os.path.normpath(os.path.join(root, entry["path"])))
        else:
            third_party.add(entry.get("url"))
    # A file the page names but the folder lacks is still asked for, and answered with a 404.
    for problem in report.get("problem_details", []):
        if problem.get("kind") == "missing":
            files.add(os.path.normpath(os.path.join(root, problem["path"])))
    milestones = page.get("milestones") or {}
    return {"files": files, "third_party": third_party,
            "serial_ms": page["totals"]["seconds"] * 1000,
            "load_ms": milestones.get("load_ms"),
            "first_render_ms": milestones.get("first_render_ms"),
            "rate": report["settings"]["rate_bits_per_second"],
            "rtt": report["settings"]["round_trip_ms"]}


def chromium_files(waterfall, origin, root):
    """The local files Chromium asked for, each with a note when a script asked for it, when it
    went out only after the load event (nothing the page's own markup holds waits for it) or the
    server had no such file; the favicon it fetches on its own is left out."""
    files = {}
    for request in waterfall["requests"]:
        url = request["url"]
        if not url.startswith(origin + "/"):
            continue
        path = urllib.parse.unquote(urllib.parse.urlsplit(url).path)
        if path == "/favicon.ico" and request["initiator"] == "other":
            continue
        local = os.path.normpath(os.path.join(root, path.lstrip("/")))
        notes = set()
        if request["initiator"] == "script":
            notes.add("Skript")
        elif request["initiator"] == "other" and request["type"] == "Script":
            # Only a script makes a worker; DevTools names no initiator for it.
            notes.add("Worker")
        if request["start_ms"] + waterfall.get("document_request_ms", 0.0) > waterfall["load_ms"]:
            notes.add("nach load")
        if (request.get("status") or 0) >= 400:
            notes.add(str(request["status"]))
        files.setdefault(local, set()).update(notes)
    return files


def error_percent(model, measured):
    if model is None or not measured:
        return None
    return (model - measured) / measured * 100


def text(value, digits=0):
    return "—" if value is None else f"{value:,.{digits}f}".replace(",", " ")


def signed(value):
    return "—" if value is None else f"{value:+.0f} %"


def take_the_processor():
    """As root, the script and all it starts (nginx, Chromium, Ladeuhr) run under the round-robin
    real-time scheduler: a build or a test on the same cores then waits for the browser instead
    of stretching its parsing and painting into the load it measures. The kernel still keeps 5 %
    of every second for the others, so a page that spins cannot lock the machine."""
    try:
        os.sched_setscheduler(0, os.SCHED_RR, os.sched_param(REALTIME_PRIORITY))
        print(f"Real-time scheduling (round robin, priority {REALTIME_PRIORITY}) for the "
              "browser, the server and Ladeuhr.", file=sys.stderr)
    except (PermissionError, AttributeError):
        print("Ordinary scheduling: other work on the machine will slow the browser down "
              "(run as root for real-time scheduling).", file=sys.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--ladeuhr", default=os.path.join(CHECKOUT, "build", "ladeuhr"))
    parser.add_argument("--corpus", default=os.path.join(HERE, "corpus.txt"))
    parser.add_argument("--cache", default=os.path.join(CHECKOUT, "build", "bench",
                                                        "browser-corpus"))
    parser.add_argument("--out", default=os.path.join(CHECKOUT, "build", "bench", "browser"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--preset", action="append", choices=PRESETS)
    parser.add_argument("--http", action="append", choices=PROTOCOLS)
    parser.add_argument("--page", action="append", default=[],
                        help="only pages whose path contains this text")
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--reuse-browser", action="store_true",
                        help="take Chromium's waterfalls saved by an earlier run where there are "
                        "some, so that only Ladeuhr runs again")
    parser.add_argument("--unthrottled", action="store_true",
                        help="also load each page without any throttling (HTTP/1.1): what is "
                        "left is the browser's own work on this machine")
    parser.add_argument("--cpu-slowdown", type=float, metavar="N",
                        help="also load each page with DevTools' processor throttling at N "
                        "(above 1) and follow the two back to a processor of no cost: the "
                        "browser's milestones without its own work, which is what Ladeuhr models")
    parser.add_argument("--no-realtime", action="store_true",
                        help="run the browser and the server as ordinary processes even as root")
    options = parser.parse_args()
    if options.cpu_slowdown is not None and options.cpu_slowdown <= 1.0:
        parser.error("--cpu-slowdown needs a number above 1")
    presets = options.preset or PRESETS
    protocols = options.http or PROTOCOLS

    install_needs()
    if not options.no_realtime:
        take_the_processor()
    if not os.access(options.ladeuhr, os.X_OK):
        sys.exit(f"no program at {options.ladeuhr}: build it first "
                 "(cmake --build build --target ladeuhr)")
    root, pages, packages = corpus.prepare(options.corpus, options.cache)
    if options.page:
        pages = [p for p in pages if any(f in p for f in options.page)]
    ladeuhr = Ladeuhr(options.ladeuhr, root)
    os.makedirs(options.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="ladeuhr-nginx-")
    nginx = server.Nginx(root, work)
    results = []
    try:
        for page in pages:
            for preset in presets:
                for protocol in protocols:
                    results.append(measure(options, ladeuhr, nginx, root, page, preset,
                                           protocol))
        unthrottled = ([own_work(options, nginx, page) for page in pages]
                       if options.unthrottled else [])
    finally:
        if nginx.process:
            nginx.stop()
            shutil.copy(os.path.join(work, "access.log"),
                        os.path.join(options.out, "access.log"))
        shutil.rmtree(work, ignore_errors=True)
    report(results, ladeuhr, packages, options.out)
    if unthrottled:
        print(f"\nWithout throttling, HTTP/1.1 (the browser's own work on this machine):")
        print(f"{'page':<52} {'load':>7} {'FCP':>7}")
        for row in unthrottled:
            print(f"{row['page'][-52:]:<52} {text(row['load_ms']):>7} {text(row['fcp_ms']):>7}")
        with open(os.path.join(options.out, "unthrottled.json"), "w", encoding="utf-8") as out:
            json.dump(unthrottled, out, indent=1)
    return 0


def load_with_retries(options, url, model, attempts=3, slowdown=1.0):
    # A browser that stalls once on a busy machine says nothing about the page: try again with
    # a fresh one, and give up on the run only when it keeps failing.
    for attempt in range(1, attempts + 1):
        try:
            return browser.load_page(options.chromium, url, model["rate"], model["rtt"],
                                     os.path.join(options.out, "chromium.log"),
                                     cpu_slowdown=slowdown)
        except RuntimeError as failure:
            if attempt == attempts:
                raise
            print(f"  {url}: {failure}; trying again with a fresh browser", file=sys.stderr)
    raise AssertionError("unreachable")


def own_work(options, nginx, page):
    if not nginx.process:
        nginx.start()
    loads, paints = [], []
    for run in range(1, options.runs + 1):
        # A throughput of -1 and no latency: DevTools throttles nothing.
        waterfall = load_with_retries(options, f"{nginx.origins['1.1']}/{page}",
                                      {"rate": -8, "rtt": 0})
        loads.append(waterfall["load_ms"])
        if waterfall["fcp_ms"] is not None:
            paints.append(waterfall["fcp_ms"])
        print(f"  {page} unthrottled run {run}: load {waterfall['load_ms']:.0f} ms,"
              f" FCP {text(waterfall['fcp_ms'])} ms", file=sys.stderr)
    return {"page": page, "load_ms": statistics.median(loads),
            "fcp_ms": statistics.median(paints) if paints else None}


def page_request_sent(waterfall):
    """When Chromium sent the page's own request, in ms from the navigation's start."""
    first = min(waterfall["requests"], key=lambda r: r["start_ms"])
    return first.get("send_ms") or 0.0


def chromium_runs(options, nginx, folder, name, page, preset, protocol, model, root,
                  slowdown=1.0):
    """Loads the page options.runs times; returns its loads, first paints, the moments the
    page's request went out and the local files fetched, each run's waterfall saved."""
    suffix = "" if slowdown == 1.0 else f"-cpu{slowdown:g}"
    loads, paints, fetched, sent = [], [], {}, []
    for run in range(1, options.runs + 1):
        saved = os.path.join(folder, f"chromium-{name}{suffix}-{run}.json")
        if options.reuse_browser and os.path.exists(saved):
            with open(saved, encoding="utf-8") as stream:
                waterfall = json.load(stream)
        else:
            if not nginx.process:
                nginx.start()
            waterfall = load_with_retries(options, f"{nginx.origins[protocol]}/{page}", model,
                                          slowdown=slowdown)
            waterfall.update({"page": page, "preset": preset, "http": protocol, "run": run,
                              "rate_bits_per_second": model["rate"],
                              "round_trip_ms": model["rtt"], "cpu_slowdown": slowdown})
            with open(saved, "w", encoding="utf-8") as out:
                json.dump(waterfall, out, indent=1)
        origin = "/".join(waterfall["url"].split("/", 3)[:3])
        loads.append(waterfall["load_ms"])
        if waterfall["fcp_ms"] is not None:
            paints.append(waterfall["fcp_ms"])
        sent.append(page_request_sent(waterfall))
        for path, notes in chromium_files(waterfall, origin, root).items():
            fetched.setdefault(path, set()).update(notes)
        print(f"  {page} {preset} HTTP/{protocol}{suffix} run {run}: "
              f"load {waterfall['load_ms']:.0f} ms, FCP {text(waterfall['fcp_ms'])} ms",
              file=sys.stderr)
    return loads, paints, sent, fetched


def from_request(moments, sent):
    """The median of the moments counted from the page's request, or None without any."""
    return statistics.median(m - s for m, s in zip(moments, sent)) if moments else None


def without_processor(at_one, slowed, slowdown):
    """Chromium's milestone with its own processor work taken to nothing: the line through the
    milestone at the machine's speed and at SLOWDOWN times slower, followed back to a processor
    of no cost. A milestone is the longest of the load's paths, each its network time plus its
    processor time times the slowdown, so it is convex in the slowdown and this line meets the
    axis at or below the true value; the milestone at the machine's speed is the bound above."""
    if at_one is None or slowed is None:
        return None
    return max(0.0, at_one - (slowed - at_one) / (slowdown - 1.0))


def measure(options, ladeuhr, nginx, root, page, preset, protocol):
    folder = os.path.join(options.out, slug(page))
    os.makedirs(folder, exist_ok=True)
    name = f"{slug(preset)}-http{protocol}"
    model_report = ladeuhr.measure(page, preset, protocol)
    with open(os.path.join(folder, f"ladeuhr-{name}.json"), "w", encoding="utf-8") as out:
        json.dump(model_report, out, indent=1)
    model = ladeuhr_figures(model_report, root)
    loads, paints, sent, fetched = chromium_runs(options, nginx, folder, name, page, preset,
                                                 protocol, model, root)
    load = statistics.median(loads)
    fcp = statistics.median(paints) if paints else None
    # Ladeuhr's clock starts when the page's request goes out; Chromium's at the navigation,
    # before it has started the page's renderer and sent the request (and on HTTP/2 made the TLS
    # connection, which DevTools does not throttle): the browser's own work, which grows with
    # the machine's load.
    load_sent = from_request(loads, sent)
    fcp_sent = from_request(paints, sent)
    model_load = model["load_ms"] if model["load_ms"] is not None else model["serial_ms"]
    load_bare = fcp_bare = None
    if options.cpu_slowdown:
        slow_loads, slow_paints, slow_sent, _ = chromium_runs(
            options, nginx, folder, name, page, preset, protocol, model, root,
            options.cpu_slowdown)
        load_bare = without_processor(load_sent, from_request(slow_loads, slow_sent),
                                      options.cpu_slowdown)
        fcp_bare = without_processor(fcp_sent, from_request(slow_paints, slow_sent),
                                     options.cpu_slowdown)
    return {"page": page, "preset": preset, "http": protocol, "runs": options.runs,
            "chromium_load_ms": load, "chromium_fcp_ms": fcp, "chromium_loads_ms": loads,
            "chromium_fcps_ms": paints, "ladeuhr_serial_ms": model["serial_ms"],
            "ladeuhr_load_ms": model["load_ms"],
            "ladeuhr_first_render_ms": model["first_render_ms"],
            "load_error_percent": error_percent(model_load, load),
            "fcp_error_percent": error_percent(model["first_render_ms"], fcp),
            "chromium_request_sent_ms": statistics.median(sent),
            "chromium_load_from_request_ms": load_sent,
            "chromium_fcp_from_request_ms": fcp_sent,
            "load_from_request_error_percent": error_percent(model_load, load_sent),
            "fcp_from_request_error_percent": error_percent(model["first_render_ms"], fcp_sent),
            "chromium_load_without_processor_ms": load_bare,
            "chromium_fcp_without_processor_ms": fcp_bare,
            "load_without_processor_error_percent": error_percent(model_load, load_bare),
            "fcp_without_processor_error_percent": error_percent(model["first_render_ms"],
                                                                fcp_bare),
            "only_chromium": sorted(os.path.relpath(p, root)
                                    + (f" ({', '.join(sorted(n))})" if n else "")
                                    for p, n in fetched.items() if p not in model["files"]),
            "only_ladeuhr": sorted(os.path.relpath(p, root) for p in model["files"]
                                   if p not in fetched),
            "third_party": sorted(model["third_party"])}


def report(results, ladeuhr, packages, out):
    milestones = any(r["ladeuhr_load_ms"] is not None for r in results)
    model_name = "Ladeuhr load" if milestones else "Ladeuhr serial sum"
    print(f"\nLadeuhr: {ladeuhr.program}"
          + ("" if ladeuhr.knows_http else " (no --http yet: one model for both protocols)")
          + ("" if milestones else " (no milestones yet: its serial sum against the load event)"))
    shown_files = set()
    for r in results:
        if r["page"] in shown_files:
            continue
        shown_files.add(r["page"])
        print(f"\n{r['page']}")
        for label, items in (("only Chromium fetched", r["only_chromium"]),
                             ("only Ladeuhr counts", r["only_ladeuhr"]),
                             ("third-party in Ladeuhr", r["third_party"])):
            if items:
                print(f"  {label}: " + ", ".join(items))
    header = (f"\n{'page':<52} {'preset':<18} {'HTTP':<4} {'Chromium load':>13} "
              f"{model_name:>18} {'error':>7} {'Chromium FCP':>12} {'Ladeuhr render':>14} "
              f"{'error':>7} {'sent':>6} {'from the request: load, FCP':>15}")
    bare = any(r.get("load_without_processor_error_percent") is not None for r in results)
    if bare:
        header += f" {'without processor: load, FCP':>15}"
    print(header)
    for r in results:
        model_load = r["ladeuhr_load_ms"] if milestones else r["ladeuhr_serial_ms"]
        print(f"{r['page'][-52:]:<52} {r['preset']:<18} {r['http']:<4} "
              f"{text(r['chromium_load_ms']):>13} {text(model_load):>18} "
              f"{signed(r['load_error_percent']):>7} {text(r['chromium_fcp_ms']):>12} "
              f"{text(r['ladeuhr_first_render_ms']):>14} {signed(r['fcp_error_percent']):>7} "
              f"{text(r['chromium_request_sent_ms']):>6} "
              f"{signed(r['load_from_request_error_percent']):>7} "
              f"{signed(r['fcp_from_request_error_percent']):>7}"
              + (f" {signed(r['load_without_processor_error_percent']):>7}"
                 f" {signed(r['fcp_without_processor_error_percent']):>7}" if bare else ""))
    print(f"\n{'preset':<18} {'HTTP':<4} {'pages':>5} {'load: median |error|':>21} "
          f"{'largest':>8} {'FCP: median |error|':>20} {'largest':>8}")
    summary = []
    for preset in dict.fromkeys(r["preset"] for r in results):
        for protocol in dict.fromkeys(r["http"] for r in results):
            group = [r for r in results if r["preset"] == preset and r["http"] == protocol]
            if not group:
                continue
            line = {"preset": preset, "http": protocol, "pages": len(group)}
            cells = []
            for key in ("load_error_percent", "fcp_error_percent",
                        "load_from_request_error_percent", "fcp_from_request_error_percent",
                        "load_without_processor_error_percent",
                        "fcp_without_processor_error_percent"):
                errors = [r[key] for r in group if r[key] is not None]
                middle = statistics.median(abs(e) for e in errors) if errors else None
                largest = max(errors, key=abs) if errors else None
                line[key.replace("_percent", "_median_abs_percent")] = middle
                line[key.replace("_percent", "_largest_percent")] = largest
                cells += [text(middle) + (" %" if middle is not None else ""), signed(largest)]
            summary.append(line)
            print(f"{preset:<18} {protocol:<4} {len(group):>5} {cells[0]:>21} {cells[1]:>8} "
                  f"{cells[2]:>20} {cells[3]:>8}   from the page's request: "
                  f"{cells[4]:>5} {cells[5]:>6} {cells[6]:>5} {cells[7]:>6}"
                  + (f"   without the browser's processor work: {cells[8]:>5} {cells[9]:>6}"
                     f" {cells[10]:>5} {cells[11]:>6}" if bare else ""))
    with open(os.path.join(out, "summary.json"), "w", encoding="utf-8") as stream:
        json.dump({"ladeuhr": ladeuhr.program, "packages": packages, "results": results,
                   "summary": summary}, stream, indent=1, ensure_ascii=False)
    print(f"\nRaw waterfalls and Ladeuhr's reports: {out}")


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (RuntimeError, OSError, ValueError, subprocess.CalledProcessError) as failure:
        print(f"compare.py: {failure}", file=sys.stderr)
        sys.exit(1)
