"""Cached start: the program started again on a profile that holds the notes, from the page
being up (its entry module has run) to the note list drawn. Floor: `getAll` of the same records
in the same web view. Memory: PSS of every process once the list is drawn, beside the bare
program showing the same page, each measured the same way: settled, and again after a full
collection of the page's script heap. Then keystrokes into the search box over those notes."""
import json
import os
import time

from lib import (bare_program, Figure, LIST_DRAWN, database_of, median_of, page_bench, pss_by_mapping, pss_by_process,
                 smaps_total, web_process)

SETTLE_S = 2.0
# One start is one sample, and starts vary by tens of milliseconds: the figure is a median.
STARTS = 5
FLOORS_PER_START = 2
# The Chromium benchmark's typing script, so both measure the same thing. The words fit the notes
# the benchmarks seed: one matches every note, the others fewer and fewer.
SEARCH_TYPING = os.path.join(os.path.dirname(__file__), "..", "..", "client", "bench", "searchTyping.js")
SEARCH_WORDS = ["words", "note 12", "second", "paragraph of note 9", "find"]
PAGE_UP = "(() => { const n = performance.getEntriesByType('navigation')[0];" \
          " return {now: performance.now(), up: n ? n.domContentLoadedEventStart : 0," \
          " drawn: window.__listDrawn ?? null, painted: window.__listPainted ?? null}; })()"
# When the list first holds a card, taken by an observer the probe puts in the page as soon as
# the inspector reaches it (the page is listed there once its address is the program's own), as
# the Chromium benchmark's observer does from the page's start: drawing is synchronous, so the
# first notice after the cards came is the drawing's end. Answers whether it was in time.
WATCH_LIST = """(() => {
  const drawn = () => !!document.querySelector('#app main .card[data-id]');
  if (drawn()) return 'late';
  window.__listDrawn = null;
  new MutationObserver((_, observer) => {
    if (!drawn()) return;
    observer.disconnect();
    window.__listDrawn = performance.now();
    requestAnimationFrame(() => setTimeout(() => (window.__listPainted = performance.now())));
  }).observe(document, { childList: true, subtree: true });
  return 'watching';
})()"""


def filled_profile(bench, count):
    if count not in bench.pulled:
        import first_pull
        first_pull.measure(bench, count, keep=True)
    return bench.pulled[count]


def one_start(desktop):
    """The list's drawing in a program just started: (seconds from the page being up to drawn,
    whether the page's observer saw it, the page's times, seconds from the program's start to
    the probe seeing the list)."""
    watched = desktop.evaluate(WATCH_LIST)
    desktop.wait_page(LIST_DRAWN, timeout=120, interval=0.01)
    exec_s = time.monotonic() - desktop.started
    desktop.wait_page("window.__listPainted !== undefined || !window.__listDrawn")
    times = desktop.evaluate(PAGE_UP)
    # The observer's own time when it was in place before the cards came; else the moment the
    # probe saw them, which also holds whatever the page did after drawing.
    in_time = watched == "watching" and times["drawn"] is not None
    drawn_at = times["drawn"] if in_time else times["now"]
    # The page is up once its entry module has run; the client loads after it, while the notes
    # are read, so the page's own start counts too.
    return (drawn_at - times["up"]) / 1000, in_time, dict(times, drawn=drawn_at), exec_s


def painted_s(times):
    """Seconds from the page being up to the frame after the one that showed the list, when the
    page's observer saw it."""
    return None if times["painted"] is None else (times["painted"] - times["up"]) / 1000


def measure(bench, count, memory=True):
    sub, _ = bench.account(count)
    database = database_of(sub)
    profile = filled_profile(bench, count)
    figures = []
    starts, paints, floors, late = [], [], [], 0
    ours = None
    for run in range(STARTS):
        desktop = bench.desktop(profile)
        try:
            drawn_s, in_time, times, exec_s = one_start(desktop)
            starts.append(drawn_s)
            painted = painted_s(times)
            if painted is not None:
                paints.append(painted)
            late += 0 if in_time else 1
            if run == 0:
                first = (times, exec_s)
                # Memory before the floor: each floor read leaves a copy of every record behind
                # as garbage until the script heap is next collected, which an idle page may not
                # do for minutes (three of them once added some 190 MiB).
                ours = memory_figures(desktop.pid, desktop.program) if memory else None
            floors.extend(page_bench(desktop, f"timeGetAll({database!r}, 'notes')", timeout=600)["ms"] / 1000
                          for _ in range(FLOORS_PER_START))
            if run == STARTS - 1:
                records = page_bench(desktop, f"recordsSize({database!r}, 'notes')", timeout=600)["bytes"] / 2**20
                # The floor's reads just before left two copies of every record as garbage, which
                # a person's page does not hold: collected first, as the memory figures do.
                collect_garbage(desktop.program)
                time.sleep(1)
                figures.extend(search_keystrokes(desktop, count))
        finally:
            desktop.stop()
    times, exec_s = first
    seen = "all by the page's observer" if late == 0 else f"{late} by the probe, which came late"
    figures.insert(0, Figure(
        f"cached start, page up to {count} notes drawn, median", median_of(starts), "s", median_of(floors), 1.15,
        f"{STARTS} starts ({', '.join(f'{s:.2f}' for s in starts)}), drawn as seen {seen}; "
        f"painted {median_of(paints) if paints else float('nan'):.2f} s (median); first start: "
        f"page's start to drawn {times['drawn'] / 1000:.2f} s, to the probe seeing it {times['now'] / 1000:.2f} s, "
        f"start of the program to the probe seeing it {exec_s:.2f} s"))
    if ours:
        # Alone, as the program was: what the two share is split between them while both run.
        bare = bare_memory(bench)
        # The bare program's own measure holds at 10,000 notes; beyond, what the notes add is set
        # against their records' own size.
        goal = 1.25 if count <= 10_000 else None
        figures.append(Figure(f"PSS of all processes with {count} notes, settled", ours["pss"], "MiB",
                              bare["pss"], goal, f"{ours['detail']}; bare: {bare['detail']}"))
        figures.append(Figure(f"PSS with {count} notes after a full collection", ours["collected"], "MiB",
                              bare["collected"], goal,
                              f"anonymous memory {ours['anonymous']:.0f} MiB, bare {bare['anonymous']:.0f} MiB"))
        for state, key in (("settled", "pss"), ("after a full collection", "collected")):
            figures.append(Figure(f"memory above the bare program, {state}", ours[key] - bare[key], "MiB",
                                  records, 1.5, f"floor: the {count} records' own size"))
    return figures


def search_keystrokes(desktop, count):
    with open(SEARCH_TYPING, encoding="utf-8") as script:
        typed = desktop.evaluate(f"{script.read()}\nwindow.__searchTyping({json.dumps(SEARCH_WORDS)})",
                                 timeout=600)
    drawn = [k["drawn"] for k in typed["keystrokes"]]
    return [
        Figure(f"search keystroke over {count} notes, list redrawn, median", median_of(drawn), "ms", None, 16,
               f"laid out {median_of([k['laidOut'] for k in typed['keystrokes']]):.1f} ms, "
               f"slowest {max(drawn):.1f} ms, {len(drawn)} keystrokes"),
        Figure("unchanged redraw, median", median_of(typed["unchanged"]), "ms", None, 2,
               f"while searching {median_of(typed['unchangedSearch']):.2f} ms"),
    ]


def collect_garbage(program):
    """A full collection of the page's script heap."""
    try:
        program._call("Heap.gc", {})
    except KeyError:
        pass  # the collection answers an empty result, which the harness reads as missing


def memory_figures(pid, program):
    """PSS of all processes (MiB) settled, then settled after a full collection of the page's
    script heap, which tells live objects from garbage; and the anonymous memory after it (the
    heaps, not the files mapped), which other programs' use of the same libraries leaves alone,
    while that moves PSS by tens of MiB."""
    time.sleep(SETTLE_S)
    pss = smaps_total(pid) / 1024
    parts = ", ".join(f"{name} {kib / 1024:.0f}" for name, kib in pss_by_process(pid))
    web = web_process(pid)
    kinds = ", ".join(f"{name} {kib / 1024:.0f}" for name, kib in pss_by_mapping(web)) if web else ""
    collect_garbage(program)
    time.sleep(SETTLE_S)
    return {"pss": pss, "collected": smaps_total(pid) / 1024, "anonymous": smaps_total(pid, "Anonymous:") / 1024,
            "detail": f"MiB by process: {parts}; web process by kind: {kinds}"}


def bare_memory(bench):
    """The bare WebKitGTK program showing the same page, measured as the program is."""
    with bare_program(bench) as program:
        return memory_figures(program.proc.pid, program)
