"""The real program with its real client against the local notes service over HTTPS: the client
boots in the main window, signs in through the sign-in window on the service's own account
pages, lands in the library and tells the shell it is ready.

Run by scripts/desktop-e2e, which builds the program against the service's address and starts
the service. The program is left as built: it runs in a private mount namespace whose system CA
bundle also holds the service's test authority (as in tests/functional/test_sign_in.py).
"""
import datetime
import json
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.request
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "functional"))

import harness  # noqa: E402
from account_service import SYSTEM_BUNDLE, private_namespace_available  # noqa: E402
from desktop import StandIn  # noqa: E402
from harness import Profile, Program, wait_for, windows_named  # noqa: E402

MAIN_TITLE = "Marlix Notes"
FOCUSED = "document.activeElement && document.activeElement.matches({selector})"


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


DEVSERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "devserver")
TOASTS = """[...document.querySelectorAll('.toast')].map(t => ({
  text: t.firstChild.textContent, action: t.querySelector('.toast-act')?.textContent ?? null}))"""
COOKIE_SITES = """[...document.querySelectorAll('.qcb-modal details.qcb-site')].map(d => ({
  label: d.querySelector('summary').firstChild.textContent, open: d.open,
  badge: !!d.querySelector('.qcb-here')}))"""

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

    def sign_in(self):
        """Signs the development account in through the sign-in window and waits for the library."""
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


    def push_note_from_another_device(self, token, title, at):
        """Stores a new note with a title and a reminder at the service, as another of the
        account's devices would; the running client hears of it on its live channel."""
        script = ("import * as Y from 'yjs'; const doc = new Y.Doc(); doc.getText('title').insert(0, process.argv[1]);"
                  " console.log(Buffer.from(Y.encodeStateAsUpdate(doc)).toString('base64'))")
        update = subprocess.run([shutil.which("node") or "node", "--input-type=module", "-e", script, title],
                                cwd=DEVSERVER, check=True, capture_output=True, text=True).stdout.strip()
        note_id = str(uuid.uuid4())
        stamp = int(datetime.datetime.now().timestamp() * 1000)
        fields = {"kind": "note", "colour": "default", "notebook": None, "binned": False,
                  "reminder": {"at": at, "repeat": "none"}}
        body = {"notebooks": [], "notes": [{
            "id": note_id, "f": {k: {"v": v, "t": stamp} for k, v in fields.items()},
            "u": {"pinned": {"v": False, "t": stamp}, "archived": {"v": False, "t": stamp},
                  "tags": {"v": [], "t": stamp}},
            "updates": [update]}]}
        request = urllib.request.Request(f"{SERVICE}/api/sync", data=json.dumps(body).encode(), method="POST",
                                         headers={"Content-Type": "application/json",
                                                  "Authorization": f"Bearer {token}"})
        with urllib.request.urlopen(request, context=ssl.create_default_context(cafile=SERVICE_CA)) as answer:
            reply = json.load(answer)
        self.assertEqual(reply.get("ok"), [note_id], reply)
        return note_id

    def test_a_reminder_from_another_device_fires_once_as_a_notification_with_a_toast(self):
        notifications = StandIn("notification_service.py")
        try:
            self.sign_in()
            program = self.program
            token = program.evaluate("localStorage.getItem('marlix-notes-token')")
            due = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(seconds=8)
            at = due.isoformat(timespec="milliseconds").replace("+00:00", "Z")
            note_id = self.push_note_from_another_device(token, "Water the plants", at)

            record = notifications.wait_record(timeout=40)
            self.assertEqual((record["summary"], record["body"]), ("Water the plants", "Reminder from Marlix Notes"))
            toasts = program.wait_page(f"(() => {{ const t = {TOASTS}; return t.length ? t : null; }})()")
            self.assertEqual(toasts, [{"text": "Reminder: Water the plants", "action": "Open"}])
            # The service's live message for the same reminder arrives about now: it shows nothing more.
            self.assertEqual(len(notifications.records(settle=4)), 1)
            self.assertEqual(program.evaluate(TOASTS), [{"text": "Reminder: Water the plants", "action": "Open"}])

            program.evaluate("window.__routes = []; addEventListener('hashchange', e => __routes.push(new URL(e.newURL).hash));"
                             " document.querySelector('.toast-act').click(), true")
            self.assertIn(f"#/note/{note_id}", program.wait_page("window.__routes.length ? window.__routes : null"))

            # A reload brings the same reminder back into the schedule, and it stays silent.
            program.evaluate("location.reload()")
            self.library()
            self.assertEqual(len(notifications.records(settle=4)), 1)
            self.assertEqual(program.evaluate(TOASTS), [])
            fired = json.loads(program.evaluate("localStorage.getItem('marlix-notes-fired')"))
            self.assertEqual(list(fired), [f"{note_id}@{at}"])
        finally:
            notifications.stop()

    def test_the_cookie_notice_opens_only_when_asked_and_its_cookie_lasts(self):
        program = self.program
        program.wait_page(SIGN_IN_SCREEN, timeout=30)
        program.wait_page("typeof window.MarlixCookies?.open === 'function'")
        self.assertEqual(program.evaluate("document.querySelectorAll('.qcb').length"), 0)

        program.evaluate("window.MarlixCookies.open(), true")
        sites = program.wait_page(f"(() => {{ const s = {COOKIE_SITES}; return s.length ? s : null; }})()")
        # No label is the page's own host here, so only the shared entry is open and no badge shows.
        self.assertEqual(sites[0], {"label": "All Marlix websites and apps", "open": True, "badge": False})
        self.assertTrue(all(not site["open"] and not site["badge"] for site in sites[1:]), sites)
        self.assertIn("127.0.0.1", [site["label"] for site in sites])
        self.assertEqual(program.evaluate("document.cookie.includes('marlix_cookies')"), False)

        program.evaluate("[...document.querySelectorAll('.qcb button')]"
                         ".find(b => b.textContent === 'Save for all Marlix sites').click(), true")
        self.assertEqual(program.evaluate("document.querySelectorAll('.qcb').length"), 0)
        # The app scheme keeps no cookies, so the choice goes to the page's storage instead.
        self.assertEqual(program.evaluate("document.cookie"), "")
        self.assertEqual(program.evaluate("localStorage.getItem('marlix_cookies')"), "1")

        # After a reload the choice still counts: Escape closes the view instead of showing the
        # small notice, and the notice never shows by itself.
        program.evaluate("location.reload()")
        program.wait_page(SIGN_IN_SCREEN, timeout=30)
        program.wait_page("typeof window.MarlixCookies?.open === 'function'")
        self.assertEqual(program.evaluate("document.querySelectorAll('.qcb').length"), 0)
        program.evaluate("window.MarlixCookies.open(), true")
        program.wait_page("!!document.querySelector('.qcb-modal')")
        program.evaluate("document.querySelector('.qcb-modal').dispatchEvent("
                         "new KeyboardEvent('keydown', {key: 'Escape', bubbles: true})), true")
        self.assertEqual(program.evaluate("document.querySelectorAll('.qcb').length"), 0)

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
