"""Playback cost: CPU seconds (user + system of the whole process tree) per 60 s of playback, for the
player and for the other players installed here, started the same way on the same private session
and playing the same generated 60 s FLAC (WAV for paplay) to the session's null sink.

Conditions for the player: main window visible with each visualiser mode (and the bars once more
without the skin's glow, for the glow's own cost), minimised, hidden, paused
with the window visible, the engine alone (no window visible) with all ten equaliser bands on, and the
screen window open with each visualisation kind of bench/visuals.py (and with its visualisation off).
Beside them, the rendering engine's floor of the same pictures (bench/webkit_floor.c --picture): a
bare view of the window's size drawing, at 30 Hz, the visualiser's picture in an element of the
visualiser's size and place, and a 2D canvas of the screen window's visualisation size; at the end,
the ratio of each of the player's figures to its floor.
For each it prints the median over the repeats, the split between the player's own process and
WebKit's web process, the page's round trips per second, the session sound server's CPU meanwhile
(beside the total, not in it: a player that leaves rate conversion to the server costs it there),
and once the CPU of one round trip (a burst of state requests while paused, less the paused cost).
The rows are taken in turn (each round measures every row once), so a row and its floor share
the machine's load. The take-apart (bench/page_apart.py) runs the main window's own page in the
floor's bare view, its bridge answered in the page, whole and with one feature at a time taken out.
Run through scripts/bench.sh.

Usage: playback_cost.py NUVRA [--seconds 20] [--repeats 3] [--only nuvra,qmmp,...]
       [--conditions "visible,screen,paused,take-apart,..."] [--sequential] [--shots DIR]
       [--floor WEBKIT_FLOOR] [--dist FRONTEND_DIST] [--recording FILE] [--before OTHER_NUVRA]
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from driver import Player  # noqa: E402
from process_tree import tree_pids  # noqa: E402
import page_apart  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")
EQ_GAINS = [6, 4, 2, -2, -4, -2, 2, 4, 5, 6]
EQ_FREQS = [31, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000]

# Counts the page's bridge calls: each one is a window message the shim posts towards the handler.
COUNTER = ("(() => { if (!window.__benchCalls) { window.__benchCalls = {n: 0};"
           " window.addEventListener('message', (e) => { if (e.data && e.data.__nuvra === 'call')"
           " window.__benchCalls.n++ }) } return window.__benchCalls.n })()")


# An element's rectangle in window pixels. The windows are scaled with CSS zoom, and WebKitGTK gives
# a rectangle inside a zoomed element in the element's own zoomed pixels (controls/pointer.ts).
BOX = ("(() => { const e = document.querySelector(%s); const r = e.getBoundingClientRect(); let z = 1;"
       " for (let n = e; n; n = n.parentElement) { const o = parseFloat(getComputedStyle(n).zoom); if (o > 0) z *= o }"
       " const q = e.offsetWidth > 0 ? r.width / e.offsetWidth : 1;"
       " const k = Math.abs(q - 1) <= Math.abs(q - z) ? z : 1;"
       " return [r.left * k, r.top * k, r.width * k, r.height * k, innerWidth, innerHeight].map(Math.round) })()")


def proc_cpu(pid):
    """(name, seconds of user + system CPU) of one process, its finished threads included."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return None, 0.0
    name = stat[stat.index("(") + 1:stat.rindex(")")]
    fields = stat[stat.rindex(")") + 2:].split()
    return name, (int(fields[11]) + int(fields[12])) / TICK


def tree_cpu(root):
    """CPU seconds of each process of the tree, keyed by pid: (name, seconds)."""
    return {pid: proc_cpu(pid) for pid in tree_pids(root)}


def kind(name):
    if name and "WebProc" in name:
        return "web"
    if name and "NetworkProc" in name:
        return "net"
    return "player"


def sound_server_pid():
    """The session's own PulseAudio server (scripts/session.sh gives it a private runtime folder)."""
    try:
        with open(os.path.join(os.environ["PULSE_RUNTIME_PATH"], "pid")) as f:
            return int(f.read().split()[0])
    except (KeyError, OSError, ValueError, IndexError):
        return None


def server_cpu():
    pid = sound_server_pid()
    return proc_cpu(pid)[1] if pid else 0.0


def measure(root, seconds, counter=None):
    """CPU per 60 s over `seconds`, split by kind of process, calls per second, and the sound
    server's CPU meanwhile (not part of the total: what a player leaves to the server, such as
    converting the rate, shows there)."""
    before = tree_cpu(root)
    server0 = server_cpu()
    calls0 = counter() if counter else 0
    t0 = time.monotonic()
    time.sleep(seconds)  # a benchmark's measuring window, not a wait for a condition
    after = tree_cpu(root)
    server1 = server_cpu()
    calls1 = counter() if counter else 0
    elapsed = time.monotonic() - t0
    split = {"player": 0.0, "web": 0.0, "net": 0.0}
    for pid, (name, cpu) in after.items():
        split[kind(name)] += cpu - before.get(pid, (name, 0.0))[1]
    scale = 60.0 / elapsed
    split = {k: v * scale for k, v in split.items()}
    return {"total": sum(split.values()), **split, "calls": (calls1 - calls0) / elapsed,
            "server": (server1 - server0) * scale}


def wait_until(test, timeout=60, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            if test():
                return
        except (RuntimeError, OSError, ValueError):
            pass
        time.sleep(0.05)
    raise RuntimeError("timed out waiting for " + what)


def make_fixtures(folder):
    flac = os.path.join(folder, "music.flac")
    wav = os.path.join(folder, "music.wav")
    # A moving spectrum: pink noise under a slow tremolo and a chord that sweeps.
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "60", "pinknoise",
                    "synth", "60", "sine", "mix", "110-880", "tremolo", "1.5", "70", "vol", "0.5"],
                   check=True)
    subprocess.run(["sox", wav, flac], check=True)
    return flac, wav


# ---- the player -------------------------------------------------------------------------------

class Nuvra:
    def __init__(self, binary):
        self.p = Player(binary)

    def __enter__(self):
        self.p.start()
        return self

    def __exit__(self, *exc):
        self.p.stop()
        self.p.cleanup()

    @property
    def pid(self):
        return self.p.proc.pid

    def call(self, cmd, args=None, label="main"):
        r = self.p.call(label, cmd, args)
        if not r.get("ok"):
            raise RuntimeError("%s failed: %s" % (cmd, r.get("error")))
        return r.get("value")

    def calls(self):
        return self.p.eval("main", COUNTER)

    def play(self, path):
        self.call("playlist_add", {"paths": [path]})
        wait_until(lambda: len(self.call("playlist_view").get("entries", [])) > 0, what="the queue")
        self.call("playlist_select", {"index": 0})
        wait_until(lambda: self.p.eval("main", "!!document.querySelector('.visualiser')")
                   and self.call("audio_state")["playing"] and self.call("audio_state")["position"] > 0.5,
                   what="playback")
        self.calls()

    def mode(self, name):
        for _ in range(4):
            if self.p.eval("main", "document.querySelector('.visualiser').dataset.mode") == name:
                return
            self.p.eval("main", "document.querySelector('.visualiser').click(), true")
        raise RuntimeError("no visualiser mode " + name)

    def xid(self):
        out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.pid),
                              "--name", "Nuvra"], capture_output=True, text=True, timeout=30).stdout.split()
        return out[0]

    def minimise(self):
        subprocess.run(["xdotool", "windowminimize", "--sync", self.xid()], check=True, timeout=30)
        wait_until(lambda: self.p.windows()["main"]["minimized"], what="the window minimised")

    def hide(self):
        self.p.eval("main", "window.__NUVRA__.post(JSON.stringify({op:'plugin:window|hide',args:{}})), true")
        wait_until(lambda: not self.p.windows()["main"]["visible"], what="the window hidden")

    def pause(self):
        self.p.eval("main", "document.querySelector('svg[data-icon=\"pause\"]').closest('button').click(), true")
        wait_until(lambda: not self.call("audio_state")["playing"], what="pause")

    def equaliser(self):
        self.call("eq_set", {"preamp": -6, "bands": EQ_GAINS, "frequencies": EQ_FREQS,
                             "qualities": [1.4] * 10})
        self.call("eq_on_set", {"value": True})

    def skin_token(self, name, value):
        """Sets one of the skin's tokens on the page's root, as a skin's own style would."""
        self.p.eval("main", "document.documentElement.style.setProperty(%s, %s), true" % (json.dumps(name), json.dumps(value)))

    def box(self, label, selector):
        """The element's rectangle in the window's own pixels: x, y, width, height, and the window's size."""
        return self.p.eval(label, BOX % json.dumps(selector))

    def burst(self, n):
        """n state requests one after another from the page; answers the seconds they took."""
        return self.p.eval("main", "(async () => { const t = performance.now(); for (let i = 0; i < %d; i++)"
                           " await window.__NUVRA__.post(JSON.stringify({cmd:'audio_state',args:{}}));"
                           " return (performance.now() - t) / 1000 })()" % n)


def repeated(label, repeats, once):
    """`once(r)` for each repeat r. On a loaded machine an instance now and then misses the start of
    playback: that run is started again rather than losing the whole table."""
    results = []
    for r in range(repeats):
        for attempt in range(3):
            try:
                results.append(once(r))
                break
            except RuntimeError as e:
                print("  (%s, run %d: %s; starting it again)" % (label, r + 1, e), file=sys.stderr, flush=True)
        else:
            raise RuntimeError("%s: three starts in a row failed" % label)
    return results


def nuvra_rows(binary, flac, seconds, shots, conditions=()):
    """The player's conditions as rows: (label, once(r)), each once() one measuring window."""
    rows = []

    def once(label, setup, window, shot):
        with Nuvra(binary) as n:
            n.play(flac)
            setup(n)
            time.sleep(2)  # let the change settle before the window opens
            result = measure(n.pid, window, n.calls)
            if shot:
                n.p.snapshot("main", os.path.join(shots, label.replace(" ", "-") + ".png"))
            return result

    def run(label, setup, window=seconds):
        if conditions and not any(label.startswith(c) for c in conditions):
            return
        rows.append((label, lambda r: once(label, setup, window, shots and r == 0)))

    for mode in ("bars", "scope", "waterfall", "logo"):
        run("visible, " + mode, lambda n, m=mode: n.mode(m))
    # The same bars without the skin's glow around the lit segments: what the glow itself costs.
    run(NO_GLOW, lambda n: (n.mode("bars"), n.skin_token("--meter-glow", "none")))
    run("minimised", lambda n: n.minimise())
    run("hidden", lambda n: n.hide())
    # Paused, the track does not run out, and a cost near a clock tick a second needs a longer window.
    run("paused, visible", lambda n: n.pause(), max(seconds, 45))
    run("engine + EQ, no window", lambda n: (n.equaliser(), n.hide()))
    return rows


def round_trip(binary, flac, seconds):
    """One round trip: a burst of state requests while paused, less what paused costs anyway."""
    with Nuvra(binary) as n:
        n.play(flac)
        n.pause()
        time.sleep(2)
        idle = measure(n.pid, min(seconds, 10))["total"] / 60.0
        before = sum(c for _, c in tree_cpu(n.pid).values())
        count = 2000
        took = n.burst(count)
        spent = sum(c for _, c in tree_cpu(n.pid).values()) - before - idle * took
        return {"cpu_ms": spent / count * 1000, "wall_ms": took / count * 1000}


NO_GLOW = "visible, bars, no glow"
# The rows of the build given with --before.
BEFORE = "before: "

SCREEN_2D_KINDS = ["logo", "logoTunnel"]


def screen_label(kind, gl):
    return "screen window%s, %s" % (", GL on CPU" if gl else "", kind or "visualisation off")


def screen_rows(binary, flac, seconds, shots, conditions=()):
    """The screen window open while the track plays and the main window is hidden: with its
    visualisation off, with each 2D kind as this machine draws it (no graphics card: WebGL2 is
    refused and the frames show on the 2D canvas), and with every kind of bench/visuals.py through
    WebGL2 on the processor, which only a test build accepts."""
    from visuals import KINDS, condition  # noqa: E402 (it builds on this file's helpers)
    rows = []
    for kind, gl in [(None, False)] + [(k, False) for k in SCREEN_2D_KINDS] + [(k, True) for k in KINDS]:
        label = screen_label(kind, gl)
        if conditions and not any(label.startswith(c) for c in conditions):
            continue
        rows.append((label, lambda r, k=kind, g=gl: condition(binary, flac, k, seconds, shots if r == 0 else None,
                                                                gl=g, main_hidden=True)))
    return rows


# ---- other players ----------------------------------------------------------------------------

def private_home():
    home = tempfile.mkdtemp(prefix="bench-peer-")
    env = dict(os.environ, HOME=home)
    for var, sub in (("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"), ("XDG_STATE_HOME", "state"),
                     ("XDG_CONFIG_HOME", "config")):
        env[var] = os.path.join(home, sub)
        os.makedirs(env[var], exist_ok=True)
    return home, env


def audacious_config(env, eq):
    folder = os.path.join(env["XDG_CONFIG_HOME"], "audacious")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "config"), "w") as f:
        f.write("[audacious]\n")
        if eq:
            f.write("equalizer_active=TRUE\nequalizer_preamp=-6\nequalizer_bands=%s\n"
                    % ",".join(str(g) for g in EQ_GAINS))
        f.write("\n[pulse_audio]\n")
        f.write("[output]\n")


def mpv_eq():
    return "--af=lavfi=[%s]" % ",".join("equalizer=f=%d:t=q:w=1.4:g=%d" % (f, g)
                                         for f, g in zip(EQ_FREQS, EQ_GAINS))


PEERS = {
    # name: (command builder, has a window, prepare the home)
    "audacious": (lambda flac, wav: ["audacious", flac], True, lambda env: audacious_config(env, False)),
    "audacious -H + EQ": (lambda flac, wav: ["audacious", "-H", flac], False, lambda env: audacious_config(env, True)),
    "qmmp": (lambda flac, wav: ["qmmp", flac], True, None),
    "mpv --no-video": (lambda flac, wav: ["mpv", "--no-video", "--no-config", "--ao=pulse", flac], False, None),
    "mpv + EQ": (lambda flac, wav: ["mpv", "--no-video", "--no-config", "--ao=pulse", mpv_eq(), flac], False, None),
    "paplay (WAV)": (lambda flac, wav: ["paplay", wav], False, None),
}


def stop_peer(proc, home):
    """Ends another player started in a private home, and removes the home."""
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    shutil.rmtree(home, ignore_errors=True)


def our_stream_is_playing(pid):
    out = subprocess.run(["pactl", "list", "sink-inputs"], capture_output=True, text=True).stdout
    tree = set(str(p) for p in tree_pids(pid))
    return any(line.strip().startswith("application.process.id = ") and line.split('"')[1] in tree
               for line in out.splitlines() if '"' in line)


def peer_conditions(name, flac, wav, seconds, repeats):
    build, windowed, prepare = PEERS[name]
    argv = build(flac, wav)
    if not shutil.which(argv[0]):
        return None
    rows = {}
    for cond in (("window visible", "minimised") if windowed else ("playing",)):
        results = []
        for _ in range(repeats):
            home, env = private_home()
            if prepare:
                prepare(env)
            proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    cwd=home)
            try:
                wait_until(lambda: our_stream_is_playing(proc.pid), timeout=30, what=name + " playing")
                if windowed:
                    out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                          str(proc.pid)], capture_output=True, text=True, timeout=30).stdout
                    if cond == "minimised":
                        for xid in out.split():
                            subprocess.run(["xdotool", "windowminimize", xid], timeout=30)
                time.sleep(2)
                results.append(measure(proc.pid, seconds))
            finally:
                stop_peer(proc, home)
        rows[cond] = results
    return rows


# ---- the rendering engine's floor -------------------------------------------------------------

FLOORS = {
    "engine floor: text at 30 Hz": ["--tick", "30", "--transparent"],
    "engine floor: 24x16 glowing bars at 30 Hz": ["--tick", "30", "--bars", "--transparent"],
    "engine floor: still page": ["--transparent"],
}


PICTURES = ("bars", "scope", "waterfall", "logo")


def picture_label(kind):
    return "engine floor: %s at 30 Hz, visualiser's box" % kind


SCREEN_FLOOR = "engine floor: 2D canvas at 30 Hz, screen's box"


def picture_floors(boxes):
    """The floors of the pictures the player shows: the same kind of picture, at the same size and
    place, in a bare view of the same window size."""
    floors = {}
    main = boxes.get("main")
    if main:
        x, y, w, h, ww, wh = main
        for kind in PICTURES:
            floors[picture_label(kind)] = ["--tick", "30", "--transparent", "--size", str(ww), str(wh),
                                           "--picture", kind, str(x), str(y), str(w), str(h)]
    screen = boxes.get("screen")
    if screen:
        x, y, w, h, ww, wh = screen
        floors[SCREEN_FLOOR] = ["--tick", "30", "--transparent", "--size", str(ww), str(wh),
                                "--picture", "canvas", str(x), str(y), str(w), str(h)]
    return floors


def measure_boxes(binary, flac):
    """Where the main window's visualiser and the screen window's 2D visualisation lie, in window pixels."""
    boxes = {}
    n = Nuvra(binary)
    n.p.env["NUVRA_TEST_SOFTWARE_GL"] = "1"
    with n:
        n.play(flac)
        n.mode("bars")
        boxes["main"] = n.box("main", ".visualiser canvas")
        n.call("tube_show")
        wait_until(lambda: n.p.eval("tube", "!!document.querySelector('.stage')"), what="the screen window")
        n.call("screen_kind_set", {"value": "logo"})
        n.call("screen_vis_set", {"value": True})
        wait_until(lambda: n.p.eval("tube", "document.querySelector('.stage').dataset.shown") == "logo",
                   what="the screen's visualisation")
        boxes["screen"] = n.box("tube", ".visualisation")
    return boxes


def floor_once(binary, argv, seconds):
    """One measuring window of webkit_floor with `argv`, from its page loaded."""
    proc = subprocess.Popen([binary, *argv], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        if not proc.stdout.readline():
            raise RuntimeError("webkit_floor %s ended before its page loaded" % " ".join(argv))
        time.sleep(2)
        return measure(proc.pid, seconds)
    finally:
        proc.terminate()
        proc.wait(timeout=10)


def floor_rows(binary, seconds, floors=FLOORS):
    return [(label, lambda r, a=argv: floor_once(binary, a, seconds)) for label, argv in floors.items()]


def run_rows(rows, repeats, interleave, prefix):
    """Measures every row `repeats` times. Interleaved, each round measures every row once, so the
    rows that are compared share the machine's load however it changes over the run; each row is
    printed once its last window is measured."""
    results = {label: [] for label, _ in rows}
    order = ([(r, row) for r in range(repeats) for row in rows] if interleave
             else [(r, row) for row in rows for r in range(repeats)])
    for r, (label, once) in order:
        results[label].append(repeated(label, 1, lambda _: once(r))[0])
        if len(results[label]) == repeats:
            print_row(prefix(label), results[label])
    return results


# ---- report -----------------------------------------------------------------------------------

def median(results, key):
    return statistics.median(r[key] for r in results)


def print_row(label, results):
    """One condition's medians, printed as soon as it is measured."""
    print("%-62s %8.2f %8.2f %8.2f %10.1f %8.2f" % (label, median(results, "total"), median(results, "player"),
                                                   median(results, "web"), median(results, "calls"),
                                                   median(results, "server")), flush=True)


def floor_pairs(labels):
    """(player's label, floor's label, aim) of each of the player's rows that has a floor."""
    pairs = [("visible, " + kind, picture_label(kind), 1.5) for kind in PICTURES]
    pairs.append(("visible, bars", "engine floor: 24x16 glowing bars at 30 Hz", None))
    pairs.append((NO_GLOW, picture_label("bars"), None))
    pairs += [(label, SCREEN_FLOOR, 2.0 if label in [screen_label(k, False) for k in SCREEN_2D_KINDS] else None)
              for label in labels if label.startswith("screen window")]
    # A take-apart row is the main window's page of one mode, beside the same mode's floor.
    pairs += [(label, picture_label(label.split(",")[1].split(":")[0].strip()), None)
              for label in labels if label.startswith("take-apart, ")]
    return [p for p in pairs if p[0] in labels]


def print_ratios(raw):
    """Each picture the player shows against the engine's floor of the same picture, in this run
    (and those of the other build given with --before)."""
    ours, floors = {**raw.get("nuvra", {}), **raw.get("take-apart", {})}, raw.get("floor", {})
    before = {label[len(BEFORE):]: values for label, values in raw.get("nuvra before", {}).items()}
    lines = []
    pairs = [(label, floor, aim, "nuvra ") for label, floor, aim in floor_pairs(ours)]
    pairs += [(label, floor, aim, "before: nuvra ") for label, floor, aim in floor_pairs(before)]
    for label, floor, aim, prefix in pairs:
        if floor in floors:
            rows = before if prefix.startswith("before") else ours
            player, bare = median(rows[label], "total"), median(floors[floor], "total")
            name = label if label in raw.get("take-apart", {}) else prefix + label
            lines.append("%-62s %6.2f × %-50s%s" % (name, player / bare if bare else 0, floor,
                                                    "  (aim %.1f ×)" % aim if aim else ""))
    if lines:
        print("player / floor, same run:")
        print("\n".join(lines))


def apart_conditions(conditions):
    """The take-apart rows asked for: "take-apart" alone is the bars'."""
    return ["take-apart, bars" if c == "take-apart" else c for c in conditions if c.startswith("take-apart")]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--repeats", type=int, default=3)
    ap.add_argument("--only", default="", help="comma-separated: nuvra and peer names")
    ap.add_argument("--conditions", default="",
                    help="beginnings of the player's condition labels, parted by commas without a space"
                         " after them ('visible,screen window, logo'), 'round trip', or 'take-apart'"
                         " ('take-apart, scope', 'take-apart, bars: whole page'): the main window's page"
                         " in the engine's bare view, whole and with one feature at a time taken out"
                         " (bench/page_apart.py), beside the player's row and the floor of that mode")
    ap.add_argument("--sequential", action="store_true",
                    help="measure each row's repeats one after another instead of taking the rows in turn")
    ap.add_argument("--shots", help="a folder for the main window's snapshot in each condition")
    ap.add_argument("--floor", help="the webkit_floor program: a bare view changing at 30 Hz")
    ap.add_argument("--dist", default=page_apart.DIST, help="the built frontend, for the take-apart")
    ap.add_argument("--json", help="also write the raw figures here")
    ap.add_argument("--before", help="another build of the player (main's, say): its rows are measured in turn"
                                     " with this one's and beside the same floors, for a before and after in one run")
    ap.add_argument("--recording", help="keep the take-apart's recording of the player's bridge here"
                                        " (bench/page_apart.py makes the visualiser's pictures from it)")
    a = ap.parse_args()
    only = [x.strip() for x in a.only.split(",") if x.strip()]
    want = lambda name: not only or any(name.startswith(o) for o in only)  # noqa: E731
    folder = tempfile.mkdtemp(prefix="bench-playback-")
    flac, wav = make_fixtures(folder)
    if a.shots:
        os.makedirs(a.shots, exist_ok=True)
    raw = {}
    print("CPU s per 60 s of playback (user+sys of the process tree), median of %d × %.0f s%s"
          % (a.repeats, a.seconds, "" if a.sequential else ", the rows taken in turn"))
    binary = os.path.abspath(a.binary)
    # The labels themselves hold ", " ("screen window, logo"): only a comma without a space after it parts two.
    conditions = [x.strip() for x in re.split(r",(?! )", a.conditions) if x.strip()]
    apart = apart_conditions(conditions)
    # A take-apart of a mode is measured beside the player's own row of that mode.
    apart_modes = [m for m in PICTURES if any(("take-apart, " + m).startswith(c) or c.startswith("take-apart, " + m)
                                              for c in apart)]
    ours_wanted = [c for c in conditions if not c.startswith("take-apart")] + ["visible, " + m for m in apart_modes]
    if conditions and not ours_wanted:
        ours_wanted = ["-"]  # none of the player's own rows
    rows, labels = [], {}
    if want("nuvra"):
        for label, once in nuvra_rows(binary, flac, a.seconds, a.shots, ours_wanted):
            rows.append((label, once))
            labels[label] = "nuvra"
        for label, once in screen_rows(binary, flac, a.seconds, a.shots, ours_wanted):
            rows.append((label, once))
            labels[label] = "nuvra"
        if a.before:
            other = os.path.abspath(a.before)
            for label, once in (nuvra_rows(other, flac, a.seconds, None, ours_wanted)
                                + screen_rows(other, flac, a.seconds, None, ours_wanted)):
                rows.append((BEFORE + label, once))
                labels[BEFORE + label] = "nuvra before"
    boxes = None
    if (a.floor and want("engine floor")) or apart:
        boxes = measure_boxes(binary, flac)
        print("boxes in window pixels (x, y, width, height, window width, height): %s" % json.dumps(boxes))
    if apart and a.floor:
        recording = page_apart.record(Nuvra, binary, flac, folder)
        window = boxes["main"][4:6]
        if a.recording:
            with open(a.recording, "w") as f:
                json.dump({"recording": recording, "window": window, "box": boxes["main"][:4]}, f)
        for label, argv in page_apart.rows(recording, apart_modes, window, folder, a.dist):
            if any(label.startswith(c) for c in apart):
                rows.append((label, lambda r, v=argv: floor_once(a.floor, v, a.seconds)))
                labels[label] = "take-apart"
    if a.floor and want("engine floor"):
        floors = {**FLOORS, **picture_floors(boxes)}
        if conditions:
            # Only the floors of the rows asked for.
            paired = {f for _, f, _ in floor_pairs([lb for lb in labels])}
            floors = {k: v for k, v in floors.items() if k in paired}
        for label, once in floor_rows(a.floor, a.seconds, floors):
            rows.append((label, once))
            labels[label] = "floor"
    print("%-62s %8s %8s %8s %10s %8s" % ("condition", "total", "player", "web", "calls/s", "server"))
    results = run_rows(rows, a.repeats, not a.sequential,
                       lambda label: ("nuvra " if labels[label] == "nuvra" else "")
                       + label.replace(BEFORE, "before: nuvra ", 1))
    for label, values in results.items():
        raw.setdefault(labels[label], {})[label] = values
    if want("nuvra") and (not conditions or "round trip" in conditions):
        rt = raw.setdefault("nuvra", {})["_round_trip"] = round_trip(binary, flac, a.seconds)
        print("nuvra one round trip: %.3f ms CPU (both processes), %.3f ms wall" % (rt["cpu_ms"], rt["wall_ms"]))
    for name in PEERS:
        if not want(name):
            continue
        peer = peer_conditions(name, flac, wav, a.seconds, a.repeats)
        if peer is None:
            print("%-62s not installed" % name)
            continue
        raw[name] = peer
        for cond, values in peer.items():
            print("%-62s %8.2f %8s %8s %10s %8.2f" % (name + " " + cond if cond != "playing" else name,
                                                      median(values, "total"), "", "", "",
                                                      median(values, "server")))
    print_ratios(raw)
    if a.json:
        with open(a.json, "w") as f:
            json.dump(raw, f, indent=1)
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
