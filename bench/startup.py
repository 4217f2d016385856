"""Start-up benchmark: time from process start to the main window's page being mounted and ready,
median of repeated warm runs, and the memory (PSS) of the whole process tree five seconds after
start with the main window and three auxiliary windows open. Run through scripts/bench.sh.

Optionally measures other players started the same way (time to a mapped window, PSS after 5 s)
when they are installed: pass their commands with --other. With --floor, also measures the
rendering engine alone (bench/webkit_floor.c): time to a one-line page loaded in one bare view, and
PSS with one view and with four views sharing one web process, the least any WebKitGTK window costs.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from driver import Player  # noqa: E402
from process_tree import pss_kib, tree_pids  # noqa: E402

READY = "document.querySelector('#app') && document.querySelector('#app').children.length > 0"


def nuvra_run(binary, open_aux):
    p = Player(binary)
    t0 = time.monotonic()
    p.start(wait_ready=False)
    deadline = t0 + 60
    while time.monotonic() < deadline:
        try:
            if p.eval("main", "!!(%s)" % READY):
                break
        except RuntimeError:
            pass
        time.sleep(0.003)
    ready = time.monotonic() - t0
    pss = None
    if open_aux:
        for cmd in ("playlist_toggle", "library_toggle", "eq_toggle"):
            p.call("main", cmd)
        time.sleep(max(0.0, 5.0 - (time.monotonic() - t0)))
        pss = pss_kib(tree_pids(p.proc.pid))  # WebKit's web and network processes are our children
    p.stop()
    p.cleanup()
    return ready, pss


def other_run(command):
    t0 = time.monotonic()
    proc = subprocess.Popen(command, shell=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(proc.pid)],
                   capture_output=True, timeout=60)
    mapped = time.monotonic() - t0
    time.sleep(max(0.0, 5.0 - mapped))
    pss = pss_kib(tree_pids(proc.pid))
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
    return mapped, pss


def floor_run(binary, views):
    t0 = time.monotonic()
    proc = subprocess.Popen([binary, str(views)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = proc.stdout.readline().split()
    loaded = float(line[1]) - t0 if len(line) == 2 and line[0] == "loaded" else float("nan")
    time.sleep(max(0.0, 5.0 - (time.monotonic() - t0)))
    pss = pss_kib(tree_pids(proc.pid))
    proc.terminate()
    proc.wait(timeout=10)
    return loaded, pss


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--other", action="append", default=[], help="another player's command")
    ap.add_argument("--floor", help="the webkit_floor program")
    a = ap.parse_args()
    a.binary = os.path.abspath(a.binary)
    nuvra_run(a.binary, False)  # warm the caches once
    times = [nuvra_run(a.binary, False)[0] for _ in range(a.runs)]
    _, pss = nuvra_run(a.binary, True)
    print("nuvra: page ready median %.0f ms (runs: %s); PSS with main + 3 windows after 5 s: %.1f MB"
          % (statistics.median(times) * 1000, ", ".join("%.0f" % (t * 1000) for t in times), pss / 1024))
    if a.floor:
        floor_run(a.floor, 1)
        one = [floor_run(a.floor, 1) for _ in range(a.runs)]
        _, four = floor_run(a.floor, 4)
        print("engine floor: one-line page loaded median %.0f ms; PSS after 5 s: 1 view %.1f MB, 4 views %.1f MB"
              % (statistics.median(r[0] for r in one) * 1000, one[-1][1] / 1024, four / 1024))
    for cmd in a.other:
        argv = cmd.split()
        other_run(argv)
        runs = [other_run(argv) for _ in range(a.runs)]
        print("%s: mapped median %.0f ms; PSS after 5 s: %.1f MB"
              % (argv[0], statistics.median(r[0] for r in runs) * 1000, runs[-1][1] / 1024))


if __name__ == "__main__":
    main()
