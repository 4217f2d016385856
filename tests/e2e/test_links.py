"""Addresses that leave the program: only a link the user follows in our own page opens the
browser; the maker's pages and the file manager through their commands; page messages that the
strict reader refuses."""
import http.server
import json
import os
import subprocess
import sys
import threading
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
from driver import Player  # noqa: E402
from fake_servers import FixedPage  # noqa: E402
from desktop import LinkRecorder, click_element, wait_until  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")


class FramePage(FixedPage):
    """A page of another origin that, from script and without any user action, follows links to
    every kind of address, then tells its parent it is done."""
    BODY = b"""<!doctype html><meta charset="utf-8"><body><script>
    const follow = (href, target) => {
      const a = document.createElement('a');
      a.href = href;
      if (target) a.target = target;
      document.body.appendChild(a);
      a.click();
    };
    const here = location.origin;
    follow('nuvratest:frame-scheme');
    follow('nuvra://plugin/install?id=frame');
    follow(here + '/frame-link');
    follow(here + '/frame-blank', '_blank');
    follow('nuvratest:frame-blank', '_blank');
    try { window.open(here + '/frame-open'); } catch (e) {}
    try { window.top.open(here + '/frame-top-open'); } catch (e) {}
    setTimeout(() => parent.postMessage({frameDone: true}, '*'), 300);
    </script>"""


class Links(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.player = Player(BINARY)
        cls.recorder = LinkRecorder(cls.player)
        cls.player.start()
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), FramePage)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.origin = "http://127.0.0.1:%d" % cls.server.server_address[1]

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.player.stop()
        cls.player.cleanup()

    def put_link(self, element_id, href, target=None):
        """A visible link at the top left corner of the main window's page."""
        self.player.eval("main", """(() => { const a = document.createElement('a');
            a.id = %s; a.href = %s; %s a.textContent = 'link';
            a.style.cssText = 'position:fixed;left:4px;top:4px;width:120px;height:40px;display:block;' +
                              'z-index:99999;background:#fff;color:#000';
            document.body.appendChild(a); return true; })()""" % (
            json.dumps(element_id), json.dumps(href),
            ("a.target = %s;" % json.dumps(target)) if target else ""))

    def remove(self, element_id):
        self.player.eval("main", "document.getElementById(%s).remove(), true" % json.dumps(element_id))

    def test_only_a_user_click_on_a_web_link_of_our_page_opens_the_browser(self):
        # A frame of another origin follows links from script: nothing may be launched.
        self.player.eval("main", """new Promise((resolve) => {
            window.addEventListener('message', (ev) => { if (ev.data && ev.data.frameDone) resolve(true); });
            const f = document.createElement('iframe');
            f.src = %s;
            document.body.appendChild(f);
        })""" % json.dumps(self.origin + "/frame"))
        # Our own page following links from script, without a user action: nothing either.
        self.player.eval("main", """(() => { for (const [href, target] of [[%s, null], [%s, '_blank'],
            ['nuvratest:page-script', null]]) { const a = document.createElement('a'); a.href = href;
            if (target) a.target = target; document.body.appendChild(a); a.click(); a.remove(); }
            return true; })()""" % (json.dumps(self.origin + "/page-script"),
                                    json.dumps(self.origin + "/page-script-blank")))
        # A user's click on a link of another scheme in our page opens nothing.
        self.put_link("scheme", "nuvratest:user-click")
        click_element(self.player, "main", "#scheme")
        self.remove("scheme")
        # A user's clicks on web links of our page open the browser, in the order clicked.
        for name, target in (("user-click", None), ("user-click-blank", "_blank")):
            self.put_link(name, self.origin + "/" + name, target)
            click_element(self.player, "main", "#" + name)
            self.recorder.wait_for(self.origin + "/" + name)
            self.remove(name)
        self.assertEqual(self.recorder.launched(),
                         [self.origin + "/user-click", self.origin + "/user-click-blank"])
        # The page itself stayed where it was.
        self.assertEqual(self.player.eval("main", "location.protocol"), "nuvra-app:")

    def test_the_makers_pages_open_through_the_about_window_and_the_command(self):
        self.assertTrue(self.player.call("main", "show_about")["ok"])
        self.player.wait_for("about", "document.querySelector('.about a')")
        wait_until(lambda: self.player.windows().get("about", {}).get("visible"), what="the about window")
        before = len(self.recorder.launched())
        click_element(self.player, "about", ".about a")
        self.recorder.wait_for("https://nuvra.app/")
        self.assertEqual(self.recorder.launched()[before:], ["https://nuvra.app/"])
        for args, opened in (({"target": "terms", "lang": "de"}, "https://nuvra.app/en/terms"),
                             ({"target": "privacy"}, "https://nuvra.app/prywatnosc"),
                             ({"target": "email", "lang": "en"}, "mailto:kontakt@nuvra.app")):
            r = self.player.call("main", "about_open", args)
            self.assertEqual(r, {"ok": True, "value": None})
            self.recorder.wait_for(opened)
        r = self.player.call("main", "about_open", {"target": "SITE"})
        self.assertEqual(r, {"ok": False, "error": "nieznany odnośnik"})

    def test_reveal_without_a_file_manager_opens_the_folder(self):
        folder = os.path.join(self.player.home, "music \"quoted\"")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "a.wav")
        open(path, "wb").close()
        r = self.player.call("main", "reveal", {"path": path})
        self.assertEqual(r, {"ok": True, "value": None})
        # The desktop hands a local folder to its application as a path (or as a file address).
        as_uri = "file://" + folder.replace(" ", "%20").replace('"', "%22")
        opened = wait_until(lambda: [u for u in self.recorder.launched() if u in (folder, as_uri)],
                            what="the folder to be opened")
        self.assertEqual(len(opened), 1, self.recorder.launched())
        r = self.player.call("main", "reveal", {"path": "relative.wav"})
        self.assertFalse(r["ok"])
        self.assertTrue(r["error"].startswith("nie mogę otworzyć Eksploratora: "), r)

    def test_reveal_asks_the_file_manager_on_the_bus_to_show_the_file(self):
        shown = os.path.join(self.player.home, "shown.txt")
        manager = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "fake_file_manager.py"),
                                    shown], stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(manager.stdout.readline().strip(), "ready")
            folder = os.path.join(self.player.home, "zażółć \"x\"")
            os.makedirs(folder, exist_ok=True)
            path = os.path.join(folder, "b.wav")
            open(path, "wb").close()
            before = list(self.recorder.launched())
            r = self.player.call("main", "reveal", {"path": path})
            self.assertEqual(r, {"ok": True, "value": None})
            uris = wait_until(lambda: os.path.exists(shown) and open(shown).read().split(), what="ShowItems")
            self.assertEqual(uris, ["file://" + urllib.parse.quote(path)])
            self.assertEqual(self.recorder.launched(), before)  # and no folder opened besides
        finally:
            manager.terminate()
            manager.wait()

    def test_page_messages_go_through_the_strict_reader(self):
        before = self.player.call("main", "clock_countdown")["value"]
        cases = (
            # A value nested 100,000 deep once overflowed the main thread's stack.
            ("'{\"cmd\":\"set_clock_countdown\",\"args\":{\"value\":' + '['.repeat(100000) + ']'.repeat(100000) + '}}'",
             "invalid args for command `set_clock_countdown`: nesting deeper than"),
            ("'{\"cmd\":\"set_clock_countdown\",\"args\":{\"value\":true,\"value\":false}}'",
             "invalid args for command `set_clock_countdown`: duplicate key `value`"),
            ("'{\"cmd\":\"set_clock_countdown\",\"args\":{\"value\":true},\"cmd\":\"quit\"}'",
             "invalid args for command `set_clock_countdown`: duplicate key `cmd`"),
            ("'{\"op\":\"plugin:window|minimize\",\"args\":{\"label\":\"main\",\"label\":\"tube\"}}'",
             "nieprawidłowa wiadomość: duplicate key `label`"),
            ("'[' .repeat(100000)", "nieprawidłowa wiadomość: nesting deeper than"),
        )
        for body, error in cases:
            r = self.player.eval("main", "window.__NUVRA__.post(%s).then(JSON.parse)" % body)
            self.assertFalse(r["ok"], body)
            self.assertTrue(r["error"].startswith(error), (body, r))
        self.assertEqual(self.player.call("main", "clock_countdown")["value"], before)
        self.assertFalse(self.player.windows()["main"]["minimized"])


if __name__ == "__main__":
    unittest.main()
