"""The windows as a keyboard and screen-reader user meets them: what the accessibility tree reports
lies where it is drawn, the library window works by keys alone, and its rows are named by their
lists; the lyrics window's lines are a list of buttons that seek by key or by their action; texts
are drawn whole."""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from driver import Player  # noqa: E402
from desktop import (DRAWN_RECT, accessible_app, accessible_nodes, click, element_centre,  # noqa: E402
                     extents, key, role_name, states_of, wait_until)

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")
SHOTS = os.environ.get("NUVRA_SHOTS", "/tmp/nuvra-shots")

# Records which control is under the pointer, as the page itself sees it.
WATCH_POINTER = """(() => {
  window.__under = null;
  document.addEventListener('pointermove', (ev) => {
    const control = ev.target.closest && ev.target.closest('button, [role=slider], [role=treeitem]');
    window.__under = control ? (control.getAttribute('aria-label') || control.textContent.trim()) : '';
  }, true);
  return true;
})()"""


def controls_of(app, window_name=None):
    """The named buttons and sliders the accessibility tree reports, with their screen rectangles."""
    out = []
    for node in accessible_nodes(app):
        if role_name(node) in ("push button", "toggle button", "slider"):
            name = node.get_name() or ""
            if name:
                out.append((name, extents(node)))
    return out


class Accessibility(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(SHOTS, exist_ok=True)
        cls.player = Player(BINARY).start()
        cls.app = accessible_app()

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()

    def test_every_control_of_the_main_window_lies_where_it_is_drawn(self):
        main = self.player.windows()["main"]
        self.player.eval("main", WATCH_POINTER)
        controls = [(n, r) for n, r in controls_of(self.app)
                    if main["x"] <= r[0] < main["x"] + main["width"] and main["y"] <= r[1] < main["y"] + main["height"]]
        names = [n for n, _ in controls]
        for expected in ("Zamknij", "Minimalizuj", "Głośność", "Pokaż listę", "Pokaż korektor (Alt+G)"):
            self.assertIn(expected, names)
        for name, (x, y, w, h) in controls:
            # Inside the window, and no larger than it.
            self.assertGreater(w, 0, name)
            self.assertLessEqual(x + w, main["x"] + main["width"] + 1, name)
            self.assertLessEqual(y + h, main["y"] + main["height"] + 1, name)
            # The pointer at the reported centre is over that very control.
            click_free_move(x + w // 2, y + h // 2)
            try:
                wait_until(lambda: self.player.eval("main", "window.__under") == name, timeout=10)
            except AssertionError:
                self.fail("the pointer at the centre of %s %s is over %r" % (
                    name, (x, y, w, h), self.player.eval("main", "window.__under")))
        close = dict(controls)["Zamknij"]
        self.assertLess(close[2], 30)  # drawn about 19 px wide, not the 30 px of the unscaled layout

    def frames(self):
        """The windows on the accessibility bus, by name (the shown ones)."""
        out = {}
        for i in range(self.app.get_child_count()):
            node = self.app.get_child_at_index(i)
            if node is not None and role_name(node) == "frame" and "showing" in states_of(node):
                out.setdefault(node.get_name(), node)
        return out

    def test_windows_list_items_and_the_clock_are_named_for_a_screen_reader_in_the_language_shown(self):
        p = self.player
        self.assertTrue(p.call("main", "options_show", {"tab": "skin"})["ok"])
        self.assertTrue(p.call("main", "show_about")["ok"])
        for label in ("options", "about"):
            wait_until(lambda: (p.windows().get(label) or {}).get("visible"), what="the %s window" % label)
            p.wait_ready(label)
        try:
            for lang, options, about in (("pl", "OPCJE", "Nuvra — Wersja 1.1.0"),
                                         ("en", "OPTIONS", "Nuvra — Version 1.1.0"),
                                         ("pl", "OPCJE", "Nuvra — Wersja 1.1.0")):
                with self.subTest(lang=lang):
                    self.assertEqual(p.call("main", "language_set", {"value": lang})["value"], lang)
                    # Every window is known by its own name, in the language the pages show.
                    frames = wait_until(lambda: (lambda f: f if {"Nuvra", options, about} <= set(f) else None)(
                        self.frames()), what="the windows named in %s (%s)" % (lang, sorted(self.frames())))
                    # No list item of the options window reads as a blank: the skins are named.
                    items = [n for n in accessible_nodes(frames[options]) if role_name(n) == "list item"]
                    self.assertTrue(items)
                    for node in items:
                        self.assertNotIn(node.get_name() or "", ("", "\ufffc"), [n.get_name() for n in items])
            # The clock tells the time it shows, not only what it is.
            clock = next(n for n in accessible_nodes(self.frames()["Nuvra"]) if n.get_name() == "Czas odtwarzania")
            shown = p.eval("main", "document.querySelector('.clock').textContent.trim()")
            self.assertRegex(shown, r"^\d\d:\d\d$")
            self.assertEqual(clock.get_description(), shown)
        finally:
            p.call("main", "language_set", {"value": "pl"})
            for label in ("options", "about"):
                p.eval(label, "window.__NUVRA__.post(JSON.stringify({op:'plugin:window|hide',args:{}})).then(() => true)")
                wait_until(lambda: not p.windows()[label]["visible"], what="the %s window hidden" % label)

    def test_a_click_on_a_slider_sets_the_value_under_the_pointer(self):
        volume = dict(controls_of(self.app))["Głośność"]
        x, y, w, h = volume

        def volume_now():
            value = self.player.eval(
                "main", "document.querySelector('[role=slider][aria-label=\"Głośność\"]').getAttribute('aria-valuenow')")
            if value is None:
                return -1.0
            return float(value) / (100 if float(value) > 1 else 1)

        for fraction in (0.25, 0.75):
            click(x + w * fraction, y + h / 2)
            # The previous click's value stays until this one arrives: wait for the value near the
            # pointer rather than for any value.
            try:
                wait_until(lambda: abs(volume_now() - fraction) <= 0.06, what="the volume")
            except AssertionError:
                self.fail("a click at %.2f of the slider set the volume to %.2f" % (fraction, volume_now()))

    def test_the_notice_line_draws_polish_capitals_whole(self):
        # The volume notice in Polish is "GŁOŚNOŚĆ: 30%". Accents stand above the capitals; the
        # line's clip once cut them off ("GŁOSNOSC"). Drawn, accented capitals must reach higher
        # than plain ones.
        x, y, w, h = dict(controls_of(self.app))["Głośność"]
        click(x + w * 0.3, y + h / 2)
        self.player.wait_for("main", "document.querySelector('.notice').textContent.startsWith('GŁOŚNOŚĆ')")
        main = self.player.windows()["main"]
        box = self.player.eval("main", "%s(document.querySelector('.notice'))" % DRAWN_RECT)
        crop = "%dx%d+%d+%d" % (round(box["width"]), round(box["height"]),
                                main["x"] + round(box["x"]), main["y"] + round(box["y"]))

        def drawn():
            return subprocess.run(["import", "-window", "root", "-crop", crop, "rgb:-"],
                                  capture_output=True, check=True).stdout

        tops = {}
        for text in ("SCZNO", "ŚĆŹŃÓ"):
            before = drawn()
            self.player.eval("main", "document.querySelector('.notice').textContent = %r, true" % text)
            # The web process paints on its own schedule: read the screen only once the new text is there.
            wait_until(lambda: drawn() != before, 30, "the notice to show %s" % text)
            shot = os.path.join(SHOTS, "notice-%s.png" % ("plain" if text == "SCZNO" else "accented"))
            subprocess.run(["import", "-window", "root", "-crop", crop, shot], check=True)
            ink = subprocess.run(["convert", shot, "+repage", "-colorspace", "gray", "-threshold", "35%",
                                  "-format", "%@", "info:"], capture_output=True, text=True, check=True).stdout
            tops[text] = int(ink.split("+")[2])
        self.assertLess(tops["ŚĆŹŃÓ"], tops["SCZNO"], tops)


def click_free_move(x, y):
    """Moves the pointer without pressing a button."""
    import subprocess
    subprocess.run(["xdotool", "mousemove", "--sync", str(int(x)), str(int(y))], check=True)
    subprocess.run(["xdotool", "mousemove_relative", "--sync", "1", "0"], check=True)
    subprocess.run(["xdotool", "mousemove_relative", "--sync", "--", "-1", "0"], check=True)


class LibraryKeyboard(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(SHOTS, exist_ok=True)
        cls.player = Player(BINARY).start()
        cls.app = accessible_app()

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()

    def lib(self, js):
        return self.player.eval("library", js)

    def selected(self):
        return self.lib("(() => { const r = document.querySelector('[role=treeitem][aria-selected=true] .name');"
                        " return r ? r.textContent : null; })()")

    def focused(self):
        return self.lib("(() => { const e = document.activeElement; return e ? (e.getAttribute('role') || e.tagName)"
                        " + ':' + (e.getAttribute('aria-label') || e.textContent.trim()) : null; })()")

    def test_lists_are_chosen_by_keys_and_the_window_keys_work_after_a_star(self):
        for name in ("Rock", "Jazz", "Folk"):
            created = self.player.call("main", "library_create", {"parent": None, "name": name})
            self.assertTrue(created["ok"], created)
        self.assertEqual(self.player.call("main", "library_toggle"), {"ok": True, "value": True})
        # The library starts with its default list; the three new ones follow it.
        self.player.wait_for("library", "document.querySelectorAll('[role=treeitem]').length === 4")
        wait_until(lambda: self.player.windows().get("library", {}).get("visible"), what="the library window")

        def at(selector):
            return element_centre(self.player, "library", selector)

        # From the tab row, Tab reaches the tree, whose first row takes the focus (one stop for the tree).
        click(*at("[role=tab][aria-selected=true]"))
        seen = []
        for _ in range(20):
            key("Tab")
            seen.append(self.focused())
            if (seen[-1] or "").startswith("treeitem:"):
                break
        self.assertTrue((self.focused() or "").startswith("treeitem:default"), self.focused())
        key("Down")
        wait_until(lambda: self.selected() == "Rock", what="Down to select Rock")
        self.assertTrue((self.focused() or "").startswith("treeitem:Rock"))
        key("Down")
        wait_until(lambda: self.selected() == "Jazz", what="Down to select Jazz")
        key("End")
        wait_until(lambda: self.selected() == "Folk", what="End to select Folk")
        key("Up")
        wait_until(lambda: self.selected() == "Jazz", what="Up to select Jazz")
        key("Return")
        jazz = self.lib("Number(document.querySelector('[role=treeitem][aria-selected=true]').dataset.list)")
        wait_until(lambda: self.player.call("main", "library_view")["value"]["active"] == jazz,
                   what="Enter to load Jazz")

        # The rows are named by their lists, never by the star inside them.
        def tree_items():
            return [n.get_name() for n in accessible_nodes(self.app)
                    if role_name(n) == "tree item" and (n.get_name() or "").split(",")[0] in ("default", "Rock", "Jazz", "Folk")]
        names = wait_until(lambda: len(tree_items()) == 4 and tree_items(), what="the rows in the accessibility tree")
        self.assertEqual(sorted(names), ["Folk, 0", "Jazz, 0", "Rock, 0", "default, 0"])

        # After a click on a star the window's keys still work.
        click(*at("[role=treeitem][aria-selected=true] .star"))
        wait_until(lambda: self.lib("document.querySelector('[role=treeitem][aria-selected=true] .star').classList.contains('enabled')"),
                   what="the star to mark the list a favourite")
        key("F2")
        self.player.wait_for("library", "document.activeElement && document.activeElement.classList.contains('name-field')")
        key("Escape")
        self.player.wait_for("library", "!document.querySelector('.name-field')")
        click(*at("[role=treeitem][aria-selected=true] .star"))
        key("Delete")
        self.player.wait_for("library", "document.querySelector('.confirm')")
        key("Escape")
        self.player.wait_for("library", "!document.querySelector('.confirm')")
        click(*at("[role=treeitem][aria-selected=true] .star"))
        key("Insert")
        self.player.wait_for("library", "document.querySelectorAll('[role=treeitem]').length === 5")
        self.player.wait_for("library", "document.activeElement && document.activeElement.classList.contains('name-field')")
        key("Escape")
        self.player.snapshot("library", os.path.join(SHOTS, "library-keys.png"))
        click(*at("[role=treeitem] .star"))
        key("Escape")
        wait_until(lambda: self.player.call("main", "library_visible")["value"] is False, what="Escape to hide the window")


class PlaylistKeyboard(unittest.TestCase):
    """A queue of 10,000 entries in the playlist window, used by keys alone: Tab reaches the list,
    Up, Down, Home and End move the selection and bring it into view, a screen reader hears the
    selected row, Enter plays it and Delete removes it."""
    COUNT = 10000

    @classmethod
    def setUpClass(cls):
        os.makedirs(SHOTS, exist_ok=True)
        player = Player(BINARY)
        folder = os.path.join(player.env["XDG_DATA_HOME"], "app.nuvra.player")
        os.makedirs(folder, exist_ok=True)
        # Streams keep the titles they were given (a local file's come from the file); nothing
        # answers at their address, so the one played stays silent.
        entries = [{"path": "http://127.0.0.1:9/radio/%05d" % i, "title": "Utwór %05d" % i, "duration": None,
                    "source": "stream"} for i in range(cls.COUNT)]
        with open(os.path.join(folder, "state.json"), "w") as f:
            json.dump({"entries": entries}, f)
        cls.player = player.start()
        cls.app = accessible_app()

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()

    def pl(self, js):
        return self.player.eval("playlist", js)

    def selected(self):
        """The selected row's title, whether it lies whole inside the list's view, and the list's focus."""
        return self.pl("""(() => { const l = document.querySelector('[role=listbox]');
            const r = document.querySelector('[role=option][aria-selected=true]');
            if (!r) return null;
            const a = r.getBoundingClientRect(), b = l.getBoundingClientRect();
            return {title: r.querySelector('.name').textContent, inView: a.top >= b.top - 1 && a.bottom <= b.bottom + 1,
                    active: l.getAttribute('aria-activedescendant') === r.id, focused: document.activeElement === l}; })()""")

    def test_rows_are_selected_played_and_removed_by_keys(self):
        p = self.player
        self.assertTrue(p.call("main", "playlist_toggle")["ok"])
        wait_until(lambda: p.windows().get("playlist", {}).get("visible"), what="the playlist window")
        p.wait_ready("playlist")
        p.wait_for("playlist", "document.querySelector('.foot .count').textContent.trim() === '%d'" % self.COUNT)

        # From the search field, Tab reaches the list.
        click(*element_centre(p, "playlist", "input.search"))
        for _ in range(10):
            key("Tab")
            if p.eval("playlist", "document.activeElement.getAttribute('role')") == "listbox":
                break
        self.assertEqual(p.eval("playlist", "document.activeElement.getAttribute('role')"), "listbox")

        steps = [  # the key, and the row then selected
            ("Down", 0), ("Down", 1), ("End", self.COUNT - 1), ("Up", self.COUNT - 2), ("Home", 0),
            ("Down", 1), ("Down", 2), ("Down", 3),
        ]
        for name, row in steps:
            key(name)
            want = "Utwór %05d" % row
            got = wait_until(lambda: (lambda s: s if s and s["title"] == want else None)(self.selected()),
                             what="%s to select %s (now %r)" % (name, want, self.selected()))
            self.assertEqual(got, {"title": want, "inView": True, "active": True, "focused": True}, name)

        # A screen reader hears the selected row.
        def heard():
            return [n.get_name() for n in accessible_nodes(self.app)
                    if role_name(n) == "list item" and "selected" in states_of(n)]
        names = wait_until(lambda: heard() or None, what="the selected row in the accessibility tree")
        self.assertEqual(len(names), 1, names)
        self.assertIn("Utwór 00003", names[0])
        p.snapshot("playlist", os.path.join(SHOTS, "playlist-keys.png"))

        # Enter plays the selected row; Delete removes it, and the next row takes the selection.
        key("Return")
        wait_until(lambda: p.call("main", "playlist_view")["value"]["current"] == 3, what="Enter to play row 4")
        key("Delete")
        wait_until(lambda: len(p.call("main", "playlist_view")["value"]["entries"]) == self.COUNT - 1,
                   what="Delete to remove row 4")
        self.assertEqual(p.call("main", "playlist_view")["value"]["entries"][3]["title"], "Utwór 00004")
        wait_until(lambda: (self.selected() or {}).get("title") == "Utwór 00004", what="the next row selected")


class PhoneDialogEscape(unittest.TestCase):
    """Escape in the playlist window hides it while the phone dialog is open, as it does without."""

    def test_escape_hides_the_playlist_window_with_the_phone_dialog_open(self):
        p = Player(BINARY).start()
        try:
            self.assertTrue(p.call("main", "playlist_toggle")["ok"])
            wait_until(lambda: p.windows().get("playlist", {}).get("visible"), what="the playlist window")
            p.wait_ready("playlist")
            click(*element_centre(p, "playlist", ".foot button:has(svg)"))
            p.wait_for("playlist", "document.querySelector('[role=dialog]') !== null")
            key("Escape")
            wait_until(lambda: not p.windows()["playlist"]["visible"], what="Escape to hide the window")
            self.assertEqual(p.call("main", "playlist_visible"), {"ok": True, "value": False})
        finally:
            p.stop()
            p.cleanup()


class LyricsKeyboard(unittest.TestCase):
    SYNCED = "[00:00.50]first line\n[00:04.00]second line\n[00:09.00]third line\n"
    PLAIN = "a line without a time\nanother plain line\n"

    @classmethod
    def setUpClass(cls):
        os.makedirs(SHOTS, exist_ok=True)
        cls.player = Player(BINARY).start()
        cls.app = accessible_app()
        paths = []
        for name, lyrics in (("synced", cls.SYNCED), ("plain", cls.PLAIN)):
            path = os.path.join(cls.player.home, name + ".wav")
            subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", path, "synth", "30", "sine", "440", "vol", "0.1"],
                           check=True)
            with open(os.path.join(cls.player.home, name + ".lrc"), "w", encoding="utf-8") as f:
                f.write(lyrics)
            paths.append(path)
        assert cls.player.call("main", "playlist_add", {"paths": paths})["ok"]

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()

    def lyrics_nodes(self):
        """The accessibles of the lyrics window's page (its frame is named by the window's title)."""
        frames = (self.app.get_child_at_index(i) for i in range(self.app.get_child_count()))
        frame = next((n for n in frames if n is not None and role_name(n) == "frame" and n.get_name() == "TEKST"), None)
        return accessible_nodes(frame) if frame is not None else []

    def lines(self):
        return {n.get_name(): n for n in self.lyrics_nodes() if role_name(n) == "push button" and " line" in (n.get_name() or "")}

    def position(self):
        return self.player.call("main", "audio_state")["value"]["position"]

    def wait_position(self, seconds, what):
        wait_until(lambda: self.position() is not None and abs(self.position() - seconds) < 0.5, timeout=30, what=what)

    def focused_line(self):
        return self.player.eval("lyrics", "(document.activeElement || {dataset: {}}).dataset.line ?? null")

    def test_lines_are_named_buttons_of_a_list_that_seek_by_key_and_by_action(self):
        p = self.player
        self.assertTrue(p.call("main", "playlist_select", {"index": 0})["ok"])
        wait_until(lambda: (p.call("main", "audio_state")["value"].get("position") or 0) > 0, timeout=60, what="playing")
        self.assertTrue(p.call("main", "audio_pause")["ok"])
        self.assertEqual(p.call("main", "lyrics_toggle"), {"ok": True, "value": True})
        p.wait_for("lyrics", "document.querySelectorAll('.lines.synced .line').length === 3", timeout=60)
        wait_until(lambda: p.windows().get("lyrics", {}).get("visible"), what="the lyrics window")

        # What a screen reader finds: the named sheet, a list of three items, each a button named by
        # its time and words, and the named refresh button.
        names = ["00:00 first line", "00:04 second line", "00:09 third line"]
        lines = wait_until(lambda: len(self.lines()) == 3 and self.lines(), what="the lines in the accessibility tree")
        self.assertEqual(sorted(lines), names)
        nodes = self.lyrics_nodes()
        sheets = [n for n in nodes if role_name(n) == "landmark" and n.get_name() == "TEKST"]
        self.assertEqual(len(sheets), 1, "the sheet is a region named by the window's title")
        self.assertEqual(sheets[0].get_attributes().get("live"), "polite")
        lists = [n for n in nodes if role_name(n) == "list"]
        self.assertEqual([l.get_child_count() for l in lists], [3])
        # Each item of the list is named as its line, not by a placeholder of its button.
        self.assertEqual(sorted(n.get_name() for n in nodes if role_name(n) == "list item"), names)
        self.assertIn("SZUKAM TEKSTU…", [n.get_name() for n in nodes if role_name(n) == "push button"])
        window = p.windows()["lyrics"]
        for name, node in lines.items():
            x, y, w, h = extents(node)
            self.assertTrue(window["x"] <= x and x + w <= window["x"] + window["width"] + 1, (name, x, w))
            self.assertIn("enabled", states_of(node), name)

        # By keys alone: from the header, Tab reaches the lines in order; Enter seeks to the line and
        # marks it current for assistive technology too.
        click(*element_centre(p, "lyrics", ".head .title"))
        for expected in ("0", "1"):
            key("Tab")
            wait_until(lambda: self.focused_line() == expected, what="Tab to line %s" % expected)
        wait_until(lambda: "focused" in states_of(self.lines()[names[1]]), what="the focus in the accessibility tree")
        key("Return")
        self.wait_position(4.0, "Enter to seek to the second line")
        p.wait_for("lyrics", "document.querySelector('.line.active') && document.querySelector('.line.active').dataset.line === '1'")
        wait_until(lambda: self.lines()[names[1]].get_attributes().get("current") == "true",
                   what="the second line reported current")
        key("shift+Tab")
        wait_until(lambda: self.focused_line() == "0", what="Shift+Tab back to the first line")
        key("space")
        self.wait_position(0.5, "Space to seek to the first line")

        # The button's own action, as a screen reader invokes it.
        third = self.lines()[names[2]]
        self.assertGreaterEqual(third.get_n_actions(), 1)
        third.do_action(0)
        self.wait_position(9.0, "the press action to seek to the third line")
        p.wait_for("lyrics", "document.querySelector('.line.active').dataset.line === '2'")
        p.snapshot("lyrics", os.path.join(SHOTS, "lyrics-keys.png"))

        # Plain lines are listed too, but reported unavailable: they have no time to seek to.
        self.assertTrue(p.call("main", "playlist_select", {"index": 1})["ok"])
        p.wait_for("lyrics", "document.querySelectorAll('.lines:not(.synced) .line').length === 2", timeout=60)
        def plain_lines():
            found = [n for n in self.lyrics_nodes() if role_name(n) == "push button"
                     and n.get_name() in ("a line without a time", "another plain line")]
            return len(found) == 2 and found
        plain = wait_until(plain_lines, what="the plain lines in the accessibility tree")
        for node in plain:
            self.assertNotIn("enabled", states_of(node), node.get_name())

        # Escape hides the window.
        click(*element_centre(p, "lyrics", ".head .title"))
        key("Escape")
        wait_until(lambda: not p.windows()["lyrics"]["visible"], what="Escape to hide the lyrics window")


if __name__ == "__main__":
    unittest.main()
