"""First pull: on a device that has nothing, from the pull's first request to every note of the
account in the store with the cursor after them. Floor: the service's own time for the same
pages plus the same records put in page-sized transactions, in the same web view. The page start
that signing in makes (the sign-in screen reloads the page) comes before the first request and
is printed apart, beside the bare program's start of the same page."""
import time

import websocket

from lib import Figure, SIGN_IN_SCREEN, bare_program, database_of, page_bench, sign_in_page

PAGE = 200  # notes per pull page of the local service

# The page's own marks: its navigation's start as a wall-clock time (ms), its entry module run
# and the pull's first request (ms after the navigation's start).
PAGE_MARKS = """(() => {
  const navigation = performance.getEntriesByType('navigation')[0];
  const pulls = performance.getEntriesByType('resource').filter((e) => e.name.includes('/api/sync?since='));
  return {
    origin: performance.timeOrigin,
    up: navigation ? navigation.domContentLoadedEventStart : null,
    firstRequest: pulls.length ? Math.min(...pulls.map((e) => e.startTime)) : null,
  };
})()"""


# The sync button's state; and when it last turned "synced", by the page's clock, which a run
# does once its pull's writes have committed: an observer put in place on the page's first look.
SYNC_STATE = """(() => {
  const button = () => document.querySelector('[data-state]');
  if (window.__syncedAt === undefined) {
    window.__syncedAt = null;
    new MutationObserver(() => {
      if (button()?.dataset.state === 'synced') window.__syncedAt ??= performance.now();
      else window.__syncedAt = null;
    }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-state'] });
  }
  return button()?.dataset.state ?? null;
})()"""


def all_stored(desktop, database, cursor, count=None):
    """Whether a run has ended with the pull stored: the store holds the service's `cursor`; or,
    with `count`, every one of the notes. A note typed into during the pull moves the service's
    cursor past the one it had, as the program sends the note's changes, and keeps a run
    following the last while the typing goes on."""
    if count is not None:
        return page_bench(desktop, f"count({database!r}, 'notes')") == count
    return desktop.evaluate(SYNC_STATE) == "synced" and page_bench(desktop, f"cursor({database!r})") == cursor


def wait_pulled(desktop, database, cursor, timeout, count=None):
    """Waits for the pull to be stored (see `all_stored`) and the runs to have ended; answers the
    wall-clock time it was stored. The store is read only once a run has ended: a read of the
    cursor every few milliseconds would be a transaction beside each of the pull's writes, which
    share its store, and hold them up."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            if desktop.evaluate(SYNC_STATE) == "synced":
                seen = time.time()
                if all_stored(desktop, database, cursor, count):
                    marks = desktop.evaluate("[performance.timeOrigin, window.__syncedAt ?? null]")
                    return (marks[0] + marks[1]) / 1000 if marks[1] is not None else seen
        except AssertionError:
            pass  # the page is reloading
        except websocket.WebSocketTimeoutException:
            pass  # the page is busy: on a loaded machine a pull can hold it for a while
        time.sleep(0.01)
    raise AssertionError(f"the store did not reach cursor {cursor} within {timeout} s")


def bare_page_up(bench):
    """Milliseconds from the bare program's navigation to its page's entry module run."""
    with bare_program(bench) as program:
        return program.evaluate(PAGE_MARKS)["up"]


def signed_in_and_pulled(bench, token, database, cursor, during=None, count=None):
    """Signs a fresh program in and waits for its first pull; answers (the program, wall-clock
    time of the sign-in, of all stored, and the page's marks). `during(desktop, reached)`, when
    given, runs while the pull goes on (`reached()` tells when it has ended) and answers its
    figures, kept in the marks under "during". With `count`, the pull has ended once the store
    holds that many notes (see `all_stored`)."""
    desktop = bench.desktop()

    def reached():
        try:
            return all_stored(desktop, database, cursor, count)
        except (AssertionError, websocket.WebSocketTimeoutException):
            return False

    try:
        desktop.wait_page(SIGN_IN_SCREEN)
        signed_in = time.time()
        sign_in_page(desktop, token)
        measured = during(desktop, reached) if during else None
        pulled = wait_pulled(desktop, database, cursor, timeout=1800, count=count)
        marks = desktop.evaluate(PAGE_MARKS)
    except BaseException:
        desktop.remove()
        raise
    marks["during"] = measured
    return desktop, signed_in, pulled, marks


def measure(bench, count, keep=False, during=None, edits=False):
    """The first pull of `count` notes; `during` as `signed_in_and_pulled` has it, `edits` when it
    types into a note."""
    sub, token = bench.account(count)
    database = database_of(sub)
    service_s, pages, cursor = bench.service.pull_all(token)
    desktop, signed_in, pulled, marks = signed_in_and_pulled(bench, token, database, cursor, during,
                                                             count if edits else None)
    extra = []
    try:
        stored = page_bench(desktop, f"count({database!r}, 'notes')", timeout=600)
        if stored != count:
            raise AssertionError(f"the store holds {stored} of {count} notes")
        puts = page_bench(desktop, f"timePuts({database!r}, 'notes', {PAGE})", timeout=600)
        if marks["firstRequest"] is None:
            raise AssertionError("the page lists no pull request")
        first_request = (marks["origin"] + marks["firstRequest"]) / 1000
        floor = service_s + puts["ms"] / 1000
        bare_up = bare_page_up(bench)
        figure = Figure(
            f"first pull of {count} notes, first request to all stored", pulled - first_request, "s", floor, 1.5,
            f"service {service_s:.2f} s for {pages} pages + puts {puts['ms'] / 1000:.2f} s; before it, the page "
            f"start signing in makes: sign-in to the pull's first request {first_request - signed_in:.2f} s, its "
            f"navigation to page up {marks['up'] / 1000:.2f} s and to the first request "
            f"{marks['firstRequest'] / 1000:.2f} s, the bare program's page up {bare_up / 1000:.2f} s; "
            f"sign-in to all stored {pulled - signed_in:.2f} s")
        if marks["during"]:
            # The keys' own redraws hold the pull back: its time is the load's, not a figure.
            figure.goal = None
            figure.name = f"first pull of {count} notes with the keys typed"
            extra = marks["during"]
    finally:
        desktop.stop()
    if keep:
        bench.pulled[count] = desktop.profile
    else:
        desktop.profile.remove()
    return [figure, *extra]
