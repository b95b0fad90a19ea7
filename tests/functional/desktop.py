"""The desktop around the program in functional tests: stand-in services on the test's session
bus, the tray item as a host sees it, and window-manager requests on the X display."""
import json
import os
import queue
import subprocess
import threading
import time

import dbus
from Xlib import X, display

from harness import close_window, wait_for  # noqa: F401 (tests take close_window from here)

HERE = os.path.dirname(os.path.abspath(__file__))
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


class StandIn:
    """One of the stand-in services, started as its own process; its JSON lines are collected."""

    def __init__(self, script, *args):
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, script), *args],
                                     stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        first = self.lines.get(timeout=20)
        if first != "ready":
            raise AssertionError(f"{script} did not start: {first}")
        self.seen = []

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.strip())

    def records(self, settle=0.0):
        """Every record so far; with `settle`, waits that long for late ones first."""
        if settle:
            time.sleep(settle)
        while True:
            try:
                self.seen.append(json.loads(self.lines.get_nowait()))
            except queue.Empty:
                return list(self.seen)

    def wait_record(self, timeout=20.0):
        return wait_for(lambda: self.records() or None, timeout=timeout, what="a record")[-1]

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.proc.stdout.close()


class TrayItem:
    """The program's StatusNotifierItem and its dbusmenu, driven as a panel would drive them."""

    def __init__(self, service):
        self.bus = dbus.SessionBus()
        self.item = self.bus.get_object(service, "/StatusNotifierItem")
        menu_path = self.property("Menu")
        self.menu = dbus.Interface(self.bus.get_object(service, menu_path), MENU)

    def property(self, name):
        return self.item.Get(ITEM, name, dbus_interface="org.freedesktop.DBus.Properties")

    def activate(self):
        self.item.Activate(0, 0, dbus_interface=ITEM)

    def entries(self):
        """The menu's top-level entries as dicts of their properties, with "id"."""
        _, layout = self.menu.GetLayout(0, -1, dbus.Array([], signature="s"))
        return [dict(child[1], id=int(child[0])) for child in layout[2]]

    def entry(self, label):
        return next(e for e in self.entries() if e.get("label") == label)

    def click(self, label):
        self.menu.Event(self.entry(label)["id"], "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0))


def popup_menus():
    """Menus open on the display: mapped override-redirect windows of a menu's size."""
    d = display.Display()
    try:
        found = []
        for w in d.screen().root.query_tree().children:
            attributes = w.get_attributes()
            if attributes.map_state == X.IsViewable and attributes.override_redirect:
                geometry = w.get_geometry()
                if geometry.width > 50 and geometry.height > 50:
                    found.append(w.id)
        return found
    finally:
        d.close()


def focused_window():
    out = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True)
    return out.stdout.strip()


def is_urgent(window_id):
    """Whether the window's WM_HINTS ask for the user's attention (the urgency hint)."""
    from Xlib import Xutil

    d = display.Display()
    try:
        hints = d.create_resource_object("window", int(window_id)).get_wm_hints()
        return bool(hints and hints.flags & Xutil.UrgencyHint)
    finally:
        d.close()


class OtherWindow:
    """A window of another program, to take the keyboard focus away from the program's."""

    def __init__(self):
        self.display = display.Display()
        screen = self.display.screen()
        self.window = screen.root.create_window(0, 0, 100, 100, 0, screen.root_depth)
        self.window.map()
        self.display.sync()

    def focus(self):
        self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.display.sync()

    def close(self):
        self.window.destroy()
        self.display.close()
