"""Installing a skin package beside `unzip -q`: a 20 MiB package with 200 entries (a skin folder
with skin.json and 31 images of incompressible bytes, and 168 small files elsewhere that the skin
reader passes over) installed through the player's own road (bench/skin_install_bench: the package
read with its limits, the hidden folder, the flush and the rename), and unzipped into a fresh
temporary folder. Wall time, best and median of the runs. Run through scripts/bench.sh.

Usage: skin_install.py SKIN_INSTALL_BENCH [--runs 15]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import tempfile
import time
import zipfile


def make_package(path):
    rnd = open("/dev/urandom", "rb")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("bench/skin.json", json.dumps({"name": "Bench", "author": "bench",
                                                  "tokens": {"accent": "#ff2bd6"}}))
        for i in range(31):
            z.writestr("bench/image%02d.png" % i, rnd.read(620 << 10))
        for i in range(168):
            z.writestr("bench/docs/page%03d.txt" % i, rnd.read(8 << 10))
    with zipfile.ZipFile(path) as z:
        return len(z.infolist())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bench")
    ap.add_argument("--runs", type=int, default=15)
    a = ap.parse_args()
    folder = tempfile.mkdtemp(prefix="bench-skin-")
    package = os.path.join(folder, "skin.zip")
    entries = make_package(package)
    size = os.path.getsize(package)
    ours = [float(x) for x in subprocess.run([a.bench, package, os.path.join(folder, "data"), str(a.runs)],
                                             capture_output=True, text=True, check=True).stdout.split()]
    theirs = []
    for i in range(a.runs):
        target = os.path.join(folder, "unzip%d" % i)
        os.mkdir(target)
        start = time.perf_counter()
        subprocess.run(["unzip", "-q", package, "-d", target], check=True)
        theirs.append((time.perf_counter() - start) * 1000)
        shutil.rmtree(target)
    print("skin package: %.1f MiB, %d entries, %d runs (ms, wall time)" % (size / (1 << 20), entries, a.runs))
    print("%-8s %10s %10s" % ("", "best", "median"))
    print("%-8s %10.1f %10.1f" % ("nuvra", min(ours), statistics.median(ours)))
    print("%-8s %10.1f %10.1f" % ("unzip", min(theirs), statistics.median(theirs)))
    print("ratio (nuvra / unzip): best %.2f, median %.2f" % (min(ours) / min(theirs),
                                                             statistics.median(ours) / statistics.median(theirs)))
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
