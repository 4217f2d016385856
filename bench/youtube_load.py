"""Loading YouTube liked videos into the queue beside curl: the fake Data API (tests/fakes/
fake_catalogue.py over HTTPS on 127.0.0.1) serves a list of 500 videos in 10 pages of 50; the
player's road (bench/youtube_load_bench: the HTTP client with its limits, the JSON pages, the
entries, the queue) loads it 10 times in a round, 5,000 items from 100 pages, and curl fetches the
same 100 pages one after another in one process. Wall time of a round, best and median. Run
through scripts/bench.sh.

Usage: youtube_load.py YOUTUBE_LOAD_BENCH [--rounds 5]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from fake_servers import FakeServer  # noqa: E402

PAGES = 10
PER_PAGE = 50
LOADS = 10  # a round: 10 loads of 10 pages


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bench")
    ap.add_argument("--rounds", type=int, default=5)
    a = ap.parse_args()
    folder = tempfile.mkdtemp(prefix="bench-youtube-")
    server = FakeServer(folder, "api")
    base = "/youtube/v3/videos?part=snippet,contentDetails&myRating=like&maxResults=50"
    routes, targets = {}, []
    for p in range(PAGES):
        target = base + ("&pageToken=p%d" % p if p else "")
        items = [{"id": "benchV%05d" % (p * PER_PAGE + i), "snippet": {"title": "Film %d" % (p * PER_PAGE + i)},
                  "contentDetails": {"duration": "PT3M%dS" % (i % 60)}} for i in range(PER_PAGE)]
        page = {"items": items, "pageInfo": {"totalResults": PAGES * PER_PAGE}}
        if p + 1 < PAGES:
            page["nextPageToken"] = "p%d" % (p + 1)
        routes[target] = {"body": json.dumps(page)}
        targets.append(target)
    server.set_routes(routes)
    try:
        ours = []
        for _ in range(a.rounds):
            out = subprocess.run([a.bench, server.origin, server.cert, os.path.join(folder, "data"), str(LOADS)],
                                 capture_output=True, text=True, check=True).stdout.split()
            ours.append(sum(float(x) for x in out))
        urls = [server.origin + t for t in targets] * LOADS
        theirs = []
        for _ in range(a.rounds):
            start = time.perf_counter()
            subprocess.run(["curl", "-s", "--cacert", server.cert, "-H", "Authorization: Bearer bench", *urls],
                           stdout=subprocess.DEVNULL, check=True)
            theirs.append((time.perf_counter() - start) * 1000)
    finally:
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)
    print("liked videos: %d items from %d pages a round, %d rounds (ms, wall time)"
          % (PAGES * PER_PAGE * LOADS, PAGES * LOADS, a.rounds))
    print("%-8s %10s %10s" % ("", "best", "median"))
    print("%-8s %10.1f %10.1f" % ("nuvra", min(ours), statistics.median(ours)))
    print("%-8s %10.1f %10.1f" % ("curl", min(theirs), statistics.median(theirs)))
    print("ratio (nuvra / curl): best %.2f, median %.2f" % (min(ours) / min(theirs),
                                                            statistics.median(ours) / statistics.median(theirs)))


if __name__ == "__main__":
    main()
