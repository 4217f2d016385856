"""The lyrics window follows the playing track: the line for the player's position is highlighted,
a seek moves the highlight, a click on a line seeks, and lyrics without times show as plain text,
from a file beside the track or from the lyrics item of its tags."""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
from desktop import wait_until  # noqa: E402
from driver import Player  # noqa: E402
from fake_servers import FakeServer  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")
SHOTS = os.environ.get("NUVRA_SHOTS", "/tmp/nuvra-shots")

SYNCED = "[ar:Nobody]\n[ti:Tone]\n[00:00.50]first line\n[00:03.00]second line\n[00:08.00]third line\n[00:11.00]\n[00:14.00]fourth line\n"
PLAIN = "a line without a time\nanother plain line\nthe last plain line\n"
TAGGED = "words from the tag\n\nmore words from the tag\n"

FOOTER = "[...document.querySelectorAll('.foot .part')].map(e => e.textContent)"
ACTIVE = "(document.querySelector('.line.active') || {dataset: {}}).dataset.line"


class LyricsWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(SHOTS, exist_ok=True)
        cls.player = Player(BINARY).start()
        home = cls.player.home
        cls.tracks = {}
        for name, lyrics in (("synced", SYNCED), ("plain", PLAIN), ("bare", None)):
            path = os.path.join(home, name + ".wav")
            subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", path, "synth", "20", "sine", "440", "vol", "0.1"],
                           check=True)
            if lyrics is not None:
                with open(os.path.join(home, name + ".lrc"), "w", encoding="utf-8") as f:
                    f.write(lyrics)
            cls.tracks[name] = path
        # Only the tags carry these lyrics, unsynced; without an album the service is not asked.
        tagged = os.path.join(home, "tagged.flac")
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=330:d=20", "-metadata", "artist=Someone",
                        "-metadata", "title=Tagged Song", "-metadata", "LYRICS=" + TAGGED, "-y", tagged], check=True)
        cls.tracks["tagged"] = tagged
        added = cls.player.call("main", "playlist_add",
                                {"paths": [cls.tracks[n] for n in ("synced", "plain", "bare", "tagged")]})
        assert added["ok"], added
        shown = cls.player.call("main", "lyrics_toggle")
        assert shown["ok"] and shown["value"] is True, shown
        cls.player.wait_for("lyrics", "document.querySelector('.lyrics')", timeout=60)

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()

    def select(self, index, ready):
        self.assertTrue(self.player.call("main", "playlist_select", {"index": index})["ok"])
        self.player.wait_for("lyrics", ready, timeout=60)

    def wait_playing(self):
        deadline = time.time() + 60
        state = {}
        while time.time() < deadline:
            state = self.player.call("main", "audio_state")["value"]
            if state["playing"] and state["position"] is not None and state["position"] > 0:
                return state
            time.sleep(0.1)
        self.fail("the track does not play: %s" % state)

    def seek(self, seconds):
        self.assertTrue(self.player.call("main", "audio_seek", {"seconds": seconds})["ok"])

    def test_synced_lines_follow_the_position_seeks_and_clicks(self):
        p = self.player
        self.select(0, "document.querySelectorAll('.lines.synced .line').length === 5")
        self.wait_playing()
        self.assertEqual(p.eval("lyrics", FOOTER), ["LRC SYNC", "Źródło: lokalny plik LRC/SRT"])
        times = p.eval("lyrics", "[...document.querySelectorAll('.line .time')].map(e => e.textContent)")
        self.assertEqual(times, ["00:00", "00:03", "00:08", "00:11", "00:14"])
        self.assertEqual(p.eval("lyrics", "document.querySelector('[data-line=\"3\"] .text').textContent"), "♪")
        # Playing on its own, the highlight reaches the second line at three seconds.
        p.wait_for("lyrics", ACTIVE + " === '1'", timeout=60)
        self.assertTrue(p.call("main", "audio_pause")["ok"])
        # A seek made elsewhere moves the highlight; the lines before it are marked past.
        for seconds, line in ((9.0, "2"), (15.5, "4"), (11.2, "3"), (3.5, "1"), (0.2, None)):
            with self.subTest(seconds=seconds):
                self.seek(seconds)
                if line is None:
                    p.wait_for("lyrics", "!document.querySelector('.line.active') && !document.querySelector('.line.past')")
                else:
                    p.wait_for("lyrics", ACTIVE + " === %r" % line)
                    past = p.eval("lyrics", "[...document.querySelectorAll('.line.past')].map(e => e.dataset.line)")
                    self.assertEqual(past, [str(i) for i in range(int(line))])
                    self.assertEqual(p.eval("lyrics", "document.querySelector('.line.active').getAttribute('aria-current')"),
                                     "true")
        # A click on a line seeks the player there and highlights the line at once.
        p.eval("lyrics", "document.querySelector('[data-line=\"2\"]').click(), true")
        p.wait_for("lyrics", ACTIVE + " === '2'")
        deadline = time.time() + 30
        position = None
        while time.time() < deadline:
            position = p.call("main", "audio_state")["value"]["position"]
            if position is not None and abs(position - 8.0) < 0.5:
                break
            time.sleep(0.1)
        self.assertAlmostEqual(position, 8.0, delta=0.5)
        self.assertEqual(p.eval("lyrics", "document.querySelector('[data-line=\"2\"]').title"), "Przejdź do tego wersu")
        p.snapshot("lyrics", os.path.join(SHOTS, "lyrics-synced-pl.png"))

    def test_lyrics_without_times_and_without_lyrics(self):
        p = self.player
        self.select(1, "document.querySelectorAll('.lines:not(.synced) .line').length === 3")
        self.assertEqual(p.eval("lyrics", "[...document.querySelectorAll('.line .text')].map(e => e.textContent)"),
                         ["a line without a time", "another plain line", "the last plain line"])
        self.assertEqual(p.eval("lyrics", "document.querySelectorAll('.line .time, .line.clickable, .line.active').length"), 0)
        self.assertEqual(p.eval("lyrics", FOOTER),
                         ["Tekst bez znaczników czasu", "Źródło: lokalny plik LRC/SRT"])
        p.snapshot("lyrics", os.path.join(SHOTS, "lyrics-plain-pl.png"))
        # No lyrics and no tags to look them up by.
        self.select(2, "document.querySelector('[data-testid=lyrics-message]')")
        self.assertEqual(p.eval("lyrics", "document.querySelector('[data-testid=lyrics-message]').textContent"),
                         "Uzupełnij wykonawcę, tytuł i album w znacznikach pliku.")
        self.assertEqual(p.eval("lyrics", FOOTER), ["LRCLIB"])
        # Lyrics only in the tags: plain lines, the tags named as their source, the tags' names on top.
        self.select(3, "document.querySelectorAll('.lines:not(.synced) .line').length === 2")
        self.assertEqual(p.eval("lyrics", "[...document.querySelectorAll('.line .text')].map(e => e.textContent)"),
                         ["words from the tag", "more words from the tag"])
        self.assertEqual(p.eval("lyrics", "document.querySelectorAll('.line .time, .line.clickable').length"), 0)
        self.assertEqual(p.eval("lyrics", FOOTER), ["Tekst bez znaczników czasu", "Źródło: znaczniki pliku"])
        self.assertEqual(p.eval("lyrics", "[document.querySelector('.head .title').textContent, "
                                          "document.querySelector('.head .artist').textContent]"),
                         ["Tagged Song", "Someone"])
        p.snapshot("lyrics", os.path.join(SHOTS, "lyrics-tag-pl.png"))
        # The refresh button has a name for assistive technology.
        self.assertEqual(p.eval("lyrics", "document.querySelector('.refresh').getAttribute('aria-label')"), "SZUKAM TEKSTU…")


class LookupOfAFileWithoutALength(unittest.TestCase):
    """A fully tagged CBR MP3 without a frame-count header has no known length, which is not a
    length of zero: its lyrics are asked of the service by its artist, title and album."""

    def test_a_tagged_mp3_without_a_frame_count_is_looked_up(self):
        folder = tempfile.mkdtemp(prefix="nuvra-lrclib-")
        service = FakeServer(folder, "lrclib")
        service.set_routes({"/api/get": {"type": "application/json", "body": json.dumps(
            {"instrumental": False, "plainLyrics": None, "syncedLyrics": "[00:00.50]from the service\n"})}})
        player = Player(BINARY, env={"NUVRA_TEST_LRCLIB_HOST": service.origin, "NUVRA_TEST_CA_FILE": service.cert})
        try:
            player.start()
            song = os.path.join(player.home, "cbr.mp3")
            subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=330:d=20", "-c:a", "libmp3lame",
                            "-b:a", "128k", "-write_xing", "0", "-metadata", "artist=Someone", "-metadata",
                            "title=Long Song", "-metadata", "album=The Album", "-y", song], check=True)
            self.assertTrue(player.call("main", "playlist_add", {"paths": [song]})["ok"])
            wait_until(lambda: player.call("main", "playlist_view")["value"]["entries"], 60, "the file in the queue")
            self.assertTrue(player.call("main", "lyrics_toggle")["ok"])
            player.wait_for("lyrics", "document.querySelector('.lyrics')", timeout=60)
            self.assertTrue(player.call("main", "playlist_select", {"index": 0})["ok"])
            player.wait_for("lyrics", "[...document.querySelectorAll('.lines.synced .line .text')]"
                                      ".some(e => e.textContent === 'from the service')", timeout=60)
            asked = [urllib.parse.parse_qs(urllib.parse.urlsplit(r).query) for r in service.requests()
                     if r.startswith("/api/get?")]
            self.assertEqual(len(asked), 1, service.requests())
            self.assertEqual((asked[0]["track_name"], asked[0]["artist_name"], asked[0]["album_name"]),
                             (["Long Song"], ["Someone"], ["The Album"]))
        finally:
            player.stop()
            player.cleanup()
            service.stop()


if __name__ == "__main__":
    unittest.main()
