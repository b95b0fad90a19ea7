"""What a broken disk or a hostile page hands the program: a settings file that is no file or far
too large, bridge messages far too large or too deep, notification text with characters a
notification cannot carry. Each is refused or mended without a hang and within bounded memory."""
import os
import stat
import subprocess
import unittest

from desktop import StandIn, close_window
from harness import BINARY, Profile, Program, wait_for, windows_named

MIB = 1024 * 1024
# The shell's page_message_limit: the largest message text the bridge reads.
MESSAGE_LIMIT = 64 * MIB
REPLACEMENT = "\ufffd"


def peak_mib(pid):
    """The process's peak resident memory so far (VmHWM), in MiB."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) // 1024
    raise AssertionError("no VmHWM")


class SettingsFileTest(unittest.TestCase):
    def setUp(self):
        self.profile = Profile()
        folder = os.path.join(self.profile.config, "uk.marlix.notes")
        os.makedirs(folder)
        self.path = os.path.join(folder, "settings.json")

    def tearDown(self):
        self.profile.remove()

    def start(self):
        program = Program(self.profile)
        self.addCleanup(program.stop)
        program.wait_page("!!window.__MARLIX_SHELL__")
        return program

    def test_a_fifo_in_the_files_place_holds_neither_the_start_nor_the_first_close(self):
        os.mkfifo(self.path)
        program = self.start()
        second = subprocess.run([BINARY, "--hidden"], env=self.profile.env(), capture_output=True, timeout=30)
        self.assertEqual(second.returncode, 0, second.stderr)
        # The first close writes the settings; a FIFO there must not stall the main thread.
        close_window(wait_for(lambda: windows_named("Marlix Notes"), what="the main window")[0])
        wait_for(lambda: not windows_named("Marlix Notes"), what="the window to hide")
        self.assertEqual(program.evaluate(
            "window.__MARLIX_SHELL__.invoke('app_info')", await_promise=True)["version"], "1.0.0")
        self.assertTrue(stat.S_ISFIFO(os.stat(self.path).st_mode))

    def test_a_file_far_above_the_size_limit_is_not_read(self):
        with open(self.path, "wb") as f:
            f.truncate(300 * MIB)  # sparse: no disk space, but every byte reads
        program = self.start()
        self.assertLess(peak_mib(program.proc.pid), 300)


class BridgeMessageTest(unittest.TestCase):
    def setUp(self):
        self.profile = Profile()
        self.program = Program(self.profile)
        self.program.wait_page("!!window.__MARLIX_SHELL__")
        self.before = peak_mib(self.program.proc.pid)

    def tearDown(self):
        self.program.stop()
        self.profile.remove()

    def post(self, expression):
        """Posts the text straight to the bridge's message handler, as a hostile page can."""
        return self.program.evaluate(
            f"window.webkit.messageHandlers.marlixShell.postMessage({expression}).then(JSON.parse)",
            await_promise=True)

    def growth(self):
        return peak_mib(self.program.proc.pid) - self.before

    # Receiving a message costs the web view some three times its size; reading it on costs
    # several times more.
    def test_a_message_above_the_size_limit_is_refused_unread(self):
        reply = self.post(f"'['.repeat({MESSAGE_LIMIT + 1})")
        self.assertEqual(reply, {"ok": False,
                                 "value": f"the call's message is larger than the limit of {MESSAGE_LIMIT} bytes"})
        self.assertLess(self.growth(), 512)
        # The bridge's own call refuses it before it is sent; the bridge still works.
        refused = self.program.evaluate(
            f"window.__MARLIX_SHELL__.invoke('app_info', {{pad: 'x'.repeat({MESSAGE_LIMIT})}}).catch(e => e)",
            await_promise=True)
        self.assertEqual(refused, reply["value"])
        self.assertEqual(self.program.evaluate(
            "window.__MARLIX_SHELL__.invoke('app_info')", await_promise=True)["platform"], "linux")

    def test_nesting_stops_the_parse_at_the_depth_limit(self):
        reply = self.post("'['.repeat(30 * 1000 * 1000)")
        self.assertEqual(reply, {"ok": False, "value": "the call's arguments nest too deeply"})
        self.assertLess(self.growth(), 256)


class NotifyTextTest(unittest.TestCase):
    def setUp(self):
        self.notices = StandIn("notification_service.py")
        self.profile = Profile()
        self.program = Program(self.profile)
        self.program.wait_page("!!window.__MARLIX_SHELL__")

    def tearDown(self):
        self.program.stop()
        self.profile.remove()
        self.notices.stop()

    def test_nul_and_lone_surrogates_are_replaced_not_cut_or_refused(self):
        answer = self.program.evaluate(
            "window.__MARLIX_SHELL__.invoke('notify', {title: 'A\\u0000B \\ud800', body: 'x\\udc00y\\u0000z'})",
            await_promise=True)
        self.assertIsNone(answer)
        shown = self.notices.wait_record()
        self.assertEqual((shown["summary"], shown["body"]),
                         (f"A{REPLACEMENT}B {REPLACEMENT}", f"x{REPLACEMENT}y{REPLACEMENT}z"))


if __name__ == "__main__":
    unittest.main()
