"""What a person sees in the real program (WebKitGTK): the gallery note (every kind of content
the editor knows, client/e2e/gallery.mjs) opened in the editor while another device of the same
person has it open with its caret on the first line, and the note as a card; each in light and
dark, in a wide and a narrow window. Where a fault can be asserted it is (client/e2e/
galleryFaults.js: task boxes on their text's first line, ticked text struck through, the code
block scrolling inside its panel, the table inside the body, the caret label readable); with
MARLIX_E2E_SHOTS set to a folder, screenshots of each are written there to be looked at.

Run by scripts/desktop-e2e, which builds the program against the service's address and starts
the service.
"""
import base64
import json
import os
import subprocess
import unittest
import uuid

from desktop_client import (card, click, document_update, inspector_call, main_window, needs_private_namespace,
                            other_device_token, push_document_note, service_call, small_png, wait_for, xdotool)
from journeys import PROSE, TwoDevicesCase

CLIENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "client")
GALLERY = os.path.join(CLIENT, "e2e", "gallery.mjs")
FAULTS = os.path.join(CLIENT, "e2e", "galleryFaults.js")
TITLE = "Everything a note can hold"
SHOTS = os.environ.get("MARLIX_E2E_SHOTS")
SIZES = (("wide", 1280, 860), ("narrow", 390, 844))
# Cards are placed before a frame is painted: a look after the next frame sees them placed.
NEXT_FRAME = "new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true))))"


def gallery_update(image_id, file_id):
    return subprocess.run(["node", GALLERY, image_id, file_id], check=True, capture_output=True,
                          text=True).stdout.strip()


def appearance(program, scheme):
    """Shows the page as under the system's light or dark preference (the inspector's override
    of the preference, as a person's system setting would)."""
    inspector_call(program, "Page.overrideUserPreference", {"name": "PrefersColorScheme",
                                                           "value": scheme.capitalize()})
    wait_for(lambda: program.evaluate(f"matchMedia('(prefers-color-scheme: {scheme})').matches"),
             what=f"the {scheme} appearance")


def shoot(program, name):
    if not SHOTS:
        return
    os.makedirs(SHOTS, exist_ok=True)
    program.evaluate("document.fonts.ready.then(() => true)", await_promise=True)
    size = program.evaluate("[innerWidth, innerHeight]")
    shot = inspector_call(program, "Page.snapshotRect", {"x": 0, "y": 0, "width": size[0], "height": size[1],
                                                         "coordinateSystem": "Viewport"})
    with open(os.path.join(SHOTS, f"desktop-{name}.png"), "wb") as out:
        out.write(base64.b64decode(shot["dataURL"].split(",", 1)[1]))


def resize(device, width, height):
    xdotool("windowsize", "--sync", main_window(device), str(width), str(height))
    wait_for(lambda: device.program.evaluate(f"innerWidth === {width}"), what=f"a window {width} px wide")


@needs_private_namespace
class GalleryLooksTest(TwoDevicesCase):
    def test_every_kind_of_content_in_the_editor_and_on_its_card(self):
        one, two = self.one, self.two
        token = other_device_token(one.program.evaluate("JSON.parse(localStorage.getItem('marlix-notes-me')).email"))
        image_id, file_id = str(uuid.uuid4()), str(uuid.uuid4())
        # The files are stored before the document names them, so the card finds its picture.
        note_id = push_document_note(token, document_update(), files=[
            {"id": image_id, "name": "picture.png", "mime": "image/png", "bytes": small_png(64, 48)},
            {"id": file_id, "name": "minutes.pdf", "mime": "application/pdf", "bytes": b"%PDF-1.4"},
        ])
        reply = service_call(token, "POST", "/api/sync", {"notebooks": [], "notes": [
            {"id": note_id, "updates": [gallery_update(image_id, file_id)]}]})
        self.assertEqual(reply.get("ok"), [note_id], reply)
        for device in (two, one):
            device.program.wait_page(f"!!{card(TITLE)}", timeout=60)
        # The second device opens the note: its caret stands at the start of the first line.
        click(two, card(TITLE))
        two.program.wait_page(f"!!document.querySelector('{PROSE} h1')")

        program = one.program
        click(one, card(TITLE))
        program.wait_page("!!document.querySelector('.editor-panel .att-img img[src]')", timeout=30)
        program.wait_page("!!document.querySelector('.editor-panel .collaboration-carets__label')", timeout=60)
        with open(FAULTS, encoding="utf-8") as script:
            faults = script.read()
        for size, width, height in SIZES:
            resize(one, width, height)
            for scheme in ("light", "dark"):
                appearance(program, scheme)
                program.evaluate(NEXT_FRAME, await_promise=True)
                self.assertEqual(program.evaluate(f"{faults}\nwindow.__galleryFaults()"), [], f"{size} {scheme}")
                shoot(program, f"gallery-editor-{size}-{scheme}")
        program.evaluate("document.querySelector('.editor-panel .ed-foot .btn, .editor-backdrop').click(), true")
        program.wait_page("!document.querySelector('.editor-panel')")
        for size, width, height in SIZES:
            resize(one, width, height)
            for scheme in ("light", "dark"):
                appearance(program, scheme)
                program.evaluate(NEXT_FRAME, await_promise=True)
                box = program.evaluate(f"(() => {{ const c = {card(TITLE)}; const r = c.getBoundingClientRect();"
                                       " const img = c.querySelector('.card-img');"
                                       " return {rects: c.getClientRects().length, width: r.width,"
                                       " image: img ? img.getBoundingClientRect().height : 0}; })()")
                self.assertEqual(box["rects"], 1, f"the card is not one box ({size} {scheme})")
                self.assertGreater(box["image"], 0, f"the card shows no picture ({size} {scheme})")
                shoot(program, f"gallery-card-{size}-{scheme}")


if __name__ == "__main__":
    unittest.main()
