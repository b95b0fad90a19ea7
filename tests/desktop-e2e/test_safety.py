"""Hostile note content from another device: script elements, images with error handlers and
"javascript:" links in a note's title, text and checklist items show as text on the card and
in the opened editor, and nothing of them runs; clicking such a link opens nothing.

Run by scripts/desktop-e2e, which builds the program against the service's address and starts
the service.
"""
import subprocess
import time
import unittest

from desktop_client import (DesktopTestCase, ShellCalls, click, element, fresh_email, main_window,
                            needs_private_namespace, other_device_token, press, push_document, xdotool)
from harness import RecordingBrowser

# Each payload, had it run, would leave its name in this page global.
RAN = "window.__e2eRan"


def runs(name):
    return f"({RAN} = ({RAN} || []).concat('{name}'))"


TITLE = f"<script>{runs('title-script')}</script><img src=x onerror=\"{runs('title-img')}\">"
IMAGE_TEXT = f"<img src=x onerror=\"{runs('body-img')}\"> and <script>{runs('body-script')}</script>"
LINKS = [("Plain link", f"javascript:{runs('link')}"),
         # A browser drops the tab and reads the scheme without regard to case.
         ("Disguised link", f"JaVa\tScript:{runs('disguised-link')}")]
ITEM_TEXT = f"<img src=x onerror=\"{runs('item-img')}\">"
# Time for a handler that should not run to run anyway.
SETTLE = 1.5

CARD = """(() => {{ const c = document.querySelector('.main .card[data-id="{id}"]'); return c ? {{
  title: c.querySelector('.card-title')?.textContent ?? null,
  text: c.querySelector('.card-text')?.textContent ?? null,
  items: [...c.querySelectorAll('.card-items li')].map(li => li.textContent),
  elements: c.querySelectorAll('script, img, iframe, object, embed, a').length}} : null; }})()"""
EDITOR = """(() => { const p = document.querySelector('.editor-panel'); const body = p?.querySelector('.ed-body');
  const m = body?.querySelector('.ProseMirror'); const list = body?.querySelector('.checklist');
  return m || list ? {title: p.querySelector('.ed-title').value, blocks: m ? [...m.children].map(b => b.textContent) : [],
  items: [...body.querySelectorAll('textarea.item-text')].map(t => t.value),
  elements: body.querySelectorAll('script, img, iframe, object, embed').length,
  links: [...body.querySelectorAll('a')].map(a => ({text: a.textContent, scheme: a.protocol}))} : null; })()"""
NOTHING_RAN = f"({{ran: {RAN} ?? null, href: location.href, same: window.__e2eSamePage === true}})"


@needs_private_namespace
class HostileContentTest(DesktopTestCase):
    def setUp(self):
        super().setUp()
        # Any link the program hands to the desktop lands here.
        self.browser = RecordingBrowser(self.device.profile)

    def test_hostile_markup_and_links_from_another_device_show_as_text_and_run_nothing(self):
        email = fresh_email("safety")
        self.sign_in(email=email)
        program = self.program
        calls = ShellCalls(program)
        program.evaluate("window.__e2eSamePage = true")
        windows = set(visible_windows())
        self.assertIn(main_window(self.device), windows)
        token = other_device_token(email)
        paragraphs = [[{"text": IMAGE_TEXT}], *[[{"text": text, "link": href}] for text, href in LINKS]]
        note = push_document(token, {"title": TITLE, "body": paragraphs})
        checklist = push_document(token, {"title": TITLE, "items": [
            {"id": "a", "text": ITEM_TEXT, "checked": False, "indent": 0}]}, kind="list")

        shown = program.wait_page(CARD.format(id=note), timeout=30)
        self.assertEqual(shown["title"], TITLE)
        for text in [IMAGE_TEXT] + [text for text, _ in LINKS]:
            self.assertIn(text, shown["text"])
        self.assertEqual(shown["elements"], 0)
        shown = program.wait_page(CARD.format(id=checklist))
        self.assertEqual((shown["title"], shown["items"], shown["elements"]), (TITLE, [ITEM_TEXT], 0))

        start = program.evaluate("location.href")
        click(self.device, element(f".main .card[data-id=\"{note}\"]"))
        opened = program.wait_page(EDITOR)
        self.assertEqual(opened["title"], TITLE)
        self.assertEqual(opened["blocks"], [IMAGE_TEXT] + [text for text, _ in LINKS])
        self.assertEqual(opened["elements"], 0)
        # The text keeps its link marks, but no link of the page goes to a script.
        self.assertEqual([link["text"] for link in opened["links"]], [text for text, _ in LINKS])
        self.assertNotIn("javascript:", [link["scheme"] for link in opened["links"]])
        # A plain click and a Ctrl+click on each link's text, as a user tries to follow it.
        for text, _ in LINKS:
            link = element(".editor-panel .ProseMirror a", text)
            click(self.device, link)
            xdotool("keydown", "ctrl")
            try:
                click(self.device, link)
            finally:
                xdotool("keyup", "ctrl")
        press(self.device, "Escape")
        program.wait_page("!document.querySelector('.editor-panel')")

        click(self.device, element(f".main .card[data-id=\"{checklist}\"]"))
        opened = program.wait_page(EDITOR)
        self.assertEqual((opened["title"], opened["items"], opened["elements"]), (TITLE, [ITEM_TEXT], 0))

        time.sleep(SETTLE)
        after = program.evaluate(NOTHING_RAN)
        self.assertEqual((after["ran"], after["same"]), (None, True))
        self.assertTrue(after["href"].startswith(start.split("#")[0]), after["href"])
        self.assertNotIn("open_external", calls.names())
        self.assertEqual(self.browser.opened(), [])
        self.assertEqual(set(visible_windows()) - windows, set(), "a window or dialog opened")


def visible_windows():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ""], capture_output=True, text=True)
    return [w for w in out.stdout.split() if w]


if __name__ == "__main__":
    unittest.main()
