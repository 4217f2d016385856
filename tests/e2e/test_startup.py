"""The real program under Xvfb: start-up, the main window, the page from the executable, the gate,
a second launch and a start-up failure."""
import http.server
import json
import os
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop import wait_until  # noqa: E402
from driver import Player  # noqa: E402
from fake_servers import FixedPage  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")
SHOTS = os.environ.get("NUVRA_SHOTS", "/tmp/nuvra-shots")


class StrangerPage(FixedPage):
    """A page of another origin that tries every way of reaching the native side."""
    BODY = b"""<!doctype html><meta charset="utf-8"><script>
    const report = (what) => parent.postMessage({stranger: what}, '*');
    const handlers = window.webkit && window.webkit.messageHandlers;
    report({hasHandlers: !!(handlers && handlers.nuvra), hasNuvra: !!window.__NUVRA__});
    try { if (handlers && handlers.nuvra) handlers.nuvra.postMessage(JSON.stringify({cmd:'set_clock_countdown',args:{value:true}})); } catch (e) {}
    parent.postMessage({__nuvra:'call', id: 999999, body: JSON.stringify({cmd:'set_clock_countdown',args:{value:true}})}, '*');
    parent.postMessage({__nuvra:'call', id: 999998, body: JSON.stringify({op:'plugin:window|minimize',args:{}})}, '*');
    </script>"""


class TitleReporter(StrangerPage):
    """A remote page that reports what it can reach in its title and then tries to call."""
    BODY = b"""<!doctype html><meta charset="utf-8"><script>
    const handlers = window.webkit && window.webkit.messageHandlers;
    try { if (handlers && handlers.nuvra) handlers.nuvra.postMessage(JSON.stringify({cmd:'set_clock_countdown',args:{value:true}})); } catch (e) {}
    window.postMessage({__nuvra:'call', id: 1, body: JSON.stringify({cmd:'set_clock_countdown',args:{value:true}})}, '*');
    document.title = JSON.stringify({hasHandlers: !!(handlers && handlers.nuvra), hasNuvra: !!window.__NUVRA__});
    </script>"""


class StartUp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(SHOTS, exist_ok=True)
        cls.player = Player(BINARY).start()

    @classmethod
    def tearDownClass(cls):
        code = cls.player.stop()
        cls.player.cleanup()

    def test_main_window_is_frameless_440_by_195_with_the_real_page(self):
        w = self.player.windows()["main"]
        self.assertEqual((w["width"], w["height"]), (440, 195))
        self.assertFalse(w["decorated"])
        self.assertTrue(w["visible"])
        self.assertEqual(self.player.eval("main", "document.querySelector('#app').dataset.window"), "main")
        self.assertEqual(self.player.eval("main", "location.protocol"), "nuvra-app:")
        self.assertEqual(self.player.eval("main", "document.characterSet"), "UTF-8")
        self.player.snapshot("main", os.path.join(SHOTS, "main.png"))

    def test_commands_and_framework_operations_from_our_page(self):
        r = self.player.call("main", "audio_extensions")
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["value"][:3], ["mp3", "mp2", "mp1"])
        r = self.player.call("main", "Quit")
        self.assertFalse(r["ok"])
        self.assertIn("Quit", r["error"])
        v = self.player.eval("main", "window.__NUVRA__.post(JSON.stringify({op:'plugin:app|version',args:{}})).then(JSON.parse)")
        self.assertEqual(v, {"ok": True, "value": "1.1.0"})
        v = self.player.eval("main", "window.__NUVRA__.post(JSON.stringify({op:'plugin:window|unminimize',args:{}})).then(JSON.parse)")
        self.assertFalse(v["ok"])

    def test_an_answer_reaches_the_page_before_an_event_the_program_sent_after_it(self):
        # The page asks for the version (answered at once) and for an event to itself, then keeps
        # its thread busy while the program answers the first and sends the event: both reach the
        # page together, and the page must take them in the order they were sent.
        probe = """new Promise((resolve) => {
            const seen = [];
            const inner = window.__nuvra_event;
            window.__nuvra_event = (n, p, s) => { if (n === 'test:order') seen.push('event'); else inner(n, p, s); };
            const post = (m) => window.__NUVRA__.post(JSON.stringify(m));
            const answered = post({op: 'plugin:app|version', args: {}}).then(() => seen.push('answer'));
            const emitted = post({op: 'plugin:event|emit_to', args: {target: 'main', event: 'test:order', payload: null}});
            window.addEventListener('message', function busy(ev) {
                if (ev.data !== 'test:busy') return;
                window.removeEventListener('message', busy);
                const until = performance.now() + 400;
                while (performance.now() < until) {}
            });
            window.postMessage('test:busy', '*');
            Promise.all([answered, emitted]).then(() => {
                const wait = () => seen.length >= 2 ? (window.__nuvra_event = inner, resolve(seen)) : setTimeout(wait, 10);
                wait();
            });
        })"""
        for _ in range(5):
            self.assertEqual(self.player.eval("main", probe), ["answer", "event"])

    def test_a_frame_of_another_origin_reaches_nothing(self):
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), StrangerPage)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            before = self.player.call("main", "clock_countdown")
            url = "http://127.0.0.1:%d/" % server.server_address[1]
            report = self.player.eval("main", """new Promise((resolve) => {
                const seen = [];
                window.addEventListener('message', (ev) => { if (ev.data && ev.data.stranger) seen.push(ev.data.stranger); });
                const f = document.createElement('iframe');
                f.src = %s;
                document.body.appendChild(f);
                setTimeout(() => resolve(seen), 1500);
            })""" % json.dumps(url))
            self.assertEqual(report, [{"hasHandlers": False, "hasNuvra": False}])
            after = self.player.call("main", "clock_countdown")
            self.assertEqual(before, after)
            self.assertFalse(self.player.windows()["main"]["minimized"])
        finally:
            server.shutdown()

    def test_a_remote_page_in_a_child_view_reaches_nothing(self):
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), TitleReporter)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            before = self.player.call("main", "clock_countdown")
            url = "http://127.0.0.1:%d/" % server.server_address[1]
            self.assertTrue(self.player.request({"op": "child", "label": "main", "url": url})["ok"])
            deadline = time.time() + 15
            title = ""
            while time.time() < deadline and not title.startswith("{"):
                title = self.player.request({"op": "child_title"})["value"]
                time.sleep(0.1)
            self.assertEqual(json.loads(title), {"hasHandlers": False, "hasNuvra": False})
            time.sleep(0.5)
            self.assertEqual(self.player.call("main", "clock_countdown"), before)
        finally:
            server.shutdown()

    def test_a_second_launch_hands_its_files_over_and_exits_0(self):
        folder = os.path.join(self.player.home, "elsewhere")
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", os.path.join(folder, "tone.wav"),
                        "synth", "1", "sine", "440"], check=True)
        self.player.call("main", "playlist_clear")
        r = subprocess.run([BINARY, "--flag", "tone.wav", "missing.mp3"], env=self.player.env, cwd=folder,
                           capture_output=True, timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)
        deadline = time.time() + 15
        entries = []
        while time.time() < deadline and not entries:
            entries = self.player.call("main", "playlist_view")["value"]["entries"]
            time.sleep(0.1)
        self.assertEqual([e["path"] for e in entries], [os.path.join(folder, "tone.wav")])
        self.assertEqual(entries[0]["source"], "local")

    def test_a_second_launch_with_bytes_that_are_no_text_leaves_the_first_playing(self):
        # What a terminal, a chat client or a launcher may pass on as it came: links and names
        # holding bytes that are not UTF-8, alone (the link road) and among other arguments.
        cases = [
            [b"nuvra://skin/install?url=x\xc5%9a"],
            [b"nuvra://plugin/install?url=\xff\xfe"],
            [b"NUVRA://skin/\xc5"],
            [b"nuvra://skin/install?url=x\xc5", b"--\xff", b"caf\xe9.wav"],
            [b"\xc5\x9a\xc5.wav"],
        ]
        tone = os.path.join(self.player.home, "long-tone.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", tone, "synth", "120", "sine", "440"], check=True)
        self.assertTrue(self.player.call("main", "audio_load", {"path": tone})["ok"])
        self.assertTrue(self.player.call("main", "audio_play")["ok"])
        try:
            for args in cases:
                with self.subTest(args=args):
                    before = self.player.call("main", "audio_state")["value"]["position"]
                    r = subprocess.run([BINARY.encode(), *args], env=self.player.env, cwd=self.player.home,
                                       capture_output=True, timeout=30)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertIsNone(self.player.proc.poll(), self.player.output()[-2000:])
                    state = wait_until(lambda: (lambda s: s if s["playing"] and s["position"] > before + 0.3
                                                else None)(self.player.call("main", "audio_state")["value"]),
                                       30, "the first player to keep playing")
                    self.assertTrue(state["playing"], state)
        finally:
            self.player.call("main", "audio_stop")


class StartUpFailure(unittest.TestCase):
    def test_an_injected_failure_exits_101_before_any_window(self):
        p = Player(BINARY, env={"NUVRA_TEST_FAIL_STARTUP": "nie mogę uruchomić mostu Spotify: test"})
        try:
            r = subprocess.run([BINARY], env=p.env, capture_output=True, timeout=30)
            self.assertEqual(r.returncode, 101)
            self.assertIn("nie mogę uruchomić mostu Spotify", r.stderr.decode())
            self.assertFalse(os.path.exists(p.sock_path))
        finally:
            p.cleanup()

    def test_a_youtube_bridge_that_cannot_listen_ends_the_start_up_with_its_message(self):
        # 192.0.2.1 is an address of no interface here: the bind fails as a busy loopback would.
        p = Player(BINARY, env={"NUVRA_TEST_YOUTUBE_BRIDGE_HOST": "192.0.2.1"})
        try:
            r = subprocess.run([BINARY], env=p.env, capture_output=True, timeout=30)
            self.assertEqual(r.returncode, 101)
            self.assertIn("nie mogę uruchomić mostu YouTube: nie mogę uruchomić mostu YouTube: ", r.stderr.decode())
            self.assertFalse(os.path.exists(p.sock_path))
        finally:
            p.cleanup()


if __name__ == "__main__":
    unittest.main()
