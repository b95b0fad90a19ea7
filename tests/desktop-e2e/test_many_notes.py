"""Many notes arriving at once: a pull page of new notes is read in the client's take-in worker
in the real program (WebKitGTK, served from the app's own scheme under its content policy), and
every note lands with its title, findable by search.

Run by scripts/desktop-e2e, which builds the program against the service's address and starts
the service.
"""
import json
import unittest

from desktop_client import (DesktopTestCase, fresh_email, inspector_call, needs_private_namespace,
                            other_device_token, push_updates, title_updates, wait_for)

COUNT = 60  # above the least number of new notes that the client hands to its worker
SEARCH = "document.querySelector('input[type=search]')"
FOUND = "[...document.querySelectorAll('.main .card')].map(c => c.ariaLabel)"


@needs_private_namespace
class ManyNotesTest(DesktopTestCase):
    def test_a_page_of_new_notes_is_read_in_the_worker_and_every_note_lands(self):
        email = fresh_email("many")
        self.sign_in(email=email)
        program = self.program
        program.evaluate("1")  # connects
        events = []
        inspector_call(program, "Worker.enable", {}, events)
        titles = [f"Harbour {n:02d}" for n in range(COUNT)]
        push_updates(other_device_token(email), title_updates(*titles))

        created = []

        def workers():
            # Each call on this connection keeps the events that came meanwhile. With the
            # inspector's worker domain on, a new worker waits for the inspector to let it run.
            inspector_call(program, "Runtime.evaluate", {"expression": "1"}, events)
            while events:
                event = events.pop(0)
                if event.get("method") == "Worker.workerCreated":
                    created.append(event["params"]["url"])
                    inspector_call(program, "Worker.initialized", {"workerId": event["params"]["workerId"]}, events)
            return created
        wait_for(lambda: any("/assets/worker-" in url for url in workers()), timeout=30,
                 what="the take-in worker to start")

        # The search text was read in the worker: every note is found by its own title.
        for title in (titles[0], titles[37], titles[-1]):
            program.evaluate(f"(() => {{ const s = {SEARCH}; s.value = {json.dumps(title)};"
                             " s.dispatchEvent(new Event('input', {bubbles: true})); return true; })()")
            wait_for(lambda: program.evaluate(FOUND) == [title], timeout=20, what=f"only {title!r} found")


if __name__ == "__main__":
    unittest.main()
