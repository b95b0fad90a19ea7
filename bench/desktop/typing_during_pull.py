"""Typing into the search box while a first pull takes notes in: real key events (xdotool, into
the focused window), each from the moment the key was sent to the page's paint after its input
was handled (requestAnimationFrame, then the task after it), both as wall-clock times. The keys
type a word and delete it again, one key every KEY_GAP_S, from the list's first drawing until
every note is stored."""
import subprocess
import time

import websocket

from lib import LIST_DRAWN, Figure, median_of
from harness import wait_for, windows_named  # noqa: E402 (lib puts the harness on the path)
from keystroke import MAIN_TITLE, quantile

KEY_GAP_S = 0.25
WORD = "words"
PROBE = r"""
(() => {
  if (window.__pullTyping) return 1;
  const painted = (window.__pullTyping = []);
  document.addEventListener('keydown', (event) => {
    if (!(event.target instanceof Element) || !event.target.matches('input.search')) return;
    requestAnimationFrame(() => setTimeout(() => painted.push(performance.timeOrigin + performance.now()), 0));
  }, true);
  const input = document.querySelector('input.search');
  input.focus();
  return document.activeElement === input ? 1 : 0;
})()"""


def keys():
    while True:
        yield from WORD
        yield from ["BackSpace"] * len(WORD)


def measure_while(desktop, pulled_yet):
    """Types while `pulled_yet()` answers false; answers the figures."""
    desktop.wait_page(LIST_DRAWN, timeout=300, interval=0.05)
    if not desktop.evaluate(PROBE):
        raise AssertionError("the search box did not take the focus")
    window = wait_for(lambda: windows_named(MAIN_TITLE), what="the main window")[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    sent = []
    for key in keys():
        if pulled_yet():
            break
        subprocess.run(["xdotool", "key", key], check=True)
        sent.append(time.time() * 1000)
        time.sleep(KEY_GAP_S)
    painted = wait_for(lambda: _painted(desktop, len(sent)), timeout=120, what=f"{len(sent)} keys painted")
    if len(painted) != len(sent):
        raise AssertionError(f"{len(painted)} keys were painted of {len(sent)} sent")
    answered = [p - s for p, s in zip(painted, sent)]
    return [
        Figure("search keystroke during the pull, sent to painted, median", median_of(answered), "ms", goal=100,
               note=f"{len(answered)} keys, 90th percentile {quantile(answered, 0.9):.0f} ms"),
        Figure("search keystroke during the pull, slowest", max(answered), "ms", goal=100),
    ]


def _painted(desktop, count):
    try:
        painted = desktop.evaluate("window.__pullTyping")
    except websocket.WebSocketTimeoutException:
        return None
    return painted if painted and len(painted) >= count else None
