"""Import and export in the desktop program's own web view (WebKitGTK): the Evernote corpus
read by its XML and HTML parsers gives what the client's unit tests read, nothing in the files
runs, and an export saved through the native save dialog is a zip that unzip accepts.

The client's io modules come as a probe script (client/e2e/pageBundle.mjs), evaluated piece by
piece in the main page through the inspector, so the program carries no test hook."""
import json
import os
import subprocess
import tempfile
import time
import unittest

from harness import Profile, Program, wait_for

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
FIXTURES = os.path.join(ROOT, "client", "src", "io", "testing", "fixtures")
# How deep an HTML parser nests is the engine's own limit; for these files the text must match.
ENGINE_SHAPED = {"deep-nesting.enex"}
RAN = "['__ranScript', '__ranOnerror', '__ranClick', '__ranLink'].filter(name => name in window)"


def texts(value):
    if isinstance(value, list):
        return [text for item in value for text in texts(item)]
    if isinstance(value, dict):
        own = [value["text"]] if isinstance(value.get("text"), str) else []
        return own + [text for item in value.values() for text in texts(item)]
    return []


def visible_windows():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "."], capture_output=True, text=True)
    return set(out.stdout.split())


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


class ImportExportTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # In pieces: the inspector takes no message much above 100 KB.
        cls.probe = json.loads(subprocess.run(
            ["node", os.path.join(ROOT, "client", "e2e", "pageBundle.mjs"), "--pieces"],
            cwd=os.path.join(ROOT, "client"), check=True, capture_output=True, text=True).stdout)

    def setUp(self):
        self.profile = Profile()
        self.program = Program(self.profile)
        self.program.wait_page("!!window.__MARLIX_SHELL__")
        for piece in self.probe:
            self.program.evaluate(piece + "\n;true")

    def tearDown(self):
        self.program.stop()
        self.profile.remove()

    def test_the_evernote_corpus_reads_as_in_the_unit_tests_and_runs_nothing(self):
        with open(os.path.join(FIXTURES, "enex-readings.json"), encoding="utf-8") as f:
            expected = json.load(f)
        names = sorted(os.listdir(os.path.join(FIXTURES, "enex")))
        self.assertEqual(names, sorted(expected))
        differences = []
        for name in names:
            with open(os.path.join(FIXTURES, "enex", name), "rb") as f:
                text = f.read().decode("utf-8", errors="replace")
            reading = json.loads(self.program.evaluate(
                f"JSON.stringify(ioProbe.enexReading({json.dumps(text)}))"))
            if name in ENGINE_SHAPED:
                self.assertEqual(texts(reading), texts(expected[name]), name)
            elif reading != expected[name]:
                differences.append(name)
        self.assertEqual(differences, [])
        time.sleep(0.2)  # room for any handler a parsed document might have set off
        self.assertEqual(self.program.evaluate(RAN), [])

    def test_an_export_saved_through_the_save_dialog_is_a_sound_zip(self):
        folder = tempfile.mkdtemp(dir=self.profile.root)
        before = visible_windows()
        self.program.evaluate("window.exported = ioProbe.exportSample()"
                              ".then(() => ({ok: true}), error => ({error: String(error)}))")
        dialog = wait_for(lambda: visible_windows() - before, what="the save dialog").pop()
        xdotool("windowfocus", "--sync", dialog)
        xdotool("key", "Home")
        xdotool("type", "--delay", "10", folder + "/")
        for _ in range(6):
            if dialog not in visible_windows():
                break
            time.sleep(0.5)
            xdotool("key", "Return")
        self.assertEqual(self.program.evaluate("window.exported", await_promise=True), {"ok": True})
        [name] = os.listdir(folder)
        self.assertRegex(name, r"^Marlix Notes \d{4}-\d{2}-\d{2}\.zip$")
        listing = subprocess.run(["unzip", "-t", os.path.join(folder, name)], capture_output=True,
                                 text=True)
        self.assertEqual(listing.returncode, 0, listing.stdout + listing.stderr)
        for entry in ["Notes/Trip day 1.md", "Notes/Shopping.html", "Evernote/Notes.enex", "notes.json"]:
            self.assertIn(entry, listing.stdout)


if __name__ == "__main__":
    unittest.main()
