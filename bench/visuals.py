"""Screen window cost: CPU seconds (user + system of the whole process tree) per 60 s of playback
while the screen window draws a visualisation with WebGL2 on the processor (the software renderer
of a machine without a graphics card, which only a test build accepts), beside the same playback
with the screen window shown and its visualisation off. Kinds: a 2D preset shown through the bloom
pass (logo), one with trails (logoTunnel) and the shader scene (eclipse). Prints the median over
the repeats, the split between the player and the web processes, the ratio to the window without
a visualisation, and the renderer's final resolution factor.

Usage: visuals.py NUVRA [--seconds 20] [--repeats 3] [--shots DIR]
"""
import argparse
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from playback_cost import Nuvra, make_fixtures, measure, wait_until  # noqa: E402

KINDS = ["logo", "logoTunnel", "eclipse"]


def condition(binary, music, kind, seconds, shots, gl=True, main_hidden=False):
    """One measuring window with the screen window showing `kind` (None: its visualisation off).
    `gl`: WebGL2 on the processor, which only a test build accepts; without it the view draws its 2D
    frames on the 2D canvas without the bloom pass, as on a machine without a graphics card.
    `main_hidden`: the main window hidden meanwhile, so the figure is the screen window's alone."""
    n = Nuvra(binary)
    if gl:
        n.p.env["NUVRA_TEST_SOFTWARE_GL"] = "1"
    with n:
        n.call("playlist_add", {"paths": [music]})
        n.call("playlist_select", {"index": 0})
        wait_until(lambda: n.call("audio_state")["playing"] and n.call("audio_state")["position"] > 0.5,
                   what="playback")
        n.call("tube_show")
        wait_until(lambda: n.p.eval("tube", "!!document.querySelector('.stage')"), what="the screen window")
        if kind:
            n.call("screen_kind_set", {"value": kind})
            n.call("screen_vis_set", {"value": True})
            wait_until(lambda: n.p.eval("tube", "document.querySelector('.stage').dataset.shown") == kind,
                       what="the visualisation " + kind)
            if n.p.eval("tube", "document.querySelector('.visualisation').dataset.gl") != ("true" if gl else "false"):
                raise RuntimeError("WebGL2 is %s in the screen window" % ("off" if gl else "on"))
        if main_hidden:
            n.hide()
        time.sleep(3)  # let the window settle before the measuring window opens
        result = measure(n.pid, seconds)
        if shots:
            n.p.snapshot("tube", os.path.join(shots, "bench-visuals-%s%s.png" % (kind or "off", "" if gl else "-2d")))
        return result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--repeats", type=int, default=3)
    ap.add_argument("--shots")
    a = ap.parse_args()
    folder = tempfile.mkdtemp(prefix="nuvra-bench-visuals-")
    flac, _ = make_fixtures(folder)
    rows = {}
    for kind in [None] + KINDS:
        runs = [condition(a.binary, flac, kind, a.seconds, a.shots) for _ in range(a.repeats)]
        rows[kind or "visualisation off"] = {k: statistics.median(r[k] for r in runs) for k in ("total", "player", "web")}
    base = rows["visualisation off"]["total"]
    print("screen window, CPU s per 60 s of playback (median of %d × %.0f s)" % (a.repeats, a.seconds))
    print("%-20s %8s %8s %8s %8s" % ("condition", "total", "player", "web", "ratio"))
    for name, r in rows.items():
        print("%-20s %8.2f %8.2f %8.2f %8.2f" % (name, r["total"], r["player"], r["web"], r["total"] / base if base else 0))


if __name__ == "__main__":
    main()
