"""What the desktop benchmarks stand on: the local notes service, the real program in a profile
of its own, its page driven and read through WebKit's remote inspector, memory of a process
tree, and figures printed beside their floors.

The whole run goes under scripts/run-xvfb (a virtual display and a private session bus); each
program gets its own HOME and XDG folders. The program is a development build whose notes
service is http://127.0.0.1:<port>, compiled in (scripts/bench builds it).
"""
import contextlib
import json
import os
import signal
import statistics
import subprocess
import sys
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "functional"))

import harness  # noqa: E402
from harness import Profile, wait_for  # noqa: E402

TOKEN_KEY = "marlix-notes-token"


# -- the notes service ----------------------------------------------------------------------
class NotesService:
    """The local notes service with development sign-in, on a fixed loopback port (the program
    is built against it) and a data folder of its own; stopped with its process group."""

    def __init__(self, port, data):
        self.origin = f"http://127.0.0.1:{port}"
        self.port = port
        self.data = data
        self.proc = None
        self.log = os.path.join(data, "service.log")

    def start(self):
        os.makedirs(self.data, exist_ok=True)
        with open(self.log, "wb") as log:
            self.proc = subprocess.Popen(
                ["npx", "--no-install", "tsx", "src/main.ts", "--port", str(self.port), "--data", self.data,
                 "--dev-login"],
                cwd=os.path.join(ROOT, "devserver"), stdout=log, stderr=subprocess.STDOUT,
                start_new_session=True)
        wait_for(lambda: self._listening() or self.proc.poll() is not None, timeout=60, what="the notes service")
        if self.proc.poll() is not None:
            raise RuntimeError("the notes service did not start:\n" + open(self.log).read())
        return self

    def _listening(self):
        with open(self.log, "rb") as f:
            return b"listening on" in f.read()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()

    def call(self, token, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.origin + path, data=data, method=method)
        if token:
            request.add_header("Authorization", f"Bearer {token}")
        if data is not None:
            request.add_header("Content-Type", "application/json")
        with urllib.request.urlopen(request, timeout=120) as response:
            return json.loads(response.read() or b"null")

    def sign_in(self, sub):
        """A session token for the account, as development sign-in hands one out."""
        return self.call(None, "POST", "/api/auth/app", {"as": sub, "device": "benchmark"})["token"]

    def sign_up(self, email):
        """(sub, session token) of an account made for this e-mail address by the service's web
        sign-in, when the seeded accounts are taken."""
        class NoRedirects(urllib.request.HTTPRedirectHandler):
            def redirect_request(self, *args, **kwargs):
                return None

        form = urllib.parse.urlencode({"email": email, "name": ""}).encode()
        try:
            urllib.request.build_opener(NoRedirects).open(f"{self.origin}/auth/login", data=form, timeout=60)
            raise RuntimeError("the web sign-in set no session")
        except urllib.error.HTTPError as answer:
            cookie = answer.headers.get("Set-Cookie", "")
            if answer.code not in (302, 303) or "=" not in cookie:
                raise
            token = cookie.split(";")[0].split("=", 1)[1]
        return self.call(token, "GET", "/api/me")["sub"], token

    def seed(self, token, count, paragraphs=False):
        """Another device of the account pushes `count` notes (a title and two paragraphs each,
        or one to eight paragraphs with `paragraphs`)."""
        out = subprocess.run(["node", os.path.join(HERE, "seed.mjs"), self.origin, token, str(count)]
                             + (["paragraphs"] if paragraphs else []),
                             check=True, capture_output=True, text=True)
        accepted = int(out.stdout.strip())
        if accepted != count:
            raise RuntimeError(f"the service took {accepted} of {count} notes")

    def pull_all(self, token):
        """Reads every pull page from the start, as the program's first pull does. Answers
        (seconds, pages, last cursor): the service's own time for the pages, over loopback."""
        cursor, pages = "0", 0
        start = time.monotonic()
        while True:
            page = self.call(token, "GET", f"/api/sync?since={cursor}")
            pages += 1
            cursor = page["cursor"]
            if not page.get("more"):
                return time.monotonic() - start, pages, cursor


# -- the program ----------------------------------------------------------------------------
def drain(proc):
    """Reads the program's output as it comes, so that a full pipe never stalls it; the last
    lines are kept for a failure's message."""
    proc.output = []

    def read(pipe):
        try:
            for line in iter(pipe.readline, b""):
                proc.output = proc.output[-200:] + [line.decode(errors="replace")]
        except (OSError, ValueError):
            pass

    for pipe in (proc.stdout, proc.stderr):
        threading.Thread(target=read, args=(pipe,), daemon=True).start()


class Desktop:
    """The real program in a profile of its own; `start` may be called again on the same
    profile (a cached start)."""

    def __init__(self, binary, profile=None):
        self.binary = binary
        self.profile = profile or Profile()
        self.program = None

    def start(self):
        harness.BINARY = self.binary
        self.started = time.monotonic()
        self.program = harness.Program(self.profile)
        drain(self.program.proc)
        self.program.connect()
        return self

    @property
    def pid(self):
        return self.program.proc.pid

    def evaluate(self, expression, await_promise=False, timeout=None):
        """`timeout` (s), when longer than the inspector's usual wait, is for work over tens of
        thousands of notes."""
        socket = self.program._socket
        usual = socket.gettimeout() if socket else None
        if timeout and socket:
            socket.settimeout(timeout)
        try:
            return self.program.evaluate(expression, await_promise=await_promise)
        finally:
            if timeout and socket:
                socket.settimeout(usual)

    def wait_page(self, expression, timeout=60.0, interval=0.05):
        return wait_for(lambda: self.evaluate(expression), timeout=timeout, interval=interval, what=expression)

    def stop(self):
        if self.program:
            self.program.stop()
            self.program = None

    def remove(self):
        self.stop()
        self.profile.remove()


SIGN_IN_SCREEN = "[...document.querySelectorAll('button')].some(b => /^Sign in/.test(b.textContent))"

# The note list is drawn once a note's card is in it; the stand-in list draws all cards at once.
LIST_DRAWN = "!!document.querySelector('#app main .card[data-id]')"

# The bare program has no bridge and no account: its page is settled once the client has put
# its own screen in place of the boot splash.
BARE_READY = "!!(document.getElementById('app') && !document.querySelector('#app > .boot'))"


@contextlib.contextmanager
def bare_program(bench):
    """The bare WebKitGTK program showing the same page, in a profile of its own, its page
    settled."""
    profile = Profile()
    harness.BINARY = bench.bare_binary
    program = harness.Program(profile)
    drain(program.proc)
    try:
        program.connect()
        wait_for(lambda: program.evaluate(BARE_READY), timeout=60, what="the bare program's page")
        yield program
    finally:
        program.stop()
        profile.remove()


def sign_in_page(desktop, token):
    """Signs the page in as development sign-in does, keeping the token and reloading."""
    desktop.evaluate(f"localStorage.setItem({json.dumps(TOKEN_KEY)}, {json.dumps(token)}); location.reload(); 1")


# -- the page's IndexedDB, read beside the client ----------------------------------------------
IDB_HELPERS = r"""
window.__bench = window.__bench || (() => {
  const request = (r) => new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(String(r.error));
  });
  const done = (tx) => new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = tx.onabort = () => reject(String(tx.error));
  });
  const connections = new Map();
  // Never opens a database the client has not made: opening a missing one would create it
  // without its stores.
  async function open(name) {
    if (connections.has(name)) return connections.get(name);
    const known = await indexedDB.databases();
    if (!known.some((d) => d.name === name)) return null;
    const db = await request(indexedDB.open(name));
    connections.set(name, db);
    return db;
  }
  async function fresh(name, stores) {
    connections.get(name)?.close();
    connections.delete(name);
    await request(indexedDB.deleteDatabase(name));
    const r = indexedDB.open(name, 1);
    r.onupgradeneeded = () => { for (const s of stores) r.result.createObjectStore(s, { keyPath: 'id' }); };
    const db = await request(r);
    connections.set(name, db);
    return db;
  }
  return {
    async cursor(name) {
      const db = await open(name);
      if (!db || !db.objectStoreNames.contains('kv')) return null;
      return (await request(db.transaction('kv').objectStore('kv').get('cursor'))) ?? null;
    },
    async count(name, store) {
      const db = await open(name);
      return db ? request(db.transaction(store).objectStore(store).count()) : 0;
    },
    async timeGetAll(name, store) {
      const db = await open(name);
      const start = performance.now();
      const records = await request(db.transaction(store).objectStore(store).getAll());
      return { ms: performance.now() - start, records: records.length };
    },
    /**
     * The records' own size in bytes: their byte arrays as they are, everything else as the
     * JSON text of it in UTF-8.
     */
    async recordsSize(name, store) {
      const records = await request((await open(name)).transaction(store).objectStore(store).getAll());
      const encoder = new TextEncoder();
      let bytes = 0;
      const bytesApart = (_, value) => {
        if (!(value instanceof Uint8Array)) return value;
        bytes += value.byteLength;
        return 0;
      };
      for (const record of records) bytes += encoder.encode(JSON.stringify(record, bytesApart)).byteLength;
      return { bytes, records: records.length };
    },
    /** Puts the records of `store` again into a database of their own, `per` to a transaction. */
    async timePuts(name, store, per) {
      const records = await request((await open(name)).transaction(store).objectStore(store).getAll());
      const target = await fresh('marlix-bench-floor', [store]);
      const start = performance.now();
      for (let i = 0; i < records.length; i += per) {
        const tx = target.transaction(store, 'readwrite');
        for (const record of records.slice(i, i + per)) tx.objectStore(store).put(record);
        await done(tx);
      }
      const ms = performance.now() - start;
      target.close();
      connections.delete('marlix-bench-floor');
      await request(indexedDB.deleteDatabase('marlix-bench-floor'));
      return { ms, records: records.length };
    },
  };
})();
"""


def page_bench(desktop, call, timeout=None):
    """Runs `call` (an expression on the page's `__bench` helpers) and answers its value."""
    return desktop.evaluate(f"{IDB_HELPERS}\nwindow.__bench.{call}", await_promise=True, timeout=timeout)


def database_of(sub):
    return f"marlix-notes-{sub}"


# -- processes ------------------------------------------------------------------------------
def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def smaps_total(pid, field="Pss:"):
    """The sum of one smaps_rollup field (KiB) over the process and everything it started."""
    total = 0
    for p in descendants(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith(field):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def pss_by_process(pid):
    """(command name, PSS KiB) of the process and everything it started."""
    out = []
    for p in descendants(pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{p}/smaps_rollup") as f:
                pss = next(int(line.split()[1]) for line in f if line.startswith("Pss:"))
            out.append((name, pss))
        except (OSError, StopIteration):
            pass
    return out


def pss_by_mapping(pid, top=4):
    """The process's largest kinds of memory by PSS (KiB): the heap, anonymous memory, shared
    memory files, and the libraries, each summed over its mappings."""
    kinds = {}
    kind = None
    try:
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                head = line.split(maxsplit=5)
                if len(head) >= 5 and "-" in head[0] and not line.endswith(":\n") and ":" not in head[0]:
                    name = head[5].strip() if len(head) > 5 else "[anon]"
                    if name.startswith("/memfd:") or name.startswith("/dev/shm"):
                        name = "shared memory"
                    elif name.startswith("/"):
                        name = "files and libraries"
                    kind = name
                elif line.startswith("Pss:") and kind is not None:
                    kinds[kind] = kinds.get(kind, 0) + int(line.split()[1])
    except OSError:
        return []
    return sorted(kinds.items(), key=lambda item: -item[1])[:top]


def web_process(pid):
    """The web content process the program started, if any."""
    for p in descendants(pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                if f.read().startswith("WebKitWebProces"):
                    return p
        except OSError:
            pass
    return None


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def reset_peak_rss(pid):
    """Starts the process's peak resident size (VmHWM) afresh from its present size."""
    with open(f"/proc/{pid}/clear_refs", "w") as f:
        f.write("5")


# -- figures --------------------------------------------------------------------------------
class Figure:
    """One measured value beside its floor (or reference) and the goal for their ratio."""

    def __init__(self, name, value, unit, floor=None, goal=None, note=""):
        self.name, self.value, self.unit, self.floor, self.goal, self.note = name, value, unit, floor, goal, note

    @property
    def ratio(self):
        return self.value / self.floor if self.floor else None

    def line(self):
        text = f"  {self.name:<52} {self.value:>9.2f} {self.unit:<3}"
        if self.floor is not None:
            text += f"  floor {self.floor:>8.2f} {self.unit:<3}  ratio {self.ratio:5.2f}"
        if self.goal is not None:
            met = self.ratio <= self.goal if self.floor is not None else self.value <= self.goal
            text += f"  goal <= {self.goal:g}{'' if self.floor is None else 'x'}  {'met' if met else 'MISSED'}"
        if self.note:
            text += f"  ({self.note})"
        return text


def report(title, figures):
    print(title)
    for figure in figures:
        print(figure.line(), flush=True)


def median_of(samples):
    return statistics.median(samples)


# -- one run --------------------------------------------------------------------------------
class Bench:
    """What the entries of one run share: the service, the programs, and accounts filled with
    notes (each account is seeded once, on first use)."""

    ACCOUNTS = ("alice", "bob", "dev")

    def __init__(self, service, binary, bare_binary):
        self.service, self.binary, self.bare_binary = service, binary, bare_binary
        self._accounts = {}
        self._free = list(self.ACCOUNTS)
        # Profiles that have pulled an account's notes, by note count, for entries that start
        # from a filled store.
        self.pulled = {}

    def account(self, count, paragraphs=False):
        """(sub, token) of an account holding exactly `count` notes: a title and two paragraphs
        each, or with `paragraphs` one to eight paragraphs of different lengths."""
        key = (count, paragraphs)
        if key not in self._accounts:
            if self._free:
                sub = self._free.pop()
                token = self.service.sign_in(sub)
            else:
                sub, token = self.service.sign_up(f"bench-{count}-{len(self._accounts)}@example.test")
            self.service.seed(token, count, paragraphs)
            self._accounts[key] = (sub, token)
        return self._accounts[key]

    def desktop(self, profile=None):
        return Desktop(self.binary, profile).start()

    def close(self):
        for profile in self.pulled.values():
            profile.remove()
