"""Out and in: an account's notes leave the desktop program as a zip saved through the native
save dialog, and come back in through Settings from its Evernote files, picked in the native file
dialog; a Google Keep Takeout zip comes in the same way. Everything the user does is done with
real clicks and keys.

Run by scripts/desktop-e2e, which builds the program against the service's address and starts
the service.
"""
import datetime
import io
import json
import os
import shutil
import tempfile
import unittest
import uuid
import zipfile

from desktop_client import (TOASTS, DesktopTestCase, account_notes, bring_forward, button_named, choose_in_file_dialog, click,
                            document_update, fresh_email, needs_private_namespace, press_in_dialog, push_document_note,
                            push_notebook, service_file, small_png, visible_windows, wait_for, wait_gone, xdotool)

CARD_TITLES = "[...document.querySelectorAll('.main .card')].map(c => c.getAttribute('aria-label'))"
SETTINGS = "document.querySelector('dialog.settings[open]')"
IMPORT_OUTPUT = f"{SETTINGS}?.querySelector('.import-out')?.textContent || ''"
INDEX_KEYS = ["id", "title", "file", "notebook", "kind", "colour", "tags", "pinned", "archived", "binned",
              "reminder", "created", "edited"]
ISO_MS = r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$"


def paragraph(text):
    return {"type": "paragraph", "content": [{"text": text}]}


def text_of(node):
    if "text" in node:
        return node["text"]
    return "".join(text_of(child) for child in node.get("content", []))


def outline(body):
    """A body's blocks as the user reads them: paragraphs, list items, ticked or open task items
    and attachments, with empty paragraphs left out."""
    lines = []
    for node in body:
        kind = node["type"]
        if kind in ("bulletList", "orderedList"):
            lines += [("item", text_of(item)) for item in node["content"]]
        elif kind == "taskList":
            lines += [("task", text_of(item), item["attrs"].get("checked") in (True, "true")) for item in node["content"]]
        elif kind == "attachment":
            lines.append(("attachment", node["attrs"]["name"], node["attrs"]["mime"]))
        elif text_of(node):
            lines.append((kind, text_of(node)))
    return lines


def as_read(note):
    """A note as the user reads it, whatever its kind: a checklist's items read as task items."""
    doc = note["doc"]
    tasks = [("task", item["text"], item["checked"]) for item in doc["items"]]
    return {"title": doc["title"], "body": outline(doc["body"]) + tasks, "tags": note["u"]["tags"]["v"]}


def notes_at_service(token, ready):
    """The account's notes at the service, once `ready` holds for them."""
    found = []

    def check():
        found[:] = account_notes(token)
        return ready(found)

    try:
        wait_for(check, timeout=30, interval=0.5, what="the notes at the service")
    except AssertionError:
        raise AssertionError(f"the service holds {[as_read(note) for note in found]}") from None
    return list(found)


def save_in_dialog(before, folder):
    """Saves under the dialog's own file name into `folder`: the folder typed before the name."""
    dialog = wait_for(lambda: visible_windows() - before, timeout=60, what="the save dialog").pop()
    xdotool("windowfocus", "--sync", dialog)
    xdotool("key", "Home")
    xdotool("type", "--delay", "10", folder + "/")
    for _ in range(10):
        if not press_in_dialog(dialog, "Return") or wait_gone(dialog):
            return
    raise AssertionError("the save dialog stayed open")


def keep_takeout(picture):
    """A small Takeout zip as the Keep export service makes it: note files, their picture and the
    labels list in Takeout/Keep, and the archive's own page beside the folder."""
    notes = {
        "Groceries.json": {
            "title": "Groceries", "color": "YELLOW", "isPinned": True, "isArchived": False, "isTrashed": False,
            "labels": [{"name": "Home"}],
            "listContent": [{"text": "Milk", "isChecked": False}, {"text": "Eggs", "isChecked": True}],
            "createdTimestampUsec": 1700000000123456, "userEditedTimestampUsec": 1700000500000000},
        "Door code.json": {
            "title": "Door code", "color": "DEFAULT", "isPinned": False, "isArchived": False, "isTrashed": False,
            "textContent": "Side gate 4512", "createdTimestampUsec": 1700000100000000},
        "Bike ride.json": {
            "title": "Bike ride", "color": "CERULEAN", "isPinned": False, "isArchived": True, "isTrashed": False,
            "labels": [{"name": "Outdoors"}], "textContent": "Forty miles\nTea at the top",
            "attachments": [{"filePath": "ride.png", "mimetype": "image/png"}],
            "createdTimestampUsec": "1700000200000000", "userEditedTimestampUsec": "1700000300000000"},
    }
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("Takeout/archive_browser.html", "<html><body>Takeout</body></html>")
        for name, note in notes.items():
            archive.writestr(f"Takeout/Keep/{name}", json.dumps(note))
        archive.writestr("Takeout/Keep/ride.png", picture)
        archive.writestr("Takeout/Keep/Labels.json", "Home\nOutdoors\n")
    return out.getvalue()


@needs_private_namespace
class OutAndInTest(DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix="marlix-e2e-files-")

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.folder, ignore_errors=True)

    def open_settings(self):
        program = self.program
        click(self.device, "document.querySelector('header.topbar button[aria-label=\"Your account\"]')")
        click(self.device, "[...document.querySelectorAll('[role=menuitem]')]"
                       ".find(e => e.textContent.trim() === 'Settings, import and export')")
        program.wait_page(f"!!{SETTINGS}?.querySelector('.import-out')")
        # The account and the sessions fill in when the service answers, moving what lies below.
        program.wait_page(f"[...{SETTINGS}.querySelectorAll('.account-info, .sessions')]"
                          ".every(e => e.textContent !== 'Loading…')", timeout=30)

    def import_file(self, button, path, outcome):
        """Picks the file for an import in the native file dialog and waits for the outcome line."""
        program = self.program
        before = visible_windows()
        click(self.device, button_named(button, SETTINGS))
        choose_in_file_dialog(before, path)
        try:
            program.wait_page(f"({IMPORT_OUTPUT}) === {json.dumps(outcome)}", timeout=30)
        except AssertionError:
            self.assertEqual(program.evaluate(IMPORT_OUTPUT), outcome)
            raise

    def wait_body(self, html):
        """Waits for the open editor's body to hold exactly `html` (ProseMirror's trailing break
        left out); says what it holds instead."""
        body = ("document.querySelector('.editor-panel .ProseMirror')?.innerHTML"
                ".replace(/<p><br class=\"ProseMirror-trailingBreak\"><\/p>$/, '')")
        try:
            self.program.wait_page(f"({body}) === {json.dumps(html)}", timeout=30)
        except AssertionError:
            self.assertEqual(self.program.evaluate(body), html)
            raise

    def switch_to_a_new_device(self):
        """Stops this device and starts another, signed out, in its place."""
        self.device.stop()
        self.devices.remove(self.device)
        self.device = self.add_device()
        self.program = self.device.program

    def test_an_exported_account_comes_back_in_from_its_evernote_files(self):
        program = self.program
        self.sign_in(email=fresh_email("out"))
        token = self.device.token()
        # Two notes come from another of the account's devices: a checklist and a picture note,
        # both in a notebook and tagged.
        trips = push_notebook(token, "Trips")
        photo, photo_id = small_png(), str(uuid.uuid4())
        push_document_note(token, document_update("Packing list", items=[
            {"id": str(uuid.uuid4()), "text": "Passport", "checked": True, "indent": 0},
            {"id": str(uuid.uuid4()), "text": "Sun cream", "checked": False, "indent": 0}]),
            kind="list", notebook=trips, tags=["travel"])
        push_document_note(token, document_update("Beach photo", body=[
            paragraph("The view from the hut"),
            {"type": "attachment", "attrs": {"id": photo_id, "name": "beach.png", "mime": "image/png",
                                             "size": len(photo)}}]),
            notebook=trips, tags=["travel", "photos"],
            files=[{"id": photo_id, "name": "beach.png", "mime": "image/png", "bytes": photo}])

        # One is typed here: a line and a list made by the editor's own "- ".
        bring_forward(self.device)
        click(self.device, "document.querySelector('.composer-main')")
        self.wait_focus(".editor-panel .ed-title")
        xdotool("type", "--delay", "15", "Weekend plan")
        xdotool("key", "Return")
        self.wait_focus(".editor-panel .ProseMirror")
        # Each line is seen to land before the next: keys still on their way would land in the
        # body whatever has the focus by then.
        line = "<p>Things to do</p>"
        for keys, shown in [(["Things to do"], line),
                            ([("Return", "minus"), " Walk the dog"], line + "<ul><li><p>Walk the dog</p></li></ul>"),
                            ([("Return",), "Buy bread"],
                             line + "<ul><li><p>Walk the dog</p></li><li><p>Buy bread</p></li></ul>")]:
            for key in keys:
                if isinstance(key, str):
                    xdotool("type", "--delay", "15", key)
                else:
                    xdotool("key", *key)
            self.wait_body(shown)
        click(self.device, button_named("Close", "document.querySelector('.editor-panel .ed-foot')"))
        program.wait_page(f"(() => {{ const t = {CARD_TITLES}; return t.length === 3 ? t : null; }})()")
        # The account as the service holds it once the typed note has synced: what comes back
        # in must read the same.
        typed = {"title": "Weekend plan", "tags": [],
                 "body": [("paragraph", "Things to do"), ("item", "Walk the dog"), ("item", "Buy bread")]}
        made = notes_at_service(token, lambda notes: len(notes) == 3 and typed in map(as_read, notes))
        self.assertEqual(sorted(map(as_read, made), key=lambda n: n["title"]), [
            {"title": "Beach photo", "tags": ["travel", "photos"],
             "body": [("paragraph", "The view from the hut"), ("attachment", "beach.png", "image/png")]},
            {"title": "Packing list", "tags": ["travel"],
             "body": [("task", "Passport", True), ("task", "Sun cream", False)]},
            typed])

        self.open_settings()
        before = visible_windows()
        click(self.device, button_named("Export all my notes", SETTINGS))
        try:
            save_in_dialog(before, self.folder)
        except AssertionError as failure:
            raise AssertionError(f"{failure}; the page says {program.evaluate(TOASTS)}") from None
        path = wait_for(lambda: [os.path.join(self.folder, n) for n in os.listdir(self.folder)
                                 if zipfile.is_zipfile(os.path.join(self.folder, n))], what="the saved zip")[0]
        self.assertRegex(os.path.basename(path), r"^Marlix Notes \d{4}-\d{2}-\d{2}\.zip$")
        with zipfile.ZipFile(path) as archive:
            self.assertIsNone(archive.testzip())
            self.assertEqual(sorted(archive.namelist()), sorted([
                "Notes/Weekend plan.md", "Notes/Weekend plan.html",
                "Trips/Packing list.md", "Trips/Packing list.html",
                "Trips/Beach photo.md", "Trips/Beach photo.html", "Trips/files/beach.png",
                "Evernote/Notes.enex", "Evernote/Trips.enex", "notes.json"]))
            # The texts are deflated (a picture, compressed in its own format, may be stored as it is).
            self.assertEqual({i.compress_type for i in archive.infolist() if "/files/" not in i.filename},
                             {zipfile.ZIP_DEFLATED})
            # The picture came down from the service for the export, byte for byte.
            self.assertEqual(archive.read("Trips/files/beach.png"), photo)
            self.assertIn("- [x] Passport\n- [ ] Sun cream", archive.read("Trips/Packing list.md").decode())
            index = json.loads(archive.read("notes.json"))
            enex = {name: archive.read(name) for name in archive.namelist() if name.endswith(".enex")}
        self.assertTrue(all(list(entry) == INDEX_KEYS for entry in index), index)
        for entry in index:
            self.assertRegex(entry["created"], ISO_MS)
            self.assertRegex(entry["edited"], ISO_MS)
        self.assertEqual(
            sorted((e["title"], e["file"], e["notebook"], e["kind"], e["tags"], e["pinned"], e["archived"],
                    e["binned"], e["reminder"]) for e in index),
            [("Beach photo", "Trips/Beach photo.md", "Trips", "note", ["travel", "photos"], False, False, False, None),
             ("Packing list", "Trips/Packing list.md", "Trips", "list", ["travel"], False, False, False, None),
             ("Weekend plan", "Notes/Weekend plan.md", "Notes", "note", [], False, False, False, None)])
        self.assertEqual(sorted(e["id"] for e in index), sorted(n["id"] for n in made))

        # In again, on a new device signed in to a new account, one Evernote file at a time.
        for name, data in enex.items():
            with open(os.path.join(self.folder, os.path.basename(name)), "wb") as f:
                f.write(data)
        self.switch_to_a_new_device()
        program = self.program
        self.sign_in(email=fresh_email("in"))
        self.open_settings()
        self.assertEqual(program.evaluate(
            f"[...{SETTINGS}.querySelectorAll('select[aria-label=\"Put them in\"]')].map(s => s.selectedOptions[0].text)"),
            ["No notebook (just Notes)", "A new notebook for each file"])
        self.import_file("Choose .enex files", os.path.join(self.folder, "Notes.enex"),
                         " Imported 1 note and 0 files. They sync to your other devices when you're online.")
        self.import_file("Choose .enex files", os.path.join(self.folder, "Trips.enex"),
                         " Imported 2 notes and 1 file. They sync to your other devices when you're online.")
        xdotool("key", "Escape")
        program.wait_page(f"!{SETTINGS}")
        self.assertEqual(sorted(program.wait_page(
            f"(() => {{ const t = {CARD_TITLES}; return t.length === 3 ? t : null; }})()")),
            ["Beach photo", "Packing list", "Weekend plan"])
        sidebar = program.evaluate("document.querySelector('nav.side').innerText").split("\n")
        for name in ("Notes", "Trips", "travel", "photos"):
            self.assertIn(name, sidebar)

        # The same notes, read back from the service once the import has synced; the checklist
        # comes back as a note with the same ticked and open items.
        token = self.device.token()
        came = notes_at_service(token, lambda notes: len(notes) == 3)
        self.assertEqual(sorted(map(as_read, came), key=lambda n: n["title"]),
                         sorted(map(as_read, made), key=lambda n: n["title"]))
        [picture] = [node["attrs"] for n in came for node in n["doc"]["body"] if node["type"] == "attachment"]
        wait_for(lambda: self.uploaded(token, picture["id"]) == photo, timeout=20, what="the picture at the service")

        # The picture shows in the editor of the imported note.
        click(self.device, "document.querySelector('.main .card[aria-label=\"Beach photo\"]')")
        self.assertEqual(program.wait_page(
            "document.querySelector('.editor-panel .att-img img')?.naturalWidth || 0"), 3)

    @staticmethod
    def uploaded(token, file_id):
        try:
            return service_file(token, file_id)
        except OSError:
            return None

    def test_a_keep_takeout_comes_in_with_its_checklists_labels_colours_pins_archive_and_pictures(self):
        program = self.program
        self.sign_in(email=fresh_email("keep"))
        picture = small_png(rgb=(20, 90, 200))
        path = os.path.join(self.folder, "takeout-20240101T000000Z-001.zip")
        with open(path, "wb") as f:
            f.write(keep_takeout(picture))
        self.open_settings()
        self.import_file("Choose the Takeout zip", path,
                         " Imported 3 notes and 1 file. They sync to your other devices when you're online.")
        xdotool("key", "Escape")
        program.wait_page(f"!{SETTINGS}")

        # It reaches the service, where the other devices take it from; the sync that took it
        # there is over before the notes are looked at here.
        token = self.device.token()
        notes = notes_at_service(token, lambda notes: len(notes) == 3)
        fields = sorted((n["doc"]["title"], n["f"]["kind"]["v"], n["f"]["colour"]["v"], n["u"]["tags"]["v"],
                         n["u"]["pinned"]["v"], n["u"]["archived"]["v"], n["f"]["binned"]["v"]) for n in notes)
        self.assertEqual(fields, [
            ("Bike ride", "note", "darkblue", ["Outdoors"], False, True, False),
            ("Door code", "note", "default", [], False, False, False),
            ("Groceries", "list", "yellow", ["Home"], True, False, False)])
        [groceries] = [n for n in notes if n["doc"]["title"] == "Groceries"]
        self.assertEqual([(i["text"], i["checked"], i["indent"]) for i in groceries["doc"]["items"]],
                         [("Milk", False, 0), ("Eggs", True, 0)])

        program.wait_page("document.querySelector('button.sync')?.dataset.state === 'synced'")

        # Notes: the pinned checklist above the others, in its colour, with its open item; the
        # archived note is not here.
        shown = program.wait_page("""(() => {
          const cards = [...document.querySelectorAll('.main .card')];
          if (cards.length !== 2) return null;
          return {sections: [...document.querySelectorAll('.main h2.section')].map(h => h.textContent),
                  cards: cards.map(c => [c.getAttribute('aria-label'), c.dataset.colour, c.textContent])};
        })()""")
        self.assertEqual(shown["sections"], ["Pinned", "Others"])
        [(first, first_colour, first_text), (second, second_colour, second_text)] = shown["cards"]
        self.assertEqual((first, first_colour, second, second_colour),
                         ("Groceries", "yellow", "Door code", "default"))
        self.assertIn("Milk", first_text)
        self.assertNotIn("Eggs", first_text)
        self.assertIn("1 ticked item", first_text)
        self.assertIn("Side gate 4512", second_text)
        sidebar = program.evaluate("document.querySelector('nav.side').innerText").split("\n")
        self.assertIn("Home", sidebar)
        self.assertIn("Outdoors", sidebar)

        # Opened, the checklist has its open item and, unfolded, the ticked one, its label, and
        # Keep's time of its last edit (which syncing leaves alone).
        click(self.device, "document.querySelector('.main .card[aria-label=\"Groceries\"]')")
        click(self.device, "document.querySelector('.editor-panel .ticked-toggle')")
        opened = program.wait_page("""(() => {
          const items = [...document.querySelectorAll('.editor-panel .item')];
          return items.length === 2 ? {items: items.map(i => [i.querySelector('.item-text').value, i.querySelector('.item-check').checked]),
                                 chips: [...document.querySelectorAll('.editor-panel .chip, .editor-panel .edited')].map(c => c.textContent.trim())} : null;
        })()""")
        edited = datetime.datetime.fromtimestamp(1700000500)
        self.assertEqual(opened, {"items": [["Milk", False], ["Eggs", True]],
                                  "chips": ["Home", f"Edited {edited.day} {edited:%b %Y, %H:%M}"]})
        click(self.device, button_named("Close", "document.querySelector('.editor-panel .ed-foot')"))
        program.wait_page("!document.querySelector('.editor-panel')")

        # The archive holds the ride, in dark blue, with its lines and its picture.
        archive = "[...document.querySelectorAll('nav.side a')].find(e => e.textContent.trim() === 'Archive')"
        click(self.device, archive)
        # A click that a busy machine lost is given again (once, and said), so that what fails
        # below is the view and not the click.
        try:
            program.wait_page("location.hash === '#/archive'", timeout=10)
        except AssertionError:
            print(f"the Archive link's click did not take (at {program.evaluate('location.hash')!r}); clicking again")
            click(self.device, archive)
            program.wait_page("location.hash === '#/archive'")
        try:
            ride = program.wait_page("""(() => {
              const c = document.querySelector('.main .card[aria-label="Bike ride"]');
              const img = c?.querySelector('img.card-img');
              return c && img?.naturalWidth ? [c.dataset.colour, c.textContent, img.naturalWidth] : null;
            })()""", timeout=30)
        except AssertionError:
            shown = program.evaluate("""(() => [...document.querySelectorAll('.main .card')].map(c => {
              const img = c.querySelector('img.card-img');
              return [c.getAttribute('aria-label'), img && [img.getAttribute('src'), img.complete, img.naturalWidth]];
            }))()""")
            self.fail(f"the archive's ride with its picture never showed; its cards (label, [src, complete,"
                      f" width]) were {shown!r}")
        self.assertEqual(ride[0], "darkblue")
        self.assertIn("Forty miles", ride[1])
        self.assertIn("Tea at the top", ride[1])
        self.assertEqual(ride[2], 3)

if __name__ == "__main__":
    unittest.main()
