"""Saving a file through the real save dialog, driven with xdotool as a user would."""
import json
import os
import subprocess
import time
import unittest

from harness import Profile, Program, wait_for


def visible_windows():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "."], capture_output=True, text=True)
    return set(out.stdout.split())


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


class SaveFileTest(unittest.TestCase):
    def setUp(self):
        self.profile = Profile()
        self.folder = os.path.join(self.profile.root, "exports")
        os.makedirs(self.folder)
        self.program = Program(self.profile)
        self.program.wait_page("!!window.__MARLIX_SHELL__")

    def tearDown(self):
        self.program.stop()
        self.profile.remove()

    def open_dialog(self, name, data):
        before = visible_windows()
        self.program.evaluate(
            f"window.saved = window.__MARLIX_SHELL__.invoke('save_file', {{name: {json.dumps(name)}, bytes: {json.dumps(data)}}})"
            ".then(value => ({ok: value}), error => ({error: error}))")
        dialog = wait_for(lambda: visible_windows() - before, what="the save dialog").pop()
        xdotool("windowfocus", "--sync", dialog)
        return dialog

    def answer(self):
        return self.program.evaluate("window.saved", await_promise=True)

    def confirm(self, dialog):
        # Return takes a completion the name field may offer, then saves, then confirms
        # replacing an existing file; the dialog is gone once it has answered.
        for _ in range(6):
            if dialog not in visible_windows():
                return
            time.sleep(0.5)
            xdotool("key", "Return")
        self.fail("the save dialog did not close")

    def contents(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def test_the_cleaned_name_is_offered_and_the_bytes_written(self):
        dialog = self.open_dialog("Notes 2024/05/01: export.zip", [80, 75, 3, 4, 0, 255])
        # Keep the offered name and put the folder in front of it.
        xdotool("key", "Home")
        xdotool("type", "--delay", "10", self.folder + "/")
        self.confirm(dialog)
        self.assertEqual(self.answer(), {"ok": None})
        self.assertEqual(os.listdir(self.folder), ["Notes 20240501 export.zip"])
        self.assertEqual(self.contents("Notes 20240501 export.zip"), bytes([80, 75, 3, 4, 0, 255]))

    def test_saving_over_a_file_leaves_exactly_the_new_bytes(self):
        with open(os.path.join(self.folder, "old.zip"), "wb") as f:
            f.write(b"0123456789")
        dialog = self.open_dialog("export.zip", [7, 8, 9])
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "10", os.path.join(self.folder, "old.zip"))
        self.confirm(dialog)
        self.assertEqual(self.answer(), {"ok": None})
        self.assertEqual(self.contents("old.zip"), bytes([7, 8, 9]))

    def test_cancelling_answers_null_and_writes_nothing(self):
        dialog = self.open_dialog("export.zip", [1, 2, 3])
        xdotool("key", "Escape")
        self.assertEqual(self.answer(), {"ok": None})
        wait_for(lambda: dialog not in visible_windows(), what="the dialog to close")
        self.assertEqual(os.listdir(self.folder), [])


if __name__ == "__main__":
    unittest.main()
