#!/usr/bin/python3
"""A stand-in for a file manager: a small GTK 3 window whose whole surface is a drag source
offering the given paths as text/uri-list, the format file managers use for files.

Usage: drag_source.py TITLE X Y PATH...

The window is placed at X, Y (there is no window manager to move it) and every step of the
drag is printed, so the runner can tell a drag that never started from a drop that the target
refused.
"""

import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

WIDTH, HEIGHT = 200, 120


def say(text):
    # Line-buffered for the runner, which reads the log while the drag goes on.
    print(text, flush=True)


def main():
    if len(sys.argv) < 5:
        sys.stderr.write("usage: drag_source.py TITLE X Y PATH...\n")
        return 2
    title, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    uris = [GLib.filename_to_uri(os.path.abspath(p), None) for p in sys.argv[4:]]

    window = Gtk.Window(title=title)
    window.set_decorated(False)
    window.set_default_size(WIDTH, HEIGHT)
    window.move(x, y)
    window.connect("destroy", Gtk.main_quit)

    # An event box has its own input window, so a press anywhere on it starts the drag.
    box = Gtk.EventBox()
    box.add(Gtk.Label(label="Ziehquelle\n" + "\n".join(os.path.basename(p) for p in sys.argv[4:])))
    window.add(box)

    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK,
                        [Gtk.TargetEntry.new("text/uri-list", 0, 0)],
                        Gdk.DragAction.COPY)

    def on_begin(_widget, _context):
        say("drag-begin")

    def on_data_get(_widget, _context, selection, _info, _time):
        selection.set_uris(uris)
        say("drag-data-get " + " ".join(uris))

    def on_end(_widget, _context):
        say("drag-end")

    def on_failed(_widget, _context, result):
        say("drag-failed %s" % result.value_nick)
        return False

    box.connect("drag-begin", on_begin)
    box.connect("drag-data-get", on_data_get)
    box.connect("drag-end", on_end)
    box.connect("drag-failed", on_failed)

    def on_mapped(_widget, _event):
        say("mapped")
        return False

    window.connect("map-event", on_mapped)
    window.show_all()
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
