"""What the journeys of two devices and two people share: notes typed with real keys, cards found
by their titles, and a person signed in on two devices."""
import json

from desktop_client import DesktopTestCase, card, click, element, fresh_email, press, type_keys

PROSE = ".editor-panel .ProseMirror"
# The text of the open note as its editor holds it: the page's own text would also hold the
# other people's caret labels.
PROSE_TEXT = f"(document.querySelector('{PROSE}')?.editor?.state.doc.textContent ?? null)"


def typed_note(device, title, body):
    """Starts a note from the list's composer with real clicks and keys, as a user does."""
    click(device, element(".composer-main"))
    device.program.wait_page("document.activeElement?.matches('.editor-panel .ed-title')")
    type_keys(device, title)
    press(device, "Return")
    device.program.wait_page(f"document.activeElement?.matches('{PROSE}')")
    type_keys(device, body)
    device.program.wait_page(f"{PROSE_TEXT} === {json.dumps(body)}")


def shown_card(title, holding=""):
    """The text of the card with the title once it also holds `holding` (a note's title can
    arrive on another device before the rest of what was typed)."""
    return (f"(() => {{ const c = {card(title)}; return c && c.textContent.includes({json.dumps(holding)})"
            " ? c.textContent : null; })()")


class TwoDevicesCase(DesktopTestCase):
    """Two devices signed in to one fresh account."""

    def setUp(self):
        super().setUp()
        email = fresh_email("two-devices")
        self.one = self.device
        self.one.sign_in(email=email, name="Dana Two")
        self.two = self.add_device()
        self.two.sign_in(email=email, name="Dana Two")
