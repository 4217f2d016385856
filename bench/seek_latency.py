"""Seek latency: from the moment a seek command is sent to the moment the new position's sound
reaches the session's default sink, read back at its monitor, for the player and for the other
players installed here, each playing the same generated file on the same private session.

The file is a quiet 440 Hz tone for its first half and a loud 880 Hz tone for its second. Each
round seeks into the quiet half, waits until the monitor is quiet, then seeks into the loud half
and counts the monitor's frames from the command to the first loud one. The monitor is recorded
without pause for the whole run, so its frame count is the sink's own clock; the few milliseconds
of the recording's latency are in every player's figure alike. Audacious is commanded through
audtool, whose start is part of its figure; mpv through its IPC socket; the player through the
test driver, from its main window's page as a click on the seek bar would.
Run through scripts/bench.sh.

Usage: seek_latency.py NUVRA [--rounds 10] [--only nuvra,audacious,mpv]
"""
import argparse
import array
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from driver import Player  # noqa: E402
from playback_cost import our_stream_is_playing, private_home, stop_peer, wait_until  # noqa: E402

RATE = 48000
HALF = 30  # seconds of the quiet half; the loud half follows
QUIET_AT = 3.0
LOUD = 0.25  # a frame above this is the loud half (the quiet tone peaks at 0.05)


def make_fixture(folder):
    path = os.path.join(folder, "halves.flac")
    quiet = os.path.join(folder, "quiet.wav")
    loud = os.path.join(folder, "loud.wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", quiet, "synth", str(HALF), "sine", "440",
                    "vol", "0.05"], check=True)
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", loud, "synth", str(HALF), "sine", "880",
                    "vol", "0.5"], check=True)
    subprocess.run(["sox", quiet, loud, path], check=True)
    return path


class Monitor:
    """Records the default sink's monitor for as long as it runs, one float per frame."""

    def __init__(self):
        self.proc = subprocess.Popen(["parec", "-d", "@DEFAULT_MONITOR@", "--raw", "--format=float32le",
                                      "--channels=1", "--rate=%d" % RATE, "--latency-msec=5"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.samples = array.array("f")
        self.pending = b""
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        fd = self.proc.stdout.fileno()
        while True:
            chunk = os.read(fd, 4096)  # what has arrived, at once: the frame count is the clock
            if not chunk:
                return
            with self.lock:
                self.pending += chunk
                whole = len(self.pending) // 4 * 4
                self.samples.frombytes(self.pending[:whole])
                self.pending = self.pending[whole:]

    def frames(self):
        with self.lock:
            return len(self.samples)

    def first_loud(self, since):
        with self.lock:
            for i in range(since, len(self.samples)):
                if abs(self.samples[i]) > LOUD:
                    return i
        return None

    def quiet_for(self, frames):
        with self.lock:
            n = len(self.samples)
            if n < frames:
                return False
            return all(abs(v) < LOUD / 2 for v in self.samples[n - frames:])

    def heard(self, since, frames):
        """Frames after `since` with sound at all (the quiet tone counts)."""
        with self.lock:
            return sum(1 for v in self.samples[since:since + frames] if abs(v) > 0.01)

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def rounds_of(monitor, seek, rounds):
    """Seeks `rounds` times from the quiet half into the loud half; the latencies in ms."""
    out = []
    for r in range(rounds):
        seek(QUIET_AT + r * 0.5)
        mark = monitor.frames()
        wait_until(lambda: monitor.frames() > mark + RATE // 2 and monitor.heard(mark, RATE // 2) > RATE // 4
                   and monitor.quiet_for(RATE // 5), timeout=30, what="the quiet half at the monitor")
        n0 = monitor.frames()
        seek(HALF + 1.0 + r * 0.5)
        wait_until(lambda: monitor.first_loud(n0) is not None, timeout=30, what="the loud half at the monitor")
        out.append((monitor.first_loud(n0) - n0) * 1000.0 / RATE)
    return out


# ---- the players ------------------------------------------------------------------------------

def nuvra(binary, path, monitor, rounds):
    p = Player(binary).start()
    try:
        def call(cmd, args=None):
            r = p.call("main", cmd, args)
            if not r.get("ok"):
                raise RuntimeError("%s failed: %s" % (cmd, r.get("error")))
            return r.get("value")
        call("audio_load", {"path": path})
        call("audio_play")
        wait_until(lambda: call("audio_state")["position"] > 0.5, what="the player playing")
        return rounds_of(monitor, lambda s: call("audio_seek", {"seconds": s}), rounds)
    finally:
        p.stop()
        p.cleanup()


def audacious(path, monitor, rounds):
    if not shutil.which("audacious") or not shutil.which("audtool"):
        return None
    home, env = private_home()
    proc = subprocess.Popen(["audacious", "-H", path], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, cwd=home)
    try:
        wait_until(lambda: our_stream_is_playing(proc.pid), timeout=30, what="audacious playing")
        return rounds_of(monitor, lambda s: subprocess.run(["audtool", "playback-seek", "%.3f" % s], env=env,
                                                           timeout=30, check=True), rounds)
    finally:
        stop_peer(proc, home)


def mpv(path, monitor, rounds):
    if not shutil.which("mpv"):
        return None
    home, env = private_home()
    sock_path = os.path.join(home, "mpv.sock")
    proc = subprocess.Popen(["mpv", "--no-video", "--no-config", "--ao=pulse", "--input-ipc-server=" + sock_path,
                             path], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=home)
    try:
        wait_until(lambda: os.path.exists(sock_path) and our_stream_is_playing(proc.pid), timeout=30,
                   what="mpv playing")
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.connect(sock_path)

        def seek(s):
            sock.sendall((json.dumps({"command": ["seek", s, "absolute"]}) + "\n").encode())

        try:
            return rounds_of(monitor, seek, rounds)
        finally:
            sock.close()
    finally:
        stop_peer(proc, home)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--rounds", type=int, default=10)
    ap.add_argument("--only", default="", help="comma-separated: nuvra, audacious, mpv")
    a = ap.parse_args()
    only = [x.strip() for x in a.only.split(",") if x.strip()]
    folder = tempfile.mkdtemp(prefix="bench-seek-")
    path = make_fixture(folder)
    players = [("nuvra", lambda m: nuvra(os.path.abspath(a.binary), path, m, a.rounds)),
               ("audacious", lambda m: audacious(path, m, a.rounds)),
               ("mpv", lambda m: mpv(path, m, a.rounds))]
    print("seek latency: command to new sound at the monitor, ms over %d seeks" % a.rounds)
    print("%-12s %8s %8s %8s" % ("player", "median", "min", "max"))
    try:
        for name, run in players:
            if only and name not in only:
                continue
            monitor = Monitor()
            try:
                got = run(monitor)
            finally:
                monitor.close()
            if got is None:
                print("%-12s not installed" % name)
                continue
            print("%-12s %8.1f %8.1f %8.1f" % (name, statistics.median(got), min(got), max(got)), flush=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
