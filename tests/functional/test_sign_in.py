"""Sign-in in the real web view: the account pages open in a window of their own, the loopback
redirect is caught there (a server's 302 and a script's navigation alike) and never loaded,
and closing the window cancels."""
import json
import time
import unittest

from account_service import AccountService, LoopbackWatch, private_namespace_available
from harness import Profile, Program, close_window, wait_for, windows_named

TITLE = "Sign in to Marlix Notes"
CALLBACK = "http://127.0.0.1:53683/callback"
STAY_PAGE = b"<!doctype html><title>Marlix ID</title><p>Sign in with your Marlix ID</p>"
SCRIPT_PAGE = (b"<!doctype html><title>Marlix ID</title><script>"
               b"setTimeout(() => { location.href = '" + CALLBACK.encode() + b"?code=js&state=s2'; }, 100);"
               b"</script>")


def close_until_gone(window):
    """Asks the sign-in window to close, again if needed. Under Xvfb without a window manager
    the program has been seen not to receive the first WM_DELETE_WINDOW after a load that
    failed its TLS check (the delete handler never ran); a person would click again."""
    for _ in range(5):
        close_window(window)
        try:
            wait_for(lambda: window not in windows_named(TITLE), timeout=2, what="the window to close")
            return
        except AssertionError:
            continue
    raise AssertionError("the sign-in window did not close")


@unittest.skipUnless(private_namespace_available(),
                     "needs root and unshare to give the program a private hosts file and CA bundle")
class SignInTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = AccountService({
            "/authorize": (302, {"Location": CALLBACK + "?code=abc&state=xyz"}, b""),
            "/script": (200, {"Content-Type": "text/html"}, SCRIPT_PAGE),
            "/stay": (200, {"Content-Type": "text/html"}, STAY_PAGE),
        })

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def setUp(self):
        self.profile = Profile()
        self.watch = LoopbackWatch(53683)
        self.program = Program(self.profile, wrapper=self.service.wrapper())
        self.program.wait_page("!!window.__MARLIX_SHELL__")

    def tearDown(self):
        self.program.stop()
        self.watch.stop()
        self.profile.remove()

    def start_sign_in(self, url):
        self.program.evaluate(
            f"window.signIn = window.__MARLIX_SHELL__.invoke('sign_in', {{url: {json.dumps(url)}}})"
            ".then(value => ({ok: value}), error => ({error: error}))")

    def answer(self):
        return self.program.evaluate("window.signIn", await_promise=True)

    def assert_nothing_reached_the_loopback_port(self):
        if self.watch.listening:
            time.sleep(0.3)
            self.assertEqual(self.watch.connections, 0)

    def test_a_server_redirect_is_caught_and_answered_with_the_full_address(self):
        self.start_sign_in(self.service.address("/authorize?client_id=desktop&state=xyz"))
        self.assertEqual(self.answer(), {"ok": CALLBACK + "?code=abc&state=xyz"})
        self.assertIn("/authorize?client_id=desktop&state=xyz", self.service.trusted.requests)
        wait_for(lambda: not windows_named(TITLE), what="the sign-in window to close")
        self.assert_nothing_reached_the_loopback_port()

    def test_a_script_navigation_is_caught_as_well(self):
        self.start_sign_in(self.service.address("/script", host="id.marlix.uk"))
        self.assertEqual(self.answer(), {"ok": CALLBACK + "?code=js&state=s2"})
        wait_for(lambda: not windows_named(TITLE), what="the sign-in window to close")
        self.assert_nothing_reached_the_loopback_port()

    def test_closing_the_window_cancels_and_its_page_has_no_bridge(self):
        self.start_sign_in(self.service.address("/stay"))
        window = wait_for(lambda: windows_named(TITLE), what="the sign-in window")[0]
        page = self.program.page("https://login.marlix.uk")
        page.wait_page("document.title === 'Marlix ID'")
        self.assertEqual(page.evaluate(
            "[typeof window.__MARLIX_SHELL__, typeof window.__MARLIX_SHELL_INTERNALS__,"
            " !!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.marlixShell)]"),
            ["undefined", "undefined", False])
        close_window(window)
        self.assertEqual(self.answer(), {"error": "Sign-in was cancelled."})
        wait_for(lambda: not windows_named(TITLE), what="the sign-in window to go")

    def test_a_certificate_the_system_does_not_trust_is_never_accepted(self):
        self.start_sign_in(self.service.untrusted_address("/authorize"))
        window = wait_for(lambda: windows_named(TITLE), what="the sign-in window")[0]
        time.sleep(2)
        self.assertEqual(self.service.untrusted.requests, [])
        close_until_gone(window)
        self.assertEqual(self.answer(), {"error": "Sign-in was cancelled."})

    def test_an_address_outside_the_account_service_opens_nothing(self):
        for url in (f"https://marlix.uk:{self.service.trusted.port}/authorize",
                    f"http://id.marlix.uk:{self.service.trusted.port}/authorize"):
            self.start_sign_in(url)
            self.assertEqual(self.answer(), {"error": "That sign-in address isn't Marlix ID."})
        self.assertEqual(windows_named(TITLE), [])


if __name__ == "__main__":
    unittest.main()
