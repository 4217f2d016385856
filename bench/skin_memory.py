"""Skin picture memory: the proportional memory of WebKit's web process (all the windows' pages share
it) with the classic skin, with a skin whose pictures are large, and 15 s after switching back to the
classic skin, with the main window alone and with six windows open (main, playlist, library,
equaliser, lyrics, options).

Skins: "huge", one black 8000 × 8000 PNG of 187 KB named by six picture slots (far below the 4 MiB
file limit); "bounded", six different 4096 × 4096 PNGs in the same slots, the largest pictures a
skin may have. Each figure is the median over the repeats, in MiB; "held" is what the web process
still holds 15 s after the switch back beyond what it held with the classic skin before, "held×3"
the same after the third switch to the skin and back.

Usage: skin_memory.py NUVRA [--repeats 3] [--skins huge,bounded] [--shots DIR]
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
from process_tree import pss_kib, tree_pids  # noqa: E402

SLOTS = ["backdrop", "backdrop-main", "screen", "playlist", "frame", "logo"]
SIX_WINDOWS = ["playlist_toggle", "library_toggle", "eq_toggle", "lyrics_toggle"]
AFTER_SWITCH = 15  # seconds
SWITCHES = 3  # to the skin and back to the classic one


def wait_until(test, timeout=60, what="condition"):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if test():
            return
        time.sleep(0.1)
    raise RuntimeError("timed out waiting for " + what)


def make_skin(folder, kind):
    os.makedirs(folder)
    images = {}
    for i, slot in enumerate(SLOTS):
        if kind == "huge":
            name, size, colour = "black.png", "8000x8000", "black"
        else:
            name, size, colour = slot + ".png", "4096x4096", "0x%02x%02x%02x" % (40 * i, 255 - 40 * i, 128)
        if not os.path.exists(os.path.join(folder, name)):
            subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=%s:s=%s" % (colour, size),
                            "-frames:v", "1", "-y", os.path.join(folder, name)], check=True)
        images[slot] = name
    with open(os.path.join(folder, "skin.json"), "w") as f:
        json.dump({"name": "Duże obrazy " + kind, "images": images}, f)


def web_mib(root):
    pids = []
    for pid in tree_pids(root):
        try:
            with open("/proc/%d/comm" % pid) as f:
                if "WebProc" in f.read():
                    pids.append(pid)
        except OSError:
            pass
    return pss_kib(pids) / 1024


def settled(root, most=45):
    """The web process's memory once it has stopped changing by more than 2 MiB over 3 s."""
    samples = [web_mib(root)]
    deadline = time.time() + most
    while time.time() < deadline:
        time.sleep(0.5)
        samples.append(web_mib(root))
        window = samples[-7:]
        if len(window) == 7 and max(window) - min(window) < 2:
            break
    return samples[-1]


def run(binary, folder, windows, shots):
    p = Player(binary)
    try:
        p.start()
        labels = ["main"]
        if windows == "six":
            for command in SIX_WINDOWS:
                assert p.call("main", command)["ok"], command
            assert p.call("main", "options_show", {"tab": "skin"})["ok"]
            wait_until(lambda: len([w for w in p.windows().values() if w.get("visible")]) >= 6, what="six windows")
            labels = [label for label, w in p.windows().items() if w.get("visible")]
        for label in labels:
            p.wait_ready(label)
        root = p.proc.pid
        classic = settled(root)
        installed = p.call("main", "skin_install", {"path": folder})
        assert installed["ok"], installed
        skin_id = installed["value"]["id"]
        assert p.call("main", "skin_set", {"id": skin_id})["ok"]
        for label in labels:
            p.wait_for(label, "document.documentElement.dataset.skin === %s" % json.dumps(skin_id), timeout=60)
        skinned = settled(root)
        if shots:
            p.snapshot("main", os.path.join(shots, "bench-skin-memory-%s-%s.png" % (os.path.basename(folder), windows)))
        back = []
        for switch in range(SWITCHES):
            if switch:
                assert p.call("main", "skin_set", {"id": skin_id})["ok"]
                for label in labels:
                    p.wait_for(label, "document.documentElement.dataset.skin === %s" % json.dumps(skin_id), timeout=60)
                settled(root)
            assert p.call("main", "skin_set", {"id": "builtin:classic"})["ok"]
            for label in labels:
                p.wait_for(label, "document.documentElement.dataset.skin === 'builtin:classic'", timeout=60)
            time.sleep(AFTER_SWITCH)
            back.append(web_mib(root))
        return {"classic": classic, "skin": skinned, "back": back[0], "held": back[0] - classic,
                "held3": back[-1] - classic}
    finally:
        p.stop()
        p.cleanup()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--repeats", type=int, default=3)
    ap.add_argument("--skins", default="huge,bounded")
    ap.add_argument("--shots")
    a = ap.parse_args()
    top = tempfile.mkdtemp(prefix="nuvra-bench-skin-memory-")
    try:
        print("web process memory, MiB (median of %d); back = %d s after the switch to the classic skin"
              % (a.repeats, AFTER_SWITCH))
        print("%-22s %9s %9s %9s %9s %9s" % ("condition", "classic", "skin", "back", "held", "held×3"))
        for kind in a.skins.split(","):
            folder = os.path.join(top, kind)
            make_skin(folder, kind)
            for windows in ("main", "six"):
                runs = [run(a.binary, folder, windows, a.shots) for _ in range(a.repeats)]
                r = {k: statistics.median(x[k] for x in runs) for k in ("classic", "skin", "back", "held", "held3")}
                print("%-22s %9.0f %9.0f %9.0f %9.0f %9.0f" % ("%s, %s window%s" % (kind, windows, "s" if windows == "six" else ""),
                                                              r["classic"], r["skin"], r["back"], r["held"], r["held3"]),
                      flush=True)
    finally:
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    main()
