"""The real program plays: a local file and an HTTP stream reach the sound server. The decoding
framework and the HTTP client are opened on first use, so this is where a broken loader shows."""
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop import DRAWN_RECT, click_element, wait_until  # noqa: E402
from driver import Player  # noqa: E402
import sound  # noqa: E402
from sound import loudness  # noqa: E402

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


class FilesWithoutAStatedLength(unittest.TestCase):
    """Files that state no length (a CBR MP3 without a frame-count header, ADTS) play as a stream
    does, and a PCM CAF's frame count is read: each one sounds at the sink when the track before it
    ends and when its row is double-clicked, and its own end moves the queue on. The tracks between
    them are silent, so whatever the sink plays comes from these files."""

    @classmethod
    def setUpClass(cls):
        cls.player = Player(BINARY).start()
        home = cls.player.home

        def made(name, *command):
            path = os.path.join(home, name)
            subprocess.run([part.replace("{out}", path) for part in command], check=True)
            return path

        sine = ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=6", "-ac", "2"]
        cls.unknown = {
            "mp3": made("cbr.mp3", *sine, "-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0", "{out}"),
            "aac": made("adts.aac", *sine, "-c:a", "aac", "-f", "adts", "{out}"),
            "caf": made("pcm.caf", "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "{out}", "synth", "6", "sine", "440"),
        }
        queue = []
        for n, kind in enumerate(("mp3", "aac", "caf")):
            queue.append(made("quiet%d.flac" % n, "sox", "-n", "-r", "44100", "-c", "2", "{out}", "trim", "0", "1"))
            queue.append(cls.unknown[kind])
        queue.append(made("quiet-end.flac", "sox", "-n", "-r", "44100", "-c", "2", "{out}", "trim", "0", "1"))
        cls.queue = queue
        added = cls.player.call("main", "playlist_add", {"paths": queue})
        assert added["ok"], added
        wait_until(lambda: len(cls.view()["entries"]) == len(queue), 60, "the files in the queue")
        cls.player.call("main", "playlist_toggle")
        cls.player.wait_for("playlist", "document.querySelectorAll('.row').length === %d" % len(queue), timeout=60)

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()

    @classmethod
    def view(cls):
        return cls.player.call("main", "playlist_view")["value"]

    def double_click_row(self, index):
        p = self.player
        rect = p.eval("playlist", "%s(document.querySelectorAll('.row')[%d])" % (DRAWN_RECT, index))
        w = p.windows()["playlist"]
        x, y = w["x"] + rect["x"] + rect["width"] / 2, w["y"] + rect["y"] + rect["height"] / 2
        subprocess.run(["xdotool", "mousemove", "--sync", str(int(x)), str(int(y)),
                        "click", "--repeat", "2", "--delay", "80", "1"], check=True)

    def sounds_while_current(self, index):
        """Waits for sound at the sink's monitor while the entry is the current one."""
        def heard():
            if self.view()["current"] != index:
                return None
            level = loudness(0.3)
            return level if level > 0.02 and self.view()["current"] == index else None
        wait_until(heard, 60, "sound from %s" % self.queue[index])

    def test_files_without_a_length_play_from_a_double_click_and_after_the_track_before(self):
        lengths = {e["path"]: e["duration"] for e in self.view()["entries"]}
        self.assertIsNone(lengths[self.unknown["mp3"]])
        self.assertIsNone(lengths[self.unknown["aac"]])
        self.assertEqual(lengths[self.unknown["caf"]], 6.0)  # 264,600 frames
        rows = self.player.eval("playlist", "[...document.querySelectorAll('.row .time')].map(e => e.textContent)")
        self.assertEqual(rows, ["00:01", "--:--", "00:01", "--:--", "00:01", "00:06", "00:01"])

        # A double click on each row plays it at once, with its clock running and its length on
        # the display only where the file states one. Each file lasts long enough for the next
        # double click to come while it still plays.
        main_text = "document.querySelector(%r).textContent.trim()"
        for index, total in ((1, "TOTAL --:--"), (3, "TOTAL --:--"), (5, "TOTAL 00:06")):
            self.double_click_row(index)
            self.sounds_while_current(index)
            wait_until(lambda: self.player.eval("main", main_text % ".clock") not in ("00:00", "--:--"), 60,
                       "the clock of %s to run" % self.queue[index])
            self.assertEqual(self.player.eval("main", main_text % ".info .line span"), total)

        # From the first silent track, each file is reached by the end of the one before it, and
        # its own end moves the queue on to the next.
        self.double_click_row(0)
        for index in (1, 3, 5):
            self.sounds_while_current(index)
            wait_until(lambda: self.view()["current"] == index + 1, 60, "the end of %s" % self.queue[index])


class FirstPlay(unittest.TestCase):
    """Files named on the command line are queued with none of them current: the first press of
    Play starts the queue, as a newcomer expects."""

    def test_play_pressed_after_starting_with_files_plays_the_first_of_them(self):
        home = tempfile.mkdtemp(prefix="nuvra-e2e-")
        files = [os.path.join(home, name) for name in ("a.flac", "b.flac")]
        for path, pitch in zip(files, ("440", "660")):
            subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", path, "synth", "30", "sine", pitch], check=True)
        player = Player(BINARY, args=files, home=home)
        try:
            player.start()
            queued = wait_until(lambda: (lambda v: v if len(v["entries"]) == 2 else None)(
                player.call("main", "playlist_view")["value"]), 60, "the two files queued")
            self.assertIsNone(queued["current"])
            player.wait_for("main", "document.querySelector('button[aria-label=\"Odtwarzaj\"]')")
            click_element(player, "main", 'button[aria-label="Odtwarzaj"]')
            wait_until(lambda: player.call("main", "playlist_view")["value"]["current"] == 0, 60, "a.flac current")
            state = wait_until(lambda: (lambda s: s if s["playing"] and s["position"] > 0.3 else None)(
                player.call("main", "audio_state")["value"]), 60, "a.flac to play")
            self.assertTrue(state["playing"], state)
            wait_until(lambda: loudness() > 0.05, 30, "the tone at the sink")
        finally:
            player.stop()
            player.cleanup()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class PrivateSoundServer:
    """A PulseAudio server started as the test session starts its own (the same null sinks), in a
    folder of its own, so that a test can kill it and start it again without touching the server
    the other tests play to."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="nuvra-pulse-")
        self.address = "unix:" + os.path.join(self.folder, "native")
        self.proc = None

    def start(self):
        env = dict(os.environ, PULSE_RUNTIME_PATH=self.folder, PULSE_STATE_PATH=os.path.join(self.folder, "state"))
        env.pop("PULSE_SERVER", None)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)  # the session's server holds its name on the bus
        self.proc = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-n",
             "--load=module-native-protocol-unix",
             "--load=module-null-sink sink_name=nuvra_a sink_properties=device.description=NuvraA rate=48000",
             "--load=module-null-sink sink_name=nuvra_b sink_properties=device.description=NuvraB rate=44100",
             "--load=module-always-sink"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: subprocess.run(["pactl", "-s", self.address, "info"], capture_output=True).returncode == 0,
                   30, "the private sound server to answer")

    def kill(self):
        if self.proc:
            self.proc.kill()
            self.proc.wait()
            self.proc = None

    def cleanup(self):
        self.kill()
        shutil.rmtree(self.folder, ignore_errors=True)


class SoundServerRestart(unittest.TestCase):
    """The sound server is killed during playback and started again: the track plays on where it
    was, and the main window's clock runs on with it, without a Play or another track."""

    def test_playback_comes_back_after_the_sound_server_restarts(self):
        server = PrivateSoundServer()
        player = Player(BINARY, env={"PULSE_SERVER": server.address})
        try:
            server.start()
            player.start()
            tone = os.path.join(player.home, "tone.wav")
            subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", tone, "synth", "60", "sine", "440"], check=True)
            self.assertTrue(player.call("main", "playlist_add", {"paths": [tone]})["ok"])
            wait_until(lambda: player.call("main", "playlist_view")["value"]["entries"], 30, "the queued track")
            self.assertTrue(player.call("main", "playlist_select", {"index": 0})["ok"])
            wait_until(lambda: self.clock(player) >= 2, 60, "the clock to run")
            server.kill()
            killed_at = player.call("main", "audio_state")["value"]["position"]
            wait_until(lambda: "błąd strumienia audio" in player.output(), 60, "the stream's failure to be seen")
            server.start()
            wait_until(lambda: sound.loudness(0.3, server.address) > 0.3, 60, "sound at the sink again")
            state = player.call("main", "audio_state")["value"]
            self.assertTrue(state["playing"], state)
            self.assertGreaterEqual(state["position"], killed_at, "the track started over")
            self.assertLess(state["position"], killed_at + 30, state)
            # The window reads the moved track again: its clock runs on past where the server went away.
            wait_until(lambda: self.clock(player) >= int(killed_at) + 2, 60, "the window's clock to run on")
        finally:
            player.stop()
            player.cleanup()
            server.cleanup()

    @staticmethod
    def clock(player):
        """The seconds the main window's clock shows."""
        text = player.eval("main", "document.querySelector('.clock').textContent.trim()")
        minutes, seconds = text.split(":")[-2:]
        return int(minutes) * 60 + int(seconds)


class PlayRightAtStart(unittest.TestCase):
    """A play chosen while the main window's page still loads (from another window, say) is not
    lost: the main window plays it once its page is up."""

    def test_a_play_chosen_while_the_main_page_loads_plays(self):
        player = Player(BINARY)
        try:
            tone = os.path.join(player.home, "tone.wav")
            subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", tone, "synth", "30", "sine", "440"], check=True)
            folder = os.path.join(player.env["XDG_DATA_HOME"], "app.nuvra.player")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "state.json"), "w") as f:
                json.dump({"entries": [{"path": tone, "title": "Ton", "duration": 30, "source": "local"}]}, f)
            player.start(wait_ready=False)
            # The choice goes in as soon as the page takes a command, before its module has
            # mounted whenever the machine lets it.
            wait_until(lambda: self.page_takes_commands(player), 60, "the main page to take a command")
            self.assertTrue(player.call("main", "playlist_select", {"index": 0})["ok"])
            wait_until(lambda: player.call("main", "audio_state")["value"]["playing"], 60, "the chosen entry to play")
            player.wait_ready("main")
            state = wait_until(lambda: (lambda s: s if s["position"] >= 1 else None)(
                player.call("main", "audio_state")["value"]), 60, "the entry to keep playing")
            self.assertTrue(state["playing"], state)
        finally:
            player.stop()
            player.cleanup()

    @staticmethod
    def page_takes_commands(player):
        try:
            return player.eval("main", "!!window.__NUVRA__")
        except RuntimeError:
            return False


if __name__ == "__main__":
    unittest.main()
