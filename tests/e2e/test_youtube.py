"""YouTube entries of the queue play in the screen window through the bridge page and a stand-in of
the video site on 127.0.0.1: the sound reaches the sound server, the main window's transport acts
on the video and follows it, and the end of a video moves to the next entry."""
import json
import os
import socket
import subprocess
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "fakes"))
from desktop import click, element_centre, slider_point, wait_until  # noqa: E402
from driver import Player  # noqa: E402
from fake_youtube_site import FakeYoutubeSite  # noqa: E402
from sound import loudness  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")
SHOTS = os.environ.get("NUVRA_SHOTS", "/tmp/nuvra-shots")

# The first video outlasts every step before its end is sought: on a loaded machine each wait of
# the test may take seconds, and a video that ends early moves the queue on under the test.
VIDEOS = [("toneVideo01", "Ton pierwszy", 120), ("secondVid02", "Ton drugi", 30)]
FIRST_SECONDS = VIDEOS[0][2]


def clock_seconds(clock):
    """The seconds of the main window's clock ("mm:ss")."""
    minutes, seconds = clock.split(":")
    return int(minutes) * 60 + int(seconds)


def state_dir(player):
    return os.path.join(player.env["XDG_DATA_HOME"], "app.nuvra.player")


MAIN_STATE = """(() => {
  const slider = document.querySelector('.position [role=slider]');
  const play = document.querySelector('button:has(svg[data-icon=play])');
  return { clock: document.querySelector('.clock').textContent.trim(),
           progress: Number(slider.getAttribute('aria-valuenow')),
           playing: play.classList.contains('lit') || play.getAttribute('aria-pressed') === 'true',
           title: document.querySelector('.info .title').textContent.trim() };
})()"""


class YoutubePlayback(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.home_files = {}
        player = Player(BINARY)
        media = {}
        # The stand-in fetches and decodes a video's file whole before it plays it: a light file
        # (mono, 8 kHz) keeps that short on a loaded machine.
        for video, _, seconds in VIDEOS:
            path = os.path.join(player.home, video + ".wav")
            subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", "-b", "16", path, "synth", str(seconds),
                            "sine", "440"], check=True)
            media[video] = path
        cls.site = FakeYoutubeSite(media, titles={v: t for v, t, _ in VIDEOS})
        player.env["NUVRA_TEST_YOUTUBE_SITE"] = cls.site.origin
        # The screen window is shown without waiting for its page, as on a machine so busy that the
        # page starts later than the program waits: the first video is sent before the window listens.
        player.env["NUVRA_TEST_WINDOW_READY_MS"] = "0"
        os.makedirs(state_dir(player), exist_ok=True)
        entries = [{"path": "https://www.youtube.com/watch?v=" + v, "title": t, "duration": None, "source": "youtube"}
                   for v, t, _ in VIDEOS]
        with open(os.path.join(state_dir(player), "state.json"), "w") as f:
            json.dump({"entries": entries}, f)
        cls.player = player.start()
        os.makedirs(SHOTS, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()
        cls.site.stop()

    def main_state(self):
        return self.player.eval("main", MAIN_STATE)

    def slider_point(self, selector, fraction):
        return slider_point(self.player, "main", selector, fraction)

    def test_a_youtube_entry_plays_in_the_screen_window_and_the_main_window_drives_it(self):
        p = self.player
        # Eight local clients hold idle connections to the bridge before the screen first asks for
        # its page, as many as the bridge serves at once: the page loads all the same.
        bridge = urllib.parse.urlsplit(p.call("main", "youtube_player_url")["value"])
        idle = [socket.create_connection((bridge.hostname, bridge.port)) for _ in range(8)]
        self.addCleanup(lambda: [s.close() for s in idle])
        for s in idle:
            s.sendall(b"G")
        self.assertTrue(p.call("main", "playlist_select", {"index": 0})["ok"])
        wait_until(lambda: self.site.reported("load"), 60, "the stand-in player to load the video")
        self.assertEqual(self.site.reported("load")[0]["id"], "toneVideo01")
        self.assertTrue(p.windows()["tube"]["visible"])

        # The bridge page reaches nothing of the program, and its forged call changed nothing.
        self.assertEqual(self.site.reported("gate")[0], {"kind": "gate", "hasHandlers": False, "hasNuvra": False})
        self.assertEqual(len(p.call("main", "playlist_view")["value"]["entries"]), len(VIDEOS))
        self.assertEqual(self.site.reported("created")[0]["vars"]["widget_referrer"], "https://nuvra.app")

        # Its sound reaches the sound server; the main window's clock and slider follow it, and it
        # shows the video playing: Pause resumes a video it shows as not playing (one that buffers).
        wait_until(lambda: loudness() > 0.1, 60, "the video's sound at the sink's monitor")
        wait_until(lambda: (lambda s: s["progress"] >= 1 and s["clock"] != "00:00" and s["playing"])(self.main_state()),
                   60, "the main window to follow the playing video")
        state = self.main_state()
        self.assertEqual(state["title"], "Ton pierwszy")
        self.assertNotEqual(state["clock"], "00:00")
        p.snapshot("tube", os.path.join(SHOTS, "youtube-screen.png"))
        p.snapshot("main", os.path.join(SHOTS, "youtube-main.png"))

        # Pause from the main window: the video pauses and falls silent.
        click(*element_centre(p, "main", "button:has(svg[data-icon=pause])"))
        wait_until(lambda: self.site.reported("pause"), 30, "the pause to reach the player")
        wait_until(lambda: loudness() < 0.01, 30, "silence after the pause")
        # Play again, and seek to the middle with the position slider.
        click(*element_centre(p, "main", "button:has(svg[data-icon=play])"))
        wait_until(lambda: loudness() > 0.1, 30, "the sound again after play")
        click(*self.slider_point(".position [role=slider]", 0.5))
        seeks = wait_until(lambda: self.site.reported("seek"), 30, "the seek to reach the player")
        self.assertAlmostEqual(seeks[-1]["seconds"], FIRST_SECONDS / 2, delta=FIRST_SECONDS / 24)
        wait_until(lambda: 45 <= self.main_state()["progress"] <= 70, 30, "the slider at the middle")
        # The slider moves at once, on the main window's own guess; the video's reports then show it
        # playing on from the middle.
        middle = seeks[-1]["seconds"]
        wait_until(lambda: middle + 2 <= clock_seconds(self.main_state()["clock"]) <= middle + 30, 30,
                   "the video to play on from the middle")

        # The volume slider sets the player's volume as the engine's.
        click(*self.slider_point(".volume [role=slider]", 0.25))
        volumes = wait_until(lambda: [v for v in self.site.reported("volume") if v["value"] < 100], 30, "a volume")
        engine_volume = p.call("main", "audio_state")["value"]["volume"]
        self.assertAlmostEqual(volumes[-1]["value"], round(engine_volume * 100), delta=1)

        # The end of the video moves the queue to the next entry, which plays in turn.
        click(*self.slider_point(".position [role=slider]", 0.97))
        wait_until(lambda: [s for s in self.site.reported("seek") if s["seconds"] >= FIRST_SECONDS * 0.9], 30,
                   "the seek near the end to reach the player")
        wait_until(lambda: p.call("main", "playlist_view")["value"]["current"] == 1, 60, "the next entry")
        wait_until(lambda: [r for r in self.site.reported("load") if r["id"] == "secondVid02"], 60,
                   "the next video to load")
        wait_until(lambda: self.main_state()["title"] == "Ton drugi", 30, "the main window's title")
        p.snapshot("tube", os.path.join(SHOTS, "youtube-screen-next.png"))


if __name__ == "__main__":
    unittest.main()
