"""Starting without the service: the program started from what it holds, with the notes service
down, shows the library; what the user types meanwhile reaches the service once it is back.

Run by scripts/desktop-e2e with the service to itself: this module stops and starts it.
"""
import unittest

from desktop_client import (TrayTestCase, click, fresh_email, main_window, needs_private_namespace,
                            other_device_token, press, push_note, service, stored_when, type_keys, xdotool)

# Read by scripts/desktop-e2e: this module runs alone, since it stops the shared service.
SERVICE_ALONE = True

SYNC_STATE = "(document.querySelector('header.topbar button.sync')?.dataset.state ?? null)"
CARD_OF = "document.querySelector('.main .card[data-id=\"{id}\"]')"


@needs_private_namespace
class OfflineStartTest(TrayTestCase):
    def test_a_start_without_the_service_shows_the_library_and_offline_edits_sync_when_it_returns(self):
        email = fresh_email("offline")
        self.sign_in(email=email)
        token = self.device.token()
        kept = push_note(other_device_token(email), "Written before the outage")
        self.program.wait_page(f"!!{CARD_OF.format(id=kept)}")
        self.tray.click("Quit Marlix Notes")
        self.assertEqual(self.program.proc.wait(20), 0)

        service("stop")
        self.addCleanup(service, "start")
        program = self.start_again()
        self.library()
        program.wait_page(f"{SYNC_STATE} === 'offline'")
        self.assertEqual(program.evaluate(f"{CARD_OF.format(id=kept)}.querySelector('.card-title').textContent"),
                         "Written before the outage")

        # An edit of the kept note and a new quick note, typed with real keys while offline.
        click(self.device, CARD_OF.format(id=kept))
        self.wait_focus(".editor-panel .ProseMirror")
        type_keys(self.device, "Typed while offline")
        program.wait_page("document.querySelector('.editor-panel .ProseMirror').textContent === 'Typed while offline'")
        press(self.device, "Escape")
        program.wait_page("!document.querySelector('.editor-panel')")
        xdotool("key", "ctrl+alt+n")  # anywhere: the window needs no focus
        main_window(self.device)
        self.wait_focus(".editor-panel .ed-title")
        type_keys(self.device, "New while offline")
        press(self.device, "Escape")
        made = program.wait_page("[...document.querySelectorAll('.main .card')]"
                                 ".find(c => c.textContent.includes('New while offline'))?.dataset.id ?? null")
        # Each change brings a sync attempt, which finds the service still away.
        program.wait_page(f"{SYNC_STATE} === 'offline'")

        service("start")
        edited = stored_when(token, kept, lambda doc: doc["body"] == ["Typed while offline"], timeout=60)
        self.assertEqual(edited["title"], "Written before the outage")
        stored_when(token, made, lambda doc: doc["title"] == "New while offline", timeout=30)
        program.wait_page(f"{SYNC_STATE} === 'synced'", timeout=30)


if __name__ == "__main__":
    unittest.main()
