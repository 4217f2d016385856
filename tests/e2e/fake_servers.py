"""Fake HTTPS (or plain HTTP) servers on 127.0.0.1 for the end-to-end tests: each is one
tests/fakes/fake_catalogue.py process answering from a routes file the test rewrites, with a
certificate made at test time that the program trusts through NUVRA_TEST_CA_FILE; and one
fixed page of another origin over plain HTTP, served from the test's own process."""
import http.server
import json
import os
import subprocess
import sys

FAKE = os.path.join(os.path.dirname(__file__), "..", "fakes", "fake_catalogue.py")


class FakeServer:
    """One fake_catalogue.py process; HTTPS with a certificate made here unless plain."""

    def __init__(self, folder, name, plain=False):
        self.routes = os.path.join(folder, name + "-routes.json")
        self.log = os.path.join(folder, name + "-requests.log")
        self.cert = os.path.join(folder, name + "-cert.pem")
        self.set_routes({})
        args = [sys.executable, FAKE, "--routes", self.routes, "--log", self.log]
        if not plain:
            key = os.path.join(folder, name + "-key.pem")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                            "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                            "-keyout", key, "-out", self.cert], check=True, capture_output=True)
            args += ["--cert", self.cert, "--key", key]
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        port = int(self.proc.stdout.readline())
        self.origin = ("http" if plain else "https") + "://127.0.0.1:%d" % port

    def set_routes(self, routes):
        with open(self.routes + ".tmp", "w") as f:
            json.dump(routes, f)
        os.replace(self.routes + ".tmp", self.routes)

    def requests(self):
        try:
            with open(self.log, "rb") as f:
                return [line[4:].decode() for line in f.read().splitlines() if line.startswith(b"GET ")]
        except OSError:
            return []

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=15)


class FixedPage(http.server.BaseHTTPRequestHandler):
    """Answers every GET with its class's BODY as an HTML page, silently; a test's page of another
    origin is a subclass that sets BODY."""
    BODY = b""

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(self.BODY)))
        self.end_headers()
        self.wfile.write(self.BODY)

    def log_message(self, *args):
        pass
