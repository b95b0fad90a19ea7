"""One person on two devices: two copies of the real program on one display, each with its own home
and session bus, signed in to one fresh account. What is typed or organised with real keys and
clicks on one reaches the other through the notes service.

Run by scripts/desktop-e2e, which builds the program against the service's address and starts
the service.
"""
import re
import unittest

from desktop_client import (MAIN_TITLE, card, click, element, main_window, needs_private_namespace, press, type_keys,
                            wait_for, windows_named)
from journeys import PROSE, PROSE_TEXT, TwoDevicesCase, shown_card, typed_note


@needs_private_namespace
class TwoDevicesTest(TwoDevicesCase):
    def test_a_note_typed_on_one_device_shows_on_the_other(self):
        # Two programs on one display: each is the first instance on its own bus, so neither
        # handed its start to the other, and each shows a main window of its own.
        self.assertIsNone(self.one.program.proc.poll())
        self.assertIsNone(self.two.program.proc.poll())
        windows = {main_window(self.one), main_window(self.two)}
        self.assertEqual(len(windows), 2)
        self.assertEqual(windows, set(windows_named(MAIN_TITLE)))
        # One account, two homes and two sessions.
        account = "document.querySelector('header.topbar button[aria-label=\"Your account\"]').title"
        self.assertEqual(self.one.program.evaluate(account), self.two.program.evaluate(account))
        self.assertNotEqual(self.one.token(), self.two.token())

        typed_note(self.one, "Groceries", "Eggs and flour")
        shown = self.two.program.wait_page(shown_card("Groceries", "Eggs and flour"))
        self.assertIn("Eggs and flour", shown)

    def test_typing_into_one_note_on_both_devices_at_once_converges(self):
        typed_note(self.one, "Together", "Start.")
        self.two.program.wait_page(shown_card("Together"))
        click(self.two, card("Together"))
        self.two.program.wait_page(f"{PROSE_TEXT} === 'Start.'")
        click(self.two, element(PROSE))
        press(self.two, "ctrl+End")

        # Turn about, each typing into its own caret while the other's words are still on their
        # way: the words of neither may be lost, split or doubled.
        words = {self.one: [f" one{n}" for n in range(1, 5)], self.two: [f" two{n}" for n in range(1, 5)]}
        for turn in range(4):
            for device in (self.one, self.two):
                type_keys(device, words[device][turn])

        def settled():
            texts = [device.program.evaluate(PROSE_TEXT) for device in (self.one, self.two)]
            return texts[0] if texts[0] == texts[1] and all(w in texts[0] for ws in words.values() for w in ws) else None
        text = wait_for(settled, timeout=20, what="both devices to show the same text with every word")
        self.assertTrue(text.startswith("Start."), text)
        for own in words.values():
            found = [m.group(0) for m in re.finditer(own[0][:-1].strip() + r"\d", text)]
            self.assertEqual(found, [w.strip() for w in own], text)
        self.assertEqual(len(text), len("Start.") + sum(len(w) for ws in words.values() for w in ws), text)


if __name__ == "__main__":
    unittest.main()
