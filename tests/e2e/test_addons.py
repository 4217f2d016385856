"""Add-ons from the catalogue as a person gets them: a link of the program's scheme, handed over by
a second launch, installs a visual pack and a program add-on from a fake catalogue over real TLS
(packages signed with a key made for the run); new versions replace them; a package signed by
another key is refused and the installed version keeps working; the options window lists the packs
and removes one, also a pack whose families repeat keys, before and after a restart; a player killed
in the middle of an install starts again with the old version and nothing half-written; a link whose
id escapes a control byte is refused with a logged reason."""
import base64
import hashlib
import io
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(__file__))
from driver import Player  # noqa: E402
from desktop import (LinkRecorder, accessible_app, accessible_nodes, click_element, extents, key, role_name, states_of,  # noqa: E402
                     wait_until)
from fake_servers import FakeServer  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")
SHOTS = os.environ.get("NUVRA_SHOTS", "/tmp/nuvra-shots")
PLATFORM = "linux-x86_64"


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


class Catalogue:
    """The fake catalogue (one fake server) and the maker's signing key, with a stranger's beside it."""

    def __init__(self, folder):
        self.folder = folder
        self.server = FakeServer(folder, "catalogue")
        self.origin, self.cert = self.server.origin, self.server.cert
        self.maker = self.signing_key("maker")
        self.stranger = self.signing_key("stranger")
        self.routes = {}
        self.serial = 0

    def signing_key(self, name):
        path = os.path.join(self.folder, name + ".key")
        openssl("genpkey", "-algorithm", "ed25519", "-out", path)
        der = subprocess.run(["openssl", "pkey", "-in", path, "-pubout", "-outform", "DER"], check=True,
                             capture_output=True).stdout
        return path, base64.b64encode(der[-32:]).decode()

    def sign(self, key, data):
        src = os.path.join(self.folder, "to-sign")
        with open(src, "wb") as f:
            f.write(data)
        sig = subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", key[0], "-in", src], check=True,
                             capture_output=True).stdout
        return base64.b64encode(sig).decode()

    def publish(self, addon_id, files, platform=PLATFORM, signer=None):
        buf = io.BytesIO()
        with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
            for name, data in files.items():
                z.writestr(name, data)
        data = buf.getvalue()
        self.serial += 1
        name = "%s-%d.zip" % (addon_id, self.serial)
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        description = {"id": addon_id, "packages": {platform: {
            "file": name, "sha256": hashlib.sha256(data).hexdigest(),
            "signature": self.sign(signer or self.maker, data)}}}
        self.routes["/files/nuvra/plugins/%s.json" % addon_id] = {"body": json.dumps(description)}
        self.routes["/files/nuvra/plugins/" + name] = {"file": path, "type": "application/zip"}
        self.server.set_routes(self.routes)

    def close(self):
        self.server.stop()


def pack(addon_id, version, title, **visuals):
    content = {"id": addon_id, "name": {"pl": title, "en": title},
               "presets": [{"key": addon_id + "Ring", "paint": "ring", "arms": 7}],
               "names": {"pl": {"presets": {addon_id + "Ring": title + " pierścień"}},
                         "en": {"presets": {addon_id + "Ring": title + " ring"}}}}
    content.update(visuals)
    return {"plugin.json": json.dumps({"id": addon_id, "name": "Pack " + addon_id, "version": version, "api": 1,
                                       "platform": "any", "kind": "visuals"}),
            "visuals.json": json.dumps(content)}


def program(addon_id, version, extra=None):
    files = {"plugin.json": json.dumps({"id": addon_id, "name": "Program " + addon_id, "version": version, "api": 1,
                                        "platform": PLATFORM, "executable": "bin/run"}),
             "bin/run": "#!/bin/sh\necho %s\n" % version}
    files.update(extra or {})
    return files


class Addons(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="nuvra-e2e-catalogue-")
        cls.catalogue = Catalogue(cls.folder)
        cls.env = {"NUVRA_TEST_MAKER_HOST": cls.catalogue.origin, "NUVRA_TEST_CA_FILE": cls.catalogue.cert,
                   "NUVRA_TEST_PLUGIN_KEY": cls.catalogue.maker[1]}
        cls.player = Player(BINARY, env=cls.env)
        cls.recorder = LinkRecorder(cls.player)  # the desktop's browser, in the player's own folders
        cls.player.start()
        cls.plugins = os.path.join(cls.player.env["XDG_DATA_HOME"], "app.nuvra.player", "plugins")

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()
        cls.catalogue.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def follow_link(self, addon_id):
        """What the desktop does with a link the user clicks in the catalogue's page."""
        r = subprocess.run([BINARY, "nuvra://plugin/install?id=" + addon_id], env=self.player.env, timeout=60,
                           capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr)

    def packs(self):
        r = self.player.call("main", "visual_packs")
        self.assertTrue(r["ok"], r)
        return {p["id"]: p["version"] for p in r["value"]}

    def program_says(self, addon_id):
        path = os.path.join(self.plugins, addon_id, "bin", "run")
        if not os.access(path, os.X_OK):
            return None
        return subprocess.run([path], capture_output=True, text=True).stdout.strip()

    def folder_names(self):
        return sorted(os.listdir(self.plugins))

    def log_has(self, text):
        return text in self.player.output()

    def test_1_install_update_and_a_refused_update(self):
        self.catalogue.publish("neon", pack("neon", "1.0", "Neon"), platform="any")
        self.follow_link("neon")
        wait_until(lambda: self.packs().get("neon") == "1.0", 60, "the pack to be listed")
        self.catalogue.publish("sep", program("sep", "1.0"))
        self.follow_link("sep")
        wait_until(lambda: self.program_says("sep") == "1.0", 60, "the program add-on to be installed")
        self.assertEqual(os.stat(os.path.join(self.plugins, "sep", "bin", "run")).st_mode & 0o7777, 0o755)

        self.catalogue.publish("neon", pack("neon", "2.0", "Neon"), platform="any")
        self.catalogue.publish("sep", program("sep", "2.0"))
        self.follow_link("neon")
        self.follow_link("sep")
        wait_until(lambda: self.packs().get("neon") == "2.0", 60, "the pack's new version")
        wait_until(lambda: self.program_says("sep") == "2.0", 60, "the program's new version")

        # Signed by someone else: refused, and the installed versions go on working.
        self.catalogue.publish("neon", pack("neon", "3.0", "Neon"), platform="any", signer=self.catalogue.stranger)
        self.catalogue.publish("sep", program("sep", "3.0"), signer=self.catalogue.stranger)
        self.follow_link("sep")
        self.follow_link("neon")
        refused = "odrzucono instalację dodatku ze strony: podpis dodatku się nie zgadza — instalacja odrzucona"
        wait_until(lambda: self.player.output().count(refused) == 2, 60, "both updates to be refused")
        self.assertEqual(self.packs().get("neon"), "2.0")
        self.assertEqual(self.program_says("sep"), "2.0")
        self.assertEqual(self.folder_names(), ["neon", "sep"])

    def test_2_killed_during_an_install(self):
        self.catalogue.publish("big", program("big", "1.0"))
        self.follow_link("big")
        wait_until(lambda: self.program_says("big") == "1.0", 60, "the first version")
        extra = {"data/%d" % i: bytes([i]) * (1 << 20) for i in range(48)}
        self.catalogue.publish("big", program("big", "2.0", extra))
        self.follow_link("big")

        def writing():
            return any(n.startswith(".new-big-") and os.path.exists(os.path.join(self.plugins, n, "plugin.json"))
                       for n in os.listdir(self.plugins))
        deadline = time.time() + 60
        while time.time() < deadline and not writing() and self.program_says("big") != "2.0":
            pass  # no pause: the folder lives for a fraction of a second
        if not writing():
            self.skipTest("the install ended before it could be killed")
        self.player.proc.send_signal(signal.SIGKILL)
        self.player.proc.wait()
        self.assertTrue(any(n.startswith(".") for n in self.folder_names()), "the killed install left its folder")
        self.player.stop()

        again = Player(BINARY, env=self.env, home=self.player.home).start()
        type(self).player = again
        self.assertEqual([n for n in self.folder_names() if n.startswith(".")], [], "cleared at the next start")
        self.assertEqual(self.program_says("big"), "1.0")
        self.assertEqual(self.packs().get("neon"), "2.0")

    # ---- the options window's visuals tab ----

    def pack_rows(self):
        return self.player.eval("options", """[...document.querySelectorAll('.pack')].map((li) => ({
            name: li.querySelector('.name').textContent,
            version: (li.querySelector('.version') || {}).textContent || '',
            families: [...li.querySelectorAll('.family')].map((b) => b.textContent.trim())}))""")

    def builtin_families(self):
        return self.player.eval("options", """[...document.querySelector('.options-sheet .families').children]
            .map((b) => [b.textContent.trim(), b.getAttribute('aria-pressed') === 'true'])""")

    def tab_buttons(self):
        """The tab's buttons as a screen reader finds them: name to pressed."""
        box = self.player.windows()["options"]
        named = {}
        for node in accessible_nodes(accessible_app()):
            if role_name(node) in ("push button", "toggle button") and node.get_name():
                x, y, _, _ = extents(node)
                if box["x"] <= x < box["x"] + box["width"] and box["y"] <= y < box["y"] + box["height"]:
                    named[" ".join(node.get_name().split())] = "pressed" in states_of(node)
        return named

    def test_3_the_visuals_tab_chooses_and_uninstalls_packs(self):
        p = self.player
        # A second pack that sorts first by its position, with markup in its name.
        self.catalogue.publish("zorza", pack(
            "zorza", "1.0", "<i>Zorza</i>", order=1,
            presets=[{"key": "zorzaA", "paint": "aurora"}, {"key": "zorzaB", "paint": "flow"},
                     {"key": "logo", "paint": "bars"}],
            groups=[["zorzaA", "zorzaB"]],
            names={"pl": {"presets": {"zorzaA": "Zorza polarna"}, "variants": {"zorzaB": "wir"}}}), platform="any")
        self.follow_link("zorza")
        wait_until(lambda: "zorza" in self.packs(), 60, "the second pack")

        self.assertTrue(p.call("main", "options_show", {"tab": "visuals"})["ok"])
        wait_until(lambda: p.windows().get("options", {}).get("visible"), what="the options window")
        rows = wait_until(lambda: (lambda r: r if len(r) == 2 else None)(self.pack_rows()), 60, "two packs listed")
        self.assertEqual(rows, [
            {"name": "<i>Zorza</i>", "version": "wersja 1.0", "families": ["Zorza polarna"]},
            {"name": "Neon", "version": "wersja 2.0", "families": ["Neon pierścień"]}])
        self.assertIsNone(p.eval("options", "document.querySelector('.options-sheet i')"))
        self.assertEqual(self.builtin_families(), [["Losowo", True], ["Logo", False], ["Zaćmienie", False]])

        # A click on a pack's family shows it on the screen.
        click_element(p, "options", ".pack:nth-child(1) .family")
        wait_until(lambda: p.call("main", "screen_kind")["value"] == "zorzaA", 30, "the pack's kind chosen")
        self.assertTrue(p.call("main", "screen_vis")["value"])
        wait_until(lambda: self.builtin_families()[0] == ["Losowo", False], 30, "random no longer marked")
        p.wait_for("options", "document.querySelector('.pack .family').getAttribute('aria-pressed') === 'true'")

        named = self.tab_buttons()
        for name in ("Losowo", "Logo", "Zaćmienie", "Neon pierścień", "OTWÓRZ NUVRA.APP",
                     "Odinstaluj pakiet „<i>Zorza</i>”", "Odinstaluj pakiet „Neon”"):
            self.assertIn(name, named)
        self.assertEqual((named["Zorza polarna"], named["Losowo"], named["Neon pierścień"]), (True, False, False))
        os.makedirs(SHOTS, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "addons-visuals-tab.png")], check=True)

        # From the family just clicked, the keyboard reaches the next pack's uninstall button.
        key("Tab")
        p.wait_for("options", "document.activeElement.getAttribute('aria-label') === 'Odinstaluj pakiet „Neon”'")
        key("space")
        note = "((document.querySelector('.options-sheet .note') || {}).textContent || '').trim()"
        wait_until(lambda: p.eval("options", note) == "Odinstalowano pakiet „Neon”.", 60, "the uninstalled note")
        wait_until(lambda: [r["name"] for r in self.pack_rows()] == ["<i>Zorza</i>"], 60, "one pack left")
        self.assertNotIn("neon", self.folder_names())
        self.assertNotIn("neon", self.packs())
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "addons-visuals-removed.png")], check=True)

    def test_4_the_addons_tab_opens_the_catalogue_from_the_keyboard(self):
        p = self.player
        self.assertTrue(p.call("main", "options_show", {"tab": "visuals"})["ok"])
        wait_until(lambda: p.windows().get("options", {}).get("visible"), what="the options window")
        p.wait_for("options", "document.querySelector('.options-sheet h2').textContent === 'Wizualizacje'")
        # The last tab of the list, clicked; the next key press leaves the list for the tab's button.
        click_element(p, "options", "nav button:last-child")
        p.wait_for("options", "document.querySelector('.options-sheet h2').textContent === 'Dodatki'")
        self.assertIn("Dodatek do rozdzielania utworu na ścieżki zainstalujesz jednym kliknięciem",
                      p.eval("options", "document.querySelector('.options-sheet').textContent"))
        key("Tab")
        p.wait_for("options", "document.activeElement.textContent.trim() === 'OTWÓRZ NUVRA.APP'")
        key("Return")
        self.recorder.wait_for("https://nuvra.app/dodatki", timeout=60)
        self.assertIn("OTWÓRZ NUVRA.APP", self.tab_buttons())
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "addons-addons-tab.png")], check=True)

    def test_5_a_pack_that_repeats_keys_is_listed_also_after_a_restart(self):
        # A group naming a preset twice, and a preset whose key reads like a family of two.
        self.catalogue.publish("odd", pack(
            "odd", "1.0", "Dziwny",
            presets=[{"key": "echo", "paint": "rose"}, {"key": "twin", "paint": "scope"},
                     {"key": "twin echo", "paint": "stars"}],
            groups=[["echo", "twin", "echo"], ["twin", "echo"]],
            names={"pl": {"presets": {"echo": "Echo", "twin echo": "Echo bliźniak"},
                          "variants": {"echo": "raz", "twin": "dwa"}}}), platform="any")
        self.follow_link("odd")
        wait_until(lambda: "odd" in self.packs(), 60, "the odd pack")
        want = {"name": "Dziwny", "version": "wersja 1.0", "families": ["Echo", "twin", "Echo bliźniak"]}

        def listed(shot):
            p = self.player
            self.assertTrue(p.call("main", "options_show", {"tab": "visuals"})["ok"])
            wait_until(lambda: p.windows().get("options", {}).get("visible"), what="the options window")
            rows = wait_until(lambda: (lambda r: r if any(x["name"] == "Dziwny" for x in r) else None)(
                self.pack_rows()), 60, "the odd pack listed")
            self.assertEqual([r for r in rows if r["name"] == "Dziwny"], [want])
            self.assertEqual(len(rows), len(self.packs()), "every pack listed")
            subprocess.run(["import", "-window", "root", os.path.join(SHOTS, shot)], check=True)

        listed("addons-odd-pack.png")
        # The screen's variant menu of the family lists each variant once.
        p = self.player
        self.assertEqual(p.call("main", "screen_kind_set", {"value": "echo"})["value"], "echo")
        self.assertTrue(p.call("main", "tube_show")["ok"])
        p.wait_ready("tube")
        click_element(p, "tube", "button.variant")
        p.wait_for("tube", "document.querySelector('.menu')")
        self.assertEqual(p.eval("tube", "[...document.querySelectorAll('.menu button')].map(b => b.textContent)"),
                         ["raz", "dwa"])
        self.assertTrue(p.call("main", "tube_hide")["ok"])

        self.player.stop()
        type(self).player = Player(BINARY, env=self.env, home=self.player.home).start()
        listed("addons-odd-pack-restarted.png")

    def test_6_a_link_with_an_escaped_control_byte_is_refused_and_logged(self):
        refused = "odrzucono instalację dodatku ze strony: nieprawidłowa nazwa dodatku"
        before = self.player.output().count(refused)
        for addon_id in ("%00", "abc%00", "%0A"):
            self.follow_link(addon_id)
        wait_until(lambda: self.player.output().count(refused) == before + 3, 60, "the three links refused")


if __name__ == "__main__":
    unittest.main()
