"""The main window's page taken apart (scripts/bench.sh playback -- --conditions take-apart).

The player's own built page runs in the bare view of bench/webkit_floor.c (--page), with no player
behind it: its bridge is answered in the page by bench/page_replay.js, from a recording of what the
player answered in a real run (a test build's NUVRA_TEST_RECORD_BRIDGE), the spectrum polled at the
page's own 30 Hz. Then one feature at a time is taken out of it (page_replay.js, STRIPS), and at
last all of them, so each row's CPU beside the whole page's and the engine's floor of the same
picture names what the page adds. Used by bench/playback_cost.py, which measures the rows.

Run alone on a recording that playback_cost.py kept (--recording), it makes the visualiser's pictures
(OUT), or measures chosen rows together (--together "whole page,without filters and shadows,floor"):
all at once, each on its own cores, so that a second a minute between two rows stands out of the
load's changes.
"""
import json
import os
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DIST = os.path.join(HERE, "..", "frontend", "dist")

# (row name, what is taken out). "state": the state answers stand still, so no reactive update
# runs; "transparency" also gives the window no alpha channel; "hops" is no removal but the
# answers' way through window messages that the player's bridge adds in the page.
STEPS = [
    ("whole page", []),
    ("without the zoom", ["zoom"]),
    ("without the transparency", ["transparency"]),
    ("without the backdrop and bevel pictures", ["pictures"]),
    ("without filters and shadows", ["filters"]),
    ("without the clock and slider", ["clock"]),
    ("without the position slider", ["slider"]),
    ("without the reactive state updates", ["state"]),
    ("without every element but the visualiser", ["others"]),
    ("all of these out", ["zoom", "transparency", "pictures", "filters", "clock", "state", "others"]),
    # The visualiser's own share: its glow, and its drawing (the page still polls and computes).
    ("without the bars' glow", ["glow"]),
    ("the visualiser drawing nothing", ["draw"]),
    ("all of these out and nothing drawn", ["zoom", "transparency", "pictures", "filters", "clock", "state", "others",
                                            "draw"]),
    # The page's share of the bridge: each answer through two window messages, as the player's goes.
    ("answered through the bridge's window messages", ["hops"]),
]


def label(mode, step):
    return "take-apart, %s: %s" % (mode, step)


def record(nuvra, binary, flac, folder):
    """One real run of the player, recorded at its bridge: started, playing, each visualiser mode
    for a few seconds. Answers the recording of the main window's page."""
    path = os.path.join(folder, "bridge.jsonl")
    n = nuvra(binary)
    n.p.env["NUVRA_TEST_RECORD_BRIDGE"] = path
    with n:
        n.play(flac)
        ready = time.monotonic()
        scale = float(n.p.eval("main", "getComputedStyle(document.documentElement).getPropertyValue('--scale')") or 1)
        for mode in ("bars", "scope", "bars"):
            n.mode(mode)
            time.sleep(4)  # the poll's answers are what is recorded: a few seconds of each
    lines = []
    with open(path) as f:
        for line in f:
            try:
                lines.append(json.loads(line))
            except ValueError:
                pass
    main = [x for x in lines if x.get("label") == "main"]
    first = next((x["t"] for x in main if "call" in x), ready)
    calls, events, spectra, waves, state = [], [], [], [], None
    for x in main:
        if x.get("event") == "audio:visual":
            # The visual frames the page watched: replayed as the player sends them, not at their times.
            try:
                frame = json.loads(x["payload"])
            except ValueError:
                continue
            if x["t"] > ready:
                if frame.get("spectrum"):
                    spectra.append(frame["spectrum"])
                if frame.get("waveform"):
                    waves.append(frame["waveform"])
                if frame.get("state", {}).get("playing"):
                    state = frame["state"]
            continue
        if "event" in x:
            # The start's events (the queue, the settings, the play request); later ones were the
            # recording's own mode changes.
            if x["t"] <= ready + 1:
                events.append({"t": x["t"] - first, "event": x["event"], "payload": x["payload"],
                               "source": x["source"]})
            continue
        calls.append({"call": x["call"], "reply": x["reply"]})
        try:
            body, reply = json.loads(x["call"]), json.loads(x["reply"])
        except ValueError:
            continue
        value = reply.get("value")
        name = body.get("cmd")
        if name in ("audio_spectrum", "audio_waveform") and x["t"] > ready:
            values = value["values"] if isinstance(value, dict) else value
            if values:
                (spectra if name == "audio_spectrum" else waves).append(values)
            if isinstance(value, dict) and value.get("state", {}).get("playing"):
                state = value["state"]
        elif name == "audio_state" and isinstance(value, dict) and value.get("playing"):
            state = value
    if not spectra or not waves or state is None:
        raise RuntimeError("the recording holds no playing state, spectrum or waveform")
    return {"label": "main", "scale": scale, "calls": calls, "events": events, "state": state, "spectra": spectra,
            "waves": waves}


def script(recording, mode, strip, folder, freeze=0):
    """The file webkit_floor puts into the page: the recording, the row's mode and strip, the stand-in."""
    with open(os.path.join(HERE, "page_replay.js")) as f:
        replay = f.read()
    path = tempfile.mkstemp(prefix="replay-", suffix=".js", dir=folder)[1]
    setup = {**recording, "mode": mode, "strip": [s for s in strip if s != "hops"], "freeze": freeze,
             "hops": "hops" in strip}
    with open(path, "w") as f:
        f.write("window.__REPLAY__ = %s;\n" % json.dumps(setup))
        f.write(replay)
    return path


def page_argv(recording, mode, strip, window, folder, dist=DIST, freeze=0):
    """webkit_floor's arguments for one row: the page at the main window's size, set up as the
    player sets up the main window (no compositing, a window with alpha unless that is taken out)."""
    ww, wh = window
    argv = ["--tick", "0", "--size", str(ww), str(wh), "--policy", "never",
            "--page", os.path.abspath(dist), script(recording, mode, strip, folder, freeze)]
    if "transparency" not in strip:
        argv.insert(0, "--transparent")
    if "zoom" in strip:
        # The page laid out at the size it is drawn, the view zoomed instead, so the picture keeps its size.
        argv += ["--zoom", str(recording["scale"])]
    return argv


def rows(recording, modes, window, folder, dist=DIST):
    """(label, webkit_floor arguments) of every take-apart row of each mode."""
    out = []
    for mode in modes:
        for step, strip in STEPS:
            out.append((label(mode, step), page_argv(recording, mode, strip, window, folder, dist)))
    return out


def shot(floor, argv, path, settle=4):
    """A screenshot of one row's window (the visualiser running), with import(1)."""
    proc = subprocess.Popen([floor, *argv], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        proc.stdout.readline()
        time.sleep(settle)  # the page starts, plays and turns to its mode
        xid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(proc.pid)],
                             capture_output=True, text=True, timeout=30).stdout.split()[0]
        subprocess.run(["import", "-window", xid, path], check=True, timeout=30)
    finally:
        proc.terminate()
        proc.wait(timeout=10)
    return path


def pictures(floor, recording, window, folder, out, dist=DIST, frames=90):
    """Each visualiser mode's window after the same `frames` answers of the recording, as PNGs in
    `out`: the pictures of two builds of the page, from one recording, compare pixel by pixel."""
    os.makedirs(out, exist_ok=True)
    paths = []
    for mode in ("bars", "scope", "waterfall", "logo"):
        # The poll's answers run out before the shot: the mode turns within a second, then the frames come.
        argv = page_argv(recording, mode, [], window, folder, dist, freeze=frames)
        paths.append(shot(floor, argv, os.path.join(out, "visualiser-%s.png" % mode), settle=4 + frames / 30))
    return paths


def together(floor, rows, seconds, repeats, cores, measure):
    """Each round starts every row's webkit_floor at once, each pinned to its own cores, and
    measures them over the same window, so the rows share whatever else the machine is doing; the
    cores move on by one row each round. Rows taken in turn see the load change between them, which
    hides a difference of a second a minute. `measure(pid)` gives a tree's CPU seconds by pid.
    Returns each row's CPU s per 60 s, one value a round."""
    if len(cores) < len(rows):
        raise ValueError("%d rows need as many core sets, %d given" % (len(rows), len(cores)))
    results = {label: [] for label, _ in rows}
    for r in range(repeats):
        procs = []
        try:
            for i, (label, argv) in enumerate(rows):
                pinned = ["taskset", "-c", cores[(i + r) % len(cores)], floor, *argv]
                procs.append((label, subprocess.Popen(pinned, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                                      text=True)))
            for label, proc in procs:
                if not proc.stdout.readline():
                    raise RuntimeError("webkit_floor ended before its page loaded: %s" % label)
            time.sleep(3)  # every page started, playing and turned to its mode
            before = {label: measure(proc.pid) for label, proc in procs}
            t0 = time.monotonic()
            time.sleep(seconds)  # the measuring window, shared by every row
            after = {label: measure(proc.pid) for label, proc in procs}
            scale = 60.0 / (time.monotonic() - t0)
            for label, _ in procs:
                used = sum(cpu - before[label].get(pid, (None, 0.0))[1] for pid, (_, cpu) in after[label].items())
                results[label].append(used * scale)
        finally:
            for _, proc in procs:
                proc.terminate()
            for _, proc in procs:
                proc.wait(timeout=10)
    return results


def main():
    import argparse
    import statistics
    ap = argparse.ArgumentParser(description="From a saved recording (playback_cost.py --recording): the visualiser's"
                                             " picture in each mode after a fixed sequence of answers (OUT), or"
                                             " the take-apart rows measured together (--together)")
    ap.add_argument("floor")
    ap.add_argument("recording")
    ap.add_argument("out", nargs="?")
    ap.add_argument("--dist", default=DIST)
    ap.add_argument("--frames", type=int, default=90)
    ap.add_argument("--together", help="rows to measure at once, by name ('whole page,without filters and shadows');"
                                       " 'floor' is the engine's floor of the mode's picture")
    ap.add_argument("--mode", default="bars")
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--repeats", type=int, default=10)
    ap.add_argument("--cores", default="6-7,8-9,10-11,12-13,14-15",
                    help="one core set a row, comma-separated (taskset's lists, joined by '+': '0+2,1+3')")
    a = ap.parse_args()
    with open(a.recording) as f:
        saved = json.load(f)
    folder = tempfile.mkdtemp(prefix="apart-")
    if not a.together:
        if not a.out:
            ap.error("OUT or --together")
        print("\n".join(pictures(a.floor, saved["recording"], saved["window"], folder, a.out, a.dist, a.frames)))
        return
    import playback_cost  # noqa: E402: it imports this module
    steps = dict(STEPS)
    chosen = []
    for name in (n.strip() for n in a.together.split(",")):
        if name == "floor":
            if "box" not in saved:
                ap.error("the recording holds no visualiser box for the floor (made before playback_cost saved it)")
            floor_row = playback_cost.picture_label(a.mode)
            chosen.append((floor_row, playback_cost.picture_floors({"main": [*saved["box"], *saved["window"]]})[floor_row]))
        elif name in steps:
            chosen.append((label(a.mode, name), page_argv(saved["recording"], a.mode, steps[name], saved["window"],
                                                          folder, a.dist)))
        else:
            ap.error("no row %r: %s" % (name, ", ".join(["floor", *steps])))
    results = together(a.floor, chosen, a.seconds, a.repeats, [c.replace("+", ",") for c in a.cores.split(",")],
                       playback_cost.tree_cpu)
    base = results[chosen[0][0]]
    print("CPU s per 60 s of each row's process tree, %d rounds of %g s measured together; the difference to"
          " the first row is taken round by round" % (a.repeats, a.seconds))
    for name, values in results.items():
        diffs = [v - b for v, b in zip(values, base)]
        print("%-70s %6.2f   %+6.2f (mean %+.2f)   %s" % (name, statistics.median(values), statistics.median(diffs),
                                                       statistics.mean(diffs), " ".join("%.2f" % v for v in values)),
              flush=True)


if __name__ == "__main__":
    main()
