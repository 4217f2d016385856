"""A file manager on the session bus for the tests: it owns org.freedesktop.FileManager1, writes
every address that ShowItems is asked to show to the file named by its argument, and prints
"ready" once it owns the name."""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

XML = """<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>"""


def main(out):
    interface = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]

    def call(conn, sender, path, iface, method, params, invocation):
        uris, _startup = params.unpack()
        with open(out, "a") as f:
            f.write("".join(u + "\n" for u in uris))
        invocation.return_value(None)

    def on_bus(conn, name):
        conn.register_object("/org/freedesktop/FileManager1", interface, call)

    def on_name(conn, name):
        print("ready", flush=True)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE,
                     on_bus, on_name, None)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main(sys.argv[1])
