"""The quick-note shortcut is the key in the N position, whatever letter the layout puts there."""
import subprocess
import time
import unittest

from Xlib import XK, display

from harness import Profile, Program

# Time for an event that should not come to arrive anyway.
SETTLE = 1.0


class SwappedLetters:
    """Two letter keys trade their symbols for as long as this lives. It holds a connection to
    the display open: when its last client goes, the X server resets and the change with it."""

    def __init__(self, first, second):
        self.display = display.Display()
        codes = [self.display.keysym_to_keycode(XK.string_to_keysym(letter)) for letter in (first, second)]
        self.low, high = min(codes), max(codes)
        self.mapping = self.display.get_keyboard_mapping(self.low, high - self.low + 1)
        swapped = list(self.mapping)
        swapped[0], swapped[-1] = swapped[-1], swapped[0]
        self.display.change_keyboard_mapping(self.low, swapped)
        self.display.sync()

    def restore(self):
        self.display.change_keyboard_mapping(self.low, self.mapping)
        self.display.close()


class ShortcutTest(unittest.TestCase):
    def setUp(self):
        # A layout whose N position types "b" (as on a Dvorak layout) and whose B position
        # types "n". Xvfb loads no other layouts, so the two keys trade their symbols.
        self.addCleanup(SwappedLetters("b", "n").restore)
        self.profile = Profile()
        self.addCleanup(self.profile.remove)
        self.program = Program(self.profile)
        self.addCleanup(self.program.stop)
        self.program.wait_page("!!window.__MARLIX_SHELL__")
        self.program.evaluate("""
            window.seen = 0;
            window.__MARLIX_SHELL__.event.listen('quick-note', () => window.seen++)
              .then(() => { window.listening = true; })""")
        self.program.wait_page("window.listening === true")

    def press(self, keys):
        subprocess.run(["xdotool", "key", keys], check=True)
        time.sleep(SETTLE)
        return self.program.evaluate("window.seen")

    def test_the_key_in_the_n_position_is_the_shortcut_on_any_layout(self):
        self.assertEqual(self.press("ctrl+alt+n"), 0, "the letter n elsewhere on the keyboard is not the shortcut")
        self.assertEqual(self.press("ctrl+alt+b"), 1)
        self.assertEqual(self.press("ctrl+b"), 1, "the modifiers are part of the shortcut")


if __name__ == "__main__":
    unittest.main()
