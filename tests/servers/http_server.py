#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the download tests. Prints its port, then serves
until stdin closes. Paths (N is a byte count; byte i of a body is i % 251):

  /bytes/N            N bytes with Content-Length; honours "Range: bytes=S-" with a 206
  /norange/N          N bytes, ignoring Range (always 200)
  /paced/N?chunk=C&ms=D   N bytes in chunks of C bytes, D ms apart
  /nolength/N         N bytes, no Content-Length, connection closed at the end
  /truncated/N        claims N bytes, sends half, closes
  /status/S           status S with a short body
  /redirect/N         302 to /bytes/N
  /auth/N             like /bytes/N, but asks for Basic user:secret
  /last               the previous request: request line and headers, as JSON

Requests with an absolute address (GET http://host/path) are proxy requests; when the
server was started with --proxy-auth USER:PASS they need that Proxy-Authorization.
"""
import base64
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit, parse_qs

PROXY_AUTH = None
LAST = {}


def body(n, start=0):
    return bytes((i % 251) for i in range(start, n))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, data, length=None, headers=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(data) if length is None else length))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        global LAST
        parts = urlsplit(self.path)
        if parts.path != "/last":
            LAST = {"line": self.requestline, "headers": {k.lower(): v for k, v in self.headers.items()},
                    "proxy": bool(parts.scheme)}
        if parts.scheme and PROXY_AUTH:
            want = "Basic " + base64.b64encode(PROXY_AUTH.encode()).decode()
            if self.headers.get("Proxy-Authorization") != want:
                return self.send_body(407, b"proxy auth", headers=[("Proxy-Authenticate", 'Basic realm="p"')])
        query = parse_qs(parts.query)
        segments = parts.path.strip("/").split("/")
        kind = segments[0]
        n = int(segments[1]) if len(segments) > 1 and segments[1].isdigit() else 0
        if kind == "last":
            return self.send_body(200, json.dumps(LAST).encode())
        if kind == "bytes":
            rng = self.headers.get("Range", "")
            if rng.startswith("bytes=") and rng.endswith("-"):
                start = int(rng[6:-1])
                if start >= n:
                    return self.send_body(416, b"", headers=[("Content-Range", "bytes */%d" % n)])
                return self.send_body(206, body(n, start), headers=[("Content-Range", "bytes %d-%d/%d" % (start, n - 1, n))])
            return self.send_body(200, body(n), headers=[("Accept-Ranges", "bytes")])
        if kind == "norange":
            return self.send_body(200, body(n), headers=[("Accept-Ranges", "bytes")])
        if kind == "auth":
            want = "Basic " + base64.b64encode(b"user:secret").decode()
            if self.headers.get("Authorization") != want:
                return self.send_body(401, b"who?", headers=[("WWW-Authenticate", 'Basic realm="r"')])
            return self.send_body(200, body(n))
        if kind == "paced":
            chunk = int(query.get("chunk", ["1024"])[0])
            delay = int(query.get("ms", ["10"])[0]) / 1000.0
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            data = body(n)
            try:
                for at in range(0, n, chunk):
                    self.wfile.write(data[at:at + chunk])
                    self.wfile.flush()
                    time.sleep(delay)
            except (BrokenPipeError, ConnectionResetError):
                self.close_connection = True  # the client went away (an abort)
            return
        if kind == "nolength":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body(n))
            self.close_connection = True
            return
        if kind == "truncated":
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            self.wfile.write(body(n // 2))
            self.wfile.flush()
            self.close_connection = True
            return
        if kind == "status":
            return self.send_body(n, b"status page %d\n" % n)
        if kind == "redirect":
            return self.send_body(302, b"", headers=[("Location", "/bytes/%d" % n)])
        self.send_body(404, b"no such path\n")


def main():
    global PROXY_AUTH
    if "--proxy-auth" in sys.argv:
        PROXY_AUTH = sys.argv[sys.argv.index("--proxy-auth") + 1]
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()  # ends with the test


if __name__ == "__main__":
    main()
