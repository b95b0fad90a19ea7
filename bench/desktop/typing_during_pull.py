"""Typing into the search box, or into a note's body in the editor, while a first pull takes notes
in: real key events (xdotool, into the focused window), each from the moment the key was sent to
the page's paint after its input was handled (requestAnimationFrame, then the task after it or
the next frame's start, whichever comes first), both as wall-clock times. The keys type a word
and delete it again, one key every KEY_GAP_S, from the list's first drawing until every note is
stored."""
import subprocess
import time

from lib import LIST_DRAWN, Figure, median_of
from harness import wait_for, windows_named  # noqa: E402 (lib puts the harness on the path)
from keystroke import MAIN_TITLE, quantile

KEY_GAP_S = 0.25
WORD = "words"
# The page's names of the keys that xdotool is given by their X names.
KEY_NAMES = {"BackSpace": "Backspace"}
PROBE = r"""
((target) => {
  if (window.__pullTyping) return 1;
  const painted = (window.__pullTyping = []);
  document.addEventListener('keydown', (event) => {
    if (!(event.target instanceof Element) || !event.target.closest(target)) return;
    const key = event.key;
    // The frame that drew the key has been painted by the task after it and by the next
    // frame's start, whichever comes first: WebKit runs a zero-delay timer after tasks already
    // queued, and a pull's can take it past the next frame (see the benchmark notes).
    requestAnimationFrame(() => {
      let seen = false;
      const done = () => {
        if (!seen) painted.push([key, performance.timeOrigin + performance.now()]);
        seen = true;
      };
      setTimeout(done, 0);
      requestAnimationFrame(done);
    });
  }, true);
  const input = document.querySelector(target);
  input.focus();
  return input.contains(document.activeElement) ? 1 : 0;
})"""
SEARCH_BOX = "input.search"
EDITOR_BODY = '.editor-panel .ProseMirror[contenteditable="true"]'
# Opens the first note of the list in the editor, as a click on its card does.
OPEN_FIRST = "(() => { const card = document.querySelector('#app main .card[data-id]'); card?.click(); return !!card; })()"


def keys():
    while True:
        yield from WORD
        yield from ["BackSpace"] * len(WORD)


def measure_while(desktop, pulled_yet, into="search"):
    """Types into the search box, or the editor (`into` "editor"), while `pulled_yet()` answers
    false; answers the figures."""
    desktop.wait_page(LIST_DRAWN, timeout=300, interval=0.05)
    target = SEARCH_BOX
    if into == "editor":
        if not desktop.evaluate(OPEN_FIRST):
            raise AssertionError("the list shows no card to open")
        desktop.wait_page(f"!!document.querySelector({EDITOR_BODY!r})", timeout=120, interval=0.05)
        target = EDITOR_BODY
    if not desktop.evaluate(f"{PROBE}({target!r})"):
        raise AssertionError(f"{target} did not take the focus")
    window = wait_for(lambda: windows_named(MAIN_TITLE), what="the main window")[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    sent = []
    for key in keys():
        if pulled_yet():
            break
        subprocess.run(["xdotool", "key", key], check=True)
        sent.append((KEY_NAMES.get(key, key), time.time() * 1000))
        time.sleep(KEY_GAP_S)
    # Settled: every key the page took has been painted by now.
    time.sleep(2.0)
    answered = matched(sent, desktop.evaluate("window.__pullTyping", timeout=120))
    if not answered:
        raise AssertionError(f"none of {len(sent)} keys reached the search box")
    return [
        Figure(f"{into} keystroke during the pull, sent to painted, median", median_of(answered), "ms", goal=100,
               note=f"{len(answered)} keys, 90th percentile {quantile(answered, 0.9):.0f} ms, "
                    f"{len(sent) - len(answered)} not seen"),
        Figure(f"{into} keystroke during the pull, slowest", max(answered), "ms", goal=100),
    ]


def matched(sent, painted):
    """Each painted key's time from its sending, matched in order by name: a key the page never
    saw (the focus elsewhere for a moment) is passed over rather than shifting the rest."""
    answered, at = [], 0
    for key, painted_at in painted:
        while at < len(sent) and sent[at][0] != key:
            at += 1
        if at == len(sent):
            break
        answered.append(painted_at - sent[at][1])
        at += 1
    return answered
