"""The screen window's visualisations as a person sees them: each built-in kind and the presets of
an installed visual pack (a 2D one and a shader scene) drawn from a playing track, every picture
moving while the music plays and standing still while it is paused; "random" shows a real preset;
the arrow keys page through the families and wrap round; a kind the backend lists as hung is
refused with the notice and the current kind kept. WebGL2 runs on the processor here, which only a
test build started with NUVRA_TEST_SOFTWARE_GL=1 allows. Without that, as for a user without a
graphics card, a scene kind shows the moving logo; and a pack preset that hangs the screen under
"random" is listed under its own key and never rolled again."""
import json
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from driver import Player  # noqa: E402
from desktop import click_element, key, wait_focused, wait_until  # noqa: E402
from pictures import brightness, difference, read_png, region  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")
SHOTS = os.environ.get("NUVRA_SHOTS", "/tmp/nuvra-shots")

RINGS = """void main() {
  vec2 uv = (gl_FragCoord.xy - uRes * 0.5) / uRes.y;
  float r = length(uv);
  float v = H(fract(atan(uv.y, uv.x) / (2.0 * PI) + 0.5), 0.0);
  float rings = gridLine(r * 12.0 - uTravel);
  vec3 col = pal(r + uTime * 0.1) * rings * (0.4 + v) + trio(v) * smoothstep(0.3 + 0.3 * v, 0.0, r) * (0.3 + uLevel);
  fragColor = vec4(finish(col * 1.6, uv), 1.0);
}"""

PACK = {
    "id": "neonpack",
    "name": {"pl": "Neonowy pakiet", "en": "Neon pack"},
    "presets": [
        {"key": "packRings", "paint": "gl", "scene": "rings", "look": 1},
        {"key": "packBlobs", "paint": "blobs", "mirror": 2, "feedback": {"zoom": 1.02, "fade": 0.2}},
        {"key": "packHung", "paint": "spiral"},
    ],
    "scenes": {"rings": RINGS},
    "names": {"pl": {"presets": {"packRings": "Pierścienie", "packBlobs": "Kule", "packHung": "Zawieszka"}}},
}
# The list of kinds that once hung the screen window, as the program writes it.
HUNG_VERSION = "1.1.0"
BUILTIN = ["logo", "logoWave", "logoTunnel", "eclipse", "eclipseEmber", "eclipseIce"]
KINDS = BUILTIN + ["packRings", "packBlobs"]
STAGE = "document.querySelector('.stage')"


def install_pack(player, pack):
    folder = os.path.join(player.env["XDG_DATA_HOME"], "app.nuvra.player", "plugins", pack["id"])
    os.makedirs(folder)
    with open(os.path.join(folder, "plugin.json"), "w") as f:
        json.dump({"id": pack["id"], "name": pack["id"], "version": "1.0", "api": 1, "platform": "any",
                   "kind": "visuals"}, f)
    with open(os.path.join(folder, "visuals.json"), "w") as f:
        json.dump(pack, f)


def make_music(player, seconds):
    """A moving spectrum: pink noise under a tremolo and a sweeping tone."""
    music = os.path.join(player.home, "music.wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth", str(seconds), "pinknoise",
                    "synth", str(seconds), "sine", "mix", "110-880", "tremolo", "1.5", "70", "vol", "0.5"], check=True)
    return music


def picture(player, name):
    """The screen window's picture below the title bar and above the control bar, saved as name.png."""
    path = os.path.join(SHOTS, name + ".png")
    player.snapshot("tube", path)
    return region(read_png(path), 0.02, 0.15, 0.98, 0.8)


class Visualisations(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(SHOTS, exist_ok=True)
        cls.player = Player(BINARY, env={"NUVRA_TEST_SOFTWARE_GL": "1"})
        data = os.path.join(cls.player.env["XDG_DATA_HOME"], "app.nuvra.player")
        install_pack(cls.player, PACK)
        with open(os.path.join(data, "hung-visuals.json"), "w") as f:
            json.dump({"version": HUNG_VERSION, "kinds": ["packHung"]}, f)
        cls.player.start()
        music = make_music(cls.player, 120)
        p = cls.player
        assert p.call("main", "playlist_add", {"paths": [music]})["ok"]
        assert p.call("main", "tube_show")["ok"]
        p.wait_for("tube", STAGE, timeout=60)
        assert p.call("main", "screen_vis_set", {"value": True})["ok"]
        p.wait_for("tube", "document.querySelector('.visualisation')", timeout=60)

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()

    def play(self):
        p = self.player
        state = p.call("main", "audio_state")["value"]
        if not state["playing"]:
            self.assertTrue(p.call("main", "playlist_select", {"index": 0})["ok"] if not state["duration"]
                            else p.call("main", "audio_play")["ok"])
        wait_until(lambda: p.call("main", "visualisation_active")["value"] is True, 60, "the music to play")
        p.wait_for("tube", STAGE + " && !" + STAGE + ".classList.contains('paused')")

    def pause(self):
        p = self.player
        self.assertTrue(p.call("main", "audio_pause")["ok"])
        p.wait_for("tube", STAGE + ".classList.contains('paused')")

    def show(self, kind):
        p = self.player
        answer = p.call("main", "screen_kind_set", {"value": kind})
        self.assertEqual(answer, {"ok": True, "value": kind})
        p.wait_for("tube", STAGE + ".dataset.shown === %r" % kind, timeout=30)

    def shot(self, name):
        return picture(self.player, "visuals-" + name)

    def test_each_kind_moves_while_playing_and_stands_still_while_paused(self):
        p = self.player
        for kind in KINDS:
            with self.subTest(kind=kind):
                self.play()
                self.show(kind)
                scene = kind.startswith("eclipse") or kind == "packRings"
                # Scenes draw through WebGL2; here it runs on the processor and must still be on.
                self.assertEqual(p.eval("tube", "document.querySelector('.visualisation').dataset.gl"), "true")
                self.assertEqual(p.eval("tube", "document.querySelector('.visualisation').dataset.scene"),
                                 "true" if scene else "false")
                first = wait_until(lambda: (lambda s: s if brightness(s) > 1.5 else None)(self.shot(kind)), 60,
                                   "a picture of %s" % kind)
                wait_until(lambda: difference(first, self.shot(kind + "-next")) > 0.5, 60,
                           "the next frame of %s to differ" % kind)
                self.pause()
                # Once the last reading is drawn the picture stays as it is.
                still = [self.shot(kind + "-paused")]
                wait_until(lambda: still.append(self.shot(kind + "-paused")) or difference(still[-2], still[-1]) == 0,
                           30, "the paused picture of %s to settle" % kind)
                deadline = time.time() + 1.5
                while time.time() < deadline:  # an observation window, not a wait for a condition
                    self.assertEqual(difference(still[-1], self.shot(kind + "-paused-later")), 0,
                                     "%s moved while paused" % kind)
        for failure in ("scena 3D", "wizualizacja 3D niedostępna", "wizualizacja bez danych"):
            self.assertNotIn(failure, p.output())

    def test_random_rolls_a_real_preset_and_keys_page_through_the_families(self):
        p = self.player
        self.play()
        self.assertTrue(p.call("main", "screen_kind_set", {"value": "random"})["ok"])
        p.wait_for("tube", STAGE + ".dataset.shown && " + STAGE + ".dataset.shown !== 'random'")
        click_element(p, "tube", ".stage")
        wait_focused("EKRAN")
        families = ["random", "logo", "eclipse", "packRings", "packBlobs", "packHung"]
        # From the first family the left arrow wraps to the last; that one is listed as hung, so the
        # kind stays and the notice says why.
        key("Left")
        p.wait_for("tube", "document.querySelector('.notice')")
        self.assertEqual(p.eval("tube", "document.querySelector('.notice').textContent"),
                         "Ta wizualizacja zawiesiła okno — wybierz inną")
        self.assertEqual(p.call("main", "screen_kind")["value"], "random")
        for expected in families[1:4]:
            key("Right")
            wait_until(lambda: p.call("main", "screen_kind")["value"] == expected, 30, "the kind %s" % expected)
        p.wait_for("tube", STAGE + ".dataset.shown === 'packRings'")
        self.assertEqual(p.eval("tube", "document.querySelector('.variant').disabled"), True)
        p.snapshot("tube", os.path.join(SHOTS, "visuals-keys.png"))

    def test_the_menus_choose_a_family_and_a_variant(self):
        p = self.player
        self.play()
        self.show("logo")
        click_element(p, "tube", "button.drop")
        p.wait_for("tube", "document.querySelector('.menu')")
        names = p.eval("tube", "[...document.querySelectorAll('.menu button')].map(b => b.textContent)")
        self.assertEqual(names, ["Losowo", "Logo", "Zaćmienie", "Pierścienie", "Kule", "Zawieszka", "Więcej"])
        p.snapshot("tube", os.path.join(SHOTS, "visuals-family-menu.png"))
        click_element(p, "tube", ".menu button:nth-child(3)")
        wait_until(lambda: p.call("main", "screen_kind")["value"] == "eclipse", 30, "the eclipse family")
        click_element(p, "tube", "button.variant")
        p.wait_for("tube", "document.querySelector('.menu')")
        self.assertEqual(p.eval("tube", "[...document.querySelectorAll('.menu button')].map(b => b.textContent)"),
                         ["Neon", "Żar", "Lód"])
        click_element(p, "tube", ".menu button:nth-child(3)")
        wait_until(lambda: p.call("main", "screen_kind")["value"] == "eclipseIce", 30, "the ice variant")
        p.wait_for("tube", STAGE + ".dataset.shown === 'eclipseIce'")
        self.assertEqual(p.eval("tube", "document.querySelector('.titlebar .title').textContent"), "Zaćmienie lodu")


# A pack preset whose drawing never ends: the page stops answering as soon as it draws a frame.
HANGING_PACK = {
    "id": "hangpack",
    "presets": [{"key": "packCalm", "paint": "bars"}, {"key": "packHang", "paint": "wormhole", "layers": 1e12}],
}


class WithoutGpu(unittest.TestCase):
    """The screen as a user without a graphics card sees it: the virtual display only has a GL that
    runs on the processor, which the program refuses for scenes as a release build does."""

    @classmethod
    def setUpClass(cls):
        os.makedirs(SHOTS, exist_ok=True)
        cls.player = Player(BINARY)
        install_pack(cls.player, HANGING_PACK)
        cls.data = os.path.join(cls.player.env["XDG_DATA_HOME"], "app.nuvra.player")
        cls.player.start()
        music = make_music(cls.player, 300)
        p = cls.player
        assert p.call("main", "playlist_add", {"paths": [music]})["ok"]
        assert p.call("main", "playlist_select", {"index": 0})["ok"]
        wait_until(lambda: p.call("main", "visualisation_active")["value"] is True, 60, "the music to play")
        cls.open_screen()

    @classmethod
    def open_screen(cls):
        p = cls.player
        assert p.call("main", "tube_show")["ok"]
        p.wait_ready("tube")
        assert p.call("main", "screen_vis_set", {"value": True})["ok"]
        p.wait_for("tube", STAGE + ".dataset.shown", timeout=60)

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()

    def shown(self):
        return self.player.eval("tube", STAGE + ".dataset.shown")

    def shot(self, name):
        return picture(self.player, "no-gpu-" + name)

    def test_a_scene_kinds_show_the_moving_logo(self):
        p = self.player
        for kind in ("eclipse", "eclipseIce"):
            with self.subTest(kind=kind):
                self.assertEqual(p.call("main", "screen_kind_set", {"value": kind}), {"ok": True, "value": kind})
                p.wait_for("tube", STAGE + ".dataset.shown === 'logo'", timeout=30)
                self.assertEqual(p.eval("tube", "document.querySelector('.visualisation').dataset.gl"), "false")
                first = wait_until(lambda: (lambda s: s if brightness(s) > 1.5 else None)(self.shot(kind)), 60,
                                   "a picture in place of %s" % kind)
                wait_until(lambda: difference(first, self.shot(kind + "-next")) > 0.5, 60,
                           "the picture in place of %s to move" % kind)
        self.assertIn("wizualizacja 3D niedostępna", p.output())

    def test_b_random_never_draws_a_preset_that_hung_again(self):
        p = self.player
        hung_file = os.path.join(self.data, "hung-visuals.json")
        self.assertEqual(p.call("main", "screen_kind_set", {"value": "logo"})["value"], "logo")
        p.wait_for("tube", STAGE + ".dataset.shown === 'logo'")
        # The roll lands on the last preset: the pack's hanging one.
        p.eval("tube", "(Math.random = () => 0.999999, true)")
        self.assertEqual(p.call("main", "screen_kind_set", {"value": "random"})["value"], "random")
        wait_until(lambda: "tube" not in p.windows(), 90, "the watchdog to close the hung screen")
        with open(hung_file) as f:
            self.assertEqual(json.load(f)["kinds"], ["packHang"], "the preset on screen is the one listed")
        self.assertEqual(p.call("main", "screen_kind")["value"], "random")

        self.open_screen()
        # Twenty rolls spread over the whole range of the draw, each in a new view.
        for i in range(20):
            self.assertTrue(p.call("main", "screen_vis_set", {"value": False})["ok"])
            p.wait_for("tube", "!document.querySelector('.visualisation') && %s.dataset.shown === ''" % STAGE)
            p.eval("tube", "(Math.random = () => %r, true)" % ((i + 0.5) / 20))
            self.assertTrue(p.call("main", "screen_vis_set", {"value": True})["ok"])
            p.wait_for("tube", STAGE + ".dataset.shown", timeout=30)
            self.assertNotEqual(self.shown(), "packHang", "roll %d" % (i + 1))
            self.assertNotEqual(self.shown(), "random", "roll %d" % (i + 1))
        # Each roll's page went on answering; the last one's picture goes on moving.
        first = wait_until(lambda: (lambda s: s if brightness(s) > 1.5 else None)(self.shot("last-roll")), 60,
                           "the last roll's picture")
        wait_until(lambda: difference(first, self.shot("last-roll-next")) > 0.5, 60, "the last roll to move")
        self.assertEqual(p.call("main", "screen_kind")["value"], "random")
        self.assertEqual(p.output().count("okno ekranu przestało odpowiadać"), 1)
        with open(hung_file) as f:
            self.assertEqual(json.load(f)["kinds"], ["packHang"])
        self.player.snapshot("tube", os.path.join(SHOTS, "no-gpu-after-hang.png"))


if __name__ == "__main__":
    unittest.main()
