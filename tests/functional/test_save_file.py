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

    def open_dialog(self, name, data=None, bytes_expression=None):
        """Calls "save_file" with `data` as a JSON array of numbers, or with the page's value of
        `bytes_expression` (a byte array, which the bridge carries as bytes)."""
        before = visible_windows()
        sent = bytes_expression if bytes_expression is not None else json.dumps(data)
        self.program.evaluate(
            f"window.saved = window.__MARLIX_SHELL__.invoke('save_file', {{name: {json.dumps(name)}, bytes: {sent}}})"
            ".then(value => ({ok: value}), error => ({error: error})), 1")
        dialog = wait_for(lambda: visible_windows() - before, timeout=60, what="the save dialog").pop()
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

    def save_to(self, name, bytes_expression):
        dialog = self.open_dialog(name, bytes_expression=bytes_expression)
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "10", os.path.join(self.folder, name))
        self.confirm(dialog)
        return self.answer()

    def test_fifty_megabytes_sent_as_bytes_are_written_exactly(self):
        size = 50 * 1024 * 1024
        self.program.evaluate(f"window.big = new Uint8Array({size});"
                              " for (let i = 0; i < big.length; i++) big[i] = (i * 31 + 7) & 255; 1")
        self.assertEqual(self.save_to("big.bin", "window.big"), {"ok": None})
        pattern = bytes((i * 31 + 7) & 255 for i in range(256))
        self.assertEqual(self.contents("big.bin"), pattern * (size // 256))

    def test_a_buffer_and_part_of_a_buffer_are_written_as_their_own_bytes(self):
        cases = [
            ("buffer.bin", "new Uint8Array([0, 1, 2, 254, 255]).buffer", bytes([0, 1, 2, 254, 255])),
            # A view sends its own bytes, not the whole buffer behind it.
            ("part.bin", "new Uint8Array([9, 8, 7, 6, 5]).subarray(1, 4)", bytes([8, 7, 6])),
            ("empty.bin", "new Uint8Array(0)", b""),
        ]
        for name, expression, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.save_to(name, expression), {"ok": None})
                self.assertEqual(self.contents(name), expected)

    def test_cancelling_answers_null_and_writes_nothing(self):
        for form, data, expression in [("numbers", [1, 2, 3], None), ("bytes", None, "new Uint8Array([1, 2, 3])")]:
            with self.subTest(form):
                dialog = self.open_dialog("export.zip", data, bytes_expression=expression)
                xdotool("key", "Escape")
                self.assertEqual(self.answer(), {"ok": None})
                wait_for(lambda: dialog not in visible_windows(), what="the dialog to close")
                self.assertEqual(os.listdir(self.folder), [])

    def test_a_failed_write_of_uploaded_bytes_answers_the_systems_error(self):
        self.program.evaluate("window.some = new Uint8Array(1024 * 1024).fill(7), 1")
        dialog = self.open_dialog("export.zip", bytes_expression="window.some")
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "10", "/dev/full")
        self.confirm(dialog)
        self.assertEqual(self.answer(), {"error": "No space left on device (os error 28)"})

    def test_an_upload_without_the_key_is_refused_unread(self):
        upload = ("fetch('app://localhost/__shell/bytes?size=3', {method: 'POST', body: new Uint8Array([1, 2, 3])"
                  "%s}).then(r => r.text().then(text => ({status: r.status, text})))")
        for headers, refusal in [("", "invalid invoke key"),
                                 (", headers: {'X-Invoke-Key': '0'.repeat(32)}", "invalid invoke key")]:
            with self.subTest(headers):
                self.assertEqual(self.program.evaluate(upload % headers, await_promise=True),
                                 {"status": 400, "text": refusal})

if __name__ == "__main__":
    unittest.main()
