"""The visual data reaches the windows that show it as frames the program sends, thirty a second,
one crossing each, instead of each page asking for it: the main window's visualiser draws from them
and asks for no spectrum or waveform, and the screen window gets both lists in one frame. Once the
main window is minimised, or the screen window hidden, its page ends its watch and no frame goes
to it any more. What the pages ask and are sent is read from the test build's bridge recording."""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop import click_element, wait_until  # noqa: E402
from driver import Player  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")
CANVAS = "document.querySelector('.visualiser canvas').toDataURL()"
MODE = "document.querySelector('.visualiser').dataset.mode"
POLLS = ("audio_spectrum", "audio_waveform")


class VisualFrames(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.player = Player(BINARY)
        cls.record = os.path.join(cls.player.home, "bridge.jsonl")
        cls.player.env["NUVRA_TEST_RECORD_BRIDGE"] = cls.record
        cls.player.start()
        music = os.path.join(cls.player.home, "music.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth", "300", "pinknoise",
                        "synth", "300", "sine", "mix", "110-880", "tremolo", "1.5", "70", "vol", "0.5"], check=True)
        p = cls.player
        assert p.call("main", "playlist_add", {"paths": [music]})["ok"]
        wait_until(lambda: p.call("main", "playlist_view")["value"]["entries"], what="the queue")
        assert p.call("main", "playlist_select", {"index": 0})["ok"]
        wait_until(lambda: p.call("main", "audio_state")["value"]["position"] >= 1, 60, "the music to play")

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()

    def lines(self, label):
        """What the window's page asked (command, arguments) and was sent (audio:visual frames), in order."""
        out = []
        with open(self.record) as f:
            for text in f:
                try:
                    line = json.loads(text)
                except ValueError:
                    continue  # a line being written
                if line.get("label") != label:
                    continue
                if "call" in line:
                    body = json.loads(line["call"])
                    out.append(("call", body.get("cmd"), body.get("args", {})))
                elif line.get("event") == "audio:visual":
                    out.append(("frame", None, json.loads(line["payload"])))
        return out

    def frames_after(self, label, start):
        return [x[2] for x in self.lines(label)[start:] if x[0] == "frame"]

    def last_call(self, label, command):
        calls = [i for i, x in enumerate(self.lines(label)) if x[:2] == ("call", command)]
        return calls[-1] if calls else None

    def played_on(self, seconds):
        """Waits until the track has played `seconds` more: the span over which frames would have come."""
        p = self.player
        start = p.call("main", "audio_state")["value"]["position"]
        wait_until(lambda: p.call("main", "audio_state")["value"]["position"] >= start + seconds, 60,
                   "the track to play on")

    def test_the_main_window_draws_the_frames_it_is_sent_and_gets_none_once_minimised(self):
        p = self.player
        for mode, values, size in (("bars", "spectrum", 24), ("scope", "waveform", 128)):
            with self.subTest(mode=mode):
                wait_until(lambda: p.eval("main", MODE) == mode or click_element(p, "main", ".visualiser"), 30,
                           "the visualiser in %s" % mode)
                start = len(self.lines("main"))
                first = p.eval("main", CANVAS)
                wait_until(lambda: p.eval("main", CANVAS) != first, 30, "the %s to move" % mode)
                wait_until(lambda: len(self.frames_after("main", start)) >= 30, 30, "a second of frames")
                frames = self.frames_after("main", start)
                self.assertTrue(all(len(f.get(values, [])) == size for f in frames[-20:]), frames[-1])
                self.assertTrue(any("state" in f for f in frames[-20:]), "the state along with the picture")
                self.assertTrue(any(f[values] != frames[-1][values] for f in frames[-20:]), "the frames change")
        asked = [x for x in self.lines("main") if x[0] == "call" and x[1] in POLLS]
        self.assertEqual(asked, [], "the page asked for the visual data itself")
        xid = str(p.windows()["main"]["xid"])
        subprocess.run(["xdotool", "windowminimize", "--sync", xid], check=True, timeout=30)
        try:
            wait_until(lambda: p.windows()["main"]["minimized"], what="the window minimised")
            wait_until(lambda: self.last_call("main", "audio_visual_unwatch") is not None, 30, "the watch to end")
            ended = self.last_call("main", "audio_visual_unwatch")
            self.played_on(1.5)
            self.assertEqual(self.frames_after("main", ended + 1), [])
        finally:
            subprocess.run(["xdotool", "windowactivate", "--sync", xid], timeout=30)
            wait_until(lambda: not p.windows()["main"]["minimized"], what="the window shown again")
        # Shown again, the frames come again.
        start = len(self.lines("main"))
        wait_until(lambda: len(self.frames_after("main", start)) >= 10, 30, "the frames to come again")

    def test_a_page_slower_than_the_frames_is_sent_only_what_it_takes(self):
        """On a loaded machine a page may take longer than a frame's 33 ms to draw one. It must then
        be sent fewer frames, never a backlog that it draws later and later behind the music (and
        that holds up its heartbeat and its answers)."""
        p = self.player
        # Each frame now takes the page 150 ms. For the frames that bring the state, the page notes
        # how far its clock is ahead of the track position the frame was made at: a page drawing
        # frames as they come keeps that steady, one drawing a backlog falls further behind each time.
        p.eval("main", """(() => {
            const pass = window.__nuvra_event
            window.__slow = { pass, ahead: [] }
            window.__nuvra_event = (name, payload, source) => {
                if (name === 'audio:visual') {
                    const t = performance.now()
                    while (performance.now() - t < 150) {}
                    if (payload && payload.state && payload.state.playing)
                        window.__slow.ahead.push(performance.now() / 1000 - payload.state.position)
                }
                return pass(name, payload, source)
            }
            return true
        })()""")
        try:
            wait_until(lambda: p.eval("main", "window.__slow.ahead.length") >= 12, 120, "a dozen slow frames")
        finally:
            ahead = p.eval("main", "(() => { window.__nuvra_event = window.__slow.pass; return window.__slow.ahead })()")
        behind = max(ahead) - min(ahead[:3])
        self.assertLess(behind, 1.0, "the page fell %.2f s behind the music over %d frames" % (behind, len(ahead)))

    def test_the_screen_window_gets_both_lists_in_one_frame_and_none_once_hidden(self):
        p = self.player
        self.assertTrue(p.call("main", "tube_show")["ok"])
        p.wait_for("tube", "document.querySelector('.stage')", timeout=60)
        self.assertTrue(p.call("main", "screen_kind_set", {"value": "logoTunnel"})["ok"])
        self.assertTrue(p.call("main", "screen_vis_set", {"value": True})["ok"])
        p.wait_for("tube", "document.querySelector('.visualisation')", timeout=60)
        wait_until(lambda: len(self.frames_after("tube", 0)) >= 30, 60, "a second of the screen's frames")
        frames = self.frames_after("tube", 0)
        self.assertTrue(all(len(f["spectrum"]) == 24 and len(f["waveform"]) == 128 for f in frames[-20:]), frames[-1])
        asked = [x for x in self.lines("tube") if x[0] == "call" and x[1] in POLLS]
        self.assertEqual(asked, [], "the screen window asked for the visual data itself")
        self.assertTrue(p.call("main", "tube_hide")["ok"])
        wait_until(lambda: not p.windows()["tube"]["visible"], 30, "the screen window hidden")
        wait_until(lambda: self.last_call("tube", "audio_visual_unwatch") is not None, 30, "the screen's watch to end")
        ended = self.last_call("tube", "audio_visual_unwatch")
        self.played_on(1.5)
        self.assertEqual(self.frames_after("tube", ended + 1), [])


if __name__ == "__main__":
    unittest.main()
