"""The language menu names every language in its own script; the install step brings fonts that
draw them (Japanese, Korean, Chinese, Hindi), so no name shows as boxes."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from driver import Player  # noqa: E402
from desktop import wait_until  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")
SHOTS = os.environ.get("NUVRA_SHOTS", "/tmp/nuvra-shots")


def covered(character):
    """Whether an installed font has a glyph for the character."""
    out = subprocess.run(["fc-list", ":charset=%x" % ord(character), "family"], capture_output=True, text=True)
    return bool(out.stdout.strip())


class LanguageMenu(unittest.TestCase):
    def test_every_language_name_has_a_font(self):
        player = Player(BINARY).start()
        try:
            self.assertTrue(player.call("main", "options_show", {"tab": "program"})["ok"])
            player.wait_for("options", "document.querySelectorAll('select option').length === 13")
            names = player.eval("options", "[...document.querySelectorAll('select option')].map(o => o.textContent)")
            scripts = {"ja": "日本語", "ko": "한국어", "hi": "हिन्दी", "zh-TW": "中文"}
            joined = "".join(names)
            for code, sample in scripts.items():
                self.assertTrue(any(ch in joined for ch in sample), (code, names))
            missing = sorted({ch for ch in joined if not ch.isspace() and not covered(ch)})
            self.assertEqual(missing, [], names)
            wait_until(lambda: player.windows().get("options", {}).get("visible"), what="the options window")
            os.makedirs(SHOTS, exist_ok=True)
            player.snapshot("options", os.path.join(SHOTS, "options-languages.png"))
        finally:
            player.stop()
            player.cleanup()


if __name__ == "__main__":
    unittest.main()
