"""Two people, each on a program of their own on one display: the owner invites the other through
the share dialog with real keys and clicks, the guest accepts from their banner and types into
the note as an editor, then the owner makes them a viewer and their open note turns read-only.

Run by scripts/desktop-e2e, which builds the program against the service's address and starts
the service.
"""
import json
import time
import unittest

from desktop_client import (DesktopTestCase, card, choose_from_list, click, element, fresh_email, needs_private_namespace, press,
                            type_keys, wait_for)
from journeys import PROSE, PROSE_TEXT, shown_card, typed_note

TITLE = "Team plans"
SHARE_DIALOG = "dialog.share[open]"
NOT_SYNCED_YET = "Sharing works once the note has synced."
TOAST_WITH = "[...document.querySelectorAll('.toast')].find(t => t.textContent.includes({}))"


def open_share_dialog(device):
    """Clicks the open note's "Share" tool until the dialog opens: before the note's first sync
    reaches the service the client says so in a toast instead."""
    program = device.program

    def opened():
        click(device, "document.querySelector('.editor-panel button[aria-label=\"Share\"]')")
        shown = program.wait_page(f"!!document.querySelector('{SHARE_DIALOG}') ? 'dialog'"
                                  f" : !!{TOAST_WITH.format(json.dumps(NOT_SYNCED_YET))} && 'toast'")
        if shown == "toast":
            program.evaluate(f"{TOAST_WITH.format(json.dumps(NOT_SYNCED_YET))}.remove(), true")
            time.sleep(0.5)
        return shown == "dialog"
    wait_for(opened, timeout=20, what="the share dialog")


@needs_private_namespace
class SharingTest(DesktopTestCase):
    def test_an_invited_editor_types_into_the_note_until_made_a_viewer(self):
        owner, guest = self.device, self.add_device()
        owner.sign_in(email=fresh_email("owner"), name="Olive Owner")
        guest_email = fresh_email("guest")
        guest.sign_in(email=guest_email, name="Gus Guest")

        typed_note(owner, TITLE, "Offsite in May")
        open_share_dialog(owner)
        owner.program.wait_page(f"document.activeElement?.matches('{SHARE_DIALOG} input[type=email]')")
        type_keys(owner, guest_email)
        # The keys may still be on their way: a click before the last would invite a part of
        # the address.
        owner.program.wait_page(f"document.activeElement.value === {json.dumps(guest_email)}")
        click(owner, element(f"{SHARE_DIALOG} button", "Invite"))
        owner.program.wait_page(f"[...document.querySelectorAll('{SHARE_DIALOG} .person.pending')]"
                                ".some(p => p.textContent.includes('Invited · can edit · waiting for them to accept'))")

        # The guest's banner comes by the live channel; accepting brings the note.
        accept = "[...document.querySelectorAll('.main .banner button')].find(b => b.textContent === 'Accept')"
        self.assertIn(f'shared the note "{TITLE}" with you',
                      guest.program.wait_page(f"({accept})?.closest('.banner').textContent"))
        click(guest, accept)
        guest.program.wait_page(shown_card(TITLE))
        click(guest, card(TITLE))
        guest.program.wait_page(f"{PROSE_TEXT} === 'Offsite in May'")
        self.assertEqual(guest.program.evaluate(f"document.querySelector('{PROSE}').contentEditable"), "true")
        click(guest, element(PROSE))
        press(guest, "ctrl+End")
        type_keys(guest, ", by train")
        owner.program.wait_page(f"{PROSE_TEXT} === 'Offsite in May, by train'")

        # Made a viewer from the owner's dialog, opened again to show the member.
        click(owner, element(f"{SHARE_DIALOG} .dlg-head button[aria-label=Close]"))
        owner.program.wait_page(f"!document.querySelector('{SHARE_DIALOG}')")
        open_share_dialog(owner)
        role = f"document.querySelector('{SHARE_DIALOG} select[aria-label=\"What Gus Guest can do\"]')"
        self.assertEqual(owner.program.wait_page(f"{role}?.value"), "editor")
        choose_from_list(owner, role, "Down", "Return")
        owner.program.wait_page(f"{role}.value === 'viewer'")

        guest.program.wait_page("[...document.querySelectorAll('.editor-panel .ed-meta .chip')]"
                                ".some(c => c.textContent.includes('View only'))")
        self.assertEqual(guest.program.evaluate(f"document.querySelector('{PROSE}').contentEditable"), "false")
        click(guest, element(PROSE))
        press(guest, "ctrl+End")
        # The keys reach the read-only note (the page counts them), and nothing they type lands,
        # here or at the owner's, even after a sync's time.
        guest.program.evaluate("window.__keys = 0; addEventListener('keydown', () => __keys++, true), true")
        type_keys(guest, " and back")
        guest.program.wait_page(f"__keys === {len(' and back')}")
        time.sleep(2)
        self.assertEqual(guest.program.evaluate(PROSE_TEXT), "Offsite in May, by train")
        self.assertEqual(owner.program.evaluate(PROSE_TEXT), "Offsite in May, by train")


if __name__ == "__main__":
    unittest.main()
