"""What a person does at the desktop, for the end-to-end tests: real pointer clicks and key presses
(xdotool), the accessibility tree (AT-SPI), and a stand-in default application that records every
address the desktop hands to it."""
import os
import subprocess
import time


def wait_until(condition, timeout=30, what="the condition"):
    """Polls `condition` until it gives a true value, which is returned."""
    deadline = time.time() + timeout
    last = None
    while time.time() < deadline:
        last = condition()
        if last:
            return last
        time.sleep(0.05)
    raise AssertionError("timed out waiting for %s (last: %r)" % (what, last))


def click(x, y):
    subprocess.run(["xdotool", "mousemove", "--sync", str(int(x)), str(int(y)), "click", "1"], check=True)


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "40", *names], check=True)


# The element's rectangle in viewport pixels. Inside a zoomed element WebKitGTK reports the
# rectangle in the element's own zoomed pixels; engines with standardised zoom in viewport pixels.
DRAWN_RECT = """((e) => {
  const r = e.getBoundingClientRect();
  let zoom = 1;
  for (let n = e; n; n = n.parentElement) { const z = parseFloat(getComputedStyle(n).zoom); if (z > 0) zoom *= z; }
  const layout = e.offsetWidth || r.width;
  const k = Math.abs(r.width - layout) <= Math.abs(r.width - layout * zoom) ? zoom : 1;
  return {x: r.left * k, y: r.top * k, width: r.width * k, height: r.height * k};
})"""


def element_centre(player, label, selector):
    """The screen point at the centre of the first element that matches, as the page draws it."""
    rect = player.eval(label, """(() => { const e = document.querySelector(%r);
        if (!e) return null; const r = %s(e);
        return {x: r.x + r.width / 2, y: r.y + r.height / 2}; })()""" % (selector, DRAWN_RECT))
    if rect is None:
        raise AssertionError("no %s in %s" % (selector, label))
    w = player.windows()[label]
    return w["x"] + rect["x"], w["y"] + rect["y"]


def slider_point(player, label, selector, fraction):
    """The screen point at `fraction` of a slider's width as the page draws it: the zoomed page
    measures the element in its own pixels, so a point off the centre taken from those would miss
    the slider near its ends."""
    x, y = element_centre(player, label, selector)
    width = player.eval(label, "%s(document.querySelector(%r)).width" % (DRAWN_RECT, selector))
    return x - width / 2 + width * fraction, y


def click_element(player, label, selector):
    click(*element_centre(player, label, selector))


def shown_windows(title):
    """The X windows on view whose title is `title`."""
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                          capture_output=True, text=True).stdout.split()


def wait_focused(title, timeout=60):
    """Waits until a window of that title is on view and has the focus. Keys go to the focused
    window: on a busy machine a dialog is mapped some time before the window manager gives it the
    focus, and a key typed in between would reach the window behind it."""
    def focused():
        shown = shown_windows(title)
        active = subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True).stdout.strip()
        return shown and active in shown
    wait_until(focused, timeout=timeout, what="%s to be shown and focused" % title)


class LinkRecorder:
    """A default application for web, mail, folder and test-scheme addresses that writes each address
    it is started with to a file. It is installed in the player's own XDG folders, so only the
    player under test uses it."""

    SCHEMES = ("http", "https", "mailto", "nuvra", "nuvratest")

    def __init__(self, player):
        self.log = os.path.join(player.home, "launched.txt")
        script = os.path.join(player.home, "record-link")
        with open(script, "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n" % self.log)
        os.chmod(script, 0o755)
        apps = os.path.join(player.env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps, exist_ok=True)
        types = ["x-scheme-handler/%s" % s for s in self.SCHEMES] + ["inode/directory"]
        with open(os.path.join(apps, "nuvra-test-recorder.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
                    "Exec=%s %%u\nMimeType=%s;\n" % (script, ";".join(types)))
        with open(os.path.join(player.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n")
            for t in types:
                f.write("%s=nuvra-test-recorder.desktop\n" % t)

    def launched(self):
        try:
            with open(self.log) as f:
                return f.read().splitlines()
        except OSError:
            return []

    def wait_for(self, address, timeout=30):
        return wait_until(lambda: address in self.launched(), timeout, "%s to be launched" % address)


def accessible_app(name="nuvra", timeout=30):
    """The player's application in the accessibility tree (needs the a11y bus of the session)."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    def find():
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and (app.get_name() or "").lower().startswith(name):
                return app
        return None
    return wait_until(find, timeout, "the player on the accessibility bus")


def accessible_nodes(root, max_nodes=20000):
    """Every accessible below root, depth first."""
    out, stack = [], [root]
    while stack and len(out) < max_nodes:
        node = stack.pop()
        if node is None:
            continue
        out.append(node)
        try:
            n = node.get_child_count()
        except Exception:
            continue
        for i in reversed(range(n)):
            try:
                stack.append(node.get_child_at_index(i))
            except Exception:
                pass
    return out


def role_name(node):
    try:
        return node.get_role_name()
    except Exception:
        return ""


def states_of(node):
    """The nicknames of the accessible's states ("enabled", "focused", ...)."""
    return [s.value_nick for s in node.get_state_set().get_states()]


def extents(node):
    """The accessible's rectangle on the screen: (x, y, width, height)."""
    from gi.repository import Atspi
    r = node.get_extents(Atspi.CoordType.SCREEN)
    return r.x, r.y, r.width, r.height
