"""Files that are not what a program expects: container tags that are not UTF-8 and file names that
are not UTF-8 reach the queue, survive a save and a restart, and still open; the test driver
itself survives a page answer that comes after it stopped waiting."""
import json
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from driver import Player  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")
REPLACEMENT = "\ufffd"


def state_file(player):
    return os.path.join(player.env["XDG_DATA_HOME"], "app.nuvra.player", "state.json")


def wait_queue(player, count, timeout=60):
    deadline = time.time() + timeout
    view = None
    while time.time() < deadline:
        view = player.call("main", "playlist_view")
        if view.get("ok") and len(view["value"]["entries"]) >= count:
            return view["value"]
        time.sleep(0.1)
    raise AssertionError("the queue did not reach %d entries: %s" % (count, view))


class HostileFiles(unittest.TestCase):
    def test_invalid_utf8_tags_and_names_survive_a_save_and_a_restart(self):
        p = Player(BINARY)
        try:
            music = os.path.join(p.home, "music").encode()
            os.makedirs(music)
            mka = os.path.join(music, b"bad.mka")
            subprocess.run([b"ffmpeg", b"-v", b"error", b"-f", b"lavfi", b"-i", b"sine=d=1",
                            b"-metadata", b"TITLE=a\xffb", b"-metadata", b"ARTIST=\xe2\x82",
                            b"-f", b"matroska", b"-y", mka], check=True)
            raw_name = os.path.join(music, b"caf\xe9.wav")  # Latin-1, not UTF-8
            subprocess.run([b"sox", b"-n", b"-r", b"44100", b"-c", b"2", raw_name, b"trim", b"0", b"1"],
                           check=True)
            p.start()

            added = p.call("main", "playlist_add", {"paths": [mka.decode()]})
            self.assertTrue(added["ok"], added)
            self.assertEqual(added["value"]["entries"][0]["title"],
                             "%s \u2014 a%sb" % (REPLACEMENT * 2, REPLACEMENT))
            self.assertTrue(p.call("main", "playlist_add", {"paths": [music.decode()]})["ok"])
            queue = wait_queue(p, 3)
            paths = [e["path"] for e in queue["entries"]]
            titles = [e["title"] for e in queue["entries"]]
            self.assertEqual(titles[1], titles[0])  # the folder's copy of the same file
            self.assertEqual(titles[2], "caf" + REPLACEMENT)
            odd = paths[2]
            self.assertNotEqual(odd, raw_name.decode(errors="replace"), "the name keeps its bytes")

            # The path the page holds opens the file it came from.
            loaded = p.call("main", "audio_load", {"path": odd})
            self.assertTrue(loaded["ok"], loaded)
            self.assertEqual(loaded["value"]["sample_rate"], 44100)
            p.call("main", "audio_stop")
            self.assertEqual(p.call("main", "slider_grip_set", {"value": 130})["value"], 130)
            self.assertEqual(p.quit(), 0)
            self.assertNotIn("nie mogę złożyć stanu do zapisu", p.output())

            with open(state_file(p), "rb") as f:
                saved = json.loads(f.read().decode("utf-8"))  # strict: valid UTF-8 throughout
            self.assertEqual([e["path"] for e in saved["entries"]], paths)
            self.assertEqual(saved["grip"], 130)

            p2 = Player(BINARY, home=p.home).start()
            try:
                again = wait_queue(p2, 3)
                self.assertEqual([e["path"] for e in again["entries"]], paths)
                self.assertEqual([e["title"] for e in again["entries"]], titles)
                self.assertEqual(p2.call("main", "settings_snapshot")["value"]["grip"], 130)
                self.assertTrue(p2.call("main", "audio_load", {"path": odd})["ok"])
                p2.call("main", "audio_stop")
            finally:
                p2.stop()
        finally:
            p.stop()
            p.cleanup()

    def test_a_fifo_with_an_audio_name_is_refused_at_once(self):
        p = Player(BINARY)
        try:
            pipe = os.path.join(p.home, "pipe.mp3")
            os.mkfifo(pipe)
            tone = os.path.join(p.home, "tone.wav")
            subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", tone, "trim", "0", "1"], check=True)
            p.start()
            loaded = p.call("main", "audio_load", {"path": pipe})
            self.assertFalse(loaded["ok"])
            self.assertEqual(loaded["error"], "nie mogę otworzyć %s: to nie jest zwykły plik" % pipe)
            self.assertEqual(p.call("main", "tags_read", {"path": pipe})["value"],
                             {"artist": "", "title": "", "album": "", "year": "", "genre": "", "track": ""})
            written = p.call("main", "tags_write", {"path": pipe, "tags": {"title": "x"}})
            self.assertEqual(written.get("error"), "nie mogę otworzyć pliku: to nie jest zwykły plik")
            # The engine is free for the next load.
            self.assertTrue(p.call("main", "audio_load", {"path": tone})["ok"])
            p.call("main", "audio_stop")
        finally:
            p.stop()
            p.cleanup()

    def test_the_driver_survives_an_answer_after_its_wait(self):
        p = Player(BINARY, env={"NUVRA_TEST_DRIVER_WAIT_MS": "400"}).start()
        try:
            late = p.request({"op": "eval", "label": "main",
                              "js": "new Promise(r => setTimeout(() => { window.__late = true; r(1); }, 2000))"})
            self.assertEqual(late, {"ok": False, "error": "timeout"})
            p.wait_for("main", "window.__late === true", timeout=60)
            # The answer came after the wait had ended; the program is still there and answering.
            self.assertIsNone(p.proc.poll(), p.output())
            self.assertEqual(p.eval("main", "1 + 1"), 2)
        finally:
            p.stop()
            p.cleanup()


if __name__ == "__main__":
    unittest.main()
