"""The grid while scrolled, in the program's own web view: 10,000 notes of one to eight
paragraphs pulled into a fresh profile, then the list scrolled as the Chromium benchmark does it
(the same page script): in steps of 60 % of the view to the bottom and back, by a jump to the
middle as a drag of the scroll bar does, and by a wheel's fling. Counts the cards in view whose
place or column changed between two looks (goal 0) and gives the frame times while scrolling
(median and 95th percentile) as a reference."""
import json
import os

from first_pull import wait_pulled
from lib import Figure, LIST_DRAWN, SIGN_IN_SCREEN, database_of, median_of, sign_in_page

STEADINESS = os.path.join(os.path.dirname(__file__), "..", "..", "client", "bench", "gridSteadiness.js")
# BENCH_GRID_WAYS names some of the ways only (steps and jump take minutes at 10,000 notes).
WAYS = tuple(os.environ.get("BENCH_GRID_WAYS", "steps jump fling").split())
# The size of the Chromium benchmark's page, so both scroll the same grid.
WINDOW = "window.resizeTo(1280, 860); [window.innerWidth, window.innerHeight]"


def percentile(samples, share):
    ordered = sorted(samples)
    return ordered[int(share * (len(ordered) - 1))]


def measure(bench, count):
    sub, token = bench.account(count, paragraphs=True)
    cursor = bench.service.pull_all(token)[2]
    desktop = bench.desktop()
    figures = []
    try:
        desktop.wait_page(SIGN_IN_SCREEN)
        sign_in_page(desktop, token)
        wait_pulled(desktop, database_of(sub), cursor, timeout=900)
        desktop.wait_page(LIST_DRAWN, timeout=120)
        size = desktop.evaluate(WINDOW)
        with open(STEADINESS, encoding="utf-8") as script:
            source = script.read()
        for way in WAYS:
            # Scrolling 10,000 notes takes minutes, longer than the inspector waits for one
            # answer: the result is left in the page and asked for until it is there.
            desktop.evaluate(f"{source}\nwindow.__gridSeen = null; window.__gridSteadiness({json.dumps(way)})"
                             ".then((seen) => { window.__gridSeen = seen; }); 1")
            desktop.wait_page("window.__gridSeen !== null", timeout=1800, interval=1)
            seen = desktop.evaluate("window.__gridSeen")
            moved, frames = seen["moved"], seen["frames"]
            figures.append(Figure(f"cards in view that moved while scrolled ({way})", len(moved), "", None, 0,
                                  f"{seen['looks']} looks; window {size[0]}x{size[1]}"
                                  + (f"; first: {moved[0]}" if moved else "")))
            figures.append(Figure(f"frame time while scrolled ({way}), median", median_of(frames), "ms", None, None,
                                  f"95th percentile {percentile(frames, 0.95):.1f} ms, {len(frames)} frames"))
    finally:
        desktop.remove()
    return figures
