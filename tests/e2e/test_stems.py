"""The stem-separation window with the test separation add-on installed as a real add-on: the
capability probe, an analysis whose phases show in turn, the separated stems listed by name, a
stem muted through its button's accessible action and a level moved by keys, all of it applied
to the mix the player plays; Escape hides the window."""
import json
import math
import os
import shutil
import signal
import struct
import sys
import unittest
import wave

sys.path.insert(0, os.path.dirname(__file__))
from driver import Player  # noqa: E402
from desktop import (DRAWN_RECT, accessible_app, accessible_nodes, click, element_centre, key, role_name,  # noqa: E402
                     wait_until)

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")
SHOTS = os.environ.get("NUVRA_SHOTS", "/tmp/nuvra-shots")
ADDON = os.environ.get("NUVRA_BANDS_ADDON", "")

# Every phase text the page shows, in order, each once.
WATCH_PHASES = """(() => {
  window.__phases = [];
  const look = () => {
    const e = document.querySelector('[data-testid=stems-phase]');
    const text = e ? e.textContent.trim() : null;
    if (text && window.__phases[window.__phases.length - 1] !== text) window.__phases.push(text);
  };
  new MutationObserver(look).observe(document.body, {subtree: true, childList: true, characterData: true});
  return true;
})()"""

ROWS = "[...document.querySelectorAll('[data-testid=stem-row]')]"


def tone_track(path, seconds=12, rate=44100):
    """A stereo WAV of a 100 Hz and a 5 kHz tone, each at 0.3 of full scale."""
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        frames = bytearray()
        for i in range(int(seconds * rate)):
            v = 0.3 * math.sin(2 * math.pi * 100 * i / rate) + 0.3 * math.sin(2 * math.pi * 5000 * i / rate)
            s = int(round(v * 32767))
            frames += struct.pack("<hh", s, s)
        w.writeframes(bytes(frames))


@unittest.skipUnless(ADDON, "the test separation add-on is not named")
class StemWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(SHOTS, exist_ok=True)
        cls.player = Player(BINARY)
        folder = os.path.join(cls.player.env["XDG_DATA_HOME"], "app.nuvra.player", "plugins", "deconstruct")
        os.makedirs(folder)
        shutil.copy(ADDON, os.path.join(folder, "bands"))
        with open(os.path.join(folder, "plugin.json"), "w") as f:
            json.dump({"id": "deconstruct", "name": "Dekonstrukcja", "version": "1.2.0", "api": 1,
                       "platform": "linux-x86_64", "kind": "program", "executable": "bands"}, f)
        with open(os.path.join(folder, "behaviour"), "w") as f:
            f.write("paced")  # a second between phases, so that each one shows
        cls.addon = folder
        cls.track = os.path.join(cls.player.home, "Dwa tony.wav")
        tone_track(cls.track)
        cls.player.start()
        cls.app = accessible_app()
        p = cls.player
        assert p.call("main", "playlist_add", {"paths": [cls.track]})["ok"]
        assert p.call("main", "playlist_select", {"index": 0})["ok"]

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()

    def status(self):
        r = self.player.call("main", "deconstruct", {"request": {"op": "status"}})
        self.assertTrue(r["ok"], r)
        return r["value"]

    def shot(self, name):
        path = os.path.join(SHOTS, name)
        self.player.snapshot("deconstruct", path)
        return path

    def page_nodes(self):
        frames = [self.app.get_child_at_index(i) for i in range(self.app.get_child_count())]
        frame = next((n for n in frames if n is not None and role_name(n) == "frame"
                      and "DEKONSTRUKCJA" in (n.get_name() or "")), None)
        return accessible_nodes(frame) if frame is not None else []

    def test_probe_analysis_stems_and_a_mute(self):
        p = self.player
        self.assertTrue(p.call("main", "deconstruct", {"request": {"op": "show"}})["ok"])
        # The probe answered: the add-on is installed and this machine supported.
        p.wait_for("deconstruct", "document.querySelector('[data-testid=stems-analyze]')", timeout=60)
        wait_until(lambda: p.windows()["deconstruct"]["visible"], what="the stem window on view")
        self.assertEqual(p.eval("deconstruct", "document.querySelector('[data-testid=stems-track]').textContent"),
                         self.status()["track"]["title"])
        self.assertEqual(p.eval("deconstruct", "document.querySelector('[data-testid=stems-analyze]').textContent.trim()"),
                         "ANALIZUJ UTWÓR")
        self.shot("stems-1-idle.png")

        # A real click starts the analysis; every phase shows with its measure.
        p.eval("deconstruct", WATCH_PHASES)
        click(*element_centre(p, "deconstruct", "[data-testid=stems-analyze]"))
        p.wait_for("deconstruct", "document.querySelector('[data-testid=stems-phase]') && "
                   "document.querySelector('[data-testid=stems-phase]').textContent.includes('10 MB / 100 MB')", timeout=60)
        self.assertEqual(p.eval("deconstruct", "document.querySelector('[role=progressbar]').getAttribute('aria-valuenow')"), "10")
        self.shot("stems-2-analysing.png")
        p.wait_for("deconstruct", ROWS + ".length === 3", timeout=120)
        phases = p.eval("deconstruct", "window.__phases")
        for expected in ("Przygotowywanie analizy", "Pobieranie plików analizy — 10 MB / 100 MB",
                         "Rozdzielanie na ścieżki — 0%", "Rozdzielanie na ścieżki — 33%",
                         "Rozdzielanie na ścieżki — 67%", "Zapisywanie ścieżek"):
            self.assertIn(expected, phases)
        self.assertLess(phases.index("Przygotowywanie analizy"), phases.index("Zapisywanie ścieżek"))
        names = p.eval("deconstruct", ROWS + ".map(r => r.getAttribute('aria-label'))")
        self.assertEqual(names, ["Bas · niskie", "Reszta · średnie", "Wokal · wysokie"])
        self.assertEqual(p.eval("deconstruct", "document.querySelector('[data-testid=stems-analysed]').textContent"),
                         "✓ Utwór przeanalizowany · 3 ścieżki")
        self.assertEqual(self.status()["mix"]["using"], True)
        self.shot("stems-3-shown.png")

        # Every control of the window has a name a screen reader can say.
        def named_controls():
            controls = [n for n in self.page_nodes() if role_name(n) in ("push button", "toggle button", "slider")]
            return len(controls) >= 3 * 4 and controls
        controls = wait_until(named_controls, what="the stem window's controls in the accessibility tree")
        self.assertEqual([role_name(n) for n in controls if not (n.get_name() or "").strip()], [])
        sliders = sorted(n.get_name() for n in controls if role_name(n) == "slider")
        self.assertEqual(sliders, ["Głośność ścieżki: Bas", "Głośność ścieżki: Reszta", "Głośność ścieżki: Wokal"])

        # The bass row's mute, pressed by its accessible action, mutes that stem in the player's mix.
        def bass_mute():
            rows = [n for n in self.page_nodes() if (n.get_name() or "") == "Bas · niskie" and n.get_child_count() > 0]
            for row in rows:
                for n in accessible_nodes(row):
                    if role_name(n) in ("push button", "toggle button") and n.get_name() == "Wycisz":
                        return n
            return None
        mute = wait_until(bass_mute, what="the bass row's mute button")
        mute.do_action(0)
        wait_until(lambda: self.status()["mix"]["stems"][0]["muted"] is True, what="the bass stem muted in the mix")
        p.wait_for("deconstruct", ROWS + "[0].classList.contains('silent') && !" + ROWS + "[1].classList.contains('silent')")
        self.assertEqual(p.eval("deconstruct", ROWS + "[0].querySelector('button[aria-pressed=true]').textContent"), "M")
        self.shot("stems-4-muted.png")

        # By keys: the vocals level from its detent (a click at two thirds) a small, then a large step down.
        rect = p.eval("deconstruct", "%s(document.querySelector('[data-id=vocals] [role=slider]'))" % DRAWN_RECT)
        window = p.windows()["deconstruct"]
        click(window["x"] + rect["x"] + rect["width"] * 2 / 3, window["y"] + rect["y"] + rect["height"] / 2)
        wait_until(lambda: self.status()["mix"]["stems"][2]["level"] == 1.0, what="the level at its detent")
        level = "document.querySelector('[data-id=vocals] [data-testid=stem-level]').textContent"
        key("Left")  # a small step leaves the detent
        wait_until(lambda: abs(self.status()["mix"]["stems"][2]["level"] - 0.97) < 1e-3, what="the level moved off its detent")
        self.assertEqual(p.eval("deconstruct", level), "97%")
        key("shift+Left")
        wait_until(lambda: abs(self.status()["mix"]["stems"][2]["level"] - 0.82) < 1e-3, what="the level moved by a large step")
        self.assertEqual(p.eval("deconstruct", level), "82%")
        with open(os.path.join(self.addon, "received.txt"), encoding="utf-8") as f:
            self.assertIn('"op":"analyze"', f.read())

        # Escape hides the window; its page and state stay for the next show.
        click(*element_centre(p, "deconstruct", "[data-testid=stems-track]"))
        key("Escape")
        wait_until(lambda: not p.windows()["deconstruct"]["visible"], what="Escape to hide the stem window")
        self.assertFalse(self.status()["window_visible"])


def install_bands(player, behaviour):
    folder = os.path.join(player.env["XDG_DATA_HOME"], "app.nuvra.player", "plugins", "deconstruct")
    os.makedirs(folder, exist_ok=True)
    shutil.copy(ADDON, os.path.join(folder, "bands"))
    with open(os.path.join(folder, "plugin.json"), "w") as f:
        json.dump({"id": "deconstruct", "name": "Dekonstrukcja", "version": "1.2.0", "api": 1,
                   "platform": "linux-x86_64", "kind": "program", "executable": "bands"}, f)
    with open(os.path.join(folder, "behaviour"), "w") as f:
        f.write(behaviour)
    return folder


def paced_player(test, behaviour):
    """A player (not started yet, stopped and removed after the test) with the add-on doing
    `behaviour`, a paced analysis with a second between its phases, and a 4 s track to analyse."""
    player = Player(BINARY)
    test.addCleanup(player.cleanup)
    test.addCleanup(player.stop)
    addon = install_bands(player, behaviour)
    track = os.path.join(player.home, "Dwa tony.wav")
    tone_track(track, seconds=4)
    return player, addon, track


def process_gone(pid):
    """Gone, zombie included (a zombie's /proc entry stays until it is reaped)."""
    return not os.path.exists("/proc/%d" % pid)


@unittest.skipUnless(ADDON, "the test separation add-on is not named")
class AnAnalysisCutShort(unittest.TestCase):
    """The player ends in the middle of an analysis: neither the add-on nor the samples file of the
    analysis outlives the run that started it."""

    def test_quit_terminate_or_kill_mid_analysis_then_a_restart(self):
        player, addon, track = paced_player(self, "paced")
        cache = os.path.join(player.env["XDG_CACHE_HOME"], "app.nuvra.player", "deconstruct")

        def samples_files():
            try:
                return [n for n in os.listdir(cache) if n.startswith(".input-") and n.endswith(".f32")]
            except FileNotFoundError:
                return []

        # How the run ends, and whether anything of it is still there to be seen before a restart.
        endings = [("quit", False), ("terminate", False), ("kill", True)]
        for ending, leaves_file in endings:
            for name in ("pid", "received.txt"):
                if os.path.exists(os.path.join(addon, name)):
                    os.remove(os.path.join(addon, name))
            player.start()
            self.assertEqual(samples_files(), [], ending)  # a restart removes what a killed run left
            self.assertTrue(player.call("main", "playlist_add", {"paths": [track]})["ok"])
            self.assertTrue(player.call("main", "playlist_select", {"index": 0})["ok"])
            r = player.call("main", "deconstruct", {"request": {"op": "analyze"}})
            self.assertTrue(r["ok"], r)

            def analysing():
                try:
                    with open(os.path.join(addon, "received.txt"), encoding="utf-8") as f:
                        return '"op":"analyze"' in f.read() and samples_files()
                except FileNotFoundError:
                    return False
            wait_until(analysing, timeout=60, what="the add-on at work on the samples file (%s)" % ending)
            with open(os.path.join(addon, "pid")) as f:
                pid = int(f.read())
            if ending == "quit":
                player.quit()
                player.stop()
            elif ending == "terminate":
                player.stop()
            else:
                player.proc.kill()
                player.proc.wait()
                player.stop()
            if leaves_file:
                self.assertNotEqual(samples_files(), [], ending)
            else:
                self.assertEqual(samples_files(), [], ending)
                wait_until(lambda: process_gone(pid), timeout=30, what="the add-on gone with the player")
        player.start()
        self.assertEqual(samples_files(), [])
        player.stop()


def running(pid):
    """Still there and not a zombie (a zombie has ended; only its parent has not reaped it yet)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2] != "Z"


@unittest.skipUnless(ADDON, "the test separation add-on is not named")
class AHelperInASessionOfItsOwn(unittest.TestCase):
    """The add-on starts a helper with setsid during an analysis: it is in no process group of the
    player's, only holding the add-on's output pipes. However the player ends, the helper ends too."""

    def test_quit_at_once_quit_mid_analysis_and_terminate(self):
        player, addon, track = paced_player(self, "paced-helper")
        # How long the player lets the analysis run, and how it ends.
        rows = [("quit as the helper starts", None, "quit"),
                ("quit while the add-on separates", "separate", "quit"),
                ("SIGTERM while the add-on separates", "separate", "terminate")]
        for row, wait_for_phase, ending in rows:
            with self.subTest(row):
                self.run_row(player, addon, track, row, wait_for_phase, ending)

    def run_row(self, player, addon, track, row, wait_for_phase, ending):
        helper_file = os.path.join(addon, "helper.pid")

        def phase():
            r = player.call("main", "deconstruct", {"request": {"op": "status"}})
            job = r.get("value", {}).get("job") if r.get("ok") else None
            return job["phase"] if job else None

        for name in ("pid", "helper.pid", "received.txt"):
            if os.path.exists(os.path.join(addon, name)):
                os.remove(os.path.join(addon, name))
        player.start()
        try:
            self.assertTrue(player.call("main", "playlist_add", {"paths": [track]})["ok"])
            self.assertTrue(player.call("main", "playlist_select", {"index": 0})["ok"])
            r = player.call("main", "deconstruct", {"request": {"op": "analyze"}})
            self.assertTrue(r["ok"], r)
            wait_until(lambda: os.path.exists(helper_file), timeout=60, what="the helper's pid (%s)" % row)
            with open(helper_file) as f:
                helper = int(f.read())
            self.addCleanup(lambda: running(helper) and os.kill(helper, signal.SIGKILL))
            if wait_for_phase:
                wait_until(lambda: phase() == wait_for_phase, timeout=60, what="the phase %s (%s)" % (wait_for_phase, row))
                with open(os.path.join(addon, "pid")) as f:
                    self.assertTrue(running(int(f.read())), "the add-on still at work (%s)" % row)
            self.assertTrue(running(helper), row)
            if ending == "quit":
                player.quit()
        finally:
            player.stop()  # the SIGTERM row's ending; after a quit, only the driver's own cleanup
        wait_until(lambda: not running(helper), timeout=30, what="the helper gone with the player (%s)" % row)

if __name__ == "__main__":
    unittest.main()
