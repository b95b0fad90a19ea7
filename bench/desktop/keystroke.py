"""Typing in the desktop program: real key events (xdotool, into the focused window) at the end
of a note of 100,000 characters typed in 5,000 transactions, each from the key event's own time
to the frame after the one that drew it (requestAnimationFrame, then the task after it), median
and 99th percentile; and opening that note, from the click on its card to the editable panel
painted. The note comes from another device of an account of its own, typed as the Chromium
benchmark types its note."""
import json
import subprocess
import time

from lib import HERE, LIST_DRAWN, ROOT, SIGN_IN_SCREEN, Figure, sign_in_page
from harness import wait_for, windows_named  # noqa: E402 (lib puts the harness on the path)

KEYS = 300
OPENS = 10
MAIN_TITLE = "Marlix Notes"

# Pushes one note, its body typed as the Chromium benchmark types it, as another device would.
# Prints the note's id.
SEED = r"""
import { createRequire } from 'node:module';
import { join } from 'node:path';
const [root, origin, token] = process.argv.slice(1);
const { pushedNote } = await import(join(root, 'client', 'bench', 'pushedNote.mjs'));
const Y = createRequire(join(root, 'client', 'package.json'))('yjs');
const doc = new Y.Doc();
doc.getText('title').insert(0, 'Long note');
const body = doc.getXmlFragment('body');
let text;
for (let i = 0; i < 5000; i++) {
  doc.transact(() => {
    if (!text || i % 50 === 0) {
      const paragraph = new Y.XmlElement('paragraph');
      text = new Y.XmlText();
      paragraph.insert(0, [text]);
      body.push([paragraph]);
    }
    text.insert(text.length, 'lorem ipsum dolor ab');
  });
}
const note = pushedNote(Buffer.from(Y.encodeStateAsUpdate(doc)).toString('base64'), Date.now());
const response = await fetch(`${origin}/api/sync`, {
  method: 'POST',
  headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
  body: JSON.stringify({ notebooks: [], notes: [note] }),
});
const reply = await response.json();
if (!response.ok || reply.ok.length !== 1) throw new Error(`the service answered ${response.status}`);
console.log(note.id);
"""

# The page's probes: key to next paint for each key typed in the editor, and a click on a card
# to the paint after the editor became editable. Nothing here changes what the page does.
PROBES = r"""
(() => {
  if (window.__typing) return 1;
  const typing = (window.__typing = { key: [], open: [] });
  const afterPaint = (done) => requestAnimationFrame(() => setTimeout(done, 0));
  // WebKit's event times can run ahead of the page's clock: such a time counts as now.
  const startOf = (event) => Math.min(event.timeStamp, performance.now());
  document.addEventListener('keydown', (event) => {
    if (!(event.target instanceof Element) || !event.target.closest('.ProseMirror')) return;
    const start = startOf(event);
    afterPaint(() => typing.key.push(performance.now() - start));
  }, true);
  const EDITABLE = '.editor-panel .ProseMirror[contenteditable="true"]';
  document.addEventListener('click', (event) => {
    if (!(event.target instanceof Element) || !event.target.closest('.card[data-id]')) return;
    const start = startOf(event);
    const watch = new MutationObserver(() => {
      if (!document.querySelector(EDITABLE)) return;
      watch.disconnect();
      afterPaint(() => typing.open.push(performance.now() - start));
    });
    watch.observe(document.body, { childList: true, subtree: true, attributes: true });
  }, true);
  return 1;
})()
"""

CARET_AT_END = """(() => {
  const editor = document.querySelector('.editor-panel .ProseMirror');
  editor.focus();
  const selection = getSelection();
  selection.selectAllChildren(editor.lastElementChild);
  selection.collapseToEnd();
  return document.activeElement === editor;
})()"""


def quantile(samples, q):
    ordered = sorted(samples)
    at = (len(ordered) - 1) * q
    low = int(at)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (at - low)


def seed_long_note(service, token):
    out = subprocess.run(["node", "--input-type=module", "-e", SEED, ROOT, service.origin, token],
                         check=True, capture_output=True, text=True, cwd=HERE)
    return out.stdout.strip()


def close_panel(desktop):
    desktop.evaluate("[...document.querySelectorAll('.editor-panel .ed-foot button')]"
                     ".find(b => b.textContent === 'Close')?.click(), 1")
    desktop.wait_page("!document.querySelector('.editor-panel')")


def measure(bench):
    # An account of its own: the run's last use of an empty one, which then holds this note.
    _, token = bench.account(0)
    note = seed_long_note(bench.service, token)
    card = f".card[data-id={json.dumps(note)}]"
    desktop = bench.desktop()
    try:
        desktop.wait_page(SIGN_IN_SCREEN)
        sign_in_page(desktop, token)
        desktop.wait_page(LIST_DRAWN, timeout=120)
        desktop.wait_page(f"!!document.querySelector({json.dumps(card)})", timeout=120)
        desktop.evaluate(PROBES)
        window = wait_for(lambda: windows_named(MAIN_TITLE), what="the main window")[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
        # Settled: the first pull's work is done before anything is timed.
        time.sleep(2.0)
        for i in range(OPENS):
            if i:
                close_panel(desktop)
                time.sleep(0.3)
            desktop.evaluate(f"document.querySelector({json.dumps(card)}).click(), 1")
            desktop.wait_page(f"window.__typing.open.length >= {i + 1}", timeout=60, interval=0.02)
        if not desktop.wait_page(CARET_AT_END):
            raise AssertionError("the editor did not take the focus")
        time.sleep(0.5)
        for i in range(KEYS):
            subprocess.run(["xdotool", "key", "space" if i % 7 == 6 else "a"], check=True)
            desktop.wait_page(f"window.__typing.key.length >= {i + 1}", timeout=60, interval=0.005)
        samples = desktop.evaluate("window.__typing")
        typed = desktop.evaluate("document.querySelector('.editor-panel .ProseMirror').textContent.length")
        if typed < 100_000 + KEYS:
            raise AssertionError(f"the note holds {typed} characters after {KEYS} keys")
        close_panel(desktop)
    finally:
        desktop.remove()
    keys, opens = samples["key"], samples["open"]
    label = "end of a 100,000-character note"
    return [
        Figure(f"key to next paint, {label}, median", quantile(keys, 0.5), "ms", goal=16),
        Figure(f"key to next paint, {label}, 99th percentile", quantile(keys, 0.99), "ms", goal=33,
               note=f"{len(keys)} keys, longest {max(keys):.0f} ms"),
        Figure("opening that note: click to editable and painted, median", quantile(opens, 0.5), "ms",
               goal=150, note=f"{len(opens)} openings"),
    ]
