#!/usr/bin/env python3
"""A fake catalogue server for tests: HTTPS (or plain HTTP) on 127.0.0.1, answering from a routes
file that the test rewrites between requests, and logging every request target byte for byte.

    fake_catalogue.py --routes routes.json --log requests.log [--cert cert.pem --key key.pem]

Prints the port on its first line, then serves until stdin closes (or --lifetime seconds pass).

routes.json maps a path (the target without its query) to a reply; a key "METHOD target" or the
whole target with its query, when present, comes first. A list of replies is answered in turn, its
last reply from then on. Requests other than GET are logged as "METHOD target body", and every
Authorization header as "AUTH value" after its request's line. A request with an Origin header is
answered with open CORS headers (and OPTIONS with 204).
  {"status": 200, "type": "application/json", "body": "...", "file": "path", "fill": "x", "size": N,
   "location": "...", "delay": seconds, "stall": seconds, "stall_headers": seconds, "trickle": seconds,
   "chunk": N, "headers": {...}}
"trickle" sends the body "chunk" bytes (1 unless given) at a time with that pause after each.
A path of the form /chain/K/N redirects to /chain/K+1/N until K == N, which answers "[]".
A route {"consent": {"code": "..."}} (or {"consent": {"error": "..."}}) is an OAuth consent page
that grants (or refuses) at once: it redirects to the request's redirect_uri with the code (or the
error) and the request's state, as the service would after the user's click.
"""
import argparse
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MAX_WAIT = 30.0  # no reply is held longer than this


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def cors(self):
        if not self.headers.get("Origin"):
            return {}
        return {"Access-Control-Allow-Origin": "*", "Access-Control-Allow-Methods": "GET, PUT, POST, OPTIONS",
                "Access-Control-Allow-Headers": "Authorization, Content-Type"}

    def do_OPTIONS(self):
        self.reply(204, b"", "text/plain", self.cors())

    def do_POST(self):
        self.answer("POST")

    def do_PUT(self):
        self.answer("PUT")

    def do_GET(self):
        self.answer("GET")

    def answer(self, method):
        body_in = b""
        if method != "GET":
            length = int(self.headers.get("Content-Length") or 0)
            body_in = self.rfile.read(min(length, 1 << 20)) if length > 0 else b""
        with open(self.server.log_path, "ab") as log:
            line = method.encode() + b" " + self.path.encode("latin-1")
            if method != "GET":
                line += b" " + body_in.replace(b"\n", b" ")
            log.write(line + b"\n")
            if self.headers.get("Authorization"):
                log.write(b"AUTH " + self.headers.get("Authorization").encode("latin-1") + b"\n")
        path = self.path.split("?", 1)[0]
        if path.startswith("/chain/"):
            k, n = (int(x) for x in path.split("/")[2:4])
            if k < n:
                return self.reply(302, b"", "text/plain", {"Location": "/chain/%d/%d" % (k + 1, n)})
            return self.reply(200, b"[]", "application/json", {})
        try:
            with open(self.server.routes_path, encoding="utf-8") as f:
                routes = json.load(f)
            # New routes start their reply lists from the beginning.
            stamp = os.stat(self.server.routes_path).st_mtime_ns
            with self.server.turns_lock:
                if stamp != self.server.routes_stamp:
                    self.server.routes_stamp = stamp
                    self.server.turns = {}
        except (OSError, ValueError):
            routes = {}
        key = None
        for k in (method + " " + self.path, self.path, path):
            if k in routes:
                key = k
                break
        route = routes.get(key) if key is not None else None
        if isinstance(route, list):
            with self.server.turns_lock:
                turn = self.server.turns.get(key, 0)
                self.server.turns[key] = turn + 1
            route = route[min(turn, len(route) - 1)] if route else None
        if route is None:
            return self.reply(404, b"not found", "text/plain", self.cors())
        if "delay" in route:
            time.sleep(min(route["delay"], MAX_WAIT))
        if "consent" in route:
            query = urllib.parse.parse_qs(self.path.split("?", 1)[1] if "?" in self.path else "")
            grant = route["consent"]
            back = [("code", grant["code"])] if "code" in grant else [("error", grant.get("error", "access_denied"))]
            back.append(("state", query.get("state", [""])[0]))
            target = query.get("redirect_uri", [""])[0] + "/?" + urllib.parse.urlencode(back)
            return self.reply(302, b"", "text/plain", {"Location": target})
        if "stall_headers" in route:
            time.sleep(min(route["stall_headers"], MAX_WAIT))
            return
        body = route.get("body", "").encode("utf-8")
        if "file" in route:
            with open(route["file"], "rb") as f:
                body = f.read()
        if "fill" in route:
            unit = route["fill"].encode("utf-8")
            body = (unit * (route["size"] // len(unit) + 1))[: route["size"]]
        headers = dict(route.get("headers", {}))
        headers.update(self.cors())
        if "location" in route:
            headers["Location"] = route["location"]
        status = route.get("status", 200)
        ctype = route.get("type", "application/json")
        if "stall" in route:
            self.send_response(status)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body) + 1))
            self.end_headers()
            try:
                self.wfile.write(body)
                self.wfile.flush()
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                return
            time.sleep(min(route["stall"], MAX_WAIT))
            return
        if "trickle" in route:
            self.send_response(status)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            started = time.monotonic()
            try:
                step = max(1, int(route.get("chunk", 1)))
                for i in range(0, len(body), step):
                    if time.monotonic() - started > MAX_WAIT:
                        return
                    self.wfile.write(body[i:i + step])
                    self.wfile.flush()
                    time.sleep(route["trickle"])
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
            return
        self.reply(status, body, ctype, headers)

    def reply(self, status, body, ctype, headers):
        try:
            self.send_response(status)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body)))
            for k, v in headers.items():
                self.send_header(k, v)
            self.end_headers()
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--routes", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--lifetime", type=float, default=1800.0)
    a = p.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", a.port), Handler)
    server.daemon_threads = True
    server.routes_path = a.routes
    server.log_path = a.log
    server.turns = {}
    server.routes_stamp = None
    server.turns_lock = threading.Lock()
    if a.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(a.cert, a.key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Ends with its test: when stdin closes, or at the latest after the lifetime.
    deadline = time.monotonic() + a.lifetime
    def wait_stdin():
        try:
            sys.stdin.read()
        except Exception:
            pass
        os._exit(0)
    threading.Thread(target=wait_stdin, daemon=True).start()
    while time.monotonic() < deadline:
        time.sleep(1)
    os._exit(0)


if __name__ == "__main__":
    main()
