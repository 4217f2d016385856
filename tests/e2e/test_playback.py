"""The real program plays: a local file and an HTTP stream reach the sound server. The decoding
framework and the HTTP client are opened on first use, so this is where a broken loader shows."""
import functools
import http.server
import os
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from driver import Player  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")


class Playback(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.player = Player(BINARY).start()
        cls.tone = os.path.join(cls.player.home, "tone.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", cls.tone, "synth", "4", "sine", "440"], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()

    def tearDown(self):
        self.player.call("main", "audio_stop")

    def play_until_it_moves(self, path):
        loaded = self.player.call("main", "audio_load", {"path": path})
        self.assertTrue(loaded["ok"], loaded)
        self.assertEqual(loaded["value"]["sample_rate"], 44100)
        self.assertTrue(self.player.call("main", "audio_play")["ok"])
        deadline = time.time() + 30
        state = {}
        while time.time() < deadline:
            state = self.player.call("main", "audio_state")["value"]
            if state["playing"] and state["position"] >= 1:
                break
            time.sleep(0.1)
        self.assertTrue(state["playing"], state)
        self.assertGreaterEqual(state["position"], 1, state)
        streams = subprocess.run(["pactl", "list", "sink-inputs", "short"], capture_output=True, text=True).stdout
        self.assertIn("protocol-native", streams)

    def test_a_local_file_plays_through_the_sound_server(self):
        self.play_until_it_moves(self.tone)

    def test_an_http_stream_plays_through_the_sound_server(self):
        handler = functools.partial(QuietHandler, directory=self.player.home)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            self.play_until_it_moves("http://127.0.0.1:%d/tone.wav" % server.server_port)
        finally:
            server.shutdown()

    def test_an_unreachable_stream_says_so(self):
        r = self.player.call("main", "audio_load", {"path": "http://127.0.0.1:9/none.mp3"})
        self.assertFalse(r["ok"])
        self.assertIn("nie mogę połączyć się z http://127.0.0.1:9/none.mp3", r["error"])


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


if __name__ == "__main__":
    unittest.main()
