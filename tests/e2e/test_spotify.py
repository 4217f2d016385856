"""Spotify entries of the queue play in the main window's invisible frame through the bridge page
and a stand-in of the Web Playback SDK on 127.0.0.1: the liked songs open from the library
window's favourites, the sound reaches the sound server, the main window's transport acts on the
track, its end moves to the next entry, and the bridge page reaches no command. With a web engine
that has no encrypted media, the SDK's refusal is told in the main window, again in full when a
Spotify entry is played, and the queue moves on past the entries that cannot play."""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "fakes"))
from desktop import click, click_element, element_centre, slider_point, wait_until  # noqa: E402
from driver import Player  # noqa: E402
from fake_spotify_site import REFRESH_TOKEN, FakeSpotifySite  # noqa: E402
from sound import loudness  # noqa: E402
from test_youtube import clock_seconds  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")
SHOTS = os.environ.get("NUVRA_SHOTS", "/tmp/nuvra-shots")

# The first track outlasts every step before its end is sought: on a loaded machine each wait of
# the test may take seconds, and a track that ends early moves the queue on under the test.
TRACKS = [("toneTrack01", "Ton pierwszy", 120, 440), ("toneTrack02", "Ton drugi", 30, 660)]
FIRST_MS = TRACKS[0][2] * 1000

MAIN = """(() => ({
  clock: document.querySelector('.clock').textContent.trim(),
  progress: Number(document.querySelector('.position [role=slider]').getAttribute('aria-valuenow')),
  title: document.querySelector('.info .title').textContent.trim(),
  notice: document.querySelector('.info .notice').textContent.trim(),
  playing: ((play) => play.classList.contains('lit') || play.getAttribute('aria-pressed') === 'true')(
    document.querySelector('button:has(svg[data-icon=play])')),
  frames: [...document.querySelectorAll('iframe')].map((f) => ({ title: f.title, allow: f.getAttribute('allow'),
    src: f.src, width: f.getBoundingClientRect().width, opacity: getComputedStyle(f).opacity })),
}))()"""


def start_player(drm, rotate=False):
    """The program with a connected account (its refresh token as an earlier version wrote it)
    and the stand-in services; the tracks' sound files made with sox."""
    player = Player(BINARY)
    tracks = []
    # The stand-in fetches and decodes a track's file whole before it plays it: a light file (mono,
    # 8 kHz) keeps that short on a loaded machine.
    for track_id, name, seconds, tone in TRACKS:
        path = os.path.join(player.home, track_id + ".wav")
        subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", "-b", "16", path, "synth", str(seconds), "sine", str(tone)],
                       check=True)
        tracks.append({"id": track_id, "name": name, "artist": "Stand-in", "album": "Tony", "path": path,
                       "ms": seconds * 1000})
    site = FakeSpotifySite(tracks, drm=drm, rotate=rotate)
    for part in ("ACCOUNTS", "API", "SDK"):
        player.env["NUVRA_TEST_SPOTIFY_%s_HOST" % part] = site.origin
    folder = os.path.join(player.env["XDG_DATA_HOME"], "app.nuvra.player")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "spotify-account.json"), "w") as f:
        json.dump({"client_id": "client1", "refresh_token": REFRESH_TOKEN, "user": "Ala",
                   "lists": [{"id": "liked", "title": "Polubione utwory", "count": 0}]}, f)
    os.makedirs(SHOTS, exist_ok=True)
    return player.start(), site


class SpotifyPlayback(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.player, cls.site = start_player(drm=False)

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()
        cls.site.stop()

    def main(self):
        return self.player.eval("main", MAIN)

    def slider_point(self, selector, fraction):
        return slider_point(self.player, "main", selector, fraction)

    def test_liked_songs_play_in_the_main_windows_frame_and_its_transport_drives_them(self):
        p, site = self.player, self.site
        # The frame is there, out of sight, and its player became a device with a token the
        # main window asked for.
        wait_until(lambda: site.reported("device"), 60, "the stand-in player to register its device")
        frames = self.main()["frames"]
        self.assertEqual(len(frames), 1)
        self.assertEqual(frames[0]["title"], "Spotify")
        self.assertEqual(frames[0]["allow"], "encrypted-media; autoplay")
        self.assertTrue(frames[0]["src"].startswith("http://127.0.0.1:"))
        self.assertLessEqual(frames[0]["width"], 1)
        self.assertEqual(frames[0]["opacity"], "0")

        # The bridge page reaches nothing of the program: no handler, no framework object, and
        # its own call of spotify_token got no token (none was asked for before the SDK's start).
        self.assertEqual(site.reported("gate")[0], {"kind": "gate", "hasHandlers": False, "hasNuvra": False})
        kinds = site.kinds()
        self.assertNotIn("token-request", kinds[: kinds.index("sdk-ready")])
        requests = site.reported("token-request")
        self.assertTrue(requests and all(r["known"] for r in requests))
        self.assertEqual(requests[0]["form"], {"grant_type": "refresh_token", "client_id": "client1"})

        # The liked songs as a favourite of the library window, opened there.
        self.assertTrue(p.call("main", "library_set_favorite", {
            "favorite": {"source": "spotify", "id": "liked", "title": "Polubione utwory"}, "enabled": True})["ok"])
        self.assertTrue(p.call("main", "library_toggle")["ok"])
        p.wait_for("library", "document.querySelectorAll('[role=tab]').length > 0")
        click_element(p, "library", "[role=tab]")
        p.wait_for("library", "!!document.querySelector('.favorites button.open')")
        click_element(p, "library", ".favorites button.open")
        queue = wait_until(lambda: [e for e in p.call("main", "playlist_view")["value"]["entries"]
                                    if e["source"] == "spotify"], 60, "the liked songs in the queue")
        self.assertEqual([(e["path"], e["title"], e["duration"]) for e in queue],
                         [("spotify:track:" + t, "Stand-in — " + n, s) for t, n, s, _ in TRACKS])
        p.wait_for("library", "!!document.querySelector('.favorites .item.loaded')")
        p.snapshot("library", os.path.join(SHOTS, "spotify-favourites.png"))
        # The playlist window's title bar names the queue after the loaded list.
        self.assertTrue(p.call("main", "playlist_toggle")["ok"])
        p.wait_ready("playlist")
        p.wait_for("playlist", "document.querySelector('header.titlebar .title').textContent.trim() === 'Polubione utwory'")

        # Played from the queue: the page asks the Web API to play on its device, the stand-in
        # plays the file, and the sound reaches the sound server.
        self.assertTrue(p.call("main", "playlist_select", {"index": 0})["ok"])
        wait_until(lambda: [r for r in site.reported("start") if r["id"] == "toneTrack01"], 60, "the first track")
        self.assertEqual(site.reported("play-request")[0]["uris"], ["spotify:track:toneTrack01"])
        # The main window's clock and slider follow it, and it shows the track playing: Pause
        # resumes a track it shows as not playing.
        wait_until(lambda: loudness() > 0.1, 60, "the track's sound at the sink's monitor")
        wait_until(lambda: (lambda s: s["progress"] >= 1 and s["clock"] != "00:00" and s["playing"])(self.main()), 60,
                   "the main window to follow the playing track")
        state = self.main()
        self.assertEqual(state["title"], "Stand-in — Ton pierwszy")
        self.assertNotEqual(state["clock"], "00:00")
        p.snapshot("main", os.path.join(SHOTS, "spotify-main.png"))

        # Pause and play from the main window.
        click(*element_centre(p, "main", "button:has(svg[data-icon=pause])"))
        wait_until(lambda: site.reported("pause"), 30, "the pause to reach the player")
        wait_until(lambda: loudness() < 0.01, 30, "silence after the pause")
        click(*element_centre(p, "main", "button:has(svg[data-icon=play])"))
        wait_until(lambda: site.reported("resume"), 30, "the resume to reach the player")
        wait_until(lambda: loudness() > 0.1, 30, "the sound again after play")

        # Seek to the middle with the position slider.
        click(*self.slider_point(".position [role=slider]", 0.5))
        seeks = wait_until(lambda: site.reported("seek"), 30, "the seek to reach the player")
        self.assertAlmostEqual(seeks[-1]["ms"], FIRST_MS / 2, delta=FIRST_MS / 24)
        wait_until(lambda: 45 <= self.main()["progress"] <= 70, 30, "the slider at the middle")
        # The slider moves at once, on the main window's own guess; the player's reports then show
        # the track playing on from the middle.
        middle = seeks[-1]["ms"] / 1000
        wait_until(lambda: middle + 2 <= clock_seconds(self.main()["clock"]) <= middle + 30, 30,
                   "the track to play on from the middle")

        # The volume slider sets the player's volume as the engine's.
        before = len(site.reported("volume"))
        click(*self.slider_point(".volume [role=slider]", 0.25))
        volumes = wait_until(lambda: site.reported("volume")[before:], 30, "a new volume")
        engine_volume = p.call("main", "audio_state")["value"]["volume"]
        self.assertLess(engine_volume, 0.5)
        self.assertAlmostEqual(volumes[-1]["value"], engine_volume, delta=0.01)

        # The end of the track moves the queue to the next entry, which plays in turn.
        click(*self.slider_point(".position [role=slider]", 0.97))
        wait_until(lambda: [s for s in site.reported("seek") if s["ms"] >= FIRST_MS * 0.9], 30,
                   "the seek near the end to reach the player")
        wait_until(lambda: p.call("main", "playlist_view")["value"]["current"] == 1, 60, "the next entry")
        wait_until(lambda: [r for r in site.reported("start") if r["id"] == "toneTrack02"], 60, "the next track")
        wait_until(lambda: self.main()["title"] == "Stand-in — Ton drugi", 30, "the main window's title")
        wait_until(lambda: loudness() > 0.02, 60, "the next track's sound")
        p.snapshot("main", os.path.join(SHOTS, "spotify-main-next.png"))


class SpotifyAccountOverARestart(unittest.TestCase):
    def test_a_refresh_token_the_service_rotates_is_kept_for_the_next_start(self):
        player, site = start_player(drm=False, rotate=True)
        try:
            # The player frame's first token is a renewal: the service hands out a new refresh
            # token with it and refuses the old one from then on.
            wait_until(lambda: [r for r in site.reported("token-request") if r["known"]], 60, "a renewal")
            # The service logs the renewal as it arrives; the player keeps the new token once the
            # answer is in, and only then hands the access token to the frame, which registers its
            # device with it. A quit before that would test a renewal still on its way.
            wait_until(lambda: site.reported("device"), 60, "the frame's device, made with the renewed token")
            renewals = len(site.reported("token-request"))
            player.quit()
            with open(os.path.join(player.env["XDG_DATA_HOME"], "app.nuvra.player", "spotify-account.json")) as f:
                stored = f.read()
            self.assertNotIn(site.refresh, stored)  # kept, but never in the clear

            again = Player(BINARY, home=player.home,
                           env={k: v for k, v in player.env.items() if k.startswith("NUVRA_TEST_SPOTIFY_")}).start()
            try:
                later = wait_until(lambda: site.reported("token-request")[renewals:], 60, "a renewal after the start")
                self.assertTrue(later[0]["known"], later)
                status = again.call("main", "spotify_status")["value"]
                self.assertTrue(status["connected"], status)
                self.assertIsNone(status["error"], status)
            finally:
                again.stop()
        finally:
            player.stop()
            player.cleanup()
            site.stop()


class SpotifyWithoutEncryptedMedia(unittest.TestCase):
    def test_the_sdks_refusal_is_told_in_the_main_window(self):
        player, site = start_player(drm=True)
        try:
            wait_until(lambda: site.reported("drm-refused"), 60, "the stand-in player to ask for encrypted media")
            text = "Ten system nie odtwarza zabezpieczonych mediów, których wymaga Spotify."
            wait_until(lambda: player.eval("main", MAIN)["notice"] == text, 30, "the main window's notice")
            player.snapshot("main", os.path.join(SHOTS, "spotify-no-drm.png"))
            self.assertFalse(site.reported("device"))
            self.assertIn("odtwarzacz Spotify: Failed to initialize player", player.output())

            # Two Spotify entries and a local file after them; the first is played.
            self.assertTrue(player.call("main", "spotify_load", {"list": "liked", "append": False})["ok"])
            wait_until(lambda: len(player.call("main", "playlist_view")["value"]["entries"]) == 2, 60,
                       "the liked songs in the queue")
            local = os.path.join(player.home, TRACKS[1][0] + ".wav")
            self.assertTrue(player.call("main", "playlist_add", {"paths": [local]})["ok"])
            wait_until(lambda: len(player.call("main", "playlist_view")["value"]["entries"]) == 3, 30,
                       "the local file in the queue")
            wait_until(lambda: player.eval("main", MAIN)["notice"] == "", 60, "the first notice to go")
            self.assertTrue(player.call("main", "playlist_select", {"index": 0})["ok"])
            # The message again, and its end scrolls into sight: the whole text can be read.
            wait_until(lambda: player.eval("main", MAIN)["notice"] == text, 30, "the notice for the played entry")
            wait_until(lambda: player.eval("main", """(() => {
                const box = document.querySelector('.info .notice')
                return box.firstElementChild.getBoundingClientRect().right <= box.getBoundingClientRect().right + 1
              })()"""), 60, "the end of the notice in sight")
            player.snapshot("main", os.path.join(SHOTS, "spotify-no-drm-played.png"))
            # Neither Spotify entry holds the queue: it reaches the local file, which plays.
            wait_until(lambda: player.call("main", "playlist_view")["value"]["current"] == 2, 60,
                       "the queue to move past the Spotify entries")
            wait_until(lambda: loudness() > 0.02, 60, "the local file's sound")
            self.assertFalse(site.reported("play-request"))
        finally:
            player.stop()
            player.cleanup()
            site.stop()


if __name__ == "__main__":
    unittest.main()
