"""Cached start: the program started again on a profile that holds the notes, from the page
being up (its entry module has run) to the note list drawn. Floor: `getAll` of the same records
in the same web view. Memory: PSS of every process once the list is drawn, beside the bare
program showing the same page. Then keystrokes into the search box over those notes."""
import json
import os
import time

from lib import (drain, Figure, LIST_DRAWN, database_of, median_of, page_bench, pss_by_mapping, pss_by_process,
                 smaps_total, web_process)
import harness  # noqa: E402 (lib puts the functional tests' folder on the path)
from harness import Profile  # noqa: E402

SETTLE_S = 2.0
# The Chromium benchmark's typing script, so both measure the same thing. The words fit the notes
# the benchmarks seed: one matches every note, the others fewer and fewer.
SEARCH_TYPING = os.path.join(os.path.dirname(__file__), "..", "..", "client", "bench", "searchTyping.js")
SEARCH_WORDS = ["words", "note 12", "second", "paragraph of note 9", "find"]
PAGE_UP = "(() => { const n = performance.getEntriesByType('navigation')[0];" \
          " return {now: performance.now(), up: n ? n.domContentLoadedEventStart : 0}; })()"
# The bare program has no bridge and no account: its page is settled once the client has put
# its own screen in place of the boot splash.
BARE_READY = "!!(document.getElementById('app') && !document.querySelector('#app > .boot'))"


def filled_profile(bench, count):
    if count not in bench.pulled:
        import first_pull
        first_pull.measure(bench, count, keep=True)
    return bench.pulled[count]


def measure(bench, count, memory=True):
    sub, _ = bench.account(count)
    database = database_of(sub)
    profile = filled_profile(bench, count)
    desktop = bench.desktop(profile)
    figures = []
    try:
        desktop.wait_page(LIST_DRAWN, timeout=120, interval=0.01)
        times = desktop.evaluate(PAGE_UP)
        drawn_s = (times["now"] - times["up"]) / 1000
        exec_s = time.monotonic() - desktop.started
        # Memory before the floor's reads, whose records would otherwise lie about as garbage.
        if memory:
            time.sleep(SETTLE_S)
            pss = smaps_total(desktop.pid) / 1024
            parts = ", ".join(f"{name} {kib / 1024:.0f}" for name, kib in pss_by_process(desktop.pid))
            web = web_process(desktop.pid)
            kinds = ", ".join(f"{name} {kib / 1024:.0f}" for name, kib in pss_by_mapping(web)) if web else ""
            # What a full collection of the script heap gives back tells live objects from garbage.
            collected = f"{full_collection_pss(desktop):.0f}"
            figures.append(Figure(f"PSS of all processes with {count} notes", pss, "MiB", bare_pss(bench), 1.25,
                                  f"MiB by process: {parts}; web process by kind: {kinds}; "
                                  f"all after a full collection {collected}"))
        floors = [page_bench(desktop, f"timeGetAll({database!r}, 'notes')")["ms"] for _ in range(3)]
        floor_s = sorted(floors)[1] / 1000
        figures.insert(0, Figure(f"cached start, page up to {count} notes drawn", drawn_s, "s", floor_s, 1.15,
                                 f"start of the program to drawn {exec_s:.2f} s"))
        figures.extend(search_keystrokes(desktop, count))
    finally:
        desktop.stop()
    return figures


def search_keystrokes(desktop, count):
    with open(SEARCH_TYPING, encoding="utf-8") as script:
        typed = desktop.evaluate(f"{script.read()}\nwindow.__searchTyping({json.dumps(SEARCH_WORDS)})")
    drawn = [k["drawn"] for k in typed["keystrokes"]]
    return [
        Figure(f"search keystroke over {count} notes, list redrawn, median", median_of(drawn), "ms", None, 16,
               f"laid out {median_of([k['laidOut'] for k in typed['keystrokes']]):.1f} ms, "
               f"slowest {max(drawn):.1f} ms, {len(drawn)} keystrokes"),
        Figure("unchanged redraw, median", median_of(typed["unchanged"]), "ms", None, 2,
               f"while searching {median_of(typed['unchangedSearch']):.2f} ms"),
    ]


def full_collection_pss(desktop):
    """PSS of all processes (MiB) once the page's script heap has been collected in full."""
    try:
        desktop.program._call("Heap.gc", {})
    except KeyError:
        pass  # the collection answers an empty result, which the harness reads as missing
    time.sleep(SETTLE_S)
    return smaps_total(desktop.pid) / 1024


def bare_pss(bench):
    """The bare WebKitGTK program showing the same page, settled."""
    profile = Profile()
    harness.BINARY = bench.bare_binary
    program = harness.Program(profile)
    drain(program.proc)
    try:
        program.connect()
        harness.wait_for(lambda: program.evaluate(BARE_READY), timeout=60, what="the bare program's page")
        time.sleep(SETTLE_S)
        return smaps_total(program.proc.pid) / 1024
    finally:
        program.stop()
        profile.remove()
