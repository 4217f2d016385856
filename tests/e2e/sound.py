"""What the test session's sound server plays, read back from the default sink's monitor."""
import array
import math
import subprocess


def loudness(seconds=0.4, server=None):
    """RMS (0..1) of what the default sink plays during the next `seconds` (of `server`, or the
    session's sound server)."""
    rate = 44100
    want = int(rate * seconds) * 2
    where = ["-s", server] if server else []
    proc = subprocess.Popen(["parec", *where, "-d", "@DEFAULT_MONITOR@", "--format=s16le", "--rate=%d" % rate,
                             "--channels=1", "--raw", "--latency-msec=50"], stdout=subprocess.PIPE)
    try:
        data = b""
        while len(data) < want:
            chunk = proc.stdout.read(want - len(data))
            if not chunk:
                break
            data += chunk
    finally:
        proc.kill()
        proc.wait()
        proc.stdout.close()
    samples = array.array("h", data[: len(data) // 2 * 2])
    if not samples:
        return 0.0
    return math.sqrt(sum(s * s for s in samples) / len(samples)) / 32768.0
