"""Typing without pause, then the program killed: a note typed for seconds on end, with real keys,
keeps after a restart what was typed until a moment before the kill, its card showing it.

Run by scripts/desktop-e2e, which builds the program against the service's address and starts
the service.
"""
import json
import unittest

from desktop_client import (TrayTestCase, card, click, element, fresh_email, needs_private_namespace, press,
                            type_keys)
from journeys import PROSE

TITLE = "Typed to the end"
WORDS = ("the plan for the week starts with the garden then the shed and the fence after that we paint "
         "the kitchen walls buy new lamps fix the gate and call the builder about the roof before it rains").split()
BODY = " ".join(WORDS)
CARD_TEXT = f"(({card(TITLE)})?.querySelector('.card-text')?.textContent ?? null)"


@needs_private_namespace
class KillWhileTypingTest(TrayTestCase):
    def test_a_kill_after_seconds_of_typing_keeps_what_was_typed_until_a_moment_before(self):
        self.sign_in(email=fresh_email("kill"))
        click(self.device, element(".composer-main"))
        self.wait_focus(".editor-panel .ed-title")
        type_keys(self.device, TITLE)
        press(self.device, "Return")
        self.wait_focus(PROSE)
        # About ten seconds of keys without a pause as long as the saves' quiet time.
        type_keys(self.device, BODY, delay=40)
        # No way out is taken: nothing is written on the way.
        self.program.proc.kill()
        self.program.proc.wait(20)

        self.start_again()
        self.library()
        text = self.program.wait_page(CARD_TEXT, timeout=30)
        self.assertTrue(BODY.startswith(text), f"the card shows {text!r}, not the start of what was typed")
        # Saved at least once a second: the last second or two of keys may be missing, never
        # the seconds before (without that, nothing typed without pause was saved at all).
        self.assertGreaterEqual(len(text.split()), len(WORDS) // 3, f"only {text!r} was kept of {json.dumps(BODY)}")


if __name__ == "__main__":
    unittest.main()
