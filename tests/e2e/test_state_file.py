"""The real program keeps its state file across restarts: a change made through a command is
saved by `quit`, read back at the next start, and a broken file is moved aside."""
import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from driver import Player  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")


def state_dir(player):
    return os.path.join(player.env["XDG_DATA_HOME"], "app.nuvra.player")


def wait_snapshot(player, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        r = player.call("main", "settings_snapshot")
        if r.get("ok") and r.get("value") is not None:
            return r["value"]
        time.sleep(0.1)
    raise AssertionError("settings_snapshot stayed null")


def quit_and_wait(player, timeout=30):
    return player.quit(timeout)


class StateFile(unittest.TestCase):
    def test_settings_survive_a_restart_through_quit(self):
        p = Player(BINARY).start()
        try:
            snap = wait_snapshot(p)
            self.assertEqual(snap, {"countdown": False, "shuffle": False, "repeat": False,
                                    "visual": 0, "peaks": True, "echo": True, "falloff": 1,
                                    "grip": 100, "round": False, "lang": "pl"})
            self.assertEqual(p.call("main", "slider_grip_set", {"value": 200})["value"], 150)
            self.assertEqual(p.call("main", "language_set", {"value": "en"})["value"], "en")
            self.assertEqual(p.call("main", "screen_kind_set", {"value": "tunnel"})["value"], "tunnel")
            self.assertEqual(quit_and_wait(p), 0)

            path = os.path.join(state_dir(p), "state.json")
            with open(path, "rb") as f:
                text = f.read().decode()
            self.assertTrue(text.startswith('{\n  "entries": [],\n'), text[:80])
            self.assertTrue(text.endswith("\n}"))
            saved = json.loads(text)
            self.assertEqual(list(saved)[0], "entries")
            self.assertEqual(list(saved)[-1], "skin")
            self.assertEqual(len(saved), 39)
            self.assertEqual((saved["grip"], saved["lang"], saved["screen"]), (150, "en", "tunnel"))
            self.assertIsNotNone(saved["main"])
            self.assertFalse(os.path.exists(path + ".tmp"))

            p2 = Player(BINARY, home=p.home).start()
            try:
                snap = wait_snapshot(p2)
                self.assertEqual((snap["grip"], snap["lang"]), (150, "en"))
                self.assertEqual(p2.call("main", "screen_kind")["value"], "tunnel")
            finally:
                p2.stop()
        finally:
            p.stop()
            p.cleanup()

    def test_a_broken_file_is_moved_aside_and_defaults_are_used(self):
        p = Player(BINARY)
        try:
            os.makedirs(state_dir(p), exist_ok=True)
            with open(os.path.join(state_dir(p), "state.json"), "w") as f:
                f.write('{"grip": 130, "grip": 140}')
            p.start()
            self.assertEqual(wait_snapshot(p)["grip"], 100)
            with open(os.path.join(state_dir(p), "state.json.broken")) as f:
                self.assertEqual(f.read(), '{"grip": 130, "grip": 140}')
            self.assertIn("nie rozumiem", p.output())
        finally:
            p.stop()
            p.cleanup()


if __name__ == "__main__":
    unittest.main()
