"""Files dragged onto the program as from a file manager: a GTK window offering the files'
file:// addresses with a file manager's targets (x-special/gnome-icon-list, text/uri-list and the
addresses as text), and real pointer moves (xdotool) that press on it, carry the files over and
let go.

Run as a program (`file_drag.py X Y ITEM...`) it is that window, at X, Y of the display, with
the files at the paths among the items and the addresses among them as they are; it
prints "ready" once shown, then one JSON line per drag: {"get": target} whenever a drop target
asks for the data, {"end": true} when the drag is over.
"""
import json
import os
import subprocess
import sys
import time

TITLE = "File drag source"
WIDTH, HEIGHT = 160, 120


class FileDrag:
    """The window with the files, and the hand that drags them."""

    def __init__(self, items, at=(1220, 20)):
        """`items`: paths of files, or addresses (anything with "://") offered as they are."""
        from desktop import StandIn

        self.at = at
        self.source = StandIn(os.path.abspath(__file__), str(at[0]), str(at[1]), *items)

    def drop_at(self, x, y, hurried=False):
        """Drags the files to (x, y) of the display and lets go there; answers the targets the
        drop asked the files for."""
        before = len(self.source.records())
        drag_pointer((self.at[0] + WIDTH // 2, self.at[1] + HEIGHT // 2), (x, y), hurried)
        records = self.wait_end(before)
        return [r["get"] for r in records if "get" in r]

    def wait_end(self, before):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            records = self.source.records()[before:]
            if any(r.get("end") for r in records):
                return records
            time.sleep(0.05)
        raise AssertionError("the drag did not end")

    def stop(self):
        self.source.stop()


def drag_pointer(start, end, hurried=False):
    """Presses at `start` of the display, carries what is there to `end` and lets go. Moves in
    steps with pauses, as a hand does: the program learns of a drag through several pointer
    moves, and its page sees it only after a few. `hurried` lets go with no pause at all."""
    pause = (lambda seconds: None) if hurried else time.sleep
    move(*start)
    subprocess.run(["xdotool", "mousedown", "1"], check=True)
    # Past the threshold where a press becomes a drag.
    for step in range(1, 4):
        move(start[0] - 6 * step, start[1])
        pause(0.05)
    x, y = end
    for step in range(1, 9):
        move(start[0] + (x - start[0]) * step // 8, start[1] + (y - start[1]) * step // 8)
        pause(0.08)
    for wobble in (1, 0, 1, 0):
        move(x + wobble, y)
        pause(0.25)
    subprocess.run(["xdotool", "mouseup", "1"], check=True)


def move(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)


def window_origin(window):
    """Where the X window's top left corner lies on the display."""
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                         check=True, capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"])


def say(record):
    sys.stdout.write((record if isinstance(record, str) else json.dumps(record)) + "\n")
    sys.stdout.flush()


def main():
    import gi

    gi.require_version("Gtk", "3.0")
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk, GLib, Gtk

    x, y, items = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    uris = [item if "://" in item else GLib.filename_to_uri(os.path.abspath(item), None) for item in items]
    icon_list, uri_list, text = range(3)

    window = Gtk.Window(title=TITLE)
    window.set_default_size(WIDTH, HEIGHT)
    window.move(x, y)
    window.connect("destroy", Gtk.main_quit)
    box = Gtk.EventBox()
    box.add(Gtk.Label(label="\n".join(os.path.basename(item) for item in items)))
    window.add(box)

    # A file manager's icon view: its own list first, then the standard one, then plain text;
    # the drop may copy, move or link.
    targets = [
        Gtk.TargetEntry.new("x-special/gnome-icon-list", 0, icon_list),
        Gtk.TargetEntry.new("text/uri-list", 0, uri_list),
        Gtk.TargetEntry.new("text/plain;charset=utf-8", 0, text),
        Gtk.TargetEntry.new("UTF8_STRING", 0, text),
    ]
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, targets,
                        Gdk.DragAction.COPY | Gdk.DragAction.MOVE | Gdk.DragAction.LINK)

    def on_get(_widget, _context, data, info, _time):
        say({"get": data.get_target().name()})
        if info == uri_list:
            data.set_uris(uris)
        elif info == icon_list:
            # One line per file: its address, then where its icon sits (nowhere here).
            data.set(data.get_target(), 8, "".join(f"{uri}\r-1:-1:0:0\r\n" for uri in uris).encode())
        else:
            data.set_text("\n".join(uris), -1)

    box.connect("drag-data-get", on_get)
    box.connect("drag-end", lambda *_: say({"end": True}))
    window.connect("map-event", lambda *_: say("ready"))
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
