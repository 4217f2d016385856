"""Verifying a 100 MiB add-on package (SHA-256 + Ed25519, bench/plugin_verify_bench) beside
`sha256sum` of the same file (warm in the page cache); the median of seven runs each. The
installer verifies the download it holds in memory: that verification is the first row; the
second adds reading the file into memory, the road sha256sum takes from the file to the answer.
Wall time is what the installer waits for; CPU time shows what the signature's own hash costs on
top. Run through scripts/bench.sh.

Usage: plugin_verify.py PLUGIN_VERIFY_BENCH [--mib 100]
"""
import argparse
import os
import resource
import statistics
import subprocess
import tempfile
import time


def sha256sum(path):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = time.monotonic()
    subprocess.run(["sha256sum", path], check=True, stdout=subprocess.DEVNULL)
    wall = time.monotonic() - started
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def ours(bench, path):
    """(verification wall, verification CPU, read + verification wall) of one run."""
    read, wall, cpu, total = map(float, subprocess.run([bench, path], check=True, capture_output=True,
                                                       text=True).stdout.split())
    return wall, cpu, total


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bench")
    ap.add_argument("--mib", type=int, default=100)
    a = ap.parse_args()
    fd, path = tempfile.mkstemp(prefix="bench-package-", suffix=".zip")
    with os.fdopen(fd, "wb") as f:
        f.write(os.urandom(a.mib << 20))
    try:
        sha256sum(path)  # warm the page cache
        runs = 7
        theirs = [sha256sum(path) for _ in range(runs)]
        mine = [ours(a.bench, path) for _ in range(runs)]
        tw, tc = statistics.median(t[0] for t in theirs), statistics.median(t[1] for t in theirs)
        ow, oc = statistics.median(t[0] for t in mine), statistics.median(t[1] for t in mine)
        ot = statistics.median(t[2] for t in mine)
        print("verifying a %d MiB package, median of %d runs" % (a.mib, runs))
        print("%-36s %9s %9s" % ("", "wall s", "CPU s"))
        print("%-36s %9.3f %9.3f" % ("nuvra verify in memory (SHA + Ed25519)", ow, oc))
        print("%-36s %9.3f" % ("nuvra read file + verify", ot))
        print("%-36s %9.3f %9.3f" % ("sha256sum", tw, tc))
        print("%-36s %8.2f× %8.2f×" % ("ratio verify / sha256sum", ow / tw, oc / tc))
        print("%-36s %8.2f×" % ("ratio read + verify / sha256sum", ot / tw))
    finally:
        os.unlink(path)


if __name__ == "__main__":
    main()
