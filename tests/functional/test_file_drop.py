"""Files dragged onto the main window from a file manager come to its page as a drop of files, as
in a browser; other drags stay as WebKit gives them, and the page gets no file that was not
dropped on it."""
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import urllib.parse

from file_drag import FileDrag, drag_pointer, window_origin
from harness import Profile, Program, wait_for, windows_named

# Time for a drop or a file chooser that should not come to arrive anyway.
SETTLE = 1.5
DROP_POINT = (300, 200)

# The page takes every drag and keeps what each drop brought, the files' contents too.
RECORD_DROPS = """(() => {
  window.drops = [];
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', async (e) => {
    e.preventDefault();
    const data = e.dataTransfer;
    const files = [...data.files];
    const drop = {types: [...data.types].filter((t) => t === 'Files' || t === 'text/uri-list'),
                  x: e.clientX, y: e.clientY,
                  addresses: data.types.includes('text/uri-list') ? data.getData('text/uri-list').trim() : null,
                  files: files.map((f) => [f.name, f.size, f.type])};
    drop.contents = await Promise.all(files.map((f) => f.text()));
    window.drops.push(drop);
  });
  return true;
})()"""
# A file input of the page's own over the whole page, taking files of the types ACCEPT; notes
# what it gets.
FILE_INPUT = """(() => {
  document.querySelector('#chooser')?.remove();
  const input = document.createElement('input');
  input.type = 'file';
  input.id = 'chooser';
  input.accept = ACCEPT;
  input.style.cssText = 'position:fixed;inset:0;width:100vw;height:100vh;z-index:99';
  window.asked = null;
  input.addEventListener('change', () => { window.asked = [...input.files].map((f) => f.name); });
  input.addEventListener('cancel', () => { window.asked = 'cancelled'; });
  document.body.append(input);
  return true;
})()"""


class FileDropTest(unittest.TestCase):
    def setUp(self):
        self.profile = Profile()
        self.addCleanup(self.profile.remove)
        self.program = Program(self.profile)
        self.addCleanup(self.program.stop)
        self.window = wait_for(lambda: windows_named("Marlix Notes"), what="the main window")[0]
        self.program.wait_page("document.readyState === 'complete'")
        self.program.evaluate(RECORD_DROPS)
        self.folder = tempfile.mkdtemp(prefix="marlix-drop-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.text = self.fixture("notes.txt", b"alpha")
        self.picture = self.fixture("two words.png", b"\x89PNG\r\n")
        self.subfolder = os.path.join(self.folder, "a folder")
        os.mkdir(self.subfolder)

    def fixture(self, name, contents):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(contents)
        return path

    def drop(self, items, hurried=False):
        """Drags the items from a file manager onto the page; answers what the page's drops got."""
        before = self.program.evaluate("window.drops.length")
        left, top = window_origin(self.window)
        drag = FileDrag(items)
        try:
            drag.drop_at(left + DROP_POINT[0], top + DROP_POINT[1], hurried)
        finally:
            drag.stop()
        time.sleep(SETTLE)
        return self.program.evaluate("window.drops")[before:]

    def test_what_the_page_gets_for_each_drag(self):
        x, y = DROP_POINT
        cases = [
            ("files from a file manager, in their order, a folder left out",
             [self.text, self.subfolder, self.picture], False,
             [{"types": ["Files"], "x": x, "y": y, "addresses": None,
               "files": [["notes.txt", 5, "text/plain"], ["two words.png", 6, "image/png"]],
               "contents": ["alpha", "\ufffdPNG\r\n"]}]),
            ("let go at once, before the page has seen the drag", [self.text], True,
             [{"types": ["Files"], "x": None, "y": None, "addresses": None, "files": [["notes.txt", 5, "text/plain"]],
               "contents": ["alpha"]}]),
            ("a folder alone: no drop", [self.subfolder], False, []),
            ("a link from a browser: its address, as before",
             ["https://example.test/page"], False,
             [{"types": ["text/uri-list"], "x": x, "y": y,
               "addresses": "https://example.test/page", "files": [], "contents": []}]),
        ]
        for name, items, hurried, expected in cases:
            with self.subTest(name):
                got = self.drop(items, hurried)
                for drop in got:
                    # WebKit rounds its own drop points; ours are exact. A drag let go at once
                    # drops where the drag source last told of, which may lag the pointer.
                    drop["x"], drop["y"] = (None, None) if hurried else (round(drop["x"]), round(drop["y"]))
                self.assertEqual(got, expected)

    def test_a_link_to_a_file_dragged_within_the_page_gives_it_no_file(self):
        address = "file://" + urllib.parse.quote(self.text)
        self.program.evaluate(f"""(() => {{
            const link = document.createElement('a');
            link.href = {json.dumps(address)};
            link.textContent = 'notes';
            link.style.cssText = 'position:fixed;left:20px;top:20px;width:200px;height:40px;display:block;z-index:99';
            document.body.append(link);
            return true; }})()""")
        left, top = window_origin(self.window)
        drag_pointer((left + 60, top + 40), (left + DROP_POINT[0], top + DROP_POINT[1]))
        time.sleep(SETTLE)
        # WebKit lets such a drag end with no drop at all; whatever it does, no file comes of it.
        self.assertEqual([drop for drop in self.program.evaluate("window.drops") if drop["files"]], [])

    def choose_files(self, accept):
        """Clicks a file input of the page's own with the real mouse (a page's own clicks open no
        chooser); answers the names of the windows that came up, but for the input's tooltip."""
        shown = visible_windows()
        self.program.evaluate(FILE_INPUT.replace("ACCEPT", json.dumps(accept)))
        subprocess.run(["xdotool", "mousemove", "--window", self.window, "200", "200", "click", "1"], check=True)
        time.sleep(SETTLE)
        names = [window_name(w) for w in visible_windows() if w not in shown]
        return [name for name in names if name != "Marlix Notes"]

    def test_a_page_gets_only_files_dropped_on_it_and_once(self):
        # The page learns how the shell hands over a drop's files, and asks for them again.
        self.program.evaluate("""(() => {
            const click = HTMLInputElement.prototype.click;
            HTMLInputElement.prototype.click = function () { window.seenAccept = this.accept; return click.call(this); };
            return true; })()""")
        self.assertEqual(len(self.drop([self.text])), 1)
        seen = self.program.evaluate("window.seenAccept")
        made_up = seen[:-4] + ("0000" if not seen.endswith("0000") else "1111")
        for accept in (seen, made_up):
            with self.subTest(accept=accept):
                # No files, nor a chooser in their place.
                self.assertEqual(self.choose_files(accept), [])
                self.assertIn(self.program.evaluate("window.asked"), (None, "cancelled"))

    def test_a_file_input_of_the_page_still_opens_the_chooser(self):
        self.assertEqual(self.choose_files(""), ["Select File"])


def window_name(window):
    return subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout.strip()


def visible_windows():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True, text=True)
    return sorted(w for w in out.stdout.split() if w)


if __name__ == "__main__":
    unittest.main()
