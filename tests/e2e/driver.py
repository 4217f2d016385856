"""Drives the real program under the test session's display: starts it with temporary XDG folders,
evaluates JavaScript in a window by label and saves window snapshots (test builds only)."""
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time


class Player:
    def __init__(self, binary, args=(), env=None, home=None):
        self.binary = binary
        self.home = home or tempfile.mkdtemp(prefix="nuvra-e2e-")
        self.sock_path = os.path.join(self.home, "driver.sock")
        self.env = dict(os.environ)
        for var, sub in (("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                         ("XDG_STATE_HOME", "state"), ("XDG_CONFIG_HOME", "config")):
            self.env[var] = os.path.join(self.home, sub)
            os.makedirs(self.env[var], exist_ok=True)
        self.env["NUVRA_TEST_DRIVER"] = self.sock_path
        self.env.update(env or {})
        self.args = list(args)
        self.proc = None
        self.sock = None
        self.buf = b""

    def start(self, wait_ready=True, timeout=60):
        self.log = open(os.path.join(self.home, "player.log"), "wb")
        self.proc = subprocess.Popen([self.binary, *self.args], env=self.env, stdout=self.log,
                                     stderr=subprocess.STDOUT, cwd=self.home)
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("the player ended early: %s" % self.output())
            if os.path.exists(self.sock_path):
                try:
                    self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    self.sock.connect(self.sock_path)
                    break
                except OSError:
                    self.sock = None
            time.sleep(0.05)
        if not self.sock:
            raise RuntimeError("no driver socket")
        if wait_ready:
            self.wait_ready("main", timeout)
        return self

    def wait_ready(self, label, timeout=60):
        """Waits until the window's module has mounted and started: the shell marks #app only
        after the module's onMount ran, where it begins to follow the program's events. A page
        that merely shows its first elements may not listen yet, and misses what is sent then."""
        self.wait_for(label, "document.querySelector('#app[data-ready=true]') !== null", timeout=timeout)

    def request(self, req, timeout=40):
        self.sock.settimeout(timeout)
        self.sock.sendall((json.dumps(req) + "\n").encode())
        while b"\n" not in self.buf:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("driver closed: %s" % self.output())
            self.buf += chunk
        line, self.buf = self.buf.split(b"\n", 1)
        return json.loads(line)

    def eval(self, label, js):
        r = self.request({"op": "eval", "label": label, "js": js})
        if not r.get("ok"):
            raise RuntimeError("eval failed in %s: %s" % (label, r.get("error")))
        return r.get("value")

    def call(self, label, command, args=None):
        """Calls a program command from the window's page; returns {"ok":..., "value"/"error":...}."""
        js = ("window.__NUVRA__.post(JSON.stringify({cmd:%s,args:%s})).then(r => JSON.parse(r))"
              % (json.dumps(command), json.dumps(args or {})))
        return self.eval(label, js)

    def windows(self):
        return {w["label"]: w for w in self.request({"op": "windows"})["value"]}

    def snapshot(self, label, path):
        r = self.request({"op": "snapshot", "label": label, "path": path})
        if not r.get("ok"):
            raise RuntimeError("snapshot failed: %s" % r.get("error"))
        return path

    def wait_for(self, label, js, timeout=30):
        deadline = time.time() + timeout
        last = None
        while time.time() < deadline:
            try:
                last = self.eval(label, "!!(%s)" % js)
                if last:
                    return True
            except RuntimeError as e:
                last = str(e)
            time.sleep(0.1)
        raise AssertionError("timed out waiting for %s in %s (last: %s)" % (js, label, last))

    def quit(self, timeout=60):
        """Asks the program to quit through its command and waits for it; its exit status."""
        try:
            self.call("main", "quit")
        except RuntimeError:
            pass  # the program may end before it answers
        self.proc.wait(timeout=timeout)
        return self.proc.returncode

    def output(self):
        try:
            with open(os.path.join(self.home, "player.log"), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def stop(self):
        if self.sock:
            self.sock.close()
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if getattr(self, "log", None):
            self.log.close()
        return self.proc.returncode if self.proc else None

    def cleanup(self):
        shutil.rmtree(self.home, ignore_errors=True)
