"""Files dragged from a file manager onto the program's window, into the note open in its
editor: an image lands in the note, goes up to the notes service and shows on another device of
the account; a file over 25 MB is refused with the editor's message and nothing is added.

Run by scripts/desktop-e2e, which builds the program against the service's address and starts
the service.
"""
import base64
import json
import os
import shutil
import tempfile
import unittest

from desktop_client import (MAIN_TITLE, TOASTS, DesktopTestCase, fresh_email, needs_private_namespace,
                            service_file, wait_for, windows_named, xdotool)
from file_drag import FileDrag, window_origin

# 2 x 2 pixels.
PNG = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEklEQVR4nGP4z8DAwMDAwMDAAAAeAwHfVXJzSAAAAABJRU5ErkJggg==")
LIMIT = 26_214_400

PROSE = ".editor-panel .ProseMirror"
# The note's text, without the carets (and names) of others in the note.
NOTE_TEXT = (f"(() => {{ const body = document.querySelector('{PROSE}').cloneNode(true);"
             " body.querySelectorAll('.collaboration-carets__caret').forEach((caret) => caret.remove());"
             " return body.textContent; })()")
IMAGE_SHOWN = (f"(() => {{ const img = document.querySelector('{PROSE} .att-img img');"
               " return !!img && img.src.startsWith('blob:') && img.complete && img.naturalWidth === 2; })()")
# The note's files as this device stores them.
STORED_FILES = """(async () => {
  const { sub } = JSON.parse(localStorage.getItem('marlix-notes-me') ?? '{}');
  const db = await new Promise((resolve, reject) => {
    const request = indexedDB.open(`marlix-notes-${sub}`);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  try {
    const records = await new Promise((resolve, reject) => {
      const request = db.transaction('files').objectStore('files').index('byNote').getAll(NOTE);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    return records.map((r) => ({ id: r.id, name: r.name, mime: r.mime, size: r.size, uploaded: r.uploaded }));
  } finally {
    db.close();
  }
})()"""


@needs_private_namespace
class FilesTest(DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix="marlix-e2e-files-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def fixture(self, name, contents=b"", size=None):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(contents)
            if size is not None:
                f.truncate(size)
        return path

    def drop_on_editor(self, path):
        """Drags the file from a file manager onto the end of the open note's text."""
        drag = FileDrag([path])
        try:
            box = self.program.evaluate(
                f"(() => {{ const r = document.querySelector('{PROSE}').getBoundingClientRect();"
                " return [r.right, r.bottom]; })()")
            left, top = window_origin(wait_for(lambda: windows_named(MAIN_TITLE), what="the main window")[0])
            asked = drag.drop_at(left + int(box[0]) - 8, top + int(box[1]) - 6)
        finally:
            drag.stop()
        self.assertIn("text/uri-list", asked)

    def stored_files(self, note_id, program=None):
        return (program or self.program).evaluate(STORED_FILES.replace("NOTE", json.dumps(note_id)),
                                                  await_promise=True)

    def test_a_dropped_image_goes_into_the_note_up_to_the_service_and_to_another_device(self):
        email = fresh_email("files")
        self.sign_in(email=email)
        program = self.program
        xdotool("windowfocus", "--sync", wait_for(lambda: windows_named(MAIN_TITLE), what="the main window")[0])
        program.evaluate("document.querySelector('.composer-main').click(), true")
        self.wait_focus(".editor-panel .ed-title")
        xdotool("type", "--delay", "20", "Holiday")
        xdotool("key", "Return")
        self.wait_focus(PROSE)
        xdotool("type", "--delay", "20", "Look:")
        note_id = program.wait_page(f"{NOTE_TEXT} === 'Look:' && location.hash.replace('#/note/', '')")

        # Over the limit by one byte: refused, with nothing stored and nothing placed.
        self.drop_on_editor(self.fixture("film.mov", size=LIMIT + 1))
        toasts = program.wait_page(f"(() => {{ const t = {TOASTS}; return t.length ? t : null; }})()")
        self.assertEqual([t["text"] for t in toasts], ["film.mov is over 25 MB, so can't be added."])
        # Nor the file's address in its place.
        self.assertEqual(program.evaluate(NOTE_TEXT), "Look:")
        self.assertEqual(program.evaluate(f"document.querySelectorAll('{PROSE} .att').length"), 0)
        self.assertEqual(self.stored_files(note_id), [])

        self.drop_on_editor(self.fixture("beach.png", PNG))
        program.wait_page(IMAGE_SHOWN)
        self.assertEqual(program.evaluate(NOTE_TEXT), "Look:")
        stored = wait_for(lambda: [f for f in self.stored_files(note_id) if f["uploaded"]], timeout=20,
                          what="the image uploaded")
        self.assertEqual([{k: f[k] for k in ("name", "mime", "size")} for f in stored],
                         [{"name": "beach.png", "mime": "image/png", "size": len(PNG)}])
        self.assertEqual(service_file(self.device.token(), stored[0]["id"]), PNG)

        # Another device signing in to the account gets the note and shows the image.
        other = self.add_device()
        other.sign_in(email=email)
        other.program.wait_page("[...document.querySelectorAll('.main .card')].some(c => c.textContent.includes('Holiday'))"
                                f" && (location.hash = '#/note/{note_id}')")
        other.program.wait_page(IMAGE_SHOWN, timeout=30)
        self.assertEqual(other.program.evaluate(NOTE_TEXT), "Look:")


if __name__ == "__main__":
    unittest.main()
