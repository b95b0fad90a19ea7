"""What the page in the main window cannot do: open other browsing contexts, show its own
dialogs or its own notifications. Links leave the window only through "open_external"."""
import json
import subprocess
import time
import unittest

from desktop import StandIn
from harness import Profile, Program, RecordingBrowser, wait_for, windows_named

# Time for a browser start or a notification that should not come to arrive anyway.
SETTLE = 1.5


class PageTest(unittest.TestCase):
    def setUp(self):
        self.notices = StandIn("notification_service.py")
        self.addCleanup(self.notices.stop)
        self.profile = Profile()
        self.addCleanup(self.profile.remove)
        self.browser = RecordingBrowser(self.profile)
        self.program = Program(self.profile)
        self.addCleanup(self.program.stop)
        self.window = wait_for(lambda: windows_named("Marlix Notes"), what="the main window")[0]
        self.program.wait_page("document.readyState === 'complete' && !!window.__MARLIX_SHELL__")

    def click_target(self, html, script=""):
        """Covers the page with one element and clicks it with the real mouse, as the user does
        (the page's own clicks do not count as the user's for opening windows)."""
        self.program.evaluate(f"""(() => {{
            document.body.innerHTML = {json.dumps(html)};
            const target = document.body.firstElementChild;
            target.style.cssText = 'position:fixed;inset:0;display:block;z-index:9';
            {script}
            if (window.clicks === undefined) document.addEventListener('click', () => window.clicks++, true);
            window.clicks = 0;
        }})()""")
        subprocess.run(["xdotool", "mousemove", "--window", self.window, "200", "200", "click", "1"], check=True)
        self.program.wait_page("window.clicks === 1")

    def assert_nothing_opened(self):
        time.sleep(SETTLE)
        self.assertEqual(self.browser.opened(), [])
        self.assertEqual(self.program.evaluate("location.href"), "app://localhost/index.html")
        self.assertEqual(len(windows_named("Marlix Notes")), 1)

    def test_links_to_new_browsing_contexts_open_nothing(self):
        for href in ("https://elsewhere.example/page", "mailto:sam@example.com", "tel:+441234567890"):
            with self.subTest(href=href):
                self.click_target(f'<a href="{href}" target="_blank">link</a>')
                self.assert_nothing_opened()

    def test_window_open_from_a_click_opens_nothing(self):
        self.click_target("<button>open</button>", """
            target.onclick = () => { window.opened = window.open('https://elsewhere.example/'); };""")
        self.assertIsNone(self.program.evaluate("window.opened"))
        self.assert_nothing_opened()

    def test_open_external_still_opens_links(self):
        self.program.evaluate(
            "window.__MARLIX_SHELL__.invoke('open_external', {url: 'https://elsewhere.example/page'})",
            await_promise=True)
        wait_for(lambda: self.browser.opened(), what="the browser to be started")
        self.assertEqual(self.browser.opened(), ["https://elsewhere.example/page"])

    def test_the_pages_own_dialogs_reach_nobody(self):
        # A dialog shown to the user would hold the page's script until someone answers it.
        self.program.evaluate("""
            setTimeout(() => {
              window.answers = [alert('a'), confirm('b'), prompt('c', 'suggested')];
            }, 0)""")
        self.assertEqual(self.program.wait_page("window.answers"), [None, False, None])
        self.assertEqual(len(windows_named("Marlix Notes")), 1)

    def test_the_pages_own_notifications_reach_nobody(self):
        permission = self.program.evaluate("Notification.requestPermission()", await_promise=True)
        self.assertNotEqual(permission, "granted")
        self.program.evaluate("new Notification('From the page', {body: 'not shown'}); true")
        self.assertEqual(self.notices.records(settle=SETTLE), [])
        # The shell's own notifications still arrive.
        self.program.evaluate("window.__MARLIX_SHELL__.invoke('notify', {title: 'Reminder', body: 'Call Sam'})",
                              await_promise=True)
        self.assertEqual(self.notices.wait_record()["summary"], "Reminder")


if __name__ == "__main__":
    unittest.main()
