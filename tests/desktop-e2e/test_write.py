"""Writing from the tray: with the main window closed to the tray, the quick-note shortcut and
the tray's "New checklist" open a new note in the window they bring back; what the user types
and ticks with real keys and clicks shows on its card and reaches the service.

Run by scripts/desktop-e2e, which builds the program against the service's address and starts
the service.
"""
import json
import unittest

from desktop_client import (TrayTestCase, click, element, fresh_email, main_window, needs_private_namespace, press,
                            stored_when, type_keys, wait_for, xdotool)

CARD = """(() => {{ const c = [...document.querySelectorAll('.main .card')]
  .filter(c => c.textContent.includes({text})); return c.length === 1 ? {{id: c[0].dataset.id,
  title: c[0].querySelector('.card-title')?.textContent ?? null,
  text: c[0].querySelector('.card-text')?.textContent ?? null,
  items: [...c[0].querySelectorAll('.card-items li')].map(li => li.textContent),
  more: [...c[0].querySelectorAll('.card-more')].map(m => m.textContent)}} : null; }})()"""
EDITOR_GONE = "!document.querySelector('.editor-panel')"


def card(text):
    return CARD.format(text=json.dumps(text))


@needs_private_namespace
class WriteTest(TrayTestCase):
    def open_from_the_tray(self):
        """Signs in to an account of this test's own and closes the window to the tray."""
        self.sign_in(email=fresh_email("write"))
        self.hide_in_tray()

    def close_editor(self):
        click(self.device, element(".editor-panel .ed-foot button", "Close"))
        self.program.wait_page(EDITOR_GONE)

    def card_showing(self, text, wanted):
        """The card holding the text, once it shows what is wanted: it follows the note's last
        edits a moment after the editor closes."""
        seen = {}

        def shows():
            shown = self.program.evaluate(card(text))
            seen.update(shown or {})
            return shown if shown and all(shown[k] == v for k, v in wanted.items()) else None
        try:
            return wait_for(shows, timeout=10, what="the card")
        except AssertionError:
            self.assertEqual({k: seen.get(k) for k in wanted}, wanted)
            raise

    def test_the_shortcut_opens_a_new_note_whose_typed_title_and_body_show_on_its_card(self):
        self.open_from_the_tray()
        xdotool("key", "ctrl+alt+n")  # anywhere: the window needs no focus
        main_window(self.device)
        self.wait_focus(".editor-panel .ed-title")
        type_keys(self.device, "Shopping before Friday")
        press(self.device, "Return")
        self.wait_focus(".editor-panel .ProseMirror")
        type_keys(self.device, "Call the bakery first")
        self.program.wait_page("document.querySelector('.editor-panel .ProseMirror').textContent"
                               " === 'Call the bakery first'")
        self.close_editor()

        shown = self.card_showing("Shopping before Friday", {"title": "Shopping before Friday",
                                                             "text": "Call the bakery first"})
        stored = stored_when(self.device.token(), shown["id"], lambda doc: doc["body"] == ["Call the bakery first"])
        self.assertEqual(stored["title"], "Shopping before Friday")

    def test_new_checklist_from_the_tray_takes_typed_items_and_a_ticking_click(self):
        self.open_from_the_tray()
        self.tray.click("New checklist")
        main_window(self.device)
        self.wait_focus(".editor-panel .ed-title")
        type_keys(self.device, "Packing")
        press(self.device, "Return")
        self.wait_focus(".editor-panel .checklist textarea.item-text")
        for number, item in enumerate(["Passport", "Charger", "Socks"]):
            if number:
                press(self.device, "Return")
            type_keys(self.device, item)
        self.program.wait_page("[...document.querySelectorAll('.editor-panel textarea.item-text')]"
                               ".map(t => t.value).join('|') === 'Passport|Charger|Socks'")
        click(self.device, element(".editor-panel .item:nth-child(2) input.item-check"))
        self.program.wait_page("document.querySelector('.editor-panel .ticked-toggle')"
                               "?.textContent === '1 ticked item'")
        self.close_editor()

        shown = self.card_showing("Packing", {"title": "Packing", "items": ["Passport", "Socks"],
                                              "more": ["1 ticked item"]})
        ticks = lambda doc: [(i["text"], i["checked"]) for i in doc["items"]]
        stored = stored_when(self.device.token(), shown["id"], lambda doc: any(checked for _, checked in ticks(doc)))
        self.assertEqual(ticks(stored), [("Passport", False), ("Charger", True), ("Socks", False)])
        self.assertEqual(stored["title"], "Packing")


if __name__ == "__main__":
    unittest.main()
