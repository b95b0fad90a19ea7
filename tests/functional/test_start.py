"""The program starts, serves its page under the content policy and stays a single instance."""
import os
import subprocess
import unittest

from harness import BINARY, Profile, Program, wait_for, windows_named


class StartTest(unittest.TestCase):
    def setUp(self):
        self.profile = Profile()
        self.program = Program(self.profile)

    def tearDown(self):
        self.program.stop()
        self.profile.remove()

    def test_main_window_shows_the_embedded_page(self):
        wait_for(lambda: windows_named("Marlix Notes"), what="the main window")
        self.assertEqual(self.program.wait_page("location.href"), "app://localhost/index.html")
        # The entry module ran: it marks the page with the build's notes origin, and boot then
        # replaces the splash (the notes service is out of reach here, so with its offline
        # screen).
        self.assertTrue(self.program.wait_page("document.getElementById('app').dataset.server"))
        self.assertIn("You're offline", self.program.wait_page(
            "document.querySelector('#app .boot') ? '' : document.getElementById('app').innerText"))

    def test_policy_refuses_inline_script_but_admits_own_scripts(self):
        self.program.wait_page("document.readyState === 'complete'")
        ran = self.program.evaluate("""
            new Promise(resolve => {
              const s = document.createElement('script');
              s.textContent = 'window.inlineRan = true';
              document.head.appendChild(s);
              setTimeout(() => resolve(window.inlineRan === true), 200);
            })""", await_promise=True)
        self.assertIs(ran, False)
        own = self.program.evaluate("""
            fetch('./manifest.webmanifest').then(r => r.json()).then(m => m.name)""", await_promise=True)
        self.assertEqual(own, "Marlix Notes")
        # Requests to origins the policy does not name are blocked before they leave.
        blocked = self.program.evaluate("""
            fetch('https://example.invalid/').then(() => 'sent', e => 'blocked')""", await_promise=True)
        self.assertEqual(blocked, "blocked")

    def test_second_launch_hands_over_and_exits(self):
        wait_for(lambda: windows_named("Marlix Notes"), what="the main window")
        second = subprocess.run([BINARY, "--hidden"], env=self.profile.env(), capture_output=True, timeout=30)
        self.assertEqual(second.returncode, 0)
        self.assertIsNone(self.program.proc.poll(), "the first instance must keep running")
        self.assertEqual(len(windows_named("Marlix Notes")), 1)


class StartFailureTest(unittest.TestCase):
    def test_no_display_fails_the_build_with_101(self):
        profile = Profile()
        env = profile.env()
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        result = subprocess.run([BINARY], env=env, capture_output=True, text=True, timeout=30)
        profile.remove()
        self.assertEqual(result.returncode, 101)
        self.assertIn("error while running Marlix Notes: ", result.stderr)


if __name__ == "__main__":
    unittest.main()
