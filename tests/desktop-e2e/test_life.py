"""The program's life with the tray: closing the window keeps the program and the page as they
were until the tray brings them back; quitting from the tray ends it, and the next start finds
the notes where they were. `make run` (scripts/run-dev) starts the notes service with the
program, and quitting the program from the tray ends both.

Run by scripts/desktop-e2e, which builds the program against the service's address, makes the
development build ahead of time and starts the service.
"""
import itertools
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

from desktop_client import (SIGN_IN_BUTTON, SIGN_IN_SCREEN, TrayTestCase, click, element, fresh_email, main_window,
                            needs_private_namespace, own_windows, type_keys, wait_for)
from desktop import StandIn, TrayItem
from harness import Profile, Program, free_port

# Read by scripts/desktop-e2e: the development build is made before the modules run.
NEEDS_DEV_BUILD = True

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_DEV = os.path.join(HERE, "..", "..", "scripts", "run-dev")
DEV_PORT = int(os.environ.get("MARLIX_E2E_DEV_PORT", "0"))
DEV_BUILD = os.environ.get("MARLIX_E2E_DEV_BUILD", "")
EDITOR_TITLE = "(document.querySelector('.editor-panel .ed-title')?.value ?? null)"


@needs_private_namespace
class TrayLifeTest(TrayTestCase):
    def test_the_window_closed_to_the_tray_comes_back_as_it_was_and_quitting_keeps_the_notes(self):
        self.sign_in(email=fresh_email("life"))
        program = self.program
        program.evaluate("window.__e2eSamePage = true")
        click(self.device, element(".composer-main"))
        self.wait_focus(".editor-panel .ed-title")
        type_keys(self.device, "Half-written plan")
        program.wait_page(f"{EDITOR_TITLE} === 'Half-written plan'")

        # Closed with the note open: "Open Marlix Notes" brings back the same page, the note
        # still open with what was typed.
        self.hide_in_tray()
        self.tray.click("Open Marlix Notes")
        main_window(self.device)
        self.assertEqual(program.evaluate(EDITOR_TITLE), "Half-written plan")
        self.assertTrue(program.evaluate("window.__e2eSamePage === true"), "the page was loaded again")
        click(self.device, element(".editor-panel .ed-foot button", "Close"))
        program.wait_page("!document.querySelector('.editor-panel')")

        # A left click on the icon brings it back too.
        self.hide_in_tray()
        self.tray.activate()
        main_window(self.device)
        self.assertTrue(program.evaluate("window.__e2eSamePage === true"), "the page was loaded again")

        self.tray.click("Quit Marlix Notes")
        self.assertEqual(program.proc.wait(20), 0)
        self.assertEqual(own_windows(self.device), [])

        # The next start comes up signed in, with the note written before.
        self.start_again()
        self.library()
        self.program.wait_page("[...document.querySelectorAll('.main .card .card-title')]"
                               ".some(t => t.textContent === 'Half-written plan')")


class RunDevTest(unittest.TestCase):
    """`make run` as a developer uses it, on a port, data folder and home of the test's own."""

    def setUp(self):
        self.assertTrue(DEV_PORT and os.path.isdir(DEV_BUILD),
                        "no development build (MARLIX_E2E_DEV_PORT, MARLIX_E2E_DEV_BUILD): run under scripts/desktop-e2e")
        self.watcher = StandIn("sni_watcher.py")
        self.addCleanup(self.watcher.stop)
        self.profile = Profile()
        self.addCleanup(self.profile.remove)
        self.service_group = None
        self.log = os.path.join(self.profile.root, "run-dev.log")
        self.data = tempfile.mkdtemp(prefix="marlix-e2e-dev-data-")
        self.addCleanup(shutil.rmtree, self.data, ignore_errors=True)
        # Read before the home goes (cleanups run last first).
        self.said = ""
        self.addCleanup(lambda: setattr(self, "said", self.run_dev_said()))

    def start_run_dev(self, inspector):
        env = self.profile.env()
        env.update(MARLIX_DEV_PORT=str(DEV_PORT), MARLIX_DEV_DATA=self.data, MARLIX_DEV_BUILD=DEV_BUILD,
                   WEBKIT_INSPECTOR_HTTP_SERVER=f"127.0.0.1:{inspector}")
        # Its words go to a file: a pipe nobody reads would stall the program once full.
        with open(self.log, "wb") as log:
            # A session of its own, so that whatever it leaves behind can be found and stopped.
            run = subprocess.Popen([RUN_DEV], env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)

        def stop_leftovers():
            for pid in processes(session=run.pid) + (processes(group=self.service_group) if self.service_group else []):
                os.kill(pid, signal.SIGKILL)
            if run.poll() is None:
                run.wait()
        self.addCleanup(stop_leftovers)
        return run

    def run(self, result=None):
        # What make run and the program said is the first thing to read when a step times out.
        failures = len(result.failures) + len(result.errors) if result else 0
        outcome = super().run(result)
        if result and len(result.failures) + len(result.errors) > failures:
            sys.stderr.write("--- make run: output (last lines)\n" + self.said + "\n")
        return outcome

    def run_dev_said(self):
        try:
            with open(self.log, errors="replace") as log:
                return "".join(log.readlines()[-30:])
        except OSError:
            return ""

    def test_the_service_starts_with_the_program_and_quitting_from_the_tray_ends_both(self):
        inspector = free_port()
        run = self.start_run_dev(inspector)
        # The build is made already: what takes time is the service's start.
        tray = TrayItem(wait_for(lambda: self.watcher.records(), timeout=90, what="the tray item")[-1]["item"])
        service = wait_for(lambda: listener_of(DEV_PORT), timeout=10, what="the notes service on its port")
        self.service_group = os.getpgid(service)

        # The program is the development one, on that service: its sign-in signs in at once.
        page = attached_page(inspector, run)
        self.addCleanup(lambda: page._socket and page._socket.close())
        page.wait_page(SIGN_IN_SCREEN, timeout=30)
        page.evaluate("[...document.querySelectorAll('button')]"
                      f".find(b => b.textContent === {SIGN_IN_BUTTON!r}).click(), true")
        page.wait_page("!!document.querySelector('header.topbar button[aria-label=\"Your account\"]')", timeout=30)

        tray.click("Quit Marlix Notes")
        try:
            status = run.wait(30)
        except subprocess.TimeoutExpired:
            self.fail("make run goes on after the program quit:\n" + self.run_dev_said())
        self.assertEqual(status, 0, self.run_dev_said())
        wait_for(lambda: not listener_of(DEV_PORT), timeout=10, what="the service's port to close")
        wait_for(lambda: not processes(group=self.service_group), timeout=10, what="the service to end")
        # The program's helpers (the web view's processes) follow it out a moment later.
        try:
            wait_for(lambda: not processes(session=run.pid), timeout=10, what="make run's processes to end")
        except AssertionError:
            self.fail(f"left running: {[command_of(pid) for pid in processes(session=run.pid)]}")


def attached_page(inspector, proc):
    """The main page of a program started by someone else, with the inspector on that port."""
    page = object.__new__(Program)
    page.port, page.proc = inspector, proc
    page._ids, page._socket, page._target, page._url_part = itertools.count(1), None, None, "app://localhost/"
    return page


def listener_of(port):
    """The process listening on the loopback port, if any."""
    out = subprocess.run(["ss", "-Hltnp", f"sport = :{port}"], capture_output=True, text=True).stdout
    for part in out.split("pid=")[1:]:
        return int(part.split(",")[0])
    return None


def command_of(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return f"{pid} (gone)"


def processes(session=None, group=None):
    """The live processes of a session or of a process group."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        state, own_group, own_session = fields[0], int(fields[2]), int(fields[3])
        if state != "Z" and (own_session == session or own_group == group):
            found.append(int(name))
    return found


if __name__ == "__main__":
    unittest.main()
