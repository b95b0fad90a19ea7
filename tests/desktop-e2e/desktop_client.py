"""What the desktop journeys share: the real program, built against the local notes service
(scripts/desktop-e2e builds it and starts the service), run as one or more devices, each with its
own home and, past the first, its own session bus.

The program is left as built: it runs in a private mount namespace whose system CA bundle also
holds the service's test authority (as in tests/functional/test_sign_in.py).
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
import urllib.error
import urllib.parse
import urllib.request
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "functional"))

import harness  # noqa: E402
from account_service import SYSTEM_BUNDLE, private_namespace_available  # noqa: E402
from harness import Profile, Program, wait_for, windows_named  # noqa: E402

MAIN_TITLE = "Marlix Notes"
FOCUSED = "document.activeElement && document.activeElement.matches({selector})"
# What a wait for the focus says when it times out.
FOCUS_STATE = """(() => { const a = document.activeElement; return {
  focused: a ? a.tagName.toLowerCase() + (a.className ? '.' + String(a.className).split(' ').join('.') : '') : null,
  hasFocus: document.hasFocus(), visibility: document.visibilityState, address: location.hash,
  panels: document.querySelectorAll('.editor-panel').length }; })()"""


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


DEVSERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "devserver")
TOASTS = """[...document.querySelectorAll('.toast')].map(t => ({
  text: t.firstChild.textContent, action: t.querySelector('.toast-act')?.textContent ?? null}))"""


def toast_reached(text):
    """A page expression: for the toast with the text, whether it lies in the Settings dialog and
    whether a pointer at its close button reaches that button (nothing inert or covering it)."""
    return ("(() => { const t = [...document.querySelectorAll('.toast')]"
            f".find(t => t.firstChild.textContent === {json.dumps(text)}); if (!t) return null;"
            " const b = t.querySelector('button[aria-label=\"Close\"]'); const r = b.getBoundingClientRect();"
            " const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);"
            " return {inDialog: !!t.closest('dialog.settings'), onTop: !!hit && b.contains(hit)}; })()")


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

    SEND_LINE = "post(text).then("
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

    def stop(self):
        """Takes the breakpoint away again, so the rest of the journey runs undebugged."""
        self._call("Debugger.disable", {})

    def _call(self, method, params, events=None):
        return inspector_call(self.program, method, params, events)


def inspector_call(program, method, params, events=None):
    """One inspector call on the harness's connection to the program's page (made beforehand by
    an evaluation), keeping in `events` the events that came meanwhile (the harness's own call
    answers only Runtime results)."""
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


class PrivateBus:
    """A session bus of one device's own, so two programs on one display do not find each other
    as the same program (the first instance owns the program's name on its bus)."""

    def __init__(self):
        out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             check=True, capture_output=True, text=True).stdout.split()
        self.address, self.pid = out[0], int(out[1])

    def stop(self):
        try:
            os.kill(self.pid, 15)
        except ProcessLookupError:
            pass


class Device:
    """One of the account's devices: the program in a home of its own, trusting the service."""

    def __init__(self, own_bus=False):
        self.folder = tempfile.mkdtemp(prefix="marlix-e2e-ca-")
        bundle = os.path.join(self.folder, "ca-certificates.crt")
        with open(bundle, "wb") as out:
            for part in (SYSTEM_BUNDLE, SERVICE_CA):
                with open(part, "rb") as f:
                    out.write(f.read().rstrip(b"\n") + b"\n")
        self.bus = PrivateBus() if own_bus else None
        env = {"DBUS_SESSION_BUS_ADDRESS": self.bus.address} if self.bus else None
        self.profile = Profile()
        self.program = Program(self.profile, wrapper=trusting_wrapper(bundle), env=env)
        self.output = Output(self.program.proc)
        self.sign_in_page = None

    def stop(self):
        if self.sign_in_page and self.sign_in_page._socket:
            self.sign_in_page._socket.close()
        self.program.stop()
        if self.bus:
            self.bus.stop()
        self.profile.remove()
        shutil.rmtree(self.folder, ignore_errors=True)

    def library(self, timeout=30):
        return self.program.wait_page(LIBRARY, timeout=timeout)

    def sign_in(self, sub=ACCOUNT["sub"], email=None, name=""):
        """Signs in through the sign-in window and waits for the library and for the end of boot:
        as one of the service's seeded accounts (`sub`), or with an e-mail address, which makes
        the account on first use."""
        program = self.program
        program.wait_page(SIGN_IN_SCREEN, timeout=30)
        # The client listens for the tray's and the shortcut's events only at the end of boot,
        # a moment after the library shows (longer on a busy machine), and says "app_ready" then.
        calls = ShellCalls(program)
        program.evaluate("[...document.querySelectorAll('button')]"
                         f".find(b => b.textContent === {json.dumps(SIGN_IN_BUTTON)}).click()")
        wait_for(lambda: windows_named(SIGN_IN_TITLE), timeout=20, what="the sign-in window")
        self.sign_in_page = program.page(f"{SERVICE}/oauth/v2/authorize")
        if email is None:
            choose = f"document.querySelector('button.user[value=\"{sub}\"]')"
            self.sign_in_page.wait_page(f"!!{choose}")
            self.sign_in_page.evaluate(f"{choose}.click(), true")
        else:
            self.sign_in_page.wait_page("!!document.querySelector('input[name=email]')")
            self.sign_in_page.evaluate(
                "(() => { const f = document.querySelector('input[name=email]').form;"
                f" f.elements.name.value = {json.dumps(name)}; f.elements.email.value = {json.dumps(email)};"
                " f.requestSubmit(); return true; })()")
        wait_for(lambda: not windows_named(SIGN_IN_TITLE), timeout=20, what="the sign-in window to close")
        shown = self.library()
        wait_for(lambda: "app_ready" in calls.names(), timeout=30, what='"app_ready": the end of boot')
        calls.stop()
        return shown

    def token(self):
        return self.program.evaluate("localStorage.getItem('marlix-notes-token')")


def fresh_email(what):
    """An address no earlier run has used, so each journey starts with an empty account."""
    return f"{what}-{uuid.uuid4().hex[:10]}@example.test"


def service_call(token, method, path, body=None):
    """One call on the notes service as the token's device would make it; answers the JSON."""
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(f"{SERVICE}{path}", data=data, method=method,
                                     headers={"Content-Type": "application/json",
                                              "Authorization": f"Bearer {token}"})
    with urllib.request.urlopen(request, context=ssl.create_default_context(cafile=SERVICE_CA)) as answer:
        return json.load(answer)


def title_updates(*titles):
    """Document updates each holding only a title, as another device's editor makes them."""
    script = ("import * as Y from 'yjs'; for (const title of process.argv.slice(1)) {"
              " const doc = new Y.Doc(); doc.getText('title').insert(0, title);"
              " console.log(Buffer.from(Y.encodeStateAsUpdate(doc)).toString('base64')); }")
    return subprocess.run([shutil.which("node") or "node", "--input-type=module", "-e", script, *titles],
                          cwd=DEVSERVER, check=True, capture_output=True, text=True).stdout.split()


def title_update(title):
    return title_updates(title)[0]


def push_note(token, title, **fields):
    """Stores a new note with a title at the service, as another of the account's devices would;
    running clients hear of it on their live channel. `fields` override the note's own fields."""
    return push_update(token, title_update(title), **fields)


def push_update(token, update, **fields):
    """Stores a new note made of one document update (base64) at the service, as push_note."""
    return push_updates(token, [update], **fields)[0]


def push_updates(token, updates, **fields):
    """Stores a new note for each document update, in one push; answers their ids."""
    stamp = int(datetime.datetime.now().timestamp() * 1000)
    own = {"kind": "note", "colour": "default", "notebook": None, "binned": False, "reminder": None}
    own.update(fields)
    notes = [{
        "id": str(uuid.uuid4()), "f": {k: {"v": v, "t": stamp} for k, v in own.items()},
        "u": {"pinned": {"v": False, "t": stamp}, "archived": {"v": False, "t": stamp},
              "tags": {"v": [], "t": stamp}},
        "updates": [update]} for update in updates]
    ids = [note["id"] for note in notes]
    reply = service_call(token, "POST", "/api/sync", {"notebooks": [], "notes": notes})
    if reply.get("ok") != ids:
        raise AssertionError(f"the service did not take the notes: {reply}")
    return ids


needs_private_namespace = unittest.skipUnless(
    private_namespace_available(), "needs root and unshare to give the program a CA bundle that trusts the service")


class DesktopTestCase(unittest.TestCase):
    """A test with one device started; `add_device` starts more, all stopped at the end."""

    def setUp(self):
        self.assertTrue(os.path.isfile(SERVICE_CA), f"no service authority at {SERVICE_CA!r} (MARLIX_E2E_CA)")
        self.devices = []
        self.device = self.add_device()
        self.program = self.device.program

    def add_device(self):
        device = Device(own_bus=bool(self.devices))
        self.devices.append(device)
        return device

    def tearDown(self):
        for device in self.devices:
            device.stop()
        if os.environ.get("MARLIX_E2E_VERBOSE"):
            self.show_output()

    def show_output(self):
        for number, device in enumerate(self.devices, 1):
            sys.stderr.write(f"--- device {number}: program output (last lines)\n" + device.output.tail() + "\n")

    def run(self, result=None):
        # The program's own words are the first thing to read when a step times out.
        failures = len(result.failures) + len(result.errors) if result else 0
        outcome = super().run(result)
        if result and len(result.failures) + len(result.errors) > failures and not os.environ.get("MARLIX_E2E_VERBOSE"):
            self.show_output()
        return outcome

    def library(self):
        return self.device.library()

    def sign_in(self, **account):
        return self.device.sign_in(**account)

    def wait_focus(self, selector, program=None):
        program = program or self.program
        try:
            program.wait_page(FOCUSED.format(selector=json.dumps(selector)), timeout=20)
        except AssertionError:
            raise AssertionError(f"{selector} never had the focus; the page: {program.evaluate(FOCUS_STATE)}") from None


# -- real hands on one device's window: the pointer and the keyboard through the X server --------
# Every device's main window has the same title, so a device finds its own by its process. With no
# window manager on the virtual display the windows lie on one another at the same place: the one
# acted on is raised and given the keyboard first.

def own_windows(device, popups=False):
    """The device's visible windows: its own windows, or its pop-ups (a list's menu, a drag's
    picture), which the program places itself, past any window manager."""
    from Xlib import display

    out = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(device.program.proc.pid),
                          *([] if popups else ["--name", f"^{MAIN_TITLE}$"])],
                         capture_output=True, text=True).stdout.split()
    screen = display.Display()
    try:
        return [w for w in out
                if screen.create_resource_object("window", int(w)).get_attributes().override_redirect == popups]
    finally:
        screen.close()


def main_window(device, timeout=20):
    """The id of the device's visible main window (a pop-up may carry the same name)."""
    return wait_for(lambda: (lambda own: own[0] if len(own) == 1 else None)(own_windows(device)),
                    timeout=timeout, what="the device's one main window")


def choose_from_list(device, expression, *keys):
    """Opens the list (a select element) with a real click and picks with the keys, once its menu
    is up: keys sent before would go to the page instead, and the menu would stay open."""
    before = set(own_windows(device, popups=True))
    click(device, expression)
    wait_for(lambda: set(own_windows(device, popups=True)) - before, what="the list's menu")
    xdotool("key", *keys)


def bring_forward(device):
    """Raises the device's main window over the others and gives it the keyboard."""
    window = main_window(device)
    xdotool("windowraise", window)
    xdotool("windowfocus", "--sync", window)
    return window


def centre_of(device, expression, timeout=20):
    """Where, in the page, the centre of the element `expression` lies once it is in view and
    nothing lies over it (a menu or dialog on its way in or out): a pointer there reaches it.
    Failing that, says what the page shows instead."""
    seen = {}

    def reachable():
        seen.update(device.program.evaluate(
            f"(() => {{ const e = {expression}; if (!e) return {{why: 'no such element'}};"
            " e.scrollIntoView({block: 'nearest'}); const r = e.getBoundingClientRect();"
            " if (!r.width || !r.height) return {why: 'not shown'};"
            " const x = Math.round(r.x + r.width / 2), y = Math.round(r.y + r.height / 2);"
            " const hit = document.elementFromPoint(x, y);"
            " return hit && (hit === e || e.contains(hit)) ? {at: [x, y]}"
            "  : {why: `covered by ${hit ? hit.outerHTML.slice(0, 120) : 'nothing'}`}; })()"))
        return seen.get("at")
    try:
        return wait_for(reachable, timeout=timeout, what=expression)
    except AssertionError:
        raise AssertionError(f"{seen.get('why')}: {expression}") from None


def point_at(device, expression):
    """Moves the pointer onto the element, over the device's window brought forward. The place
    is looked at again once the pointer is there, until it holds still: a page still filling
    in (an answer from the service arriving, say) moves what lies below what it adds."""
    window = bring_forward(device)
    at = None
    for _ in range(10):
        place = centre_of(device, expression)
        if place == at:
            break
        x, y = at = place
        if os.environ.get("MARLIX_E2E_VERBOSE"):
            sys.stderr.write(f"pointer at {x},{y} for {expression}\n")
        xdotool("mousemove", "--sync", "--window", window, str(x), str(y))
    return window


def click(device, expression):
    """A real click of the first button at the element's centre."""
    point_at(device, expression)
    xdotool("click", "1")


def type_keys(device, text, delay=15):
    """Types the text with real keys into whatever has the focus in the device's window."""
    bring_forward(device)
    xdotool("type", "--delay", str(delay), text)


def press(device, *keys):
    bring_forward(device)
    xdotool("key", *keys)


def element(selector, text=None, within="document"):
    """A page expression for the first element matching the selector (and holding the text)."""
    found = f"[...{within}.querySelectorAll({json.dumps(selector)})]"
    if text is None:
        return f"{found}[0]"
    return f"{found}.find(e => e.textContent.trim() === {json.dumps(text)})"


def card(note_title):
    return f"[...document.querySelectorAll('.main .card')].find(c => c.getAttribute('aria-label') === {json.dumps(note_title)})"


def card_button(note_title, label):
    """A button of the card's controls, which exist once the pointer has been over the card."""
    return f"({card(note_title)})?.querySelector('button[aria-label={json.dumps(label)}]')"


def drag(device, source, target, steps=12):
    """A real drag with the first button held, from the element `source` to the element `target`,
    in small moves so that the page sees a drag start and the target sees the pointer come."""
    import time
    window = point_at(device, source)
    x0, y0 = centre_of(device, source)
    x1, y1 = centre_of(device, target)
    xdotool("mousedown", "1")
    for step in range(1, steps + 1):
        x, y = x0 + (x1 - x0) * step // steps, y0 + (y1 - y0) * step // steps
        xdotool("mousemove", "--sync", "--window", window, str(x), str(y))
        time.sleep(0.05)
    # A last wiggle over the target: drop targets take their "dragover" from pointer moves.
    for dx in (2, -2, 0):
        xdotool("mousemove", "--window", window, str(x1 + dx), str(y1))
        time.sleep(0.05)
    xdotool("mouseup", "1")


# -- note documents, notebooks and files as another device makes them; native file dialogs ------

import urllib.parse  # noqa: E402

DOCUMENT_SCRIPT = r"""
import * as Y from 'yjs';
const input = JSON.parse(require('fs').readFileSync(0, 'utf8'));
function node(json) {
  if (typeof json.text === 'string') {
    const text = new Y.XmlText();
    text.insert(0, json.text, json.marks ?? {});
    return text;
  }
  const element = new Y.XmlElement(json.type);
  for (const [key, value] of Object.entries(json.attrs ?? {})) element.setAttribute(key, value);
  element.insert(0, (json.content ?? []).map(node));
  return element;
}
function json(item) {
  if (item instanceof Y.XmlText) return {text: item.toDelta().map((d) => d.insert).join('')};
  return {type: item.nodeName, attrs: item.getAttributes(), content: item.toArray().map(json)};
}
if (input.encode) {
  const doc = new Y.Doc();
  const { title = '', body = [], items = [] } = input.encode;
  doc.getText('title').insert(0, title);
  doc.getXmlFragment('body').insert(0, body.map(node));
  doc.getArray('items').insert(0, items.map((item) => new Y.Map(Object.entries(item))));
  console.log(JSON.stringify(Buffer.from(Y.encodeStateAsUpdate(doc)).toString('base64')));
} else {
  console.log(JSON.stringify(input.decode.map((updates) => {
    const doc = new Y.Doc();
    for (const update of updates) Y.applyUpdate(doc, Buffer.from(update, 'base64'));
    return {
      title: doc.getText('title').toString(),
      body: doc.getXmlFragment('body').toArray().map(json),
      items: doc.getArray('items').toArray().map((m) => (m instanceof Y.Map ? m.toJSON() : m)),
    };
  })));
}
"""


def _document_script(request):
    script = "import { createRequire } from 'module'; const require = createRequire(process.cwd() + '/');" + DOCUMENT_SCRIPT
    out = subprocess.run([shutil.which("node") or "node", "--input-type=module", "-e", script],
                         input=json.dumps(request), cwd=DEVSERVER, check=True, capture_output=True, text=True)
    return json.loads(out.stdout)


def document_update(title="", body=(), items=()):
    """A note document as one update (base64): a title, a body given as editor nodes
    ({"type", "attrs", "content"} or {"text", "marks" (optional)}) and checklist items
    ({id, text, checked, indent})."""
    return _document_script({"encode": {"title": title, "body": list(body), "items": list(items)}})


def read_documents(updates):
    """Note documents, each from its list of updates (base64) as the service hands them out:
    {"title", "body" (nodes as above), "items"}."""
    return _document_script({"decode": [list(each) for each in updates]})


def push_notebook(token, name):
    """Stores a new notebook at the service, as another of the account's devices would."""
    notebook_id = str(uuid.uuid4())
    stamp = int(datetime.datetime.now().timestamp() * 1000)
    own = {"name": name, "stack": "", "sort": 0, "deleted": False}
    reply = service_call(token, "POST", "/api/sync", {
        "notebooks": [{"id": notebook_id, "f": {k: {"v": v, "t": stamp} for k, v in own.items()}}], "notes": []})
    if reply.get("ok") != [notebook_id]:
        raise AssertionError(f"the service did not take the notebook: {reply}")
    return notebook_id


def push_document_note(token, update, tags=(), files=(), **fields):
    """Stores a new note with a whole document (`document_update`) and the per-user tags, then
    its files ({"id", "name", "mime", "bytes"}, named by the document's attachment nodes), as
    another of the account's devices would."""
    note_id = str(uuid.uuid4())
    stamp = int(datetime.datetime.now().timestamp() * 1000)
    own = {"kind": "note", "colour": "default", "notebook": None, "binned": False, "reminder": None}
    own.update(fields)
    reply = service_call(token, "POST", "/api/sync", {"notebooks": [], "notes": [{
        "id": note_id, "f": {k: {"v": v, "t": stamp} for k, v in own.items()},
        "u": {"pinned": {"v": False, "t": stamp}, "archived": {"v": False, "t": stamp},
              "tags": {"v": list(tags), "t": stamp}},
        "updates": [update]}]})
    if reply.get("ok") != [note_id]:
        raise AssertionError(f"the service did not take the note: {reply}")
    for file in files:
        query = urllib.parse.urlencode({"name": file["name"]})
        request = urllib.request.Request(f"{SERVICE}/api/notes/{note_id}/files/{file['id']}?{query}",
                                         data=file["bytes"], method="PUT",
                                         headers={"Content-Type": file["mime"], "Authorization": f"Bearer {token}"})
        urllib.request.urlopen(request, context=ssl.create_default_context(cafile=SERVICE_CA)).close()
    return note_id


def account_notes(token):
    """Every note of the token's account at the service, each with its document read
    (`read_documents`) under "doc"."""
    notes, cursor = [], "0"
    while True:
        page = service_call(token, "GET", f"/api/sync?since={cursor}")
        notes.extend(page["notes"])
        cursor = page["cursor"]
        if not page["more"]:
            break
    latest = list({note["id"]: note for note in notes}.values())
    for note, doc in zip(latest, read_documents(note["updates"] for note in latest)):
        note["doc"] = doc
    return latest


def small_png(width=3, height=2, rgb=(200, 60, 20)):
    """A valid PNG of one colour, built here so no sample file is needed."""
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def button_named(text, within="document"):
    """A page expression for the first button whose text (trimmed) or label is `text`."""
    return (f"[...{within}.querySelectorAll('button')].find(b => b.textContent.trim() === {json.dumps(text)}"
            f" || b.getAttribute('aria-label') === {json.dumps(text)})")


def visible_windows():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "."], capture_output=True, text=True)
    return set(out.stdout.split())


def choose_in_file_dialog(before, path, what="the file dialog"):
    """Drives the native file dialog that opened after `before` (the visible windows then): types
    the path into its location field and confirms, as a user does, until the dialog is gone."""
    # The first dialog of a session can take a while to come up on a busy machine.
    dialog = wait_for(lambda: visible_windows() - before, timeout=60, what=what).pop()
    # A dialog still settling can lose the first keys: then the path is typed again.
    for _ in range(3):
        xdotool("windowfocus", "--sync", dialog)
        # Ctrl+L opens the location field; Ctrl+A selects what it holds, so the path replaces it.
        xdotool("key", "ctrl+l")
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "10", path)
        for _ in range(3):
            if not press_in_dialog(dialog, "Return") or wait_gone(dialog, timeout=2):
                return
    name = subprocess.run(["xdotool", "getwindowname", dialog], capture_output=True, text=True).stdout.strip()
    raise AssertionError(f"{what} ({name!r}) stayed open")


def press_in_dialog(dialog, key):
    """Presses the key in the dialog while it is open, and answers whether it was. A key pressed
    again for a dialog that a busy machine was slow to close would otherwise reach the window
    below it, where it can press the button that opened the dialog."""
    if dialog not in visible_windows():
        return False
    try:
        focused = subprocess.run(["xdotool", "windowfocus", "--sync", dialog], capture_output=True, timeout=10)
    except subprocess.TimeoutExpired:
        return True
    # A dialog that cannot take the focus is going: the key would land elsewhere.
    if focused.returncode == 0:
        xdotool("key", key)
    return True


def wait_gone(window, timeout=1.0):
    try:
        wait_for(lambda: window not in visible_windows(), timeout=timeout, what="the window to go")
        return True
    except AssertionError:
        return False


def service_file(token, file_id):
    """A file's contents as the notes service hands them to the token's device."""
    request = urllib.request.Request(f"{SERVICE}/api/files/{file_id}", headers={"Authorization": f"Bearer {token}"})
    with urllib.request.urlopen(request, context=ssl.create_default_context(cafile=SERVICE_CA)) as answer:
        return answer.read()


# -- documents made and read as another device's editor does --------------------------------
# A document spec: {"title": text, "body": [paragraph, ...], "items": [item, ...]}, where a
# paragraph is a list of runs {"text": ..., "link": href (optional)} and an item a dict of the
# checklist item's fields.
_READ_DOCUMENT = """import * as Y from 'yjs';
const doc = new Y.Doc(); for (const u of JSON.parse(process.argv[1])) Y.applyUpdate(doc, Buffer.from(u, 'base64'));
const text = (node) => node instanceof Y.XmlText
  ? node.toDelta().map((d) => typeof d.insert === 'string' ? d.insert : '').join('')
  : node.toArray().map(text).join('');
console.log(JSON.stringify({title: doc.getText('title').toString(),
  body: doc.getXmlFragment('body').toArray().map(text),
  items: doc.getArray('items').toArray().map((m) => m.toJSON())}))"""


def _node(script, argument):
    return subprocess.run([shutil.which("node") or "node", "--input-type=module", "-e", script, argument],
                          cwd=DEVSERVER, check=True, capture_output=True, text=True).stdout.strip()


def spec_update(spec):
    """A document update holding the spec's title, body paragraphs and checklist items."""
    def run(r):
        link = {"link": {"href": r["link"], "target": "_blank", "rel": None, "class": None}} if r.get("link") else None
        return {"text": r["text"], **({"marks": link} if link else {})}
    return document_update(spec.get("title", ""), [{"type": "paragraph", "content": [run(r) for r in runs]}
                                                   for runs in spec.get("body", [])], spec.get("items", []))


def push_document(token, spec, **fields):
    """As push_note, with a whole document (see spec_update) in place of a title alone."""
    return push_update(token, spec_update(spec), **fields)


def stored_document(token, note_id):
    """The note's document as the service holds it: {"title", "body" (a text per top-level
    block), "items" (the checklist items' fields)}."""
    entry = service_call(token, "GET", f"/api/notes/{note_id}")
    return json.loads(_node(_READ_DOCUMENT, json.dumps(entry["updates"])))


def stored_when(token, note_id, done, timeout=30):
    """The note's stored document once `done` says it holds what was written."""
    def look():
        try:
            stored = stored_document(token, note_id)
        except OSError:  # not pushed yet
            return None
        return stored if done(stored) else None
    return wait_for(look, timeout=timeout, what="the note at the service")


class _NoRedirects(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def other_device_token(email):
    """A token of another session of the account with this e-mail address (made on first use),
    signed in through the service's web sign-in: what it pushes, the live channel tells the
    program's own session about, as it does for another device's changes."""
    opener = urllib.request.build_opener(
        _NoRedirects, urllib.request.HTTPSHandler(context=ssl.create_default_context(cafile=SERVICE_CA)))
    form = urllib.parse.urlencode({"email": email, "name": ""}).encode()
    try:
        opener.open(f"{SERVICE}/auth/login", data=form)
    except urllib.error.HTTPError as answer:
        cookie = answer.headers.get("Set-Cookie", "")
        if answer.code in (302, 303) and cookie.startswith("marlix_notes_session="):
            return cookie.split(";")[0].split("=", 1)[1]
        raise
    raise AssertionError("the web sign-in set no session")


# -- the tray and the program's life -------------------------------------------------------------
class TrayTestCase(DesktopTestCase):
    """A desktop test whose first device has a tray: a stand-in watcher on its session bus, and
    `self.tray` its item, driven as a panel would."""

    def setUp(self):
        from desktop import StandIn  # the functional tests' stand-ins: D-Bus and X

        self.watcher = StandIn("sni_watcher.py")
        self.addCleanup(self.watcher.stop)
        super().setUp()
        self.tray = self.wait_tray()

    def wait_tray(self):
        """The tray item of the program started last (its registration is the newest)."""
        from desktop import TrayItem

        seen = len(self.watcher.seen)
        # Generous: on a machine busy with other work the program's start takes its time.
        return TrayItem(wait_for(lambda: self.watcher.records()[seen:], timeout=60, what="the tray item")[-1]["item"])

    def hide_in_tray(self):
        """Closes the main window as the window manager's close button does; the program stays."""
        harness.close_window(main_window(self.device))
        wait_for(lambda: not own_windows(self.device), what="the window to hide")
        self.assertIsNone(self.program.proc.poll(), "closing the window must not end the program")

    def start_again(self, args=()):
        """Starts the first device's program anew in the same home, after the last one ended."""
        device = self.device
        device.program.stop()
        env = {"DBUS_SESSION_BUS_ADDRESS": device.bus.address} if device.bus else None
        bundle = os.path.join(device.folder, "ca-certificates.crt")
        device.program = Program(device.profile, args, wrapper=trusting_wrapper(bundle), env=env)
        device.output = Output(device.program.proc)
        self.program = device.program
        self.tray = self.wait_tray()
        return self.program


SERVICE_CONTROL = os.environ.get("MARLIX_E2E_SERVICE_CONTROL", "")


def service(action):
    """Stops or starts the notes service ("stop" / "start", on the same port and data). Only for
    modules that have the service to themselves (scripts/desktop-e2e runs them alone)."""
    if not SERVICE_CONTROL:
        raise AssertionError("no service control (MARLIX_E2E_SERVICE_CONTROL): run under scripts/desktop-e2e")
    subprocess.run([SERVICE_CONTROL, action], check=True, timeout=120)
