"""The real program with its real client against the local notes service over HTTPS: the client
boots in the main window, signs in through the sign-in window on the service's own account
pages, lands in the library and tells the shell it is ready.

Run by scripts/desktop-e2e, which builds the program against the service's address and starts
the service. The program is left as built: it runs in a private mount namespace whose system CA
bundle also holds the service's test authority (as in tests/functional/test_sign_in.py).
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "functional"))

import harness  # noqa: E402
from account_service import SYSTEM_BUNDLE, private_namespace_available  # noqa: E402
from harness import Profile, Program, wait_for, windows_named  # noqa: E402

MAIN_TITLE = "Marlix Notes"
FOCUSED = "document.activeElement && document.activeElement.matches({selector})"


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)

SERVICE = os.environ.get("MARLIX_E2E_SERVICE", "https://127.0.0.1:18787")
SERVICE_CA = os.environ.get("MARLIX_E2E_CA", "")
harness.BINARY = os.environ.get("MARLIX_E2E_BINARY", harness.BINARY)

SIGN_IN_TITLE = "Sign in to Marlix Notes"
SIGN_IN_BUTTON = "Sign in with Marlix ID"
ACCOUNT = {"sub": "dev", "name": "Dev User", "email": "dev@example.test", "initials": "DU"}

SIGN_IN_SCREEN = ("[...document.querySelectorAll('button')]"
                  f".some(b => b.textContent === {json.dumps(SIGN_IN_BUTTON)})")
LIBRARY = """(() => {
  const account = document.querySelector('header.topbar button[aria-label="Your account"]');
  const views = document.querySelector('nav.side');
  return account && views ? {title: account.title, initials: account.textContent.trim(),
                             views: views.innerText} : null;
})()"""


def trusting_wrapper(bundle):
    """Starts the program with `bundle` in place of the system's CA bundle, for it alone."""
    script = 'mount --bind "$1" "$2" && shift 2 && exec "$@"'
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh", bundle, SYSTEM_BUNDLE]


class ShellCalls:
    """Records the names of the commands the main page sends to the shell, with no hook in the
    program: the bridge keeps everything it calls out of the page's reach, so the inspector puts
    a breakpoint that never stops on the bridge's sending line, whose action appends the
    command's name to a page global. The breakpoint is set by script address, so it comes back
    in every load of the page."""

    SEND_LINE = "post(names.length ?"
    RECORD = "(window.__e2eShellCalls = window.__e2eShellCalls || []).push(message.cmd)"

    def __init__(self, program):
        self.program = program
        program.evaluate("1")  # connects
        events = []
        self._call("Debugger.enable", {}, events)
        # Breakpoints start out inactive until a front end turns them on.
        self._call("Debugger.setBreakpointsActive", {"active": True})
        self._call("Runtime.evaluate", {"expression": "1"}, events)
        scripts = [e["params"] for e in events if e.get("method") == "Debugger.scriptParsed"]
        for script in scripts:
            if not script.get("url", "").startswith("user-script:"):
                continue
            source = self._call("Debugger.getScriptSource", {"scriptId": script["scriptId"]})["scriptSource"]
            for number, line in enumerate(source.split("\n")):
                column = line.find(self.SEND_LINE)
                if column < 0:
                    continue
                self._call("Debugger.setBreakpointByUrl", {
                    "url": script["url"], "lineNumber": script.get("startLine", 0) + number,
                    "columnNumber": column,
                    "options": {"autoContinue": True, "actions": [{"type": "evaluate", "data": self.RECORD}]},
                })
                return
        raise AssertionError(f"no bridge script among {[s.get('url') for s in scripts]}")

    def names(self):
        """The commands sent since the page last loaded."""
        return self.program.evaluate("window.__e2eShellCalls || []")

    def _call(self, method, params, events=None):
        """One inspector call on the harness's connection, keeping the events that came meanwhile
        (the harness's own call answers only Runtime results)."""
        program = self.program
        inner_id = next(program._ids)
        program._socket.send(json.dumps({
            "id": next(program._ids), "method": "Target.sendMessageToTarget",
            "params": {"targetId": program._target,
                       "message": json.dumps({"id": inner_id, "method": method, "params": params})},
        }))
        while True:
            message = json.loads(program._socket.recv())
            if message.get("method") != "Target.dispatchMessageFromTarget":
                continue
            inner = json.loads(message["params"]["message"])
            if inner.get("id") == inner_id:
                if "error" in inner:
                    raise AssertionError(f"{method} failed: {inner['error']}")
                return inner["result"]
            if events is not None and "method" in inner:
                events.append(inner)


class Output:
    """Drains the program's output as it comes (a full pipe would stall it) to show on failure."""

    def __init__(self, proc):
        self.text = []
        self.threads = [threading.Thread(target=self._read, args=(pipe,), daemon=True)
                        for pipe in (proc.stdout, proc.stderr)]
        for thread in self.threads:
            thread.start()

    def _read(self, pipe):
        try:
            for line in iter(pipe.readline, b""):
                self.text.append(line.decode(errors="replace"))
        except (OSError, ValueError):
            pass

    def tail(self, lines=40):
        return "".join(self.text[-lines:])


@unittest.skipUnless(private_namespace_available(),
                     "needs root and unshare to give the program a CA bundle that trusts the service")
class DesktopClientTest(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.path.isfile(SERVICE_CA), f"no service authority at {SERVICE_CA!r} (MARLIX_E2E_CA)")
        self.folder = tempfile.mkdtemp(prefix="marlix-e2e-ca-")
        bundle = os.path.join(self.folder, "ca-certificates.crt")
        with open(bundle, "wb") as out:
            for part in (SYSTEM_BUNDLE, SERVICE_CA):
                with open(part, "rb") as f:
                    out.write(f.read().rstrip(b"\n") + b"\n")
        self.profile = Profile()
        self.program = Program(self.profile, wrapper=trusting_wrapper(bundle))
        self.output = Output(self.program.proc)
        self.sign_in_page = None

    def tearDown(self):
        if self.sign_in_page and self.sign_in_page._socket:
            self.sign_in_page._socket.close()
        self.program.stop()
        if os.environ.get("MARLIX_E2E_VERBOSE"):
            self.show_output()
        self.profile.remove()
        shutil.rmtree(self.folder, ignore_errors=True)

    def show_output(self):
        sys.stderr.write("--- program output (last lines)\n" + self.output.tail() + "\n")

    def run(self, result=None):
        # The program's own words are the first thing to read when a step times out.
        failures = len(result.failures) + len(result.errors) if result else 0
        outcome = super().run(result)
        if result and len(result.failures) + len(result.errors) > failures and not os.environ.get("MARLIX_E2E_VERBOSE"):
            self.show_output()
        return outcome

    def library(self):
        return self.program.wait_page(LIBRARY, timeout=30)

    def test_signs_in_through_the_account_pages_and_lands_in_the_library(self):
        program = self.program
        program.wait_page(SIGN_IN_SCREEN, timeout=30)
        calls = ShellCalls(program)
        self.assertEqual(windows_named(SIGN_IN_TITLE), [])

        program.evaluate("[...document.querySelectorAll('button')]"
                         f".find(b => b.textContent === {json.dumps(SIGN_IN_BUTTON)}).click()")
        wait_for(lambda: windows_named(SIGN_IN_TITLE), timeout=20, what="the sign-in window")
        # The client is not ready before it has an account to show.
        sent = calls.names()
        self.assertIn("sign_in", sent)
        self.assertNotIn("app_ready", sent)

        self.sign_in_page = program.page(f"{SERVICE}/oauth/v2/authorize")
        choose = f"document.querySelector('button.user[value=\"{ACCOUNT['sub']}\"]')"
        self.sign_in_page.wait_page(f"!!{choose}")
        self.sign_in_page.evaluate(f"{choose}.click(), true")
        wait_for(lambda: not windows_named(SIGN_IN_TITLE), timeout=20, what="the sign-in window to close")

        shown = self.library()
        self.assertEqual((shown["title"], shown["initials"]), (ACCOUNT["name"], ACCOUNT["initials"]))
        self.assertIn("Notes", shown["views"].split("\n"))
        wait_for(lambda: "app_ready" in calls.names(), timeout=20, what='"app_ready" from the client')
        self.assertNotIn("sign_in", calls.names())

        # Whoever signed in stays so: the next load goes straight to the library, ready again.
        # Emptied first so that only the next load's "app_ready" counts.
        program.evaluate("window.__e2eShellCalls = []; location.reload()")
        wait_for(lambda: "app_ready" in calls.names(), timeout=30, what='"app_ready" after the reload')
        shown = self.library()
        self.assertEqual(shown["title"], ACCOUNT["name"])
        self.assertFalse(program.evaluate(SIGN_IN_SCREEN))
        self.assertEqual(windows_named(SIGN_IN_TITLE), [])
        self.assertEqual(program.evaluate(
            "document.querySelector('button[aria-label=\"Your account\"]').click(),"
            " [...document.querySelectorAll('[role=menuitem]')]"
            ".map(e => e.textContent.trim()).filter(Boolean)")[:1], [ACCOUNT["email"]])

    def sign_in(self):
        """Signs in through the account pages and answers once the library shows."""
        program = self.program
        program.wait_page(SIGN_IN_SCREEN, timeout=30)
        program.evaluate("[...document.querySelectorAll('button')]"
                         f".find(b => b.textContent === {json.dumps(SIGN_IN_BUTTON)}).click()")
        wait_for(lambda: windows_named(SIGN_IN_TITLE), timeout=20, what="the sign-in window")
        self.sign_in_page = program.page(f"{SERVICE}/oauth/v2/authorize")
        choose = f"document.querySelector('button.user[value=\"{ACCOUNT['sub']}\"]')"
        self.sign_in_page.wait_page(f"!!{choose}")
        self.sign_in_page.evaluate(f"{choose}.click(), true")
        wait_for(lambda: not windows_named(SIGN_IN_TITLE), timeout=20, what="the sign-in window to close")
        return self.library()

    def wait_focus(self, selector):
        self.program.wait_page(FOCUSED.format(selector=json.dumps(selector)), timeout=20)

    def test_typing_into_a_new_note_with_the_keyboard(self):
        program = self.program
        self.sign_in()
        window = wait_for(lambda: windows_named(MAIN_TITLE), what="the main window")[0]
        xdotool("windowfocus", "--sync", window)
        # Started from the list's composer, as a user does.
        program.evaluate("document.querySelector('.composer-main').click(), true")
        self.wait_focus(".editor-panel .ed-title")
        xdotool("type", "--delay", "20", "Typed on the desktop")
        xdotool("key", "Return")
        self.wait_focus(".editor-panel .ProseMirror")
        xdotool("type", "--delay", "20", "Body from real keys")
        program.wait_page("document.querySelector('.editor-panel .ProseMirror').textContent"
                          " === 'Body from real keys'")
        program.evaluate("[...document.querySelectorAll('.editor-panel .ed-foot button')]"
                         ".find(b => b.textContent === 'Close').click(), true")
        program.wait_page("!document.querySelector('.editor-panel')")
        card = program.wait_page(
            "[...document.querySelectorAll('.main .card')].map(c => c.textContent)"
            ".find(t => t.includes('Typed on the desktop')) || null")
        self.assertIn("Body from real keys", card)
        self.assertEqual(program.evaluate(
            "[...document.querySelectorAll('.main .card')]"
            ".filter(c => c.textContent.includes('Typed on the desktop')).length"), 1)


if __name__ == "__main__":
    unittest.main()
