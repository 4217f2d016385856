"""A video whose owner refuses embedding plays in the YouTube web window: the stand-in player of
the screen reports error 150, the window opens beside the main window with the video site's watch
page over its opening, the page's sound reaches the sound server at the player's volume, its state reaches
the main window, the main window's transport acts on it, closing the window pauses it, and the window's
place beside the main window survives a restart. What the site's page does by script reaches
neither the program nor the user's browser; one click opens one link."""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "fakes"))
from desktop import LinkRecorder, click, element_centre, slider_point, wait_until  # noqa: E402
from driver import Player  # noqa: E402
from fake_youtube_site import FakeYoutubeSite  # noqa: E402
from test_youtube import MAIN_STATE, loudness  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")
SHOTS = os.environ.get("NUVRA_SHOTS", "/tmp/nuvra-shots")

BLOCKED, BLOCKED_TITLE = "blockedVid3", "Ton zablokowany"
NEXT, NEXT_TITLE = "toneVideo01", "Ton następny"
WEB = "youtube-web"


def screenshot(name):
    os.makedirs(SHOTS, exist_ok=True)
    subprocess.run(["import", "-window", "root", os.path.join(SHOTS, name)], check=False)


class YoutubeWebWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        player = Player(BINARY)
        media = {}
        for video, seconds in ((BLOCKED, 40), (NEXT, 20)):
            path = os.path.join(player.home, video + ".wav")
            subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", path, "synth", str(seconds), "sine", "523"],
                           check=True)
            media[video] = path
        # The refused video stands still half a second before its end, as WebKit's media player
        # does after a seek close to the end on a loaded machine: the end must come all the same.
        cls.site = FakeYoutubeSite(media, titles={BLOCKED: BLOCKED_TITLE, NEXT: NEXT_TITLE}, blocked=[BLOCKED],
                                   hostile=True, stalled_ends=[BLOCKED])
        cls.home = player.home
        state_dir = os.path.join(player.env["XDG_DATA_HOME"], "app.nuvra.player")
        os.makedirs(state_dir, exist_ok=True)
        cls.state_file = os.path.join(state_dir, "state.json")
        entries = [{"path": "https://www.youtube.com/watch?v=" + v, "title": t, "duration": None, "source": "youtube"}
                   for v, t in ((BLOCKED, BLOCKED_TITLE), (NEXT, NEXT_TITLE))]
        with open(cls.state_file, "w") as f:
            json.dump({"entries": entries}, f)
        cls.player = cls.start(player)

    @classmethod
    def start(cls, player):
        cls.recorder = LinkRecorder(player)
        player.env["NUVRA_TEST_YOUTUBE_SITE"] = cls.site.origin
        return player.start()

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()
        cls.site.stop()

    def main_state(self):
        return self.player.eval("main", MAIN_STATE)

    def web(self):
        return self.player.windows().get(WEB) or {}

    def hole_in_window(self):
        """The hole's rectangle in the window's pixels: where the site's page must lie. The page is
        zoomed to the window's scale, and WebKitGTK measures an element in its zoomed pixels."""
        return self.player.eval(WEB, "(() => { const r = document.querySelector('.hole').getBoundingClientRect();"
                                     " const k = parseFloat(getComputedStyle(document.querySelector('#app')).zoom) || 1;"
                                     " return {x: r.left * k, y: r.top * k, w: r.width * k, h: r.height * k}; })()")

    def hole(self):
        """The hole's rectangle on the screen."""
        r, w = self.hole_in_window(), self.web()
        return w["x"] + r["x"], w["y"] + r["y"], r["w"], r["h"]

    def page_bounds(self):
        return self.player.request({"op": "child_bounds", "child": "youtube-page"})["value"]

    def assert_page_fills_the_hole(self):
        """The site's page covers the hole to the last whole pixel and nothing of the bezel around it."""
        wait_until(self.page_bounds, 30, "the site's page to be shown")
        hole = self.hole_in_window()
        edges = lambda: (lambda b: (b["x"], b["y"], b["x"] + b["width"], b["y"] + b["height"]))(self.page_bounds())
        want = (hole["x"], hole["y"], hole["x"] + hole["w"], hole["y"] + hole["h"])
        inside = lambda e: (want[0] <= e[0] < want[0] + 1 and want[1] <= e[1] < want[1] + 1
                            and want[2] - 1 < e[2] <= want[2] and want[3] - 1 < e[3] <= want[3])
        # The hole is reported once the frame is laid out; the page follows it.
        wait_until(lambda: inside(edges()), 30, "the page over the hole %s, not %s" % (want, edges()))

    def play_the_blocked_video(self):
        p = self.player
        loads = len([r for r in self.site.reported("load") if r["id"] == BLOCKED])
        self.assertTrue(p.call("main", "playlist_select", {"index": 0})["ok"])
        wait_until(lambda: len([r for r in self.site.reported("load") if r["id"] == BLOCKED]) > loads, 60,
                   "the stand-in player to be asked for the video")
        wait_until(lambda: self.web().get("visible"), 60, "the YouTube web window")
        p.wait_ready(WEB)

    def test_a_refused_video_plays_in_the_web_window_and_follows_the_transport(self):
        p = self.player
        # The volume is set before the video is chosen: the screen hears it with the load, before
        # it hands the video over, and the web video plays at it all the same.
        engine_volume = lambda: p.call("main", "audio_state")["value"]["volume"]
        before = engine_volume()
        click(*slider_point(p, "main", ".volume [role=slider]", 0.6))
        volume = wait_until(lambda: (lambda v: v if abs(v - before) > 0.05 else None)(engine_volume()), 30,
                            "the engine's volume to change")
        self.play_the_blocked_video()
        wait_until(lambda: "/watch?v=" + BLOCKED in self.site.requests, 60, "the watch page to be asked for")
        # Beside the main window, tops aligned.
        main, web = p.windows()["main"], self.web()
        self.assertEqual(web["y"], main["y"])
        self.assertEqual(web["x"], main["x"] + main["outer_width"])

        # The site's page reaches nothing of the program; its scripted pop-ups and its attempt to
        # leave reached no browser, and it stayed on its page.
        self.assertEqual(wait_until(lambda: self.site.reported("watch-gate"), 60, "the watch page")[0],
                         {"kind": "watch-gate", "hasHandlers": False, "hasNuvra": False})
        wait_until(lambda: self.site.reported("watch-tried"), 60, "the watch page's scripted attempts")

        # Its sound reaches the sound server, and its state the main window's clock and slider.
        wait_until(lambda: loudness() > 0.1, 60, "the web video's sound at the sink's monitor")
        # Pause resumes a video the main window shows as not playing (one that buffers): it has
        # to show this one playing before its Pause is pressed below.
        wait_until(lambda: (lambda s: s["progress"] > 0 and s["playing"])(self.main_state()), 60,
                   "the main window to follow the playing web video")
        wait_until(lambda: p.eval(WEB, "document.querySelector('.titlebar .title').textContent") == BLOCKED_TITLE,
                   30, "the site's title in the window's title bar")
        wait_until(lambda: self.main_state()["title"] == BLOCKED_TITLE, 60, "the site's title in the main window")
        # The page reports the volume it starts with and every change: the player may set it before
        # or after the page's script is up, so the last report is what counts.
        wait_until(lambda: (lambda heard: heard and abs(heard[-1]["value"] - volume) <= 0.01)(
            self.site.reported("watch-volume")), 60, "the player's volume on the web video")
        self.assert_page_fills_the_hole()
        screenshot("youtube-web.png")

        # One click on a link that also opens pop-ups opens one address in the browser, and the
        # scripted ones opened nothing.
        x, y, _, _ = self.hole()
        click(x + 20, y + 12)
        wait_until(lambda: self.recorder.launched(), 30, "the clicked link in the browser")
        self.assertEqual(len(self.recorder.launched()), 1, self.recorder.launched())
        self.assertTrue(self.recorder.launched()[0].startswith("https://example.com/"), self.recorder.launched())
        self.assertNotIn("scripted", self.recorder.launched()[0])
        self.assertNotIn("/watch?v=" + BLOCKED + "&", "".join(self.site.requests))

        # Pause and play from the main window.
        click(*element_centre(p, "main", "button:has(svg[data-icon=pause])"))
        wait_until(lambda: loudness() < 0.01, 30, "silence after the pause")
        wait_until(lambda: not self.main_state()["playing"], 30, "the main window to show the pause")
        click(*element_centre(p, "main", "button:has(svg[data-icon=play])"))
        wait_until(lambda: loudness() > 0.1, 30, "the sound again after play")

        # The close button of the window hides it and pauses the video.
        click(*element_centre(p, WEB, ".titlebar button.close"))
        wait_until(lambda: not self.web().get("visible"), 30, "the web window to hide")
        wait_until(lambda: loudness() < 0.01, 30, "silence after closing the web window")
        self.assertIn(WEB, p.windows())

    def test_the_end_of_the_web_video_moves_to_the_next_entry(self):
        p = self.player
        self.play_the_blocked_video()
        # The watch page loads again and starts its video by itself; only then has the main window
        # a state to follow. On a loaded machine the page's media starts late, not never: wait for
        # its sound first, then for the state it reports.
        wait_until(lambda: loudness() > 0.1, 120, "the web video's sound at the sink's monitor")
        wait_until(lambda: self.main_state()["progress"] > 0, 120, "the main window to follow the web video")
        click(*slider_point(p, "main", ".position [role=slider]", 0.98))
        wait_until(lambda: p.call("main", "playlist_view")["value"]["current"] == 1, 60, "the next entry")
        wait_until(lambda: [r for r in self.site.reported("load") if r["id"] == NEXT], 60, "the next video to load")
        # The screen plays the next video: the web window steps aside and its video is paused.
        wait_until(lambda: not self.web().get("visible"), 30, "the web window to hide")

    def test_the_window_keeps_its_place_beside_the_main_window_across_a_restart(self):
        p = self.player
        self.play_the_blocked_video()
        main, web = p.windows()["main"], self.web()
        # Drag it by its title bar, well away from every other window's edges.
        tx, ty = element_centre(p, WEB, ".titlebar .title")
        to_x, to_y = tx + 260, ty + 340
        subprocess.run(["xdotool", "mousemove", "--sync", str(int(tx)), str(int(ty)), "mousedown", "1"], check=True)
        for step in range(1, 11):
            subprocess.run(["xdotool", "mousemove", "--sync", str(int(tx + (to_x - tx) * step / 10)),
                            str(int(ty + (to_y - ty) * step / 10))], check=True)
        subprocess.run(["xdotool", "mouseup", "1"], check=True)
        wait_until(lambda: self.web()["x"] != web["x"], 30, "the window to move")
        offset = wait_until(lambda: self.saved_offset(), 30, "the place to be saved")
        moved = self.web()
        self.assertEqual(offset, (moved["x"] - main["x"], moved["y"] - main["y"]))
        self.assertEqual(p.quit(), 0)

        again = Player(BINARY, home=self.home)
        type(self).player = p = self.start(again)
        self.assertNotIn(WEB, p.windows())  # the restore does not reopen it
        self.play_the_blocked_video()
        main, web = p.windows()["main"], self.web()
        self.assertEqual((web["x"] - main["x"], web["y"] - main["y"]), offset)
        screenshot("youtube-web-restarted.png")

    def saved_offset(self):
        try:
            with open(self.state_file) as f:
                layout = json.load(f).get("youtube_web")
        except (OSError, ValueError):
            return None
        if not layout:
            return None
        w = self.web()
        main = self.player.windows()["main"]
        offset = (layout["dx"], layout["dy"])
        return offset if offset == (w["x"] - main["x"], w["y"] - main["y"]) else None


if __name__ == "__main__":
    unittest.main()
