"""The YouTube account as a person uses it, against fake Google services over HTTPS on 127.0.0.1:
the library window's YouTube tab signs in (the test build's stand-in browser follows the consent
page back to the program's listener), shows the channel's name and lists, and a click on a list
fills the queue while the playlist window shows the progress strip; the account is kept with no
token in the clear, and both the account and the queue survive a restart. Screenshots in Polish
and English go to the shots folder."""
import json
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop import click_element, wait_until  # noqa: E402
from driver import Player  # noqa: E402
from fake_servers import FakeServer  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")
SHOTS = os.environ.get("NUVRA_SHOTS", "/tmp/nuvra-shots")
API = "/youtube/v3"
REFRESH = "E2E-REFRESH-SECRET"


def reply(body, **extra):
    return dict({"body": json.dumps(body)}, **extra)


def items_page(first, count, next_token, total):
    items = [{"snippet": {"title": "Utwór %d" % i}, "contentDetails": {"videoId": "e2eVid%05d" % i}}
             for i in range(first, first + count)]
    page = {"items": items, "pageInfo": {"totalResults": total}}
    if next_token:
        page["nextPageToken"] = next_token
    return page


class YoutubeAccount(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="nuvra-yt-")
        cls.google = FakeServer(cls.folder, "google")
        routes = {
            "/o/oauth2/v2/auth": {"consent": {"code": "e2e-code"}},
            "POST /token": reply({"access_token": "E2E-ACCESS", "refresh_token": REFRESH, "expires_in": 3600}),
            API + "/channels?part=snippet&mine=true": reply({"items": [{"snippet": {"title": "Kanał Testowy"}}]}),
            API + "/channels?part=contentDetails&mine=true": reply(
                {"items": [{"contentDetails": {"relatedPlaylists": {"likes": "LLe2e", "uploads": ""}}}]}),
            API + "/playlists?part=snippet,contentDetails&mine=true&maxResults=50": reply(
                {"items": [{"id": "PLe2eMix", "snippet": {"title": "Mieszanka"}, "contentDetails": {"itemCount": 120}}]}),
            API + "/videos": reply({"items": []}),
        }
        # Three pages of 40, each taking a moment, so the strip can be seen.
        for page in range(3):
            target = API + "/playlistItems?part=snippet,contentDetails&playlistId=PLe2eMix&maxResults=50"
            if page:
                target += "&pageToken=p%d" % page
            routes[target] = reply(items_page(page * 40, 40, "p%d" % (page + 1) if page < 2 else None, 120), delay=1.5)
        cls.routes = routes
        cls.google.set_routes(routes)
        o = cls.google.origin
        cls.env = {"NUVRA_TEST_GOOGLE_AUTH_HOST": o, "NUVRA_TEST_GOOGLE_TOKEN_HOST": o,
                   "NUVRA_TEST_YOUTUBE_API_HOST": o, "NUVRA_TEST_YOUTUBE_OEMBED_HOST": o,
                   "NUVRA_TEST_CA_FILE": cls.google.cert, "NUVRA_TEST_CONSENT_BROWSER": "follow",
                   "NUVRA_TEST_YOUTUBE_CLIENT": "e2e-client.apps:e2e-secret"}
        os.makedirs(SHOTS, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.google.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def open_window(self, player, name, ready):
        if not player.call("main", name + "_visible").get("value"):
            self.assertTrue(player.call("main", name + "_toggle")["ok"])
        wait_until(lambda: player.call("main", name + "_visible").get("value"), what="the %s window" % name)
        player.wait_for(name, ready, timeout=60)

    def youtube_tab(self, player):
        self.open_window(player, "library", "document.querySelector('[role=tab]')")
        click_element(player, "library", ".tabs [role=tab]:nth-child(3)")
        player.wait_for("library", "document.querySelector('.youtube .account')")

    def rows(self, player):
        return player.eval("library", "[...document.querySelectorAll('.youtube .row .title')].map(e => e.textContent)")

    def test_a_list_the_service_gives_twice_is_shown_once_and_the_tab_works_after_a_restart(self):
        # The second page shifted while the pages were read: it begins with the first page's last list.
        target = API + "/playlists?part=snippet,contentDetails&mine=true&maxResults=50"
        twice = {"id": "PLe2eTwice", "snippet": {"title": "Dwa razy"}, "contentDetails": {"itemCount": 3}}
        routes = dict(self.routes)
        routes[target] = reply({"items": [{"id": "PLe2eFirst", "snippet": {"title": "Pierwsza"}}, twice],
                                "nextPageToken": "p2"})
        routes[target + "&pageToken=p2"] = reply({"items": [twice, {"id": "PLe2eLast", "snippet": {"title": "Ostatnia"}}]})
        self.google.set_routes(routes)
        shown = ["Polubione filmy", "Pierwsza", "Dwa razy", "Ostatnia"]
        p = Player(BINARY, env=self.env).start()
        try:
            self.youtube_tab(p)
            click_element(p, "library", ".youtube .sign-in")
            p.wait_for("library", "document.querySelector('.youtube .channel').textContent === 'Kanał Testowy'",
                       timeout=60)
            p.wait_for("library", "document.querySelectorAll('.youtube .row').length === %d" % len(shown))
            self.assertEqual(self.rows(p), shown)
            p.snapshot("library", os.path.join(SHOTS, "youtube-list-given-twice.png"))
            p.quit()

            # A file an earlier version wrote with the list twice: read with it once.
            path = os.path.join(p.env["XDG_DATA_HOME"], "app.nuvra.player", "youtube.json")
            with open(path) as f:
                stored = json.load(f)
            self.assertEqual([l["id"] for l in stored["lists"]].count("PLe2eTwice"), 1)
            stored["lists"].append(dict(stored["lists"][2]))
            stored["pinned"] = [dict(stored["lists"][2]), dict(stored["lists"][2])]
            with open(path, "w") as f:
                json.dump(stored, f)

            p2 = Player(BINARY, home=p.home, env=self.env).start()
            try:
                self.youtube_tab(p2)
                p2.wait_for("library", "document.querySelector('.youtube .channel').textContent === 'Kanał Testowy'")
                p2.wait_for("library", "document.querySelectorAll('.youtube .row').length === %d" % (len(shown) + 1))
                self.assertEqual(self.rows(p2), ["Dwa razy"] + shown)
                # The tab works: sign-out empties the account's lists and keeps the pinned one.
                click_element(p2, "library", ".youtube .account button:last-child")
                p2.wait_for("library", "document.querySelectorAll('.youtube .row').length === 1")
                p2.snapshot("library", os.path.join(SHOTS, "youtube-list-given-twice-restart.png"))
            finally:
                p2.stop()
        finally:
            self.google.set_routes(self.routes)
            p.stop()
            p.cleanup()

    def test_a_build_without_a_client_of_its_own_asks_for_the_users(self):
        env = dict(self.env, NUVRA_TEST_YOUTUBE_CLIENT="none")
        p = Player(BINARY, env=env).start()
        try:
            self.youtube_tab(p)
            click_element(p, "library", ".youtube .sign-in")
            p.wait_for("library", "!!document.querySelector('.youtube .key-form')")
            self.assertEqual(p.eval("library", "document.querySelector('.youtube .key-form .note').textContent"),
                             "Potrzebny do logowania — ta wersja programu nie ma wbudowanego klienta. "
                             "Wpisz tu klienta OAuth z własnego projektu w Google Cloud.")
            p.snapshot("library", os.path.join(SHOTS, "youtube-key-form-no-client.png"))
        finally:
            p.stop()
            p.cleanup()

    def test_sign_in_load_a_list_and_keep_the_account_over_a_restart(self):
        p = Player(BINARY, env=self.env).start()
        try:
            self.youtube_tab(p)
            self.assertEqual(p.eval("library", "document.querySelector('.youtube .channel').textContent"),
                             "Nie zalogowano")
            p.snapshot("library", os.path.join(SHOTS, "youtube-signed-out-pl.png"))

            click_element(p, "library", ".youtube .sign-in")
            p.wait_for("library", "document.querySelector('.youtube .channel').textContent === 'Kanał Testowy'",
                       timeout=60)
            p.wait_for("library", "document.querySelectorAll('.youtube .row').length === 2")
            self.assertEqual(self.rows(p), ["Polubione filmy", "Mieszanka"])
            self.assertEqual(p.eval("library", "document.querySelector('.youtube .row .count')?.textContent"), "120")
            requests = self.google.requests()
            consent = next(r for r in requests if r.startswith("/o/oauth2/v2/auth?"))
            self.assertIn("client_id=e2e-client.apps&redirect_uri=http%3A%2F%2F127.0.0.1%3A", consent)
            p.snapshot("library", os.path.join(SHOTS, "youtube-signed-in-pl.png"))

            # A click on the list: the playlist window shows the strip while the pages come.
            self.open_window(p, "playlist", "document.querySelector('.list')")
            click_element(p, "library", ".youtube .row:nth-child(2)")
            p.wait_for("playlist", "document.querySelector('.youtube-progress')?.textContent.includes('YT · POBIERANIE UTWORÓW')",
                       timeout=30)
            p.snapshot("playlist", os.path.join(SHOTS, "youtube-strip-pl.png"))
            p.wait_for("playlist", "!document.querySelector('.youtube-progress')", timeout=60)
            view = p.call("main", "playlist_view")["value"]
            self.assertEqual(len(view["entries"]), 120)
            self.assertEqual(view["entries"][0]["title"], "Utwór 0")
            self.assertEqual(view["entries"][0]["source"], "youtube")
            p.wait_for("playlist", "document.querySelector('.titlebar .title').textContent === 'Mieszanka'")
            p.wait_for("library", "document.querySelector('.youtube .row.loaded .title')?.textContent === 'Mieszanka'")
            p.snapshot("playlist", os.path.join(SHOTS, "youtube-queue-pl.png"))

            # No token in the clear anywhere in the program's folders.
            for root, _, files in os.walk(p.home):
                for name in files:
                    if name == "player.log" or name.endswith(".sock"):
                        continue
                    with open(os.path.join(root, name), "rb") as f:
                        data = f.read()
                    self.assertNotIn(REFRESH.encode(), data, os.path.join(root, name))
                    self.assertNotIn(b"E2E-ACCESS", data, os.path.join(root, name))

            # English: the panel and the strip in the other table.
            p.call("main", "language_set", {"value": "en"})
            p.wait_for("library", "[...document.querySelectorAll('.youtube .account button')].some(b => b.textContent === 'Sign out')")
            click_element(p, "library", ".youtube .row:nth-child(2)")
            p.wait_for("playlist", "document.querySelector('.youtube-progress')?.textContent.includes('YT · FETCHING TRACKS')",
                       timeout=30)
            p.snapshot("playlist", os.path.join(SHOTS, "youtube-strip-en.png"))
            p.wait_for("playlist", "!document.querySelector('.youtube-progress')", timeout=60)
            p.snapshot("library", os.path.join(SHOTS, "youtube-signed-in-en.png"))
            p.call("main", "language_set", {"value": "pl"})
            p.quit()

            p2 = Player(BINARY, home=p.home, env=self.env).start()
            try:
                status = p2.call("main", "youtube_status")["value"]
                self.assertTrue(status["connected"], status)
                self.assertEqual(status["channel"], "Kanał Testowy")
                self.assertEqual([l["title"] for l in status["lists"]], ["Polubione filmy", "Mieszanka"])
                self.assertEqual(len(p2.call("main", "playlist_view")["value"]["entries"]), 120)
                self.youtube_tab(p2)
                p2.wait_for("library", "document.querySelector('.youtube .channel').textContent === 'Kanał Testowy'")
                p2.wait_for("library", "document.querySelectorAll('.youtube .row').length === 2")
            finally:
                p2.stop()
        finally:
            p.stop()
            p.cleanup()


if __name__ == "__main__":
    unittest.main()
