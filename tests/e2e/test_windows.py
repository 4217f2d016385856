"""The real program's windows under Xvfb and openbox, used the way a person uses them: title-bar
drags with the real pointer (xdotool), the window manager's own maximise, restarts that re-open
windows, a screen page that hangs, and exits by signal while the screen watchdog or a folder scan
runs."""
import ctypes
import json
import select
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
from desktop import click, click_element, element_centre  # noqa: E402
from driver import Player  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")
SHOTS = os.environ.get("NUVRA_SHOTS", "/tmp/nuvra-shots")


def xdo(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True, timeout=30)


def screenshot(name):
    os.makedirs(SHOTS, exist_ok=True)
    subprocess.run(["import", "-window", "root", os.path.join(SHOTS, name)], check=False, timeout=60)


def wait_until(what, probe, timeout=60):
    """Polls `probe` until it answers something true; fails with the last answer."""
    deadline = time.time() + timeout
    last = None
    while time.time() < deadline:
        last = probe()
        if last:
            return last
        time.sleep(0.05)
    raise AssertionError("timed out waiting for %s (last: %r)" % (what, last))


# Openbox holds a dragged window for up to 10 px at the edges of other windows and of the screen.
RESISTANCE = 10


def near(point, want, slack=RESISTANCE):
    return abs(point[0] - want[0]) <= slack and abs(point[1] - want[1]) <= slack


def web_processes(player):
    """The player's page processes (WebKit starts them as its children)."""
    out = subprocess.run(["pgrep", "-P", str(player.proc.pid), "-f", "WebKitWebProcess"], capture_output=True,
                         text=True, timeout=30).stdout
    return set(out.split())


def state_dir(player):
    return os.path.join(player.env["XDG_DATA_HOME"], "app.nuvra.player")


class Desk:
    """Helpers over one running player."""

    def __init__(self, player):
        self.p = player

    def win(self, label):
        return self.p.windows().get(label)

    def pos(self, label):
        w = self.win(label)
        return (w["x"], w["y"])

    def title_point(self, label):
        """A point of the window's title bar that is no button: the middle of its title."""
        r = self.p.eval(label, """(() => { const t = document.querySelector('header.titlebar .title');
            const b = t.getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]; })()""")
        x, y = self.pos(label)
        return (int(x + r[0]), int(y + r[1]))

    def press(self, label):
        """Presses the primary button on the title bar and waits until the drag has begun."""
        x, y = self.title_point(label)
        xdo("mousemove", x, y)
        xdo("mousedown", 1)
        wait_until("the drag of %s to begin" % label, lambda: self.win(label)["dragged"])
        return (x, y)

    def drag(self, label, dx, dy, steps=8, hold=0.0):
        """A real drag: press on the title bar, move in steps, (hold still,) release."""
        x, y = self.press(label)
        for i in range(1, steps + 1):
            xdo("mousemove", x + dx * i // steps, y + dy * i // steps)
        if hold:
            time.sleep(hold)  # the person keeps the button down without moving
        xdo("mouseup", 1)
        wait_until("the drag of %s to end" % label, lambda: not self.win(label)["dragged"])

    def show(self, command, label):
        self.p.call("main", command)
        wait_until("%s shown" % label, lambda: (self.win(label) or {}).get("visible"))
        self.p.wait_for(label, "document.querySelector('header.titlebar .title')")

    def move(self, label, x, y):
        """Puts a window somewhere to set a scene (not the thing under test)."""
        self.p.eval(label, "window.__NUVRA__.post(JSON.stringify({op:'plugin:window|set_position',args:{x:%d,y:%d}}))"
                    % (x, y))
        wait_until("%s at (%d, %d)" % (label, x, y), lambda: self.pos(label) == (x, y))

    def record_moves(self, label):
        self.p.eval(label, """(() => { window.__moves = []; const inner = window.__nuvra_event;
            window.__nuvra_event = (n, p, s) => { if (n === 'nuvra://moved') window.__moves.push(p);
            return inner(n, p, s); }; return true; })()""")

    def moves(self, label):
        return [(m["x"], m["y"]) for m in self.p.eval(label, "window.__moves")]


def dock_two_windows_to_main(d):
    d.move("main", 500, 300)
    for command, label in (("playlist_toggle", "playlist"), ("eq_toggle", "equalizer")):
        if not (d.win(label) or {}).get("visible"):
            d.show(command, label)
    main = d.win("main")
    # The playlist below the main window, the equaliser right of it: both docked.
    d.move("playlist", 500, 300 + main["outer_height"])
    d.move("equalizer", 500 + main["outer_width"], 300)


class TitleBarDrags(unittest.TestCase):
    """Docking, snapping and the reliability of drags, with real pointer gestures."""

    @classmethod
    def setUpClass(cls):
        cls.player = Player(BINARY).start()
        cls.desk = Desk(cls.player)

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()

    def setUp(self):
        dock_two_windows_to_main(self.desk)

    def test_ten_drags_in_a_row_move_main_and_its_docked_windows(self):
        d = self.desk
        d.record_moves("main")
        steps = [(60, 40), (-45, 25), (30, -50), (-70, -20), (15, 35),
                 (80, 10), (-25, -45), (40, 60), (-90, 15), (5, -30)]
        for i, (dx, dy) in enumerate(steps):
            before = {label: d.pos(label) for label in ("main", "playlist", "equalizer")}
            offsets = {label: (before[label][0] - before["main"][0], before[label][1] - before["main"][1])
                       for label in ("playlist", "equalizer")}
            d.drag("main", dx, dy)
            want = (before["main"][0] + dx, before["main"][1] + dy)

            def settled():
                """Main where the drag took it, the docked windows at their offsets from it, and
                the page told of that place."""
                w = d.p.windows()
                now = (w["main"]["x"], w["main"]["y"])
                kept = {label: (w[label]["x"] - now[0], w[label]["y"] - now[1]) for label in offsets}
                heard = d.moves("main")
                return near(now, want) and kept == offsets and heard and heard[-1] == now
            wait_until("drag %d by (%d, %d) to move main and its docked windows" % (i + 1, dx, dy), settled)
            if i in (0, 9):
                screenshot("drag-%02d.png" % (i + 1))

    def test_quick_drags_on_a_busy_machine_move_main_and_its_docked_windows(self):
        # Every core busy, and a person's quick drag: the button may be up again before the page
        # has handed the move over.
        d = self.desk
        cores = len(os.sched_getaffinity(0))
        load = subprocess.Popen(["stress-ng", "--cpu", str(cores), "--timeout", "300", "--quiet"])
        try:
            for dx, dy in ((140, 90), (-110, 60), (70, -120), (-100, -30)):
                before = {label: d.pos(label) for label in ("main", "playlist", "equalizer")}
                offsets = {label: (before[label][0] - before["main"][0], before[label][1] - before["main"][1])
                           for label in ("playlist", "equalizer")}
                x, y = d.title_point("main")
                xdo("mousemove", "--sync", x, y, "mousedown", 1,
                    "mousemove", "--sync", x + dx // 2, y + dy // 2,
                    "mousemove", "--sync", x + dx, y + dy, "mouseup", 1)
                want = (before["main"][0] + dx, before["main"][1] + dy)

                def settled():
                    w = d.p.windows()
                    now = (w["main"]["x"], w["main"]["y"])
                    kept = {label: (w[label]["x"] - now[0], w[label]["y"] - now[1]) for label in offsets}
                    return not w["main"]["dragged"] and near(now, want) and kept == offsets
                wait_until("a quick drag by (%d, %d) under load to move main and its docked windows" % (dx, dy),
                           settled, timeout=90)
        finally:
            load.terminate()
            load.wait(timeout=60)

    def test_clicks_on_a_title_bar_leave_the_window_where_it_is(self):
        d = self.desk
        for name, gesture in (("a fast click", "fast"), ("a 150 ms click", "held"), ("a fast click", "fast"),
                              ("a 150 ms click", "held")):
            start = d.pos("main")
            x, y = d.title_point("main")
            xdo("mousemove", x, y)
            if gesture == "fast":
                xdo("mousedown", 1, "mouseup", 1)
            else:
                xdo("mousedown", 1)
                time.sleep(0.15)  # the length of the click itself
                xdo("mouseup", 1)
            wait_until("no drag after %s" % name, lambda: not d.win("main")["dragged"])
            # A window stuck to the pointer would follow this.
            xdo("mousemove", x + 60, y + 40)
            # Then a real drag: it moves the window by exactly its own distance.
            d.drag("main", 30, 20)
            want = (start[0] + 30, start[1] + 20)
            wait_until("main moved only by the drag after %s" % name, lambda: near(d.pos("main"), want))

    def test_a_playlist_dropped_near_the_main_window_snaps_to_its_edge(self):
        d = self.desk
        d.move("equalizer", 1500, 800)
        main = d.win("main")
        right, top = main["x"] + main["outer_width"], main["y"]
        px, py = d.pos("playlist")
        # Dropped 15 px right of main's right edge with the tops 10 px apart, held there.
        d.drag("playlist", right + 15 - px, top + 10 - py, hold=0.3)
        wait_until("the playlist to meet main's right edge, tops level", lambda: d.pos("playlist") == (right, top))
        screenshot("snapped-playlist.png")


def pointer_grabbed():
    """Whether a client holds the pointer grabbed now (the window manager while its move runs):
    a grab of the test's own succeeds only when nobody else holds one, and is given back at once."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    x11.XUngrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(None)
    try:
        status = x11.XGrabPointer(dpy, x11.XDefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0)
        if status == 0:
            x11.XUngrabPointer(dpy, 0)
        return status == 1  # AlreadyGrabbed
    finally:
        x11.XCloseDisplay(dpy)


class LateHandovers(unittest.TestCase):
    """A busy machine asks the window manager to take a drag only a while after the button was
    seen held: by then the pointer may have stopped, or the button may be up again. The window
    still goes where the pointer took it, and its docked windows with it."""

    @classmethod
    def setUpClass(cls):
        cls.player = Player(BINARY, env={"NUVRA_TEST_DRAG_HANDOVER_MS": "1500"}).start()
        cls.desk = Desk(cls.player)

    def setUp(self):
        dock_two_windows_to_main(self.desk)

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()

    def test_a_move_taken_after_the_pointer_stopped_or_the_button_came_up_still_moves_the_window(self):
        d = self.desk
        for gesture, (dx, dy) in (("held still", (120, 80)), ("released", (-90, 50)),
                                  ("held still", (-60, -110)), ("released", (100, -30))):
            before = {label: d.pos(label) for label in ("main", "playlist", "equalizer")}
            offsets = {label: (before[label][0] - before["main"][0], before[label][1] - before["main"][1])
                       for label in ("playlist", "equalizer")}
            x, y = d.title_point("main")
            xdo("mousemove", "--sync", x, y, "mousedown", 1,
                "mousemove", "--sync", x + dx // 2, y + dy // 2, "mousemove", "--sync", x + dx, y + dy)
            wait_until("the press on main's title bar to be handed over", lambda: d.win("main")["dragged"])
            if gesture == "held still":
                # The pointer has stopped: the window manager's move sees no motion at all.
                wait_until("the window manager to take the move", pointer_grabbed)
            xdo("mouseup", 1)
            want = (before["main"][0] + dx, before["main"][1] + dy)

            def settled():
                w = d.p.windows()
                now = (w["main"]["x"], w["main"]["y"])
                kept = {label: (w[label]["x"] - now[0], w[label]["y"] - now[1]) for label in offsets}
                return not w["main"]["dragged"] and near(now, want) and kept == offsets and not pointer_grabbed()
            # A move left running would keep the window stuck to the pointer: the grab must be gone.
            wait_until("main and its docked windows moved by (%d, %d), %s" % (dx, dy, gesture), settled)


class Maximise(unittest.TestCase):
    def test_the_window_manager_cannot_maximise_the_main_window_or_make_it_fill_the_screen(self):
        p = Player(BINARY).start()
        try:
            main = p.windows()["main"]
            xid = "0x%x" % main["xid"]
            # The window offers the window manager no maximise (openbox ignores that for a window
            # that can be resized, and lists the action anyway).
            hints = subprocess.run(["xprop", "-id", xid, "_MOTIF_WM_HINTS"], capture_output=True, text=True,
                                   timeout=30).stdout
            flags, functions = [int(v, 16) for v in hints.split("=")[1].split(",")[:2]]
            self.assertTrue(flags & 1, hints)  # the functions are given
            self.assertEqual(functions & 0x11, 0, hints)  # neither "all" nor maximise
            self.assertTrue(functions & 0x4, hints)  # moving stays

            def state():
                return subprocess.run(["xprop", "-id", xid, "_NET_WM_STATE"], capture_output=True, text=True,
                                      timeout=30).stdout

            def back():
                w = p.windows()["main"]
                now = state()
                return ("MAXIMIZED" not in now and "FULLSCREEN" not in now and not w["maximized"]
                        and not w["fullscreen"] and (w["width"], w["height"]) == (440, 195))
            # Openbox lists full screen among the window's actions whatever the window offers.
            for request, marker in (("add,maximized_vert,maximized_horz", "add,above"),
                                    ("add,fullscreen", "remove,above"),
                                    ("add,maximized_vert,maximized_horz", "add,above"),
                                    ("toggle,fullscreen", "remove,above")):
                subprocess.run(["wmctrl", "-i", "-r", xid, "-b", request], check=True, timeout=30)
                # The window manager handles requests in order: once this one shows, the first was handled.
                subprocess.run(["wmctrl", "-i", "-r", xid, "-b", marker], check=True, timeout=30)
                above = marker.startswith("add")
                wait_until("the request after %s to show" % request,
                           lambda: ("_NET_WM_STATE_ABOVE" in state()) == above)
                wait_until("main back at 440 x 195 after %s" % request, back)
        finally:
            p.stop()
            p.cleanup()


class RestorePlacement(unittest.TestCase):
    def test_reopened_windows_are_placed_against_where_main_really_is(self):
        first = Player(BINARY).start()
        home = first.home
        try:
            first.call("main", "playlist_toggle")
            wait_until("the playlist shown", lambda: first.windows().get("playlist", {}).get("visible"))
            try:
                first.call("main", "quit")
            except RuntimeError:
                pass
            first.proc.wait(timeout=30)
            path = os.path.join(state_dir(first), "state.json")
            with open(path) as f:
                state = json.load(f)
            self.assertTrue(state["playlist"]["visible"])
            offset = (state["playlist"]["dx"], state["playlist"]["dy"])
            # No remembered main position: the main window goes where it is placed at start.
            state["main"] = None
            with open(path, "w") as f:
                json.dump(state, f, indent=2)
            for start in range(8):
                p = Player(BINARY, home=home).start()
                try:
                    def offset_now():
                        w = p.windows()
                        if not w.get("playlist", {}).get("visible"):
                            return None
                        return (w["playlist"]["x"] - w["main"]["x"], w["playlist"]["y"] - w["main"]["y"])
                    wait_until("the playlist at %r from main in start %d" % (offset, start + 1),
                               lambda: offset_now() == offset)
                    if start == 0:
                        screenshot("restored.png")
                finally:
                    p.stop()
        finally:
            first.stop()
            first.cleanup()


class HungScreen(unittest.TestCase):
    def test_a_hung_screen_page_leaves_the_main_window_answering_and_noticed(self):
        p = Player(BINARY).start()
        try:
            r = p.call("main", "tube_show")
            self.assertTrue(r["ok"], r)
            wait_until("the screen shown", lambda: p.windows().get("tube", {}).get("visible"))
            p.wait_for("tube", "document.querySelector('#app').children.length > 0")
            # The screen page has a process of its own beside the one of our other pages.
            before = wait_until("two page processes", lambda: web_processes(p) if len(web_processes(p)) == 2 else None)
            p.eval("tube", "(setTimeout(() => { for (;;) {} }, 50), true)")
            hung_text = "EKRAN SIĘ ZAWIESIŁ"
            noticed = False
            slowest = 0.0
            deadline = time.time() + 90
            while time.time() < deadline and not noticed:
                began = time.time()
                text = p.eval("main", "document.body.innerText")
                took = time.time() - began
                slowest = max(slowest, took)
                self.assertLess(took, 1.0, "the main window took %.2f s to answer" % took)
                noticed = hung_text in text and "tube" not in p.windows()
                time.sleep(0.2)
            self.assertTrue(noticed, "the watchdog's notice never showed in the main window")
            print("slowest answer of the main window while the screen page hung: %.3f s" % slowest, file=sys.stderr)
            # The hung page's process was ended, not left spinning; the main window's stays.
            left = wait_until("the hung page's process ended",
                              lambda: web_processes(p) if len(web_processes(p)) == 1 else None)
            self.assertLess(left, before)
            screenshot("screen-hung.png")
            # The main window still works: a command from its page is answered.
            self.assertTrue(p.call("main", "settings_snapshot")["ok"])
            # A new screen window starts afresh in a process of its own.
            self.assertTrue(p.call("main", "tube_show")["ok"])
            p.wait_for("tube", "document.querySelector('#app').children.length > 0")
        finally:
            p.stop()
            p.cleanup()


class ExitWithWatchdog(unittest.TestCase):
    def test_terminal_signals_end_the_program_cleanly_while_the_watchdog_runs(self):
        # The watchdog passes come every millisecond, so one always runs close to the exit.
        for attempt in range(6):
            p = Player(BINARY, env={"NUVRA_TEST_WATCHDOG_MS": "1"}).start()
            try:
                p.sock.close()
                p.sock = None
                p.proc.send_signal(signal.SIGTERM)
                code = p.proc.wait(timeout=30)
                self.assertEqual(code, 0, "exit %d of attempt %d: %s" % (code, attempt + 1, p.output()[-2000:]))
                self.assertNotIn("AddressSanitizer", p.output())
            finally:
                p.stop()
                p.cleanup()


class ExitDuringFolderScan(unittest.TestCase):
    FILES = 4000

    def test_terminal_signals_end_the_program_cleanly_while_a_folder_scan_runs(self):
        # One short sound, linked under many names: the scan probes every one of them in batches, on
        # a thread that holds the program, and it is still at it when the signal comes.
        music = os.path.join(tempfile.mkdtemp(prefix="nuvra-scan-"), "music")
        os.makedirs(music)
        first = os.path.join(music, "t0000.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", first, "trim", "0", "0.2"], check=True)
        for i in range(1, self.FILES):
            os.link(first, os.path.join(music, "t%04d.wav" % i))
        try:
            mid_scan = 0
            for attempt in range(10):
                p = Player(BINARY).start()
                try:
                    self.assertTrue(p.call("main", "playlist_add", {"paths": [music]})["ok"])
                    seen = wait_until("the first batch of the scan",
                                      lambda: len(p.call("main", "playlist_view")["value"]["entries"]), timeout=60)
                    if seen < self.FILES:
                        mid_scan += 1
                    p.sock.close()
                    p.sock = None
                    p.proc.send_signal(signal.SIGTERM)
                    code = p.proc.wait(timeout=30)
                    out = p.output()
                    self.assertEqual(code, 0, "exit %d of attempt %d: %s" % (code, attempt + 1, out[-2000:]))
                    for report in ("AddressSanitizer", "runtime error", "Segmentation"):
                        self.assertNotIn(report, out, "attempt %d" % (attempt + 1))
                    # The final save still ran: the stored queue holds at least what the scan had added.
                    with open(os.path.join(p.env["XDG_DATA_HOME"], "app.nuvra.player", "state.json")) as f:
                        saved = json.load(f)
                    self.assertGreaterEqual(len(saved["entries"]), seen, "attempt %d" % (attempt + 1))
                finally:
                    p.stop()
                    p.cleanup()
            self.assertGreater(mid_scan, 0, "the scan always ended before the signal; use more files")
        finally:
            shutil.rmtree(os.path.dirname(music), ignore_errors=True)


class FileDrops(unittest.TestCase):
    """Files dragged from a file manager with the real pointer and dropped on the playlist window
    over XDND, one at a time, at points spread over the whole window."""

    SOURCE = os.path.join(os.path.dirname(__file__), "drag_source.py")
    # Fractions of the window: the title bar, the search field and the buttons, the list at its
    # centre and around it, the foot, the edges.
    POINTS = [(0.5, 0.05), (0.15, 0.16), (0.5, 0.5), (0.5, 0.6), (0.1, 0.35),
              (0.9, 0.8), (0.3, 0.95), (0.7, 0.3), (0.96, 0.5), (0.5, 0.85)]

    def test_every_drop_anywhere_on_the_window_adds_its_file_and_the_hint_goes(self):
        p = Player(BINARY).start()
        source = None
        try:
            files = []
            for i in range(len(self.POINTS)):
                path = os.path.join(p.home, "dropped %02d.wav" % i)
                subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", path, "trim", "0", "0.1"], check=True)
                files.append(path)
            offer = os.path.join(p.home, "offer.txt")
            source = subprocess.Popen(["/usr/bin/python3", self.SOURCE, offer], stdout=subprocess.PIPE, text=True)
            self.assertEqual(source.stdout.readline().strip(), "ready")
            d = Desk(p)
            d.show("playlist_toggle", "playlist")
            p.wait_ready("playlist")
            # Right of the main window, on the way of no other window from the file manager's.
            d.move("playlist", 1300, 100)
            found = wait_until("the file manager's window", lambda: subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "nuvra-test-drag-source"],
                capture_output=True, text=True).stdout.split())
            geometry = dict(line.strip().split("=") for line in subprocess.run(
                ["xdotool", "getwindowgeometry", "--shell", found[0]], capture_output=True, text=True,
                check=True).stdout.splitlines() if "=" in line)
            sx, sy = int(geometry["X"]) + int(geometry["WIDTH"]) // 2, int(geometry["Y"]) + int(geometry["HEIGHT"]) // 2
            for i, ((fx, fy), path) in enumerate(zip(self.POINTS, files)):
                with open(offer, "w") as f:
                    f.write("file://%s\n" % urllib.parse.quote(path))
                w = d.win("playlist")
                tx, ty = int(w["x"] + w["width"] * fx), int(w["y"] + w["height"] * fy)
                moves = []
                for step in range(1, 9):
                    moves += ["mousemove", "--sync", sx + (tx - sx) * step // 8, sy + (ty - sy) * step // 8]
                xdo("mousemove", "--sync", sx, sy, "mousedown", 1, "mousemove", "--sync", sx + 12, sy + 12,
                    *moves, "mousemove", "--sync", tx + 2, ty + 1, "mousemove", "--sync", tx, ty)
                # The hand lets go once the window under it has answered, as a person waits for
                # the pointer to show that the files may be dropped there (or gives up waiting).
                answers = []
                while not answers or answers[-1] == "answer 0":
                    ready, _, _ = select.select([source.stdout], [], [], 30)
                    if not ready:
                        break
                    answers.append(source.stdout.readline().strip())
                xdo("mouseup", 1)
                outcome = answers[-1] if answers and not answers[-1].startswith("answer") else None
                while outcome is None or outcome.startswith("answer"):
                    ready, _, _ = select.select([source.stdout], [], [], 60)
                    outcome = source.stdout.readline().strip() if ready else "no drag ended"
                self.assertEqual(outcome, "dropped", "drop %d at (%.2f, %.2f) of the window" % (i + 1, fx, fy))
                wait_until("drop %d at (%.2f, %.2f) to add its file" % (i + 1, fx, fy),
                           lambda: path in [e["path"] for e in p.call("main", "playlist_view")["value"]["entries"]])
                p.wait_for("playlist", "!document.querySelector('.list .drop')", timeout=30)
            self.assertEqual([e["path"] for e in p.call("main", "playlist_view")["value"]["entries"]], files)
            self.assertEqual(p.eval("playlist", "document.querySelector('input.search').value"), "")
            screenshot("playlist-after-drops.png")
        finally:
            if source:
                source.terminate()
                source.wait(timeout=30)
            p.stop()
            p.cleanup()


def shown_tooltips():
    """The program's tooltips on view, as (x, y, width, height) on the screen."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "Nuvra"], capture_output=True, text=True,
                         timeout=30).stdout.split()
    tips = []
    for wid in ids:
        kind = subprocess.run(["xprop", "-id", wid, "_NET_WM_WINDOW_TYPE"], capture_output=True, text=True,
                              timeout=30).stdout
        if "TOOLTIP" not in kind:
            continue
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True, text=True,
                                  timeout=30).stdout
        g = dict(line.split("=", 1) for line in geometry.split())
        tips.append((int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])))
    return tips


class FirstClickOnClose(unittest.TestCase):
    """A window opened with a button of another window, its Close clicked once: the window hides.
    The pointer rests on the button meanwhile, whose tooltip comes up and may stand over the new
    window's Close (below main, the playlist's does), and is still there when the click comes."""

    # The window that opens it, the button's text, the window opened.
    CASES = [("main", "PL", "playlist", []), ("playlist", "LIB", "library", ["playlist_toggle"])]

    def test_one_click_on_close_hides_a_freshly_opened_window(self):
        for opener, button, label, before in self.CASES:
            with self.subTest(label):
                p = Player(BINARY).start()
                try:
                    d = Desk(p)
                    for command in before:
                        d.show(command, opener)
                    p.wait_ready(opener)
                    p.eval(opener, """(() => { const b = [...document.querySelectorAll('button')]
                        .find((b) => b.textContent.trim() === %r); b.dataset.opens = 'yes'; return true; })()"""
                           % button)
                    click_element(p, opener, "button[data-opens=yes]")
                    wait_until("%s shown" % label, lambda: (d.win(label) or {}).get("visible"))
                    p.wait_ready(label)
                    # A click puts the button's tooltip away until the pointer moves again; whether it
                    # came up anyway depends on when the page named it. The hand resting on the button
                    # shifts by a pixel, which brings it up.
                    subprocess.run(["xdotool", "mousemove_relative", "--sync", "--", "1", "0"], check=True)
                    tip = wait_until("the tooltip of the %s button" % button, lambda: (shown_tooltips() or [None])[0])
                    # The window's Close goes under the tooltip's middle.
                    x, y = element_centre(p, label, "header.titlebar button.close")
                    at = d.pos(label)
                    d.move(label, int(at[0] + tip[0] + tip[2] // 2 - x), int(at[1] + tip[1] + tip[3] // 2 - y))
                    x, y = element_centre(p, label, "header.titlebar button.close")
                    tips = shown_tooltips()
                    self.assertTrue(any(t[0] <= x < t[0] + t[2] and t[1] <= y < t[1] + t[3] for t in tips), (tips, x, y))
                    screenshot("first-click-%s.png" % label)
                    click(x, y)
                    wait_until("%s hidden after one click" % label, lambda: not d.win(label)["visible"], timeout=15)
                finally:
                    p.stop()
                    p.cleanup()


class LargeQueueInTheWindows(unittest.TestCase):
    """A queue long enough that each `playlist:changed` reaches the pages as a part of the last one:
    the windows must end with exactly the queue, in order, with titles beyond Latin-1 and beyond the
    BMP intact, also after a page reloaded between two adds."""

    def test_the_playlist_window_shows_the_queue_the_backend_holds(self):
        music = os.path.join(tempfile.mkdtemp(prefix="nuvra-parts-"), "music")
        os.makedirs(music)
        first = os.path.join(music, "000 Łąka 🎵.wav")
        subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", first, "trim", "0", "0.1"], check=True)
        for i in range(1, 120):
            os.link(first, os.path.join(music, "%03d %s.wav" % (i, "Łąka 🎵 \"cudzysłów\"" if i % 7 else "zwykła")))
        shown = ("(() => { const s = [...document.querySelectorAll('.list .row .name')].map((n) => n.textContent);"
                 " return {count: document.querySelector('.foot .count').textContent.trim(), first: s[0]} })()")
        last_row = ("(async () => { const l = document.querySelector('.list'); l.scrollTop = l.scrollHeight;"
                    " await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
                    " const s = [...document.querySelectorAll('.list .row .name')].map((n) => n.textContent);"
                    " return s[s.length - 1] })()")
        p = Player(BINARY).start()
        try:
            p.call("main", "playlist_toggle")
            p.wait_for("playlist", "document.querySelector('.foot .count')")
            for round_ in (1, 2):
                self.assertTrue(p.call("playlist", "playlist_add", {"paths": [music]})["ok"])
                want = wait_until("the scan of round %d" % round_,
                                  lambda: (lambda e: e if len(e) == 120 * round_ else None)(
                                      p.call("main", "playlist_view")["value"]["entries"]))
                view = wait_until("the window counting %d" % len(want),
                                  lambda: (lambda v: v if v["count"] == str(len(want)) else None)(p.eval("playlist", shown)))
                self.assertEqual(view["first"], want[0]["title"])
                self.assertEqual(p.eval("playlist", last_row), want[-1]["title"])
                if round_ == 1:
                    p.eval("playlist", "window.__before_reload = true, location.reload(), true")
                    p.wait_for("playlist", "!window.__before_reload && document.querySelector('.foot .count')"
                                           " && document.querySelector('.foot .count').textContent.trim() === '120'")
            screenshot("large-queue.png")
        finally:
            p.stop()
            p.cleanup()
            shutil.rmtree(os.path.dirname(music), ignore_errors=True)


class PlaylistScrolling(unittest.TestCase):
    """A long queue scrolled as a person scrolls it: wheel clicks, keys in the focused list and a drag
    of the scrollbar's thumb. The rows drawn must follow: the row under the list's top edge is the
    one the scroll position says."""

    # The list's scroll position, its size and place (in its own CSS pixels, which the window's zoom
    # scales on the screen) and the first row drawn in view.
    PLACE = ("(() => { const l = document.querySelector('.list'); const r = l.getBoundingClientRect();"
             " const row = [...l.querySelectorAll('.row')].find((e) => e.getBoundingClientRect().bottom > r.top + 2);"
             " return {top: l.scrollTop, max: l.scrollHeight - l.clientHeight, x: r.left, y: r.top,"
             " width: r.width, height: r.height,"
             " bar: (() => { const b = document.querySelector('.list-bar'); return b && getComputedStyle(b).visibility === 'visible'"
             " ? r.right - b.getBoundingClientRect().left : 0 })(),"
             " row: row ? parseInt(row.querySelector('.number').textContent, 10) : null,"
             " zoom: (() => { let z = 1; for (let e = l; e; e = e.parentElement) z *= parseFloat(getComputedStyle(e).zoom) || 1;"
             " return z })(), focus: document.activeElement && document.activeElement.className} })()")

    @classmethod
    def setUpClass(cls):
        cls.music = os.path.join(tempfile.mkdtemp(prefix="nuvra-scroll-"), "music")
        os.makedirs(cls.music)
        first = os.path.join(cls.music, "000.wav")
        subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", first, "trim", "0", "0.1"], check=True)
        for i in range(1, 400):
            os.link(first, os.path.join(cls.music, "%03d.wav" % i))
        cls.player = Player(BINARY).start()
        p = cls.player
        p.call("main", "playlist_toggle")
        p.wait_for("playlist", "document.querySelector('.foot .count')")
        wait_until("the playlist shown", lambda: p.windows()["playlist"]["visible"])
        assert p.call("playlist", "playlist_add", {"paths": [cls.music]})["ok"]
        p.wait_for("playlist", "document.querySelector('.foot .count').textContent.trim() === '400'", timeout=120)

    @classmethod
    def tearDownClass(cls):
        cls.player.stop()
        cls.player.cleanup()
        shutil.rmtree(os.path.dirname(cls.music), ignore_errors=True)

    def place(self):
        return self.player.eval("playlist", self.PLACE)

    def on_screen(self, at, x, y):
        """A point of the list's CSS pixels on the screen."""
        w = self.player.windows()["playlist"]
        return w["x"] + int(x * at["zoom"]), w["y"] + int(y * at["zoom"])

    def settled(self, want, what):
        """Waits until the scroll position answers `want` and the row at the top is the one it says."""
        seen = []

        def probe():
            at = self.place()
            seen[:] = [at]
            return at if want(at) and at["row"] == int(at["top"] // 28) + 1 else None
        try:
            return wait_until(what, probe)
        except AssertionError as e:
            raise AssertionError("%s; the list: %r" % (e, seen[-1] if seen else None)) from None

    def scroll_to_top(self):
        self.player.eval("playlist", "document.querySelector('.list').scrollTop = 0, true")
        self.settled(lambda at: at["top"] == 0, "the list back at its top")

    def test_wheel_keys_and_scrollbar_move_the_list_and_its_rows(self):
        at = self.place()
        self.assertGreater(at["max"], 400 * 28 // 2, at)
        middle = self.on_screen(at, at["x"] + at["width"] / 2, at["y"] + at["height"] / 2)

        # The wheel: clicks down move the list down, as many clicks up bring it back to the top.
        self.scroll_to_top()
        xdo("mousemove", "--sync", *middle)
        xdo("click", "--repeat", 5, "--delay", 80, 5)
        self.settled(lambda at: at["top"] > 0, "the wheel moving the list down")
        xdo("click", "--repeat", 5, "--delay", 80, 4)
        self.settled(lambda at: at["top"] == 0, "the wheel moving the list back up")

        # Keys in the focused list (a click on a row focuses it and selects that row). End and Home
        # select the last and the first row and bring them into view; Page Down scrolls a page and
        # leaves the selection; Down then selects the second row and brings it back into view.
        xdo("click", 1)
        cases = [  # the key, and what the scroll position must then be, given the one before
            ("End", lambda at, before: at["top"] >= at["max"] - 2),
            ("Home", lambda at, before: at["top"] == 0),
            ("Page_Down", lambda at, before: 0 < at["top"] < at["max"] - 2),
            ("Down", lambda at, before: 0 < at["top"] <= 28),
        ]
        for key, want in cases:
            with self.subTest(key=key):
                before = self.place()["top"]
                xdo("key", key)
                self.settled(lambda at, w=want, b=before: w(at, b), "%s moving the list" % key)
        screenshot("playlist-scrolled-by-keys.png")

        # The scrollbar: its thumb dragged from the top to the bottom of the track, then half way back.
        self.scroll_to_top()
        at = self.place()
        self.assertGreater(at["bar"], 0, "the list shows a scrollbar")
        bar_x = at["x"] + at["width"] - at["bar"] / 2
        top = self.on_screen(at, bar_x, at["y"] + 4)
        bottom = self.on_screen(at, bar_x, at["y"] + at["height"] - 4)
        xdo("mousemove", "--sync", *top)
        xdo("mousedown", 1)
        for step in range(1, 11):
            xdo("mousemove", "--sync", top[0], top[1] + (bottom[1] - top[1]) * step // 10)
        xdo("mouseup", 1)
        self.settled(lambda at: at["top"] >= at["max"] * 0.9, "the thumb dragged to the bottom")
        xdo("mousemove", "--sync", *bottom)
        xdo("mousedown", 1)
        xdo("mousemove", "--sync", bottom[0], (top[1] + bottom[1]) // 2)
        xdo("mouseup", 1)
        self.settled(lambda at: 0.2 * at["max"] < at["top"] < 0.8 * at["max"], "the thumb dragged half way back")
        screenshot("playlist-scrolled-by-thumb.png")


if __name__ == "__main__":
    unittest.main()
