"""Catalogue parsing benchmark: the podcast feed loader's parse of a 12 MiB feed of 200 episodes
and the mapping of a 30-station search reply (bench/catalogue_bench.cpp), beside
`xmllint --stream --noout` reading the same feed. Prints the medians and the ratio.

    python3 bench/catalogue.py build-bench/bench/catalogue_bench [runs]

With valgrind installed it also counts the instructions of one parse of the feed and of one
xmllint run on it (callgrind), which do not depend on how busy the machine is.
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    binary = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    with tempfile.TemporaryDirectory() as tmp:
        feed = os.path.join(tmp, "feed.xml")
        subprocess.run([binary, "--write-feed", feed], check=True)
        # Rounds alternate between the two, so that a busy moment of the machine hits both alike.
        parses, xmllint = [], []
        for _ in range(runs):
            out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_filter=BM_PodcastFeed12MiB",
                                  "--benchmark_min_time=0.3"], check=True, capture_output=True, text=True)
            parses.append(json.loads(out.stdout)["benchmarks"][0]["real_time"])
            start = time.perf_counter()
            subprocess.run(["xmllint", "--stream", "--noout", feed], check=True)
            xmllint.append((time.perf_counter() - start) * 1000)
        out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_filter=BM_SearchReply30",
                              "--benchmark_repetitions=%d" % runs, "--benchmark_report_aggregates_only=true"],
                             check=True, capture_output=True, text=True)
        medians = {b["run_name"]: (b["real_time"], b["time_unit"]) for b in json.loads(out.stdout)["benchmarks"]
                   if b.get("aggregate_name") == "median"}
        feed_ms = statistics.median(parses)
        lint_ms = statistics.median(xmllint)
        print("feed of %d bytes, 200 episodes" % os.path.getsize(feed))
        print("podcast feed parse      %8.2f ms (median of %d)" % (feed_ms, runs))
        print("xmllint --stream        %8.2f ms (median of %d, process start included)" % (lint_ms, runs))
        print("ratio parse / xmllint   %8.2f" % (feed_ms / lint_ms))
        t, unit = medians["BM_SearchReply30"]
        print("30-station reply mapped %8.2f %s" % (t, unit))
        if shutil.which("valgrind"):
            ours = instructions([binary, "--parse-feed", feed], tmp)
            lint = instructions(["xmllint", "--stream", "--noout", feed], tmp)
            print("instructions: parse %d (reading the file included), xmllint %d, ratio %.2f"
                  % (ours, lint, ours / lint))


def instructions(command, tmp):
    out = os.path.join(tmp, "callgrind.out")
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, *command],
                         capture_output=True, text=True)
    found = re.search(r"Collected : (\d+)", run.stderr)
    if not found:
        raise RuntimeError(run.stderr[-2000:])
    return int(found.group(1))


if __name__ == "__main__":
    main()
