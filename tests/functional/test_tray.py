"""The tray item on D-Bus, its menu, the quick events and start at sign-in, driven the way a
panel and the user drive them."""
import os
import subprocess
import unittest

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

from desktop import HERE, StandIn, TrayItem, focused_window, popup_menus  # noqa: E402
from harness import Profile, Program, wait_for, windows_named  # noqa: E402

ICON = os.path.join(HERE, "..", "..", "icons", "32x32.png")
LABELS = ["Open Marlix Notes", "New note (Ctrl+Alt+N)", "New checklist", None, "Start when I sign in", None,
          "Quit Marlix Notes"]


def argb(png_path):
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(png_path)
    data, n, stride = pixbuf.get_pixels(), pixbuf.get_n_channels(), pixbuf.get_rowstride()
    out = bytearray()
    for y in range(pixbuf.get_height()):
        for x in range(pixbuf.get_width()):
            p = data[y * stride + x * n:]
            out += bytes([p[3] if pixbuf.get_has_alpha() else 255, p[0], p[1], p[2]])
    return pixbuf.get_width(), pixbuf.get_height(), bytes(out)


class TrayTest(unittest.TestCase):
    def setUp(self):
        self.watcher = StandIn("sni_watcher.py")
        self.addCleanup(self.watcher.stop)
        self.notices = StandIn("notification_service.py")
        self.addCleanup(self.notices.stop)
        self.profile = Profile()
        self.addCleanup(self.profile.remove)
        self.program = Program(self.profile, ["--hidden"])
        self.addCleanup(self.program.stop)
        self.tray = TrayItem(self.watcher.wait_record()["item"])

    def listen(self, *events):
        """Records the page's deliveries of `events` in window.__got."""
        self.program.wait_page("!!window.__MARLIX_SHELL__")
        self.program.evaluate("""window.__got = []; Promise.all(%r.map(name =>
            window.__MARLIX_SHELL__.event.listen(name, e => window.__got.push([e.event, e.payload]))))"""
                              % list(events), await_promise=True)

    def test_hidden_start_shows_the_tray_item_whose_menu_drives_the_program(self):
        self.assertEqual(self.tray.property("Id"), "main")
        self.assertEqual(self.tray.property("ToolTip")[2], "Marlix Notes")
        self.assertFalse(self.tray.property("ItemIsMenu"))
        width, height, pixels = argb(ICON)
        self.assertEqual([(int(w), int(h), bytes(p)) for w, h, p in self.tray.property("IconPixmap")],
                         [(width, height, pixels)])
        entries = self.tray.entries()
        self.assertEqual([e.get("label") if e.get("type") != "separator" else None for e in entries], LABELS)
        login = self.tray.entry("Start when I sign in")
        self.assertEqual((login["toggle-type"], login["toggle-state"]), ("checkmark", 0))

        # The page loads while hidden, and no window shows.
        self.program.wait_page("document.readyState === 'complete'")
        self.assertEqual(windows_named("Marlix Notes"), [])

        # A panel that cannot draw the exported menu asks the item to show it; that is a right
        # click, which leaves the window hidden.
        self.tray.item.ContextMenu(100, 100, dbus_interface="org.kde.StatusNotifierItem")
        wait_for(popup_menus, what="the tray menu")
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        wait_for(lambda: not popup_menus(), what="the menu to close")
        self.assertEqual(windows_named("Marlix Notes"), [])

        # A left click (Activate) shows the window.
        self.tray.activate()
        wait_for(lambda: windows_named("Marlix Notes"), what="the main window")

        self.tray.click("Quit Marlix Notes")
        self.assertEqual(self.program.proc.wait(15), 0)

    def test_login_item_writes_a_valid_start_entry_and_takes_it_away(self):
        entry = os.path.join(self.profile.config, "autostart", "uk.marlix.notes.desktop")
        self.tray.click("Start when I sign in")
        wait_for(lambda: self.tray.entry("Start when I sign in")["toggle-state"] == 1, what="the check mark")
        with open(entry) as f:
            exec_lines = [line for line in f.read().splitlines() if line.startswith("Exec=")]
        self.assertEqual(exec_lines, ['Exec="%s" --hidden' % os.path.realpath(self.program.proc.args[0])])
        check = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual((check.returncode, check.stdout), (0, ""))

        self.tray.click("Start when I sign in")
        wait_for(lambda: self.tray.entry("Start when I sign in")["toggle-state"] == 0, what="the check mark")
        self.assertFalse(os.path.exists(entry))

    def test_shortcut_and_checklist_item_show_the_window_and_reach_the_page(self):
        self.listen("quick-note", "quick-list")
        subprocess.run(["xdotool", "key", "ctrl+alt+n"], check=True)
        window = wait_for(lambda: windows_named("Marlix Notes"), what="the main window")[0]
        wait_for(lambda: focused_window() == window, what="the keyboard focus")
        self.assertEqual(self.program.wait_page("window.__got.length && window.__got"), [["quick-note", None]])

        self.tray.click("New checklist")
        self.assertEqual(self.program.wait_page("window.__got.length > 1 && window.__got"),
                         [["quick-note", None], ["quick-list", None]])


class TrayFallbackTest(unittest.TestCase):
    """Without a StatusNotifierItem host the icon docks in an XEmbed system tray instead."""

    def test_icon_docks_in_the_system_tray_and_its_left_click_shows_the_window(self):
        for watcher_args in (None, ["--no-host"]):
            with self.subTest(watcher=watcher_args):
                watcher = StandIn("sni_watcher.py", *watcher_args) if watcher_args is not None else None
                system_tray = StandIn("xembed_tray.py")
                profile = Profile()
                program = Program(profile, ["--hidden"])
                try:
                    icon = system_tray.wait_record()["icon"]
                    if watcher:
                        self.assertTrue(watcher.records(), "the item still registers with the watcher")
                    # The docked icon carries the program's name too.
                    main_windows = lambda: [w for w in windows_named("Marlix Notes") if int(w) != icon]
                    self.assertEqual(main_windows(), [])
                    subprocess.run(["xdotool", "mousemove", "--window", str(icon), "8", "8", "click", "1"],
                                   check=True)
                    wait_for(main_windows, what="the main window")
                finally:
                    program.stop()
                    profile.remove()
                    system_tray.stop()
                    if watcher:
                        watcher.stop()


if __name__ == "__main__":
    unittest.main()
