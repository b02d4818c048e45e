"""Debian's nginx on localhost: HTTP/1.1 in clear text on one port, HTTP/2 over TLS with a
certificate made for this run on another, both serving the same folder without compression."""

import os
import socket
import subprocess
import time


def _free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def _has_ipv6_loopback():
    try:
        with socket.socket(socket.AF_INET6) as probe:
            probe.bind(("::1", 0))
        return True
    except OSError:
        return False


class Nginx:
    def __init__(self, root, work):
        self.root = os.path.abspath(root)
        self.work = work
        self.http1_port = _free_port()
        self.http2_port = _free_port()
        self.process = None

    @property
    def origins(self):
        return {"1.1": f"http://localhost:{self.http1_port}",
                "2": f"https://localhost:{self.http2_port}"}

    def _config(self):
        key = os.path.join(self.work, "key.pem")
        cert = os.path.join(self.work, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        # Chromium asks for localhost at ::1 as well as 127.0.0.1; a refused ::1 would cost
        # each new connection a fallback that a real server does not have.
        hosts = ["127.0.0.1"] + (["[::1]"] if _has_ipv6_loopback() else [])
        plain = "".join(f"    listen {h}:{self.http1_port};\n" for h in hosts)
        tls = "".join(f"    listen {h}:{self.http2_port} ssl http2;\n" for h in hosts)
        # Workers drop root for nobody by default, who may not read a checkout below /root.
        user = "user root;\n" if os.geteuid() == 0 else ""
        temp = "".join(f"  {kind}_temp_path {self.work}/{kind};\n"
                       for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
        return f"""{user}worker_processes 1;
daemon off;
pid {self.work}/nginx.pid;
error_log {self.work}/error.log warn;
events {{ worker_connections 512; }}
http {{
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
{temp}  log_format timed '$connection $connection_requests $server_protocol "$request" $status $body_bytes_sent $request_time';
  access_log {self.work}/access.log timed;
  sendfile on;
  gzip off;
  etag off;
  keepalive_requests 100000;
  keepalive_timeout 300s;
  server {{
{plain}    server_name localhost;
    root {self.root};
  }}
  server {{
{tls}    server_name localhost;
    ssl_certificate {cert};
    ssl_certificate_key {key};
    root {self.root};
  }}
}}
"""

    def start(self):
        os.makedirs(self.work, exist_ok=True)
        config = os.path.join(self.work, "nginx.conf")
        with open(config, "w", encoding="utf-8") as out:
            out.write(self._config())
        self.process = subprocess.Popen(
            ["nginx", "-p", self.work, "-e", os.path.join(self.work, "error.log"), "-c", config],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("nginx did not start: " + self.process.stderr.read().decode())
            try:
                for port in (self.http1_port, self.http2_port):
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.05)
        self.stop()
        raise RuntimeError("nginx did not listen within 10 s")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None
