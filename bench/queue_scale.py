"""The queue at scale: a folder of 2,000 small tagged MP3 tracks, generated here, added to an empty queue
with the playlist window open, then the playlist scrolled with real mouse-wheel clicks over its window.
Measured the same way for the player and for Audacious and qmmp when they are installed, and beside
the probing floor (bench/probe_floor_bench.cpp: the folder search and each file's probe and tag
caption alone, one after the other on one thread, as the folder worker does it).

Figures (median of the repeats, the whole process tree, idle CPU of the same span subtracted):
- shown: seconds from the add until the list counts all the tracks (the playlist window's count for
  the player, `audtool playlist-length` for Audacious, `qmmp --pl-dump` for qmmp);
- quiet: seconds until the CPU went quiet again (the end of the last busy 100 ms before 1.5 s of quiet);
- CPU: user + system seconds until quiet, with the player / web process split;
- PSS: what the added tracks cost in memory, measured once the memory settled after the CPU went
  quiet (the web engine's collector and the allocators give back what they no longer use a few
  seconds later); a second table splits it by process and into the pages of mapped files (the
  program's libraries, such as the decoder's that the first probe loads) and the rest (heaps), with
  what the probing floor added to its own PSS, from no decoder loaded to the last file probed;
- notch: CPU milliseconds per mouse-wheel click over the list (60 clicks down and up, 120 ms apart),
  less the idle CPU measured over 3 s just before the clicks (once the tree has stayed quiet for 3 s
  after a warm-up scroll), and the minor page faults per click;
  beside it the rendering engine's own floor (bench/webkit_floor.c --list): a bare web view in a
  window of the playlist window's size, with a plain scrolling box of the list's size and place
  holding all the rows, measured the same way;
- state: the player's state file with the tracks in it.
Run through scripts/bench.sh (name `scale`).

Usage: queue_scale.py NUVRA --floor PROBE_FLOOR_BENCH [--engine WEBKIT_FLOOR] [--tracks 2000] [--repeats 2]
                      [--only nuvra,audacious,qmmp] [--shots DIR]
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
from driver import Player  # noqa: E402
from playback_cost import kind, private_home, stop_peer, tree_cpu, wait_until  # noqa: E402
from process_tree import memory_by_mapping, pss_kib, tree_pids  # noqa: E402

SAMPLE = 0.1
QUIET_FOR = 1.5
BUSY = 0.08  # a sample that used more than this share of one core beyond idle is busy
SETTLED_FOR = 5
SETTLED_MB = 0.3
NOTCHES = 30
NOTCH_GAP_MS = 120
WHEEL_QUIET_FOR = 3.0
STATE = os.path.join("app.nuvra.player", "state.json")


# ---- the tracks -------------------------------------------------------------------------------

def id3v24(frames):
    """An ID3v2.4 tag of UTF-8 text frames."""
    def syncsafe(n):
        return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])
    body = b""
    for frame_id, text in frames.items():
        data = b"\x03" + text.encode("utf-8")
        body += frame_id.encode("ascii") + syncsafe(len(data)) + b"\x00\x00" + data
    return b"ID3\x04\x00\x00" + syncsafe(len(body)) + body


def make_tracks(folder, count, per_album=50):
    """`count` two-second MP3s with artist, title, album and number, fifty to an album folder."""
    base = os.path.join(folder, "base.mp3")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2",
                    "-ac", "1", "-ar", "22050", "-b:a", "32k", "-map_metadata", "-1", "-id3v2_version", "0",
                    "-write_id3v1", "0", base], check=True)
    with open(base, "rb") as f:
        audio = f.read()
    os.remove(base)
    music = os.path.join(folder, "music")
    for i in range(count):
        album, number = divmod(i, per_album)
        artist = "Wykonawca %02d" % album
        where = os.path.join(music, artist, "Płyta %02d" % album)
        os.makedirs(where, exist_ok=True)
        title = "Piosenka o łące numer %04d" % i
        tag = id3v24({"TPE1": artist, "TIT2": title, "TALB": "Płyta %02d" % album, "TRCK": str(number + 1)})
        with open(os.path.join(where, "%02d %s.mp3" % (number + 1, title)), "wb") as f:
            f.write(tag + audio)
    return music


# ---- measuring --------------------------------------------------------------------------------

def split_cpu(before, after):
    split = {"player": 0.0, "web": 0.0, "net": 0.0}
    for pid, (name, cpu) in after.items():
        split[kind(name)] += cpu - before.get(pid, (name, 0.0))[1]
    return split


def idle_rate(pid, seconds=2.0):
    """CPU per second of each kind while nothing happens."""
    before = tree_cpu(pid)
    t0 = time.monotonic()
    time.sleep(seconds)  # a measuring window, not a wait for a condition
    split = split_cpu(before, tree_cpu(pid))
    elapsed = time.monotonic() - t0
    return {k: v / elapsed for k, v in split.items()}


def wait_quiet(pid, idle, timeout=180, quiet_for=QUIET_FOR):
    """Waits until the tree's CPU is quiet for `quiet_for` seconds; answers (monotonic time, tree CPU)
    at the end of the last busy sample."""
    idle_total = sum(idle.values())
    last = tree_cpu(pid)
    last_t = time.monotonic()
    busy_end, busy_cpu = last_t, last
    deadline = last_t + timeout
    while time.monotonic() < deadline:
        time.sleep(SAMPLE)  # sampling period
        now = tree_cpu(pid)
        now_t = time.monotonic()
        used = sum(c for _, c in now.values()) - sum(c for _, c in last.values())
        if used - idle_total * (now_t - last_t) > BUSY * (now_t - last_t):
            busy_end, busy_cpu = now_t, now
        elif now_t - busy_end >= quiet_for:
            return busy_end, busy_cpu
        last, last_t = now, now_t
    raise RuntimeError("the CPU never went quiet")


def less_idle(split, idle, seconds):
    return {k: split[k] - idle[k] * seconds for k in split}


def memory(pid):
    """The tree's memory in KiB: its PSS under "pss", and by process kind (see playback_cost.kind)
    the parts of process_tree.memory_by_mapping."""
    split = {"pss": {"total": pss_kib(tree_pids(pid))}}
    for p in tree_pids(pid):
        try:
            with open("/proc/%d/comm" % p) as f:
                name = f.read().strip()
        except OSError:
            continue
        parts = split.setdefault(kind(name), {"files": 0, "heap": 0})
        for k, v in memory_by_mapping(p).items():
            parts[k] += v
    return split


def total_kib(split):
    return split["pss"]["total"]


def memory_added(before, after):
    """MB added: "pss" for the tree, "<process kind>_<part>" for the parts."""
    added = {}
    for k, parts in after.items():
        for m, v in parts.items():
            added["%s_%s" % (k, m)] = (v - before.get(k, {}).get(m, 0)) / 1024
    added["pss"] = added.pop("pss_total")
    return added


def wait_settled(pid, timeout=60):
    """Waits until the tree's heaps moved less than SETTLED_MB over SETTLED_FOR seconds (the web
    engine collects and its allocators return pages on their own timers after the work); answers
    the memory then, or at the deadline. The heaps, not the whole PSS: the share of a library's
    pages moves whenever another process on the machine maps it or lets it go."""
    samples = []
    deadline = time.monotonic() + timeout
    while True:
        now = memory(pid)
        samples.append((time.monotonic(), sum(p["heap"] for k, p in now.items() if k != "pss") / 1024))
        old = [mb for t, mb in samples if samples[-1][0] - t >= SETTLED_FOR]
        if (old and abs(samples[-1][1] - old[-1]) < SETTLED_MB) or time.monotonic() > deadline:
            return now
        time.sleep(1)  # sampling period of the memory


def tree_faults(root):
    """Minor page faults of the tree by process kind: a count that the machine's load does not move,
    where the CPU a click costs does (the web engine paints each step into fresh shared memory)."""
    split = {}
    for pid in tree_pids(root):
        try:
            with open("/proc/%d/stat" % pid) as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        split[kind(name)] = split.get(kind(name), 0) + int(stat[stat.rindex(")") + 2:].split()[7])
    return split


def wheel(pid, x, y):
    """CPU ms and minor page faults per wheel click with the pointer at (x, y): NOTCHES down, then
    NOTCHES up."""
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True, timeout=30)
    # Warm up (the first scroll of a page does work the rest do not), then leave room below: a list
    # that opened at its end would otherwise take the first clicks down without moving.
    for button, clicks in (("5", 3), ("4", 3), ("4", NOTCHES)):
        subprocess.run(["xdotool", "click", "--repeat", str(clicks), "--delay", str(NOTCH_GAP_MS), button],
                       check=True, timeout=60)
    # Let the warm-up's after-effects end before the rest is measured: a scroll bar that fades out
    # waits about 1.5 s and then animates for about 3 s, and counted as rest it was taken off every
    # click (5–6 ms a click for the engine's own overlay bar).
    wait_quiet(pid, {}, quiet_for=WHEEL_QUIET_FOR)
    # The rest this program takes with the long list shown, measured just before the clicks: the
    # rate from before the tracks were added left out what the list costs at rest, and moved the
    # figure by several milliseconds a click from one run to the next.
    faults0, t_idle = tree_faults(pid), time.monotonic()
    idle = idle_rate(pid, 3.0)
    faults1 = tree_faults(pid)
    idle_faults = {k: (v - faults0.get(k, 0)) / (time.monotonic() - t_idle) for k, v in faults1.items()}
    before = tree_cpu(pid)
    t0 = time.monotonic()
    for button in ("5", "4"):
        subprocess.run(["xdotool", "click", "--repeat", str(NOTCHES), "--delay", str(NOTCH_GAP_MS), button],
                       check=True, timeout=60)
    time.sleep(0.5)  # the last notch's scroll runs out
    seconds = time.monotonic() - t0
    spent = less_idle(split_cpu(before, tree_cpu(pid)), idle, seconds)
    faults2 = tree_faults(pid)
    faults = {k: (v - faults1.get(k, 0) - idle_faults.get(k, 0) * seconds) / (2 * NOTCHES) for k, v in faults2.items()}
    return {"notch": sum(spent.values()) / (2 * NOTCHES) * 1000, "notch_web": spent["web"] / (2 * NOTCHES) * 1000,
            "notch_faults": sum(faults.values()), "notch_faults_web": faults.get("web", 0.0)}


def shoot(shots, name):
    if shots:
        subprocess.run(["import", "-window", "root", os.path.join(shots, name + ".png")], timeout=30)


# ---- the player -------------------------------------------------------------------------------

# Resolves once the playlist window's count shows `n`: one observer on the count, no polling.
SHOWN = """new Promise((resolve) => {
  const count = document.querySelector('.foot .count')
  const done = () => count.textContent.trim() === '%d'
  if (done()) return resolve(true)
  const watch = new MutationObserver(() => { if (done()) { watch.disconnect(); resolve(true) } })
  watch.observe(count, { subtree: true, childList: true, characterData: true })
})"""


# The list box in the window's pixels: the page is scaled with CSS zoom, and the engine gives an
# element's box in its own zoomed pixels.
LIST_BOX = """(() => {
  const list = document.querySelector('.list')
  let zoom = 1
  for (let node = list; node; node = node.parentElement) zoom *= parseFloat(getComputedStyle(node).zoom) || 1
  const r = list.getBoundingClientRect()
  return [r.x, r.y, r.width, r.height].map((v) => Math.round(v * zoom))
})()"""


def nuvra_run(binary, music, tracks, shots):
    p = Player(binary)
    p.start()
    try:
        pid = p.proc.pid
        p.call("main", "playlist_toggle")
        p.wait_for("playlist", "document.querySelector('.foot .count')")
        wait_until(lambda: p.windows()["playlist"]["visible"], what="the playlist shown")
        idle = idle_rate(pid)
        wait_quiet(pid, idle)
        mem0 = wait_settled(pid)
        cpu0 = tree_cpu(pid)
        t0 = time.monotonic()
        answer = p.call("playlist", "playlist_add", {"paths": [music]})
        if not answer.get("ok"):
            raise RuntimeError("playlist_add failed: %s" % answer.get("error"))
        r = p.request({"op": "eval", "label": "playlist", "js": SHOWN % tracks}, timeout=300)
        if not r.get("ok"):
            raise RuntimeError("waiting for the list failed: %s" % r.get("error"))
        shown = time.monotonic() - t0
        state = os.path.join(p.env["XDG_DATA_HOME"], STATE)

        def saved():
            with open(state) as f:
                return len(json.load(f)["entries"]) == tracks
        wait_until(saved, timeout=60, what="the state saved")
        end, cpu1 = wait_quiet(pid, idle)
        spent = less_idle(split_cpu(cpu0, cpu1), idle, end - t0)
        quiet_pss = (pss_kib(tree_pids(pid)) - total_kib(mem0)) / 1024
        mem1 = wait_settled(pid)
        win = p.windows()["playlist"]
        box = p.eval("playlist", LIST_BOX)
        shoot(shots, "nuvra-added")
        notch = wheel(pid, win["x"] + win["width"] // 2, win["y"] + win["height"] // 2)
        scrolled = p.eval("playlist", "document.querySelector('.list').scrollTop")
        subprocess.run(["xdotool", "click", "--repeat", "10", "--delay", "30", "5"], check=True)
        time.sleep(1)  # the scroll runs out before the picture
        moved = p.eval("playlist", "document.querySelector('.list').scrollTop")
        shoot(shots, "nuvra-scrolled")
        return {"shown": shown, "quiet": end - t0, "cpu": sum(spent.values()), "player": spent["player"],
                "web": spent["web"], **memory_added(mem0, mem1), "pss_quiet": quiet_pss,
                "pss_after": total_kib(mem1) / 1024, **notch,
                "state_kb": os.path.getsize(state) / 1024, "wheel_moves": moved > scrolled,
                "window": [win["width"], win["height"]], "box": box}
    finally:
        p.stop()
        p.cleanup()


# ---- other players ----------------------------------------------------------------------------

def audacious_count(env):
    out = subprocess.run(["audtool", "playlist-length"], env=env, capture_output=True, text=True, timeout=30)
    return int(out.stdout.strip() or 0)


def qmmp_count(env):
    out = subprocess.run(["qmmp", "--pl-dump", "1"], env=env, capture_output=True, text=True, timeout=30).stdout
    return sum(1 for line in out.splitlines() if line.strip()[:1].isdigit())


PEERS = {
    # name: (start, add the folder, count the list, poll period; None: the count costs the player so
    # much that it is read only once the CPU is quiet, and "shown" is then the quiet time)
    "audacious": (["audacious"], lambda music: ["audacious", "-e", music], audacious_count, 0.05),
    "qmmp": (["qmmp"], lambda music: ["qmmp", "-e", music], qmmp_count, None),
}


def peer_windows(pid):
    out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                         capture_output=True, text=True, timeout=60).stdout.split()
    found = []
    for xid in out:
        name = subprocess.run(["xdotool", "getwindowname", xid], capture_output=True, text=True).stdout.strip()
        geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", xid], capture_output=True,
                             text=True).stdout
        g = dict(line.split("=", 1) for line in geo.split() if "=" in line)
        found.append((name, int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])))
    return found


def list_window(windows):
    """The window that shows the playlist: the one named so, else the largest."""
    named = [w for w in windows if "playlist" in w[0].lower()]
    return max(named or windows, key=lambda w: w[3] * w[4])


def peer_run(name, music, tracks, shots):
    start, add, count, period = PEERS[name]
    home, env = private_home()
    proc = subprocess.Popen(start, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=home)
    try:
        pid = proc.pid
        windows = peer_windows(pid)
        wait_until(lambda: count(env) == 0, timeout=60, what=name + " answering")
        idle = idle_rate(pid)
        wait_quiet(pid, idle)
        mem0 = wait_settled(pid)
        cpu0 = tree_cpu(pid)
        t0 = time.monotonic()
        subprocess.run(add(music), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60,
                       check=True)
        deadline = t0 + 300
        shown = None
        while shown is None:
            if time.monotonic() > deadline:
                raise RuntimeError(name + " never listed the tracks")
            if period is None:
                end, cpu1 = wait_quiet(pid, idle)
                if count(env) >= tracks:
                    shown = end - t0
            elif count(env) >= tracks:
                shown = time.monotonic() - t0
                end, cpu1 = wait_quiet(pid, idle)
            else:
                time.sleep(period)  # the peers have no event to wait on; the poll period is stated above
        spent = less_idle(split_cpu(cpu0, cpu1), idle, end - t0)
        quiet_pss = (pss_kib(tree_pids(pid)) - total_kib(mem0)) / 1024
        mem1 = wait_settled(pid)
        shoot(shots, name + "-added")
        _, x, y, w, h = list_window(peer_windows(pid) or windows)
        notch = wheel(pid, x + w // 2, y + h // 2)
        shoot(shots, name + "-scrolled")
        return {"shown": shown, "quiet": end - t0, "cpu": sum(spent.values()), "player": spent["player"],
                "web": 0.0, **memory_added(mem0, mem1), "pss_quiet": quiet_pss,
                "pss_after": total_kib(mem1) / 1024, "notch": notch["notch"], "notch_faults": notch["notch_faults"]}
    finally:
        stop_peer(proc, home)


# ---- the engine's floor for a notch -------------------------------------------------------------

def engine_notch(binary, window, box, rows):
    """A wheel click over a bare web view's plain scrolling list of `rows` rows, in a transparent window
    of `window` size with the box at the list's place and size, painted on the CPU as the playlist is."""
    proc = subprocess.Popen([binary, "--transparent", "--policy", "never", "--size", str(window[0]),
                             str(window[1]), "--list", str(rows), *map(str, box)],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        if not proc.stdout.readline().startswith("loaded"):
            raise RuntimeError("the engine floor did not load its page")
        idle = idle_rate(proc.pid)
        wait_quiet(proc.pid, idle)
        _, x, y, w, h = list_window(peer_windows(proc.pid))
        # The box's middle, in the window's own coordinates (the view fills the window).
        return wheel(proc.pid, x + box[0] + box[2] // 2, y + box[1] + box[3] // 2)
    finally:
        proc.terminate()
        proc.wait(timeout=30)


# ---- report -----------------------------------------------------------------------------------

def floor(binary, music):
    runs = []
    for _ in range(3):
        out = subprocess.run([binary, music], capture_output=True, text=True, timeout=600)
        if out.returncode != 0:
            raise RuntimeError("the probing floor failed: " + out.stdout + out.stderr)
        runs.append(json.loads(out.stdout))
    runs = runs[1:]  # the first run reads the files into the cache
    base = {k: statistics.median(r[k] for r in runs) for k in ("wall", "cpu", "files_kib", "heap_kib")}
    base["pss"] = (base["files_kib"] + base["heap_kib"]) / 1024
    return base


def med(results, key):
    values = [r[key] for r in results if key in r]
    return statistics.median(values) if values else float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--floor", required=True, help="the probe_floor_bench program")
    ap.add_argument("--engine", help="the webkit_floor program: the engine's own floor for a notch")
    ap.add_argument("--tracks", type=int, default=2000)
    ap.add_argument("--repeats", type=int, default=2)
    ap.add_argument("--only", default="", help="comma-separated: nuvra, audacious, qmmp")
    ap.add_argument("--shots", help="a folder for screenshots after adding and after scrolling")
    ap.add_argument("--json", help="also write the raw figures here")
    a = ap.parse_args()
    only = [x.strip() for x in a.only.split(",") if x.strip()]
    want = lambda name: not only or name in only  # noqa: E731
    folder = tempfile.mkdtemp(prefix="bench-scale-")
    if a.shots:
        os.makedirs(a.shots, exist_ok=True)
    try:
        music = make_tracks(folder, a.tracks)
        base = floor(a.floor, music)
        raw = {"floor": base}
        if want("nuvra"):
            raw["nuvra"] = [nuvra_run(os.path.abspath(a.binary), music, a.tracks, a.shots) for _ in range(a.repeats)]
            if a.engine:
                first = raw["nuvra"][0]
                raw["engine"] = [engine_notch(a.engine, first["window"], first["box"], a.tracks)
                                 for _ in range(a.repeats)]
        for name, (start, *_rest) in PEERS.items():
            if want(name) and shutil.which(start[0]):
                raw[name] = [peer_run(name, music, a.tracks, a.shots) for _ in range(a.repeats)]
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("%d tracks added to an empty queue with the list shown; median of %d" % (a.tracks, a.repeats))
    print("%-22s %7s %7s %7s %7s %7s %8s %9s %9s %8s" % ("", "shown s", "quiet s", "CPU s", "player", "web",
                                                        "PSS +MB", "PSS MB", "notch ms", "state KB"))
    print("%-22s %7.2f %7s %7.2f" % ("probing alone (floor)", base["wall"], "", base["cpu"]))
    for name in ("nuvra", *PEERS):
        if name not in raw:
            if want(name) and name != "nuvra":
                print("%-22s not installed" % name)
            continue
        r = raw[name]
        print("%-22s %7.2f %7.2f %7.2f %7.2f %7.2f %8.1f %9.1f %9.2f %8s"
              % (name, med(r, "shown"), med(r, "quiet"), med(r, "cpu"), med(r, "player"), med(r, "web"),
                 med(r, "pss"), med(r, "pss_after"), med(r, "notch"),
                 "%.0f" % med(r, "state_kb") if name == "nuvra" else ""))
    print("memory added, MB: PSS of the tree once settled and when the CPU went quiet; by process the")
    print("heap (PSS of all but mapped files) and the files (resident pages of the program and its libraries)")
    print("%-22s %8s %8s %12s %12s %12s %12s" % ("", "PSS", "at quiet", "player heap", "player files",
                                                 "web heap", "web files"))
    print("%-22s %8.1f %8s %12s %12s   (the decoder's libraries %.1f, the rest %.1f)"
          % ("probing alone (floor)", base["pss"], "", "", "",
             base["files_kib"] / 1024, base["heap_kib"] / 1024))
    for name in ("nuvra", *PEERS):
        if name in raw:
            r = raw[name]
            mb = lambda k: med(r, k) if any(k in x for x in r) else 0.0  # noqa: E731
            print("%-22s %8.1f %8.1f %12.1f %12.1f %12.1f %12.1f"
                  % (name, med(r, "pss"), med(r, "pss_quiet"), mb("player_heap"), mb("player_files"),
                     mb("web_heap"), mb("web_files")))
    print("minor page faults a wheel click: " + ", ".join(
        "%s %.0f" % (name, med(raw[name], "notch_faults")) for name in ("nuvra", *PEERS) if name in raw))
    if "nuvra" in raw:
        r = raw["nuvra"]
        if not all(x["wheel_moves"] for x in r):
            print("warning: the wheel did not move the player's list")
        print("nuvra notch in the web process: %.2f ms, %.0f minor page faults (all processes %.0f)"
              % (med(r, "notch_web"), med(r, "notch_faults_web"), med(r, "notch_faults")))
        aims = []
        if "audacious" in raw:
            aim = 2 * med(raw["audacious"], "shown") + base["wall"]
            aims.append("shown %.2f s against 2 × Audacious + floor = %.2f s (%.2f×)"
                        % (med(r, "shown"), aim, med(r, "shown") / aim))
        aims.append("CPU %.2f s against 2 × floor = %.2f s (%.2f×)"
                    % (med(r, "cpu"), 2 * base["cpu"], med(r, "cpu") / (2 * base["cpu"])))
        if "qmmp" in raw:
            aims.append("PSS +%.1f MB against qmmp's +%.1f MB (%.2f×); the probing alone adds %.1f MB"
                        % (med(r, "pss"), med(raw["qmmp"], "pss"), med(r, "pss") / med(raw["qmmp"], "pss"), base["pss"]))
        aims.append("notch %.2f ms CPU against 5 ms (%.2f×)" % (med(r, "notch"), med(r, "notch") / 5))
        if "engine" in raw:
            e = raw["engine"]
            print("engine floor notch (a bare view's plain %d-row box, %s px): %.2f ms (web %.2f), %.0f minor page"
                  " faults; the player's notch is %.2f× of it"
                  % (a.tracks, "×".join(map(str, r[0]["box"][2:])), med(e, "notch"), med(e, "notch_web"),
                     med(e, "notch_faults"), med(r, "notch") / med(e, "notch")))
        print("aims: " + "; ".join(aims))
    if a.json:
        with open(a.json, "w") as f:
            json.dump(raw, f, indent=1)


if __name__ == "__main__":
    main()
