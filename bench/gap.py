"""The silence between two queued tracks, heard at the session's default sink's monitor, for the
player and for the other players installed here, each playing the same generated files on the same
private session.

Each player queues two 3 s tones and plays them through. The monitor is recorded for the whole run
and the longest quiet stretch between the first tone's start and the second tone's end is the
join's silence. Two pairs: two tracks of one format (FLAC, 44.1 kHz stereo), and a FLAC followed by
a 48 kHz mono WAV (another rate and channel count). Two listening conditions: a recorder of our own
at 5 ms latency, and a recorder at the server's default latency (as a plain parec or a level meter
records), which lets the server keep up to two seconds queued; in that condition the join is read
from that recorder's own recording, so that no quicker listener lowers the latency it causes.
Run through scripts/bench.sh.

Usage: gap.py NUVRA [--rounds 3] [--only nuvra,audacious,qmmp]
"""
import argparse
import array
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from driver import Player  # noqa: E402
from playback_cost import our_stream_is_playing, private_home, stop_peer, wait_until  # noqa: E402

RATE = 48000
SECONDS = 3
LOUD = 0.3     # the tones are at half scale
QUIET = 0.01   # a sine at half scale is this close to zero for a frame at most


def make_pairs(folder):
    def tone(name, rate, channels, hz):
        path = os.path.join(folder, name)
        subprocess.run(["sox", "-n", "-r", str(rate), "-c", str(channels), "-b", "16", path, "synth", str(SECONDS),
                        "sine", str(hz), "vol", "0.5"], check=True)
        return path
    first = tone("first.flac", 44100, 2, 440)
    return {"same format": (first, tone("second.flac", 44100, 2, 660)),
            "other rate and channels": (first, tone("other.wav", 48000, 1, 660))}


class Monitor:
    """Records the default sink's monitor, one float per frame, at `latency_ms` (None: the
    server's default)."""

    def __init__(self, latency_ms):
        latency = ["--latency-msec=%d" % latency_ms] if latency_ms else []
        self.proc = subprocess.Popen(["parec", "-d", "@DEFAULT_MONITOR@", "--raw", "--format=float32le",
                                      "--channels=1", "--rate=%d" % RATE, *latency],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.samples = array.array("f")
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        pending = b""
        fd = self.proc.stdout.fileno()
        while True:
            chunk = os.read(fd, 65536)
            if not chunk:
                return
            with self.lock:
                pending += chunk
                whole = len(pending) // 4 * 4
                self.samples.frombytes(pending[:whole])
                pending = pending[whole:]

    def frames(self):
        with self.lock:
            return len(self.samples)

    def sounding_frames(self):
        with self.lock:
            return sum(1 for v in self.samples if abs(v) > 0.05)

    def quiet_tail(self, frames):
        with self.lock:
            return len(self.samples) >= frames and all(abs(v) < QUIET for v in self.samples[-frames:])

    def join_ms(self):
        """The longest quiet run between the first loud frame and the last, in ms."""
        with self.lock:
            s = self.samples
            loud = [i for i in range(len(s)) if abs(s[i]) > LOUD]
            if not loud:
                return None
            run = longest = 0
            for i in range(loud[0], loud[-1] + 1):
                run = run + 1 if abs(s[i]) < QUIET else 0
                longest = max(longest, run)
            return longest * 1000.0 / RATE

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def listen(monitor, started):
    """Waits until both tones have been heard and the monitor is quiet again; the join in ms."""
    mark = monitor.frames()
    started()
    # Over once more than a track's worth has sounded and the monitor has been quiet for longer
    # than any join lasts.
    wait_until(lambda: monitor.sounding_frames() > RATE * SECONDS * 1.2 and monitor.frames() > mark
               and monitor.quiet_tail(RATE * 3), timeout=60, what="both tracks at the monitor")
    return monitor.join_ms()


def nuvra(binary, pair, monitor):
    p = Player(binary, args=list(pair)).start()
    try:
        wait_until(lambda: len(p.call("main", "playlist_view")["value"]["entries"]) == 2, what="the queue")
        return listen(monitor, lambda: p.call("main", "playlist_next"))
    finally:
        p.stop()
        p.cleanup()


def peer(argv, pair, monitor):
    if not shutil.which(argv[0]):
        return None
    home, env = private_home()
    procs = []
    try:
        def start():
            procs.append(subprocess.Popen([*argv, *pair], env=env, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL, cwd=home))
        return listen(monitor, start)
    finally:
        for proc in procs:
            stop_peer(proc, home)


PLAYERS = {
    "nuvra": None,
    "audacious": ["audacious", "-H"],
    "qmmp": ["qmmp"],
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--only", default="", help="comma-separated: " + ", ".join(PLAYERS))
    a = ap.parse_args()
    only = [x.strip() for x in a.only.split(",") if x.strip()]
    folder = tempfile.mkdtemp(prefix="bench-gap-")
    pairs = make_pairs(folder)
    print("silence between two queued tracks at the monitor, ms (median / max of %d rounds)" % a.rounds)
    print("%-10s %-26s %22s %22s" % ("player", "pair", "5 ms recorder", "default-latency recorder"))
    try:
        for name, argv in PLAYERS.items():
            if only and name not in only:
                continue
            for pair_name, pair in pairs.items():
                cells = []
                for latency in (5, None):
                    got = []
                    for _ in range(a.rounds):
                        monitor = Monitor(latency)
                        try:
                            if argv is None:
                                got.append(nuvra(os.path.abspath(a.binary), pair, monitor))
                            else:
                                got.append(peer(argv, pair, monitor))
                        finally:
                            monitor.close()
                        if got[-1] is None:
                            break
                    cells.append("not installed" if None in got else "%.1f / %.1f" % (statistics.median(got), max(got)))
                print("%-10s %-26s %22s %22s" % (name, pair_name, cells[0], cells[1]), flush=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
