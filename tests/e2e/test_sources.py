"""The library window's internet sources against fake catalogues on 127.0.0.1: the radio tab lists
the fake directory's stations, a click puts them into the queue and the main window plays the
station's stream; an archive item loads its tracks in track order; a favourite survives a
restart. Snapshots of the panel in Polish and English go to the shots folder."""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop import click_element, key, wait_until  # noqa: E402
from driver import Player  # noqa: E402
from fake_servers import FakeServer  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")
SHOTS = os.environ.get("NUVRA_SHOTS", "/tmp/nuvra-shots")


class SourcesPanel(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="nuvra-catalogue-")
        cls.tone = os.path.join(cls.folder, "tone.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", cls.tone, "synth", "30", "sine", "440"], check=True)
        cls.stream = FakeServer(cls.folder, "stream", plain=True)
        cls.stream.set_routes({"/tone.wav": {"file": cls.tone, "type": "audio/wav"}})
        cls.catalogue = FakeServer(cls.folder, "catalogue")
        stations = [{"stationuuid": "s%d" % i, "name": "Stacja %d" % i, "country": "Poland", "codec": "MP3",
                     "bitrate": 128, "hls": 0, "url_resolved": cls.stream.origin + "/tone.wav"} for i in (1, 2, 3)]
        stations.append({"stationuuid": "hls", "name": "Pominięta", "codec": "AAC", "hls": 1,
                         "url_resolved": "https://x/y"})
        files = [{"name": n, "format": "VBR MP3", "track": t, "title": title, "creator": "Zespół", "length": "1:00"}
                 for n, t, title in (("c.mp3", "3", "Trzeci"), ("a.mp3", "1/3", "Pierwszy"), ("b.mp3", "2", "Drugi"))]
        files.append({"name": "a.flac", "format": "Flac", "track": "1"})
        cls.catalogue.set_routes({
            "/json/stations/search": {"body": json.dumps(stations)},
            "/v1/playlists/trending": {"body": json.dumps({"data": [
                {"id": "p1", "playlist_name": "Lofi na wieczór", "track_count": 12, "user": {"name": "Ania"}}]})},
            "/advancedsearch.php": {"body": json.dumps({"response": {"docs": [
                {"identifier": "koncert1977", "title": "Koncert w Opolu", "creator": ["Zespół"]}]}})},
            "/metadata/koncert1977": {"body": json.dumps({"files": files})},
        })
        o = cls.catalogue.origin
        cls.env = {"NUVRA_TEST_RADIO_HOSTS": ",".join([o] * 4), "NUVRA_TEST_AUDIUS_HOSTS": ",".join([o] * 3),
                   "NUVRA_TEST_ARCHIVE_HOST": o, "NUVRA_TEST_ITUNES_HOST": o, "NUVRA_TEST_JAMENDO_HOST": o,
                   "NUVRA_TEST_CA_FILE": cls.catalogue.cert}
        os.makedirs(SHOTS, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.catalogue.stop()
        cls.stream.stop()

    def open_library(self, player):
        # After a restart the window comes back by itself when it was shown at the quit.
        if not player.call("main", "library_visible").get("value"):
            self.assertTrue(player.call("main", "library_toggle")["ok"])
        wait_until(lambda: player.call("main", "library_visible").get("value"), what="the library window")
        player.wait_for("library", "document.querySelector('[role=tab]')", timeout=60)

    def click_tab(self, player, index):
        """A real pointer click on the tab button."""
        click_element(player, "library", ".tabs [role=tab]:nth-child(%d)" % (index + 1))

    def rows(self, player):
        return player.eval("library", "[...document.querySelectorAll('.results .row:not(.head) .title')]"
                                      ".map(e => e.textContent)")

    def queue(self, player):
        return player.call("main", "playlist_view")["value"]

    def wait_queue(self, player, name, timeout=30):
        deadline = time.time() + timeout
        view = None
        while time.time() < deadline:
            view = self.queue(player)
            if view["name"] == name:
                return view
            time.sleep(0.1)
        raise AssertionError("the queue was never named %s: %s" % (name, view))

    def test_radio_archive_and_a_favourite_that_survives_a_restart(self):
        p = Player(BINARY, env=self.env).start()
        try:
            self.open_library(p)
            # Tabs: favourites, local, youtube, audius, radio, archive, podcasts.
            labels = p.eval("library", "[...document.querySelectorAll('[role=tab]')].map(e => e.textContent)")
            self.assertEqual(labels[3:], ["audius", "radio", "archive", "podcasty"])

            self.click_tab(p, 4)
            p.wait_for("library", "document.querySelectorAll('.results .row:not(.head)').length === 3")
            self.assertEqual(self.rows(p)[:1], ["Stacja 1"])
            self.assertIn("/json/stations/search?limit=60&hidebroken=true&order=clickcount&reverse=true&is_https=true",
                          self.catalogue.requests())
            p.snapshot("library", os.path.join(SHOTS, "sources-radio-pl.png"))

            # Typing a name and Enter searches by name.
            click_element(p, "library", ".search input")
            subprocess.run(["xdotool", "type", "--delay", "40", "Trójka"], check=True)
            key("Return")
            p.wait_for("library", "document.querySelector('.results .row.head .title').textContent === 'Trójka'")
            self.assertTrue(any(r.endswith("&name=Tr%C3%B3jka") for r in self.catalogue.requests()))

            # A chip searches its query and titles the collection with its label.
            click_element(p, "library", ".chips .chip")
            p.wait_for("library", "document.querySelector('.chip.on') && "
                                  "document.querySelector('.results .row.head .title').textContent === 'Polska'")
            self.assertTrue(any(r.endswith("&countrycode=PL") for r in self.catalogue.requests()))

            # A station row puts every station into the queue; the main window plays the first.
            click_element(p, "library", ".results .row:not(.head)")
            view = self.wait_queue(p, "Polska")
            self.assertEqual(len(view["entries"]), 3)
            self.assertEqual(view["entries"][0]["title"], "Poland · MP3 128 kb/s — Stacja 1")
            self.assertEqual(view["entries"][0]["path"], self.stream.origin + "/tone.wav#live")
            p.wait_for("library", "document.querySelectorAll('.results .row.loaded').length === 3")
            self.assertTrue(p.call("main", "playlist_select", {"index": 0})["ok"])
            deadline = time.time() + 30
            state = {}
            while time.time() < deadline:
                state = p.call("main", "audio_state")["value"]
                if state["playing"] and state["position"] >= 1:
                    break
                time.sleep(0.1)
            self.assertTrue(state["playing"], state)
            self.assertGreaterEqual(state["position"], 1, state)
            self.assertIn("/tone.wav", self.stream.requests())
            p.call("main", "audio_stop")

            # The archive tab lists the fake item; loading it queues its MP3 files in track order.
            self.click_tab(p, 5)
            p.wait_for("library", "document.querySelectorAll('.results .row').length === 1 && "
                                  "document.querySelector('.results .row .title').textContent === 'Koncert w Opolu'")
            click_element(p, "library", ".results .row .title")
            view = self.wait_queue(p, "Koncert w Opolu")
            self.assertEqual([e["title"] for e in view["entries"]],
                             ["Zespół — Pierwszy", "Zespół — Drugi", "Zespół — Trzeci"])
            self.assertEqual(view["entries"][0]["path"], self.catalogue.origin + "/download/koncert1977/a.mp3")
            p.wait_for("library", "document.querySelector('.results .row.loaded')")

            # Its star makes it a favourite.
            click_element(p, "library", ".results .row .star")
            p.wait_for("library", "document.querySelector('.results .row .star.enabled')")
            p.snapshot("library", os.path.join(SHOTS, "sources-archive-pl.png"))
            p.call("main", "language_set", {"value": "en"})
            p.wait_for("library", "document.querySelector('.search input').placeholder === 'Search music'")
            self.click_tab(p, 4)
            p.wait_for("library", "document.querySelectorAll('.results .row:not(.head)').length === 3")
            p.snapshot("library", os.path.join(SHOTS, "sources-radio-en.png"))
            self.click_tab(p, 6)
            p.wait_for("library", "document.querySelector('.results .empty')")
            p.snapshot("library", os.path.join(SHOTS, "sources-podcasts-en.png"))
            try:
                p.call("main", "quit")
            except RuntimeError:
                pass
            p.proc.wait(timeout=30)

            p2 = Player(BINARY, home=p.home, env=self.env).start()
            try:
                favorites = p2.call("main", "library_view")["value"]["favorites"]
                self.assertIn({"source": "archive", "id": "koncert1977", "title": "Koncert w Opolu"}, favorites)
                self.open_library(p2)
                self.click_tab(p2, 0)
                p2.wait_for("library", "[...document.querySelectorAll('.favorites .title')]"
                                       ".some(e => e.textContent === 'Koncert w Opolu')")
            finally:
                p2.stop()
        finally:
            p.stop()
            p.cleanup()


if __name__ == "__main__":
    unittest.main()
