"""One page load in a fresh headless Chromium, driven over the DevTools protocol on a pipe
(JSON messages ending in NUL, commands on the browser's fd 3, answers and events on its fd 4),
with the cache off and DevTools' network throttling on; returns the load's raw waterfall."""

import fcntl
import json
import os
import select
import shutil
import subprocess
import tempfile
import time

FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--ignore-certificate-errors", "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE localhost",
         "--window-size=1280,800", "--remote-debugging-pipe"]

# After the load event, requests started late (by scripts, lazy pictures) still belong to the
# waterfall; the load counts as settled once the network has been quiet this long.
QUIET_S = 1.0
LATE_LIMIT_S = 10.0


class DevToolsPipe:
    def __init__(self, chromium, log_path):
        self.profile = tempfile.mkdtemp(prefix="ladeuhr-chromium-")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        flags = FLAGS + [f"--user-data-dir={self.profile}"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        self._log = open(log_path, "ab")

        def at_three_and_four():
            # Copies above 9 first, so that neither end is closed by the other's dup2.
            reading = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
            writing = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self.process = subprocess.Popen([chromium, *flags, "about:blank"], close_fds=False,
                                        preexec_fn=at_three_and_four, stdin=subprocess.DEVNULL,
                                        stdout=self._log, stderr=self._log)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next_id = 0
        self.events = []

    def _read_message(self, timeout):
        while b"\0" not in self._buffer:
            ready, _, _ = select.select([self._from_browser], [], [], max(0.0, timeout))
            if not ready:
                return None
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("Chromium closed the DevTools pipe")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=None, timeout=30.0):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read_message(deadline - time.monotonic())
            if answer is None:
                raise RuntimeError(f"no answer to {method} within {timeout} s")
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def pump(self, timeout):
        """Takes the events that arrive within TIMEOUT seconds; returns how many."""
        deadline = time.monotonic() + timeout
        count = 0
        while True:
            message = self._read_message(deadline - time.monotonic())
            if message is None:
                return count
            if "method" in message:
                self.events.append(message)
                count += 1

    def close(self):
        try:
            self.send("Browser.close", timeout=5)
        except (RuntimeError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)
        self._log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


def _throttling(rate_bits_per_second, round_trip_ms):
    per_second = rate_bits_per_second / 8
    return {"offline": False, "latency": round_trip_ms, "downloadThroughput": per_second,
            "uploadThroughput": per_second}


FIRST_PAINTS = """JSON.stringify({
  fcp: (performance.getEntriesByName('first-contentful-paint')[0] || {}).startTime ?? null,
  fp: (performance.getEntriesByName('first-paint')[0] || {}).startTime ?? null,
  navigation: performance.getEntriesByType('navigation')[0].toJSON()
})"""


def load_page(chromium, url, rate_bits_per_second, round_trip_ms, log_path, timeout_s=180.0,
              cpu_slowdown=1.0):
    browser = DevToolsPipe(chromium, log_path)
    try:
        targets = browser.send("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        session = browser.send("Target.attachToTarget",
                               {"targetId": page["targetId"], "flatten": True})["sessionId"]
        for method, params in (
                ("Page.enable", {}), ("Network.enable", {}),
                ("Network.setCacheDisabled", {"cacheDisabled": True}),
                ("Network.emulateNetworkConditions",
                 _throttling(rate_bits_per_second, round_trip_ms)),
                ("Emulation.setDeviceMetricsOverride",
                 {"width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False}),
                ("Emulation.setCPUThrottlingRate", {"rate": cpu_slowdown})):
            browser.send(method, params, session)
        browser.events.clear()
        browser.send("Page.navigate", {"url": url}, session)
        deadline = time.monotonic() + timeout_s
        loaded_at = None
        while True:
            now = time.monotonic()
            if now > deadline:
                raise RuntimeError(f"{url}: no load event within {timeout_s} s")
            arrived = browser.pump(0.2 if loaded_at is None else QUIET_S)
            if loaded_at is None:
                if any(e["method"] == "Page.loadEventFired" for e in browser.events):
                    loaded_at = time.monotonic()
            elif arrived == 0 and not _pending(browser.events):
                break
            elif time.monotonic() - loaded_at > LATE_LIMIT_S:
                break
        paints = browser.send("Runtime.evaluate",
                              {"expression": FIRST_PAINTS, "returnByValue": True}, session)
        paints = json.loads(paints["result"]["value"])
        return _waterfall(url, browser.events, paints)
    finally:
        browser.close()


def _pending(events):
    started, ended = set(), set()
    for event in events:
        method = event["method"]
        if method == "Network.requestWillBeSent":
            started.add(event["params"]["requestId"])
        elif method in ("Network.loadingFinished", "Network.loadingFailed"):
            ended.add(event["params"]["requestId"])
    return started - ended


def _waterfall(url, events, paints):
    """Times in ms from the page's own request; the browser's first paint and load event from
    the page's time origin (the navigation's start), which is a few ms earlier."""
    requests = {}
    order = []
    load_event = None
    zero = None
    for event in events:
        method, params = event["method"], event["params"]
        if method == "Page.loadEventFired":
            load_event = params["timestamp"]
            continue
        if not method.startswith("Network."):
            continue
        rid = params.get("requestId")
        if method == "Network.requestWillBeSent":
            if zero is None and params.get("type") == "Document":
                zero = params["timestamp"]
            row = requests.get(rid)
            if row is None:
                row = requests[rid] = {"chunks": []}
                order.append(rid)
            initiator = params.get("initiator", {})
            row.update({"url": params["request"]["url"], "type": params.get("type"),
                        "priority": params["request"].get("initialPriority"),
                        "initiator": initiator.get("type"),
                        "initiator_url": initiator.get("url")
                        or _stack_url(initiator.get("stack")),
                        "sent": params["timestamp"], "redirected": "redirectResponse" in params})
        elif rid not in requests:
            continue
        elif method == "Network.responseReceived":
            response = params["response"]
            row = requests[rid]
            row.update({"response": params["timestamp"], "status": response.get("status"),
                        "protocol": response.get("protocol"),
                        "connection": response.get("connectionId"),
                        "reused": response.get("connectionReused"),
                        "mime": response.get("mimeType"), "timing": response.get("timing")})
        elif method == "Network.dataReceived":
            requests[rid]["chunks"].append(
                (params["timestamp"], params.get("encodedDataLength", 0), params["dataLength"]))
        elif method == "Network.loadingFinished":
            requests[rid].update({"finished": params["timestamp"],
                                  "encoded_bytes": params.get("encodedDataLength")})
        elif method == "Network.loadingFailed":
            requests[rid].update({"finished": params["timestamp"],
                                  "failed": params.get("errorText"),
                                  "blocked": params.get("blockedReason")})
    if zero is None:
        raise RuntimeError(f"{url}: the page's own request was not seen")

    def ms(timestamp):
        return None if timestamp is None else round((timestamp - zero) * 1000, 1)

    rows = []
    for rid in order:
        row = requests[rid]
        timing = row.pop("timing", None) or {}
        out = {k: v for k, v in row.items() if k not in ("chunks", "sent", "response", "finished")}
        out.update({"start_ms": ms(row.get("sent")), "response_ms": ms(row.get("response")),
                    "end_ms": ms(row.get("finished"))})
        if timing:
            base = timing["requestTime"]

            def at(key):
                value = timing.get(key, -1)
                return None if value is None or value < 0 else ms(base + value / 1000)

            out.update({"queued_ms": ms(base), "connect_start_ms": at("connectStart"),
                        "connect_end_ms": at("connectEnd"), "tls_start_ms": at("sslStart"),
                        "send_ms": at("sendStart"), "headers_ms": at("receiveHeadersEnd")})
        out["chunks"] = [[ms(t), encoded, length] for t, encoded, length in row["chunks"]]
        rows.append(out)
    navigation = paints.get("navigation") or {}
    return {"url": url, "load_ms": navigation.get("loadEventStart"), "fcp_ms": paints.get("fcp"),
            "first_paint_ms": paints.get("fp"), "load_event_ms": ms(load_event),
            "document_request_ms": navigation.get("fetchStart"), "navigation": navigation,
            "requests": rows}


def _stack_url(stack):
    while stack:
        for frame in stack.get("callFrames", []):
            if frame.get("url"):
                return frame["url"]
        stack = stack.get("parent")
    return None
