"""Reminders: one set with the note's own reminder control, by real clicks and keys, comes due a
few seconds later as a desktop notification and a toast whose "Open" brings the note back into
the editor.

Run by scripts/desktop-e2e, which builds the program against the service's address and starts
the service.
"""
import datetime
import json
import time
import unittest

from desktop_client import (TOASTS, DesktopTestCase, bring_forward, button_named, click, fresh_email,
                            needs_private_namespace, xdotool)
from desktop import StandIn

TITLE = "Call the plumber"
PANEL_TITLE = "document.querySelector('.editor-panel .ed-title')?.value || null"
# Typing the time takes a moment: the reminder is set for a minute that starts at least this
# far ahead of now, so it is still ahead when "Save" is clicked.
LEAD = 8


def next_whole_minute(lead=LEAD):
    """The first local minute that starts at least `lead` seconds from now."""
    soon = datetime.datetime.now() + datetime.timedelta(seconds=lead)
    return soon.replace(second=0, microsecond=0) + datetime.timedelta(minutes=1 if soon.second else 0)


def type_date_and_time(when):
    """Types a date and time into the focused date-and-time field part by part, as its fields
    take them here: month, day, year, hour (of 24) and minute, the right arrow between them."""
    for part in (f"{when.month:02d}", f"{when.day:02d}", f"{when.year:04d}", f"{when.hour:02d}", f"{when.minute:02d}"):
        xdotool("type", "--delay", "30", part)
        xdotool("key", "Right")


@needs_private_namespace
class RemindersTest(DesktopTestCase):
    def test_a_reminder_set_in_the_note_comes_due_as_a_notification_and_a_toast_that_opens_it(self):
        notifications = StandIn("notification_service.py")
        self.addCleanup(notifications.stop)
        program = self.program
        self.sign_in(email=fresh_email("reminders"))
        bring_forward(self.device)
        click(self.device, "document.querySelector('.composer-main')")
        self.wait_focus(".editor-panel .ed-title")
        xdotool("type", "--delay", "15", TITLE)
        xdotool("key", "Return")
        self.wait_focus(".editor-panel .ProseMirror")
        xdotool("type", "--delay", "15", "About the boiler")
        # Keys still on their way would land in the body whatever has the focus by then.
        program.wait_page("document.querySelector('.editor-panel .ProseMirror').textContent === 'About the boiler'")
        note_id = program.wait_page("location.hash.startsWith('#/note/') && location.hash.slice('#/note/'.length)")

        click(self.device, "document.querySelector('.editor-panel button[aria-label=\"Remind me\"]')")
        field = "document.querySelector('.reminder-box input[aria-label=\"Date and time\"]')"
        # The box opens with its first time offered in focus; Tab goes on past the others
        # to the field (a click there would open its calendar instead).
        presets = program.wait_page("document.querySelectorAll('.reminder-box .menu-item').length || null")
        self.wait_focus(".reminder-box .menu-item")
        for _ in range(presets):
            xdotool("key", "Tab")
        self.wait_focus(".reminder-box input[aria-label=\"Date and time\"]")
        due = next_whole_minute()
        type_date_and_time(due)
        typed = due.strftime("%Y-%m-%dT%H:%M")
        try:
            program.wait_page(f"{field}.value === {json.dumps(typed)}", timeout=5)
        except AssertionError:
            self.assertEqual(program.evaluate(f"{field}.value"), typed)
            raise
        click(self.device, button_named("Save", "document.querySelector('.reminder-box')"))
        set_toast = program.wait_page(
            f"(() => {{ const t = {TOASTS}.find(t => t.text.startsWith('Reminder set for ')); return t || null; }})()")
        self.assertIsNone(set_toast["action"])
        self.assertLess(datetime.datetime.now(), due, "the time passed while it was typed")
        # The note shows the same time on its reminder chip.
        label = set_toast["text"][len("Reminder set for "):]
        self.assertIn(label, program.wait_page(
            "(() => { const c = [...document.querySelectorAll('.editor-panel .chip')]"
            ".map(c => c.textContent.trim()); return c.length ? c : null; })()"))
        click(self.device, button_named("Close", "document.querySelector('.editor-panel .ed-foot')"))
        program.wait_page("!document.querySelector('.editor-panel')")

        wait = (due - datetime.datetime.now()).total_seconds()
        record = notifications.wait_record(timeout=wait + 20)
        self.assertGreaterEqual(time.time() + 1, due.timestamp(), "the notification came before its time")
        self.assertEqual((record["summary"], record["body"]), (TITLE, "Reminder from Marlix Notes"))
        toast = program.wait_page(
            f"(() => {{ const t = {TOASTS}.find(t => t.text.startsWith('Reminder: ')); return t || null; }})()")
        self.assertEqual(toast, {"text": f"Reminder: {TITLE}", "action": "Open"})

        click(self.device, "document.querySelector('.toast-act')")
        self.assertEqual(program.wait_page(PANEL_TITLE), TITLE)
        self.assertEqual(program.evaluate("location.hash"), f"#/note/{note_id}")
        self.assertIn("About the boiler", program.evaluate(
            "document.querySelector('.editor-panel .ProseMirror').textContent"))
        # The service's own word about the same reminder, which comes about now, shows nothing more.
        self.assertEqual(len(notifications.records(settle=2)), 1)
        fired = json.loads(program.evaluate("localStorage.getItem('marlix-notes-fired')"))
        self.assertEqual(list(fired), [f"{note_id}@{due.astimezone(datetime.timezone.utc).isoformat(timespec='milliseconds').replace('+00:00', 'Z')}"])


if __name__ == "__main__":
    unittest.main()
