"""The native folder dialog as a person uses it: it opens in a real folder (never in "Recent",
where a typed path does nothing), the music folder first, and then where the user was last."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from driver import Player  # noqa: E402
from desktop import key, shown_windows, wait_focused, wait_until  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")
TITLE = "Wybierz katalog do testu"


class FolderDialog(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.player = Player(BINARY)
        home = cls.player.home
        cls.music = os.path.join(home, "Muzyka")
        cls.blue = os.path.join(home, "Albums", "Blue")
        os.makedirs(cls.music)
        os.makedirs(cls.blue)
        with open(os.path.join(cls.player.env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as f:
            f.write('XDG_MUSIC_DIR="%s"\n' % cls.music)
        cls.player.start()

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()

    def open_dialog(self):
        self.player.eval("main", """(() => { window.__picked = undefined;
            window.__NUVRA__.post(JSON.stringify({op: 'plugin:dialog|open', args: {title: %r, directory: true}}))
              .then((r) => { window.__picked = JSON.parse(r); });
            return true; })()""" % TITLE)
        wait_focused(TITLE)

    def picked(self):
        answer = wait_until(lambda: self.player.eval("main", "window.__picked === undefined ? null : window.__picked"),
                            what="the dialog's answer")
        self.assertTrue(answer["ok"], answer)
        wait_until(lambda: not shown_windows(TITLE), what="the dialog to close")
        return answer["value"]

    def test_the_dialog_starts_in_the_music_folder_takes_a_typed_path_and_remembers_it(self):
        # Open at once: the folder the dialog shows is the one chosen.
        self.open_dialog()
        key("Return")
        self.assertEqual(self.picked(), [self.music])
        # A typed path works straight away.
        self.open_dialog()
        key("ctrl+l")
        subprocess.run(["xdotool", "type", "--delay", "15", self.blue + "/"], check=True)
        key("Return")
        self.assertEqual(self.picked(), [self.blue])
        # The next dialog starts where the user was, beside the folder chosen last.
        self.open_dialog()
        key("Return")
        self.assertEqual(self.picked(), [os.path.dirname(self.blue)])


if __name__ == "__main__":
    unittest.main()
