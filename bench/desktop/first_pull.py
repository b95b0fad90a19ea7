"""First pull: from signing in on a device that has nothing to every note of the account in
the store with the cursor after them. Floor: the service's own time for the same pages plus
the same records put in page-sized transactions, in the same web view."""
import time

import websocket

from lib import Figure, SIGN_IN_SCREEN, database_of, page_bench, sign_in_page

PAGE = 200  # notes per pull page of the local service


def wait_pulled(desktop, database, cursor, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            if page_bench(desktop, f"cursor({database!r})") == cursor:
                return time.monotonic()
        except AssertionError:
            pass  # the page is reloading
        except websocket.WebSocketTimeoutException:
            pass  # the page is busy: on a loaded machine a pull can hold it for a while
        time.sleep(0.01)
    raise AssertionError(f"the store did not reach cursor {cursor} within {timeout} s")


def measure(bench, count, keep=False):
    sub, token = bench.account(count)
    database = database_of(sub)
    service_s, pages, cursor = bench.service.pull_all(token)
    desktop = bench.desktop()
    try:
        desktop.wait_page(SIGN_IN_SCREEN)
        start = time.monotonic()
        sign_in_page(desktop, token)
        pulled_s = wait_pulled(desktop, database, cursor, timeout=600) - start
        stored = page_bench(desktop, f"count({database!r}, 'notes')")
        if stored != count:
            raise AssertionError(f"the store holds {stored} of {count} notes")
        puts = page_bench(desktop, f"timePuts({database!r}, 'notes', {PAGE})")
        floor = service_s + puts["ms"] / 1000
        figure = Figure(f"first pull of {count} notes, sign-in to all stored", pulled_s, "s", floor, 1.5,
                        f"service {service_s:.2f} s for {pages} pages + puts {puts['ms'] / 1000:.2f} s")
    finally:
        desktop.stop()
    if keep:
        bench.pulled[count] = desktop.profile
    else:
        desktop.profile.remove()
    return [figure]
