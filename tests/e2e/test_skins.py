"""Skins as a person gets them: an install link handed to a second launch downloads a package from
the maker's catalogue (a fake one over HTTPS on 127.0.0.1) and every window repaints with its
tokens, while links with a wrong checksum or a plain-http address leave nothing behind; in the
options window's skin tab a click brings the classic look back, skins install from a folder and
from a ZIP file picked in the native dialogs, and removing the active skin falls back to classic;
the chosen skin survives a restart. Screenshots before and after go to the shots folder."""
import base64
import hashlib
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
import zipfile
import zlib

sys.path.insert(0, os.path.dirname(__file__))
from desktop import (accessible_app, accessible_nodes, click_element, extents, key, role_name,  # noqa: E402
                     states_of, wait_focused, wait_until)
from driver import Player  # noqa: E402
from fake_servers import FakeServer  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")
SHOTS = os.environ.get("NUVRA_SHOTS", "/tmp/nuvra-shots")
CLASSIC = "builtin:classic"

NEON = {"name": "Neon Noc", "author": "Ania",
        "tokens": {"accent": "#ff2bd6", "surface": "#2a0040", "window-fill": "#3c0a5a",
                   "panel": "#52106e", "panel-soft": "#46105e", "titlebar-fill": "#ff2bd6",
                   "titlebar-text": "#10001a", "screen": "#1a0030",
                   # Refused by the token rule: never reaches a window.
                   "line": "red; background: url(x)"}}
SEA = {"name": "Morze", "author": "",
       "tokens": {"accent": "#00e5ff", "surface": "#00283a", "window-fill": "#003a55"}}

# What a window shows: the skin id on its root and two token values as the page resolves them.
LOOK = """(() => { const r = document.documentElement, s = getComputedStyle(r);
  return {skin: r.dataset.skin || '', accent: s.getPropertyValue('--accent').trim(),
          line: r.style.getPropertyValue('--line')}; })()"""


def skin_zip(description):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("neon/skin.json", json.dumps(description))
        z.writestr("neon/notes.txt", "left out: not an image or a font")
    return data.getvalue()


class Skins(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="nuvra-skins-")
        cls.package = skin_zip(NEON)
        zip_path = os.path.join(cls.folder, "neon.zip")
        with open(zip_path, "wb") as f:
            f.write(cls.package)
        cls.catalogue = FakeServer(cls.folder, "catalogue")
        # The link names an address that redirects once inside the skins folder.
        cls.catalogue.set_routes({
            "/files/nuvra/skins/neon-latest.zip": {
                "status": 302, "location": cls.catalogue.origin + "/files/nuvra/skins/neon-1.0.zip"},
            "/files/nuvra/skins/neon-1.0.zip": {"file": zip_path, "type": "application/zip"},
        })
        cls.sea = os.path.join(cls.folder, "Morze")
        os.makedirs(cls.sea)
        with open(os.path.join(cls.sea, "skin.json"), "w") as f:
            json.dump(SEA, f)
        cls.player = Player(BINARY, env={"NUVRA_TEST_MAKER_HOST": cls.catalogue.origin,
                                         "NUVRA_TEST_CA_FILE": cls.catalogue.cert})
        cls.skins_dir = os.path.join(cls.player.env["XDG_DATA_HOME"], "app.nuvra.player", "skins")
        os.makedirs(SHOTS, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()
        cls.catalogue.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)

    # ---- what the windows show ----

    def pages(self):
        """Every window whose page is up."""
        out = []
        for label in self.player.windows():
            try:
                if self.player.eval(label, "!!document.querySelector('#app')"):
                    out.append(label)
            except RuntimeError:
                pass
        return out

    def looks(self):
        return {label: self.player.eval(label, LOOK) for label in self.pages()}

    def wait_look(self, skin, accent, what):
        def shown():
            looks = self.looks()
            return looks if all(v["skin"] == skin and v["accent"] == accent for v in looks.values()) else None
        return wait_until(shown, timeout=60, what=what)

    def screenshot(self, name):
        path = os.path.join(SHOTS, "skins-%s.png" % name)
        subprocess.run(["import", "-window", "root", path], check=True)
        return path

    # ---- the options window's skin tab ----

    def open_skin_tab(self):
        self.assertTrue(self.player.call("main", "options_show", {"tab": "skin"})["ok"])
        wait_until(lambda: self.player.windows().get("options", {}).get("visible"), what="the options window")
        self.player.wait_for("options", "document.querySelector('.skins .skin')", timeout=60)

    def rows(self):
        return self.player.eval("options", """[...document.querySelectorAll('.skins li')].map((li) => ({
            name: li.querySelector('.name').textContent, origin: li.querySelector('.origin').textContent,
            on: li.querySelector('.skin').getAttribute('aria-pressed') === 'true',
            remove: li.querySelector('.remove') ? li.querySelector('.remove').textContent.trim() : null}))""")

    def wait_rows(self, condition, what):
        return wait_until(lambda: (lambda r: r if condition(r) else None)(self.rows()), timeout=60, what=what)

    def click_row(self, index, part=".skin"):
        click_element(self.player, "options", ".skins li:nth-child(%d) %s" % (index + 1, part))

    def note(self):
        return self.player.eval("options", "((document.querySelector('.status .note') || {}).textContent || '').trim()")

    def test_skins_from_a_link_the_tab_and_a_restart(self):
        p = self.player
        p.start()
        # Windows besides the main one are open while the skin arrives.
        self.assertTrue(p.call("main", "playlist_toggle")["ok"])
        self.open_skin_tab()
        classic = self.wait_look(CLASSIC, "#3ceb3c", "the classic look")
        self.assertIn("options", classic)
        self.assertEqual(self.wait_rows(lambda r: len(r) == 1, "the classic row"),
                         [{"name": "Klasyczna", "origin": "wbudowana", "on": True, "remove": None}])
        self.assertIn("Na razie jest tylko skórka klasyczna.",
                      p.eval("options", "document.querySelector('.options-sheet').textContent"))
        self.screenshot("1-classic")

        # An install link given to a second launch, the checksum in capitals.
        address = self.catalogue.origin + "/files/nuvra/skins/neon-latest.zip"
        link = "nuvra://skin/install?url=%s&sha256=%s" % (
            urllib.parse.quote(address, safe=""), hashlib.sha256(self.package).hexdigest().upper())
        r = subprocess.run([BINARY, link], env=p.env, cwd=p.home, capture_output=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        looks = self.wait_look("disk:neon-noc", "#ff2bd6", "every window in the new skin")
        self.assertEqual(set(looks), set(classic))
        self.assertTrue(all(v["line"] == "" for v in looks.values()), looks)  # the refused token
        self.assertEqual(self.catalogue.requests(), ["/files/nuvra/skins/neon-latest.zip",
                                                     "/files/nuvra/skins/neon-1.0.zip"])
        self.assertEqual(sorted(os.listdir(os.path.join(self.skins_dir, "neon-noc"))), ["skin.json"])
        # Links refused: a wrong checksum (fetched, never unpacked) and a plain-http address (never
        # fetched). Nothing is left in the skins folder and the windows keep their skin.
        before = sorted(os.listdir(self.skins_dir))
        fetched = len(self.catalogue.requests())
        for url, sha, refusal in (
                (self.catalogue.origin + "/files/nuvra/skins/neon-1.0.zip", "0" * 64,
                 "suma kontrolna pobranej skórki się nie zgadza"),
                (self.catalogue.origin.replace("https:", "http:") + "/files/nuvra/skins/neon-1.0.zip",
                 hashlib.sha256(self.package).hexdigest(), "paczka nie pochodzi z zaufanego katalogu skórek")):
            link = "nuvra://skin/install?url=%s&sha256=%s" % (urllib.parse.quote(url, safe=""), sha)
            r = subprocess.run([BINARY, link], env=p.env, cwd=p.home, capture_output=True, timeout=60)
            self.assertEqual(r.returncode, 0, r.stderr)
            wait_until(lambda: "odrzucono instalację skórki ze strony: " + refusal in p.output(), timeout=60,
                       what="the refusal in the log")
        self.assertEqual(len(self.catalogue.requests()), fetched + 1)
        self.assertEqual(sorted(os.listdir(self.skins_dir)), before)
        self.assertEqual(before, ["README.txt", "neon-noc"])
        self.assertEqual({v["skin"] for v in self.looks().values()}, {"disk:neon-noc"})
        # The open tab follows: the new row, marked as the skin the windows show.
        self.wait_rows(lambda r: [x["name"] for x in r] == ["Klasyczna", "Neon Noc"] and r[1]["on"],
                       "the new skin's row, marked")
        self.screenshot("2-neon")

        # A click on the classic row restores the built-in look everywhere.
        self.click_row(0)
        self.wait_look(CLASSIC, "#3ceb3c", "the classic look again")
        self.wait_rows(lambda r: r[0]["on"] and not r[1]["on"], "the classic row marked")
        self.screenshot("3-classic-again")

        # A folder through the native dialog: installed, listed, not made active.
        click_element(p, "options", ".from-disk button:nth-child(2)")
        wait_focused("Wybierz katalog ze skórką")
        key("ctrl+l")
        subprocess.run(["xdotool", "type", "--delay", "15", self.sea + "/"], check=True)
        key("Return")
        wait_until(lambda: self.note() == "Zainstalowano skórkę „Morze”.", timeout=60, what="the installed note")
        rows = self.wait_rows(lambda r: len(r) == 3, "three rows")
        self.assertEqual([(x["name"], x["origin"], x["on"]) for x in rows],
                         [("Klasyczna", "wbudowana", True), ("Morze", "z dysku", False), ("Neon Noc", "Ania", False)])
        self.assertEqual(p.eval("main", LOOK)["skin"], CLASSIC)
        # A screen reader finds every control of the tab by its name, the rows pressed or not.
        box = p.windows()["options"]
        named = {}
        for node in accessible_nodes(accessible_app()):
            if role_name(node) in ("push button", "toggle button") and node.get_name():
                x, y, _, _ = extents(node)
                if box["x"] <= x < box["x"] + box["width"] and box["y"] <= y < box["y"] + box["height"]:
                    named[" ".join(node.get_name().split())] = "pressed" in states_of(node)
        for name in ("Z pliku ZIP…", "Z katalogu…", "Otwórz katalog skórek", "ODINSTALUJ", "OTWÓRZ NUVRA.APP"):
            self.assertIn(name, named)
        self.assertEqual((named.get("Klasyczna wbudowana"), named.get("Morze z dysku"), named.get("Neon Noc Ania")),
                         (True, False, False), named)

        # The same package again from a file, through the dialog's ZIP filter: a second folder.
        click_element(p, "options", ".from-disk button:nth-child(1)")
        wait_focused("Wybierz paczkę ze skórką")
        key("ctrl+l")
        subprocess.run(["xdotool", "type", "--delay", "15", os.path.join(self.folder, "neon.zip")], check=True)
        key("Return")
        wait_until(lambda: self.note() == "Zainstalowano skórkę „Neon Noc”.", timeout=60, what="the second install")
        self.wait_rows(lambda r: len(r) == 4, "four rows")
        self.assertEqual(sorted(os.listdir(self.skins_dir)), ["README.txt", "morze", "neon-noc", "neon-noc-2"])

        # Neon chosen with a click, then the program quits and starts again with it.
        self.click_row(2)
        self.wait_look("disk:neon-noc", "#ff2bd6", "the neon look chosen in the tab")
        self.assertEqual(p.quit(), 0)
        p.stop()
        with open(os.path.join(p.env["XDG_DATA_HOME"], "app.nuvra.player", "state.json")) as f:
            self.assertEqual(json.load(f)["skin"], "disk:neon-noc")
        p.start()
        self.open_skin_tab()
        self.wait_look("disk:neon-noc", "#ff2bd6", "the neon look after the restart")
        self.wait_rows(lambda r: len(r) == 4 and r[2]["on"], "the neon row marked after the restart")
        self.screenshot("4-neon-after-restart")

        # Removing the active skin takes two clicks on its button and falls back to classic.
        self.click_row(2, ".remove")
        self.wait_rows(lambda r: r[2]["remove"] == "Na pewno usunąć?", "the confirmation")
        self.click_row(2, ".remove")
        wait_until(lambda: self.note() == "Usunięto skórkę „Neon Noc”.", timeout=60, what="the removed note")
        self.wait_look(CLASSIC, "#3ceb3c", "the classic look after the removal")
        rows = self.wait_rows(lambda r: len(r) == 3, "three rows left")
        self.assertEqual([(x["name"], x["on"]) for x in rows],
                         [("Klasyczna", True), ("Morze", False), ("Neon Noc", False)])
        self.assertEqual(sorted(os.listdir(self.skins_dir)), ["README.txt", "morze", "neon-noc-2"])
        self.screenshot("5-removed")
        self.assertEqual(p.quit(), 0)
        with open(os.path.join(p.env["XDG_DATA_HOME"], "app.nuvra.player", "state.json")) as f:
            self.assertEqual(json.load(f)["skin"], CLASSIC)


def png(red, green, blue):
    """A 4 x 4 picture of one colour: every slot gets its own bytes, so its data address tells it apart."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes([red, green, blue]) * 4 for _ in range(4))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


SLOTS = ["backdrop", "backdrop-main", "screen", "playlist", "frame", "thumb", "corner-top", "corner-bottom",
         "logo", "titlebar-left", "titlebar-right", "title-side", "icon-prev", "icon-play", "icon-pause",
         "icon-stop", "icon-next", "icon-eq", "icon-minimize", "icon-maximize", "icon-close"]

# Every picture a window's elements paint, as the engine computed their styles.
PAINTED = """(() => { const out = [];
  for (const e of [document.documentElement, ...document.querySelectorAll('*')]) {
    const s = getComputedStyle(e);
    for (const p of ['background-image', 'border-image-source', 'mask-image', '-webkit-mask-image', 'content'])
      out.push(s.getPropertyValue(p));
  }
  return out.join(' '); })()"""

# Every place where the page's styles hold a url(): custom properties (on any element's own style or
# in any rule) and the other declarations, each with where it stands.
URLS_IN_STYLES = """(() => { const out = {custom: [], plain: []};
  const scan = (style, where) => { for (let i = 0; i < style.length; i++) {
    const name = style[i], value = style.getPropertyValue(name);
    if (/url\\(/i.test(value)) out[name.startsWith('--') ? 'custom' : 'plain'].push(where + ' ' + name + ': ' + value); } };
  for (const e of document.querySelectorAll('[style]')) scan(e.style, e.tagName.toLowerCase() + ' style');
  const walk = (rules) => { for (const r of rules) { if (r.style) scan(r.style, r.selectorText || r.cssText.slice(0, 20));
    if (r.cssRules) walk(r.cssRules); } };
  for (const sheet of document.styleSheets) walk(sheet.cssRules);
  return out; })()"""

STYLE = """((selector, properties) => { const e = document.querySelector(selector); if (!e) return null;
  const s = getComputedStyle(e); return Object.fromEntries(properties.map((p) => [p, s.getPropertyValue(p).trim()])); })"""


def every_slot_skin():
    """A skin folder that sets all 21 picture slots, each its own picture, and the tokens that place
    them; with the base64 text of each slot's picture."""
    folder = tempfile.mkdtemp(prefix="nuvra-every-slot-")
    pictures = {}
    for i, slot in enumerate(SLOTS):
        data = png(10 * i + 5, 200 - 7 * i, (37 * i) % 256)
        with open(os.path.join(folder, slot + ".png"), "wb") as f:
            f.write(data)
        pictures[slot] = base64.b64encode(data).decode()
    description = {"name": "Wszystkie miejsca", "author": "Test",
                   "images": {slot: slot + ".png" for slot in SLOTS},
                   "tokens": {"screen": "#102030", "danger-deep": "#402010", "check-size": "14px",
                              "check-fill": "#203040", "playlist-image-position": "left top",
                              "playlist-image-size": "50% auto", "frame-width": "6px", "frame-slice": "2",
                              "corner-top-width": "8px", "corner-top-height": "8px",
                              "corner-bottom-width": "8px", "corner-bottom-height": "8px",
                              "title-side-width": "10px"}}
    with open(os.path.join(folder, "skin.json"), "w") as f:
        json.dump(description, f)
    return folder, pictures


class WithEverySlotSkin(unittest.TestCase):
    """A player (not started) and the every-slot skin's folder, for the classes below."""

    @classmethod
    def setUpClass(cls):
        cls.folder, cls.pictures = every_slot_skin()
        cls.player = Player(BINARY)
        os.makedirs(SHOTS, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()
        shutil.rmtree(cls.folder, ignore_errors=True)


class EverySlot(WithEverySlotSkin):
    """A skin that sets all 21 picture slots and tokens that other defaults follow: every picture is
    painted by some window, the four backgrounds where their slots say, and the derived tokens
    follow the tokens the stylesheet builds them from."""

    def style(self, label, selector, *properties):
        return self.player.eval(label, "%s(%s, %s)" % (STYLE, json.dumps(selector), json.dumps(list(properties))))

    def test_every_slot_is_painted_and_derived_tokens_follow(self):
        p = self.player
        p.start()
        for command in ("playlist_toggle", "library_toggle"):
            self.assertTrue(p.call("main", command)["ok"])
        self.assertTrue(p.call("main", "options_show", {"tab": "skin"})["ok"])
        labels = ("main", "playlist", "library", "options")
        for label in labels:
            wait_until(lambda: p.windows().get(label, {}).get("visible"), what="the %s window" % label)
            p.wait_for(label, "document.getElementById('app').dataset.ready === 'true'", timeout=60)
        installed = p.call("options", "skin_install", {"path": self.folder})
        self.assertTrue(installed["ok"], installed)
        self.assertTrue(p.call("options", "skin_set", {"id": installed["value"]["id"]})["ok"])
        for label in labels:
            p.wait_for(label, "document.documentElement.dataset.skin === %s" % json.dumps(installed["value"]["id"]),
                       timeout=60)

        painted = {label: p.eval(label, PAINTED) for label in labels}
        unpainted = [slot for slot in SLOTS if not any(self.pictures[slot] in text for text in painted.values())]
        self.assertEqual(unpainted, [])

        # The backdrop lies under every window but the main one, which shows its own.
        for label in ("playlist", "library", "options"):
            self.assertIn(self.pictures["backdrop"], self.style(label, "#app > main", "background-image")["background-image"])
        main_backdrop = self.style("main", "#app > main", "background-image")["background-image"]
        self.assertIn(self.pictures["backdrop-main"], main_backdrop)
        self.assertNotIn(self.pictures["backdrop"], main_backdrop)
        # The screen picture: the display and its visualiser panel.
        for selector in (".display > .left", ".display > .info", ".scope .visualiser"):
            self.assertIn(self.pictures["screen"], self.style("main", selector, "background-image")["background-image"])
        # The track list: its picture where the two tokens place it, over the screen's paint it follows.
        listed = self.style("playlist", ".list", "background-image", "background-position", "background-size",
                            "background-color")
        # The list's own layers come last, the picture over the paint: the bevel painter lays its
        # pieces in front of them.
        self.assertIn(self.pictures["playlist"], listed["background-image"].split(", url(")[-1])
        self.assertTrue(listed["background-image"].endswith(", none"), listed["background-image"][-40:])
        self.assertEqual((listed["background-position"].split(", ")[-2], listed["background-size"].split(", ")[-2],
                          listed["background-color"]), ("0% 0%", "50% auto", "rgb(16, 32, 48)"))
        # Derived defaults: the removal confirmation follows danger-deep; the switches' LEDs draw
        # with the check tokens.
        self.assertEqual(p.eval("options", "getComputedStyle(document.documentElement)"
                                           ".getPropertyValue('--confirm-fill').trim()"), "#402010")
        led = self.style("main", ".switches .deck-check", "width", "background-color")
        self.assertEqual((round(float(led["width"].rstrip("px"))), led["background-color"]), (14, "rgb(32, 48, 64)"))
        for label in labels:
            p.snapshot(label, os.path.join(SHOTS, "skins-every-slot-%s.png" % label))


class SwitchingBack(WithEverySlotSkin):
    """The every-slot skin switched to and back: where its pictures stand in the page's styles."""

    def test_pictures_reach_the_rules_themselves_and_leave_with_the_skin(self):
        """A picture read through a custom property is decoded anew at every switch to the skin and
        its old decodes stay: each switch left every picture's pixels held. With every slot set, no
        custom property in any window holds a url(), the pictures are painted all the same, and
        after the switch back no style in any window names one of them."""
        p = self.player
        p.start()
        self.assertTrue(p.call("main", "playlist_toggle")["ok"])
        labels = ("main", "playlist")
        for label in labels:
            wait_until(lambda: p.windows().get(label, {}).get("visible"), what="the %s window" % label)
            p.wait_ready(label)
        installed = p.call("main", "skin_install", {"path": self.folder})
        self.assertTrue(installed["ok"], installed)
        skin = installed["value"]["id"]

        def switch(to):
            self.assertTrue(p.call("main", "skin_set", {"id": to})["ok"])
            for label in labels:
                p.wait_for(label, "document.documentElement.dataset.skin === %s" % json.dumps(to), timeout=60)

        def named(text):
            return sorted(slot for slot in SLOTS if self.pictures[slot] in text)

        # Twice there and back: the second apply is the one that used to add a second decode.
        for _ in range(2):
            switch(skin)
            urls = {label: p.eval(label, URLS_IN_STYLES) for label in labels}
            for label in labels:
                self.assertEqual(urls[label]["custom"], [], label)
            painted = " ".join(p.eval(label, PAINTED) for label in labels)
            self.assertEqual(named(painted), sorted(SLOTS))
            switch(CLASSIC)
            for label in labels:
                left = p.eval(label, URLS_IN_STYLES)
                self.assertEqual(named(" ".join(left["custom"] + left["plain"]) + p.eval(label, PAINTED)), [], label)


if __name__ == "__main__":
    unittest.main()
