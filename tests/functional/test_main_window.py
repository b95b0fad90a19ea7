"""Closing the main window keeps the program in the tray and tells the user once; links to other
sites leave the window for the system's browser."""
import os
import stat
import subprocess
import unittest

from desktop import OtherWindow, StandIn, TrayItem, close_window, is_urgent
from harness import Profile, Program, wait_for, windows_named

NOTICE = {"app_name": "Marlix Notes", "summary": "Marlix Notes is still running",
          "body": "Reminders still pop up. Open it from its icon, or press Ctrl+Alt+N for a quick note.",
          "desktop_entry": "uk.marlix.notes"}
WRITTEN = b'{\n  "told_about_tray": true\n}'
# Time for a notice that should not come to arrive anyway.
SETTLE = 1.0


class MainWindowTest(unittest.TestCase):
    def setUp(self):
        self.watcher = StandIn("sni_watcher.py")
        self.addCleanup(self.watcher.stop)
        self.notices = StandIn("notification_service.py")
        self.addCleanup(self.notices.stop)
        self.profile = Profile()
        self.addCleanup(self.profile.remove)
        self.settings = os.path.join(self.profile.config, "uk.marlix.notes", "settings.json")

    def start(self):
        """One run of the program; answers its main window and its tray item."""
        program = Program(self.profile)
        self.addCleanup(program.stop)
        window = wait_for(lambda: windows_named("Marlix Notes"), what="the main window")[0]
        before = len(self.watcher.seen)
        registration = wait_for(lambda: self.watcher.records()[before:], what="the tray item")[-1]
        return program, window, TrayItem(registration["item"])

    def close_and_wait_hidden(self, program, window):
        close_window(window)
        wait_for(lambda: not windows_named("Marlix Notes"), what="the window to hide")
        self.assertIsNone(program.proc.poll(), "closing the window must not end the program")

    def show_again(self, tray):
        tray.activate()
        return wait_for(lambda: windows_named("Marlix Notes"), what="the main window")[0]

    def test_first_close_records_and_tells_once_across_runs(self):
        program, window, tray = self.start()
        self.close_and_wait_hidden(program, window)
        self.assertEqual(self.notices.wait_record(), NOTICE)
        with open(self.settings, "rb") as f:
            self.assertEqual(f.read(), WRITTEN)

        window = self.show_again(tray)
        self.close_and_wait_hidden(program, window)
        self.assertEqual(len(self.notices.records(settle=SETTLE)), 1)
        program.stop()

        program, window, tray = self.start()
        self.close_and_wait_hidden(program, window)
        self.assertEqual(len(self.notices.records(settle=SETTLE)), 1)
        with open(self.settings, "rb") as f:
            self.assertEqual(f.read(), WRITTEN)

    def test_unwritable_configuration_still_tells_once_per_run(self):
        # A regular file where the configuration folder should be: root can write anywhere, but
        # nothing can be made below a file.
        os.makedirs(self.profile.config)
        folder = os.path.dirname(self.settings)
        with open(folder, "w") as f:
            f.write("not a folder")
        for run in (1, 2):
            program, window, tray = self.start()
            self.close_and_wait_hidden(program, window)
            wait_for(lambda: len(self.notices.records()) == run, what="the notice")
            window = self.show_again(tray)
            self.close_and_wait_hidden(program, window)
            self.assertEqual(len(self.notices.records(settle=SETTLE)), run)
            program.stop()
        self.assertTrue(stat.S_ISREG(os.stat(folder).st_mode))

    def test_link_to_another_site_opens_in_the_system_browser(self):
        # A browser of the test's own: the desktop's default handler for https addresses.
        opened = os.path.join(self.profile.root, "opened")
        browser = os.path.join(self.profile.root, "browser")
        with open(browser, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % opened)
        os.chmod(browser, 0o755)
        os.makedirs(os.path.join(self.profile.data, "applications"))
        with open(os.path.join(self.profile.data, "applications", "test-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Test browser\nExec=%s %%u\n"
                    "MimeType=x-scheme-handler/https;\n" % browser)
        os.makedirs(self.profile.config)
        with open(os.path.join(self.profile.config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/https=test-browser.desktop\n")

        program, _, _ = self.start()
        program.wait_page("document.readyState === 'complete'")
        program.evaluate("location.href = 'https://elsewhere.example/page?a=1'")
        wait_for(lambda: os.path.exists(opened), what="the browser to be started")
        with open(opened) as f:
            self.assertEqual(f.read(), "https://elsewhere.example/page?a=1\n")
        self.assertEqual(program.evaluate("location.href"), "app://localhost/index.html")

    def test_every_attention_request_reaches_the_desktop(self):
        program, window, _ = self.start()
        program.wait_page("!!window.__MARLIX_SHELL__")
        other = OtherWindow()
        self.addCleanup(other.close)
        notify = "window.__MARLIX_SHELL__.invoke('notify', {title: 'Reminder', body: 'Call Sam'})"
        for request in (1, 2):
            other.focus()
            wait_for(lambda: not program.evaluate("document.hasFocus()"), what="the window to lose the focus")
            program.evaluate(notify, await_promise=True)
            wait_for(lambda: is_urgent(window), what=f"request {request} to set the urgency hint")
            # The user comes to the window: the request is answered and the flag goes.
            subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
            wait_for(lambda: not is_urgent(window), what=f"the focus to clear request {request}")
        # With the window focused, a notification draws no attention to it.
        program.evaluate(notify, await_promise=True)
        self.assertFalse(is_urgent(window))


if __name__ == "__main__":
    unittest.main()
