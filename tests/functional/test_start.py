"""The program starts, serves its page under the content policy and stays a single instance."""
import http.server
import os
import subprocess
import threading
import unittest

from harness import BINARY, Profile, Program, wait_for, windows_named


class OtherOrigin:
    """A local web server on a loopback port of its own: a page without any policy at "/", and
    at "/data" an answer any origin may read. It records the paths it is asked for."""

    PAGE = b"<!doctype html><title>elsewhere</title><p>no policy here</p>"

    def __init__(self):
        self.paths = []
        origin = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                origin.paths.append(self.path)
                body, kind = (b"reached", "text/plain") if self.path == "/data" else (origin.PAGE, "text/html")
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


FETCH_OTHER = "fetch('http://127.0.0.1:{port}/data').then(r => r.text(), e => 'blocked')"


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
        # The entry module ran and boot replaced the splash: the notes service is out of reach
        # here, so with its offline screen.
        self.assertIn("You're offline", self.program.wait_page(
            "document.querySelector('#app .boot') ? '' : document.getElementById('app').innerText"))
        # The program carries no marks for its checks: the element is as the page's markup has it.
        self.assertEqual(self.program.evaluate("document.getElementById('app').getAttributeNames()"), ["id"])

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

    def test_policy_blocks_requests_to_other_origins_before_they_leave(self):
        other = OtherOrigin()
        self.addCleanup(other.stop)
        self.program.wait_page("document.readyState === 'complete'")
        self.assertEqual(self.program.evaluate(FETCH_OTHER.format(port=other.port), await_promise=True), "blocked")
        self.assertEqual(other.paths, [], "the request must not leave the page")
        # The same request from a page without the policy, in the same window, goes through:
        # what blocked it above was the policy.
        self.program.evaluate(f"location.href = 'http://localhost:{other.port}/'")
        self.program.wait_page("location.host.startsWith('localhost:') && document.readyState === 'complete'")
        self.assertEqual(self.program.evaluate(FETCH_OTHER.format(port=other.port), await_promise=True), "reached")
        self.assertEqual(other.paths, ["/", "/data"])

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
