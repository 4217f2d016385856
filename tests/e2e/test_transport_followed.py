"""The main window reads the engine's state only while something moves: paused it asks nothing, and a
transport command that did not come from its own buttons (another window, here one sent straight to
the program) shows on its buttons at once."""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop import click_element, wait_until  # noqa: E402
from driver import Player  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")

# Counts the main page's state requests: each bridge call is a window message towards the handler.
STATE_READS = ("(() => { if (!window.__stateReads) { window.__stateReads = {n: 0};"
               " window.addEventListener('message', (e) => { if (e.data && e.data.__nuvra === 'call'"
               " && e.data.body.includes('\"audio_state\"')) window.__stateReads.n++ }) }"
               " return window.__stateReads.n })()")
LIT = "document.querySelector('svg[data-icon=\"%s\"]').closest('button').classList.contains('lit')"


class TransportFollowed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.player = Player(BINARY).start()
        cls.tone = os.path.join(cls.player.home, "tone.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", cls.tone, "synth", "60", "sine", "440"], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()

    def state(self):
        return self.player.call("main", "audio_state")["value"]

    def test_paused_nothing_is_read_and_a_command_from_elsewhere_shows_at_once(self):
        p = self.player
        self.assertTrue(p.call("main", "playlist_clear")["ok"])
        self.assertTrue(p.call("main", "playlist_add", {"paths": [self.tone]})["ok"])
        wait_until(lambda: p.call("main", "playlist_view")["value"]["entries"], what="the queue")
        self.assertTrue(p.call("main", "playlist_select", {"index": 0})["ok"])
        wait_until(lambda: self.state()["playing"] and p.eval("main", LIT % "play"), what="playback")
        click_element(p, "main", "button:has(svg[data-icon='pause'])")
        wait_until(lambda: not self.state()["playing"] and p.eval("main", LIT % "pause"), what="pause")
        # Once the engine has settled after the click, the page asks nothing however long it stays paused.
        p.eval("main", STATE_READS)
        # The reads that settle the click end within half a second: wait until one second passes without one.
        last = [p.eval("main", STATE_READS), time.time()]

        def settled():
            n = p.eval("main", STATE_READS)
            if n != last[0]:
                last[:] = [n, time.time()]
            return time.time() - last[1] >= 1

        wait_until(settled, what="the reads after the pause to end")
        reads = p.eval("main", STATE_READS)
        time.sleep(3)  # an absence is shown over a span: a quiet poll (once a second) would read three times here
        self.assertEqual(p.eval("main", STATE_READS), reads)
        # Resumed past the main window's own buttons: the window follows without being touched.
        self.assertTrue(p.call("main", "audio_play")["ok"])
        wait_until(lambda: p.eval("main", LIT % "play") and not p.eval("main", LIT % "pause"), timeout=10,
                   what="the main window following the engine")
        before = p.eval("main", "document.querySelector('.clock').textContent")
        wait_until(lambda: p.eval("main", "document.querySelector('.clock').textContent") != before, timeout=10,
                   what="the clock moving again")

    def test_a_track_that_ends_while_the_window_is_minimised_goes_on_to_the_next(self):
        p = self.player
        short = [os.path.join(p.home, "short-%d.wav" % i) for i in (1, 2)]
        for path in short:
            subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", path, "synth", "3", "sine", "330"], check=True)
        self.assertTrue(p.call("main", "playlist_clear")["ok"])
        self.assertTrue(p.call("main", "playlist_add", {"paths": short})["ok"])
        wait_until(lambda: len(p.call("main", "playlist_view")["value"]["entries"]) == 2, what="the queue")
        self.assertTrue(p.call("main", "playlist_select", {"index": 0})["ok"])
        wait_until(lambda: self.state()["playing"], what="the first track playing")
        xid = str(p.windows()["main"]["xid"])
        subprocess.run(["xdotool", "windowminimize", "--sync", xid], check=True, timeout=30)
        try:
            wait_until(lambda: p.windows()["main"]["minimized"], what="the window minimised")
            # Unseen, the page reads no state; the end of the first track is told, and the second one plays.
            wait_until(lambda: p.call("main", "playlist_view")["value"].get("current") == 1
                       and self.state()["playing"], timeout=30, what="the second track playing")
        finally:
            subprocess.run(["xdotool", "windowactivate", "--sync", xid], timeout=30)
            wait_until(lambda: not p.windows()["main"]["minimized"], what="the window shown again")


if __name__ == "__main__":
    unittest.main()
