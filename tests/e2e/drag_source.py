"""A stand-in file manager window for the end-to-end tests: a small window from which a real
pointer drag carries files to another window over XDND, as a person drags files from a file
manager. It offers the file addresses written (one a line) in the file named by its argument at
the moment a drag begins. It prints "answer N" whenever the window under the pointer answers the
drag with another action (0: it would refuse a drop), and one line for every drag that ends:
"dropped" when the target took the drop, "refused" otherwise. Run with the distribution's Python
(GTK's bindings)."""
import sys

import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

TITLE = "nuvra-test-drag-source"


def main():
    offer = sys.argv[1]
    window = Gtk.Window(title=TITLE)
    window.set_default_size(90, 90)
    window.set_keep_above(True)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label="pliki"))
    window.add(area)
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new("text/uri-list", 0, 0)],
                         Gdk.DragAction.COPY)

    def data_get(_widget, _ctx, data, _info, _time):
        with open(offer) as f:
            uris = [line.strip() for line in f if line.strip()]
        data.set_uris(uris)

    outcome = {}

    def drag_begin(_widget, ctx):
        outcome["failed"] = False
        ctx.connect("action-changed", lambda _ctx, action: print("answer %d" % int(action), flush=True))

    def drag_failed(_widget, _ctx, _result):
        outcome["failed"] = True
        return False

    def drag_end(_widget, _ctx):
        # drag-failed, when it comes, comes before drag-end.
        print("refused" if outcome.get("failed") else "dropped", flush=True)

    area.connect("drag-data-get", data_get)
    area.connect("drag-begin", drag_begin)
    area.connect("drag-failed", drag_failed)
    area.connect("drag-end", drag_end)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    window.move(0, 0)
    GLib.idle_add(lambda: print("ready", flush=True) and False)
    Gtk.main()


if __name__ == "__main__":
    main()
