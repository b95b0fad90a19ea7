"""One person organising a note on one device with real clicks, keys and a pointer drag: colour,
tag, notebook, pin, archive, bin and back; the person's second device shows each change.

Run by scripts/desktop-e2e, which builds the program against the service's address and starts
the service.
"""
import json
import unittest

from desktop_client import (card, card_button, click, drag, element, needs_private_namespace, point_at, press,
                            type_keys, xdotool)
from journeys import TwoDevicesCase, typed_note

TITLE = "Plans"
MENU_ENTRY = "[...document.querySelectorAll('.menu [role=menuitem]')].find(e => e.textContent.trim() === {})"


def side_link(address):
    return f"document.querySelector('nav.side a.side-link[href={json.dumps(address)}]')"


def on_card(field):
    """A page expression: `field` of the note's card (`c`), or null while there is no card."""
    return f"(() => {{ const c = {card(TITLE)}; return c ? {field} : null; }})()"


@needs_private_namespace
class OrganisingTest(TwoDevicesCase):
    def card_action(self, label, entry=None):
        """Points at the card (its controls come with the pointer), clicks one of them and, for a
        menu, one of its entries."""
        point_at(self.one, card(TITLE))
        # A card drawn anew under a pointer at rest knows of it only when the pointer moves.
        xdotool("mousemove_relative", "--", "3", "3")
        click(self.one, card_button(TITLE, label))
        if entry:
            click(self.one, MENU_ENTRY.format(json.dumps(entry)))

    def seen(self, expression, expected, timeout=20):
        """Waits until the second device's page gives the expected value."""
        return self.two.program.wait_page(f"JSON.stringify({expression}) === {json.dumps(json.dumps(expected))}",
                                          timeout=timeout)

    def view_on_two(self, address):
        self.two.program.evaluate(f"location.hash = {json.dumps(address)}, true")

    def test_colour_tag_notebook_pin_archive_bin_and_restore_reach_the_other_device(self):
        one = self.one
        typed_note(one, TITLE, "Book the hall")
        click(one, element(".editor-panel .ed-foot button", "Close"))
        one.program.wait_page("!document.querySelector('.editor-panel')")
        self.two.program.wait_page(on_card("true"))

        # A notebook, made with the sidebar's button and a typed name; making it shows it.
        click(one, "document.querySelector('nav.side button[aria-label=\"New notebook\"]')")
        one.program.wait_page("document.activeElement?.matches('dialog[open] input')")
        type_keys(one, "Work")
        press(one, "Return")
        notebook = one.program.wait_page("location.hash.startsWith('#/notebook/') && location.hash")
        self.seen(f"{side_link(notebook)}?.querySelector('.count')?.textContent", "0")
        click(one, side_link("#/notes"))

        self.card_action("Colour")
        click(one, "document.querySelector('.swatches button[aria-label=\"Mint\"]')")
        self.seen(on_card("c.dataset.colour"), "green")

        # The tag, from the open note's tag button.
        click(one, card(TITLE))
        click(one, "document.querySelector('.editor-panel button[aria-label=\"Tags\"]')")
        one.program.wait_page("document.activeElement?.getAttribute('aria-label') === 'Tag name'")
        type_keys(one, "travel")
        press(one, "Return")
        one.program.wait_page("[...document.querySelectorAll('.tags-box .check-row')].some(r => r.textContent.includes('travel'))")
        press(one, "Escape")
        click(one, element(".editor-panel .ed-foot button", "Close"))
        self.seen(f"!!{side_link('#/tag/travel')}", True)
        self.seen(on_card("c.textContent.includes('travel')"), True)

        # Into the notebook by dragging the card onto it in the sidebar.
        drag(one, card(TITLE), side_link(notebook))
        one.program.wait_page("[...document.querySelectorAll('.toast')].some(t => t.textContent.startsWith('Moved to Work'))")
        self.seen(f"{side_link(notebook)}?.querySelector('.count')?.textContent", "1")

        self.card_action("Pin")
        self.seen(on_card("!!c.querySelector('.card-pin.on')"), True)

        # Archived, the card leaves the notes and shows in the archive.
        self.card_action("Archive")
        self.seen(on_card("true"), None)
        self.view_on_two("#/archive")
        self.seen(on_card("true"), True)

        click(one, side_link("#/archive"))
        self.card_action("More", "Move to the bin")
        self.seen(on_card("true"), None)
        self.view_on_two("#/bin")
        self.seen(on_card("true"), True)

        click(one, side_link("#/bin"))
        self.card_action("More", "Restore")
        self.seen(on_card("true"), None)
        self.view_on_two("#/archive")
        self.seen(on_card("c.dataset.colour"), "green")


if __name__ == "__main__":
    unittest.main()
