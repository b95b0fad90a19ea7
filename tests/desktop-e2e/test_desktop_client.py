"""The real program with its real client against the local notes service over HTTPS: the client
boots in the main window, signs in through the sign-in window on the service's own account
pages, lands in the library and tells the shell it is ready.

Run by scripts/desktop-e2e, which builds the program against the service's address and starts
the service.
"""
import datetime
import json
import unittest

from desktop_client import (ACCOUNT, MAIN_TITLE, SERVICE, SIGN_IN_BUTTON, SIGN_IN_SCREEN, SIGN_IN_TITLE, TOASTS,
                            DesktopTestCase, ShellCalls, needs_private_namespace, push_note, toast_reached, wait_for,
                            windows_named, xdotool)
from desktop import StandIn

COOKIE_SITES = """[...document.querySelectorAll('.qcb-modal details.qcb-site')].map(d => ({
  label: d.querySelector('summary').firstChild.textContent, open: d.open,
  badge: !!d.querySelector('.qcb-here')}))"""


@needs_private_namespace
class DesktopClientTest(DesktopTestCase):
    def test_signs_in_through_the_account_pages_and_lands_in_the_library(self):
        program = self.program
        program.wait_page(SIGN_IN_SCREEN, timeout=30)
        calls = ShellCalls(program)
        self.assertEqual(windows_named(SIGN_IN_TITLE), [])

        program.evaluate("[...document.querySelectorAll('button')]"
                         f".find(b => b.textContent === {json.dumps(SIGN_IN_BUTTON)}).click()")
        wait_for(lambda: windows_named(SIGN_IN_TITLE), timeout=20, what="the sign-in window")
        # The client is not ready before it has an account to show.
        sent = calls.names()
        self.assertIn("sign_in", sent)
        self.assertNotIn("app_ready", sent)

        self.device.sign_in_page = program.page(f"{SERVICE}/oauth/v2/authorize")
        choose = f"document.querySelector('button.user[value=\"{ACCOUNT['sub']}\"]')"
        self.device.sign_in_page.wait_page(f"!!{choose}")
        self.device.sign_in_page.evaluate(f"{choose}.click(), true")
        wait_for(lambda: not windows_named(SIGN_IN_TITLE), timeout=20, what="the sign-in window to close")

        shown = self.library()
        self.assertEqual((shown["title"], shown["initials"]), (ACCOUNT["name"], ACCOUNT["initials"]))
        self.assertIn("Notes", shown["views"].split("\n"))
        wait_for(lambda: "app_ready" in calls.names(), timeout=20, what='"app_ready" from the client')
        self.assertNotIn("sign_in", calls.names())

        # Whoever signed in stays so: the next load goes straight to the library, ready again.
        # Emptied first so that only the next load's "app_ready" counts.
        program.evaluate("window.__e2eShellCalls = []; location.reload()")
        wait_for(lambda: "app_ready" in calls.names(), timeout=30, what='"app_ready" after the reload')
        shown = self.library()
        self.assertEqual(shown["title"], ACCOUNT["name"])
        self.assertFalse(program.evaluate(SIGN_IN_SCREEN))
        self.assertEqual(windows_named(SIGN_IN_TITLE), [])
        self.assertEqual(program.evaluate(
            "document.querySelector('button[aria-label=\"Your account\"]').click(),"
            " [...document.querySelectorAll('[role=menuitem]')]"
            ".map(e => e.textContent.trim()).filter(Boolean)")[:1], [ACCOUNT["email"]])


    def test_a_reminder_from_another_device_fires_once_as_a_notification_with_a_toast(self):
        notifications = StandIn("notification_service.py")
        try:
            self.sign_in()
            program = self.program
            token = self.device.token()
            due = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(seconds=8)
            at = due.isoformat(timespec="milliseconds").replace("+00:00", "Z")
            note_id = push_note(token, "Water the plants", reminder={"at": at, "repeat": "none"})

            record = notifications.wait_record(timeout=40)
            self.assertEqual((record["summary"], record["body"]), ("Water the plants", "Reminder from Marlix Notes"))
            toasts = program.wait_page(f"(() => {{ const t = {TOASTS}; return t.length ? t : null; }})()")
            self.assertEqual(toasts, [{"text": "Reminder: Water the plants", "action": "Open"}])
            # The service's live message for the same reminder arrives about now: it shows nothing more.
            self.assertEqual(len(notifications.records(settle=4)), 1)
            self.assertEqual(program.evaluate(TOASTS), [{"text": "Reminder: Water the plants", "action": "Open"}])

            program.evaluate("window.__routes = []; addEventListener('hashchange', e => __routes.push(new URL(e.newURL).hash));"
                             " document.querySelector('.toast-act').click(), true")
            self.assertIn(f"#/note/{note_id}", program.wait_page("window.__routes.length ? window.__routes : null"))

            # A reload brings the same reminder back into the schedule, and it stays silent.
            program.evaluate("location.reload()")
            self.library()
            self.assertEqual(len(notifications.records(settle=4)), 1)
            self.assertEqual(program.evaluate(TOASTS), [])
            fired = json.loads(program.evaluate("localStorage.getItem('marlix-notes-fired')"))
            self.assertEqual(list(fired), [f"{note_id}@{at}"])
        finally:
            notifications.stop()

    def test_the_cookie_notice_opens_only_when_asked_and_its_cookie_lasts(self):
        program = self.program
        program.wait_page(SIGN_IN_SCREEN, timeout=30)
        program.wait_page("typeof window.MarlixCookies?.open === 'function'")
        self.assertEqual(program.evaluate("document.querySelectorAll('.qcb').length"), 0)

        program.evaluate("window.MarlixCookies.open(), true")
        sites = program.wait_page(f"(() => {{ const s = {COOKIE_SITES}; return s.length ? s : null; }})()")
        # No label is the page's own host here, so only the shared entry is open and no badge shows.
        self.assertEqual(sites[0], {"label": "All Marlix websites and apps", "open": True, "badge": False})
        self.assertTrue(all(not site["open"] and not site["badge"] for site in sites[1:]), sites)
        self.assertIn("127.0.0.1", [site["label"] for site in sites])
        self.assertEqual(program.evaluate("document.cookie.includes('marlix_cookies')"), False)

        program.evaluate("[...document.querySelectorAll('.qcb button')]"
                         ".find(b => b.textContent === 'Save for all Marlix sites').click(), true")
        self.assertEqual(program.evaluate("document.querySelectorAll('.qcb').length"), 0)
        # The app scheme keeps no cookies, so the choice goes to the page's storage instead.
        self.assertEqual(program.evaluate("document.cookie"), "")
        self.assertEqual(program.evaluate("localStorage.getItem('marlix_cookies')"), "1")

        # After a reload the choice still counts: Escape closes the view instead of showing the
        # small notice, and the notice never shows by itself.
        program.evaluate("location.reload()")
        program.wait_page(SIGN_IN_SCREEN, timeout=30)
        program.wait_page("typeof window.MarlixCookies?.open === 'function'")
        self.assertEqual(program.evaluate("document.querySelectorAll('.qcb').length"), 0)
        program.evaluate("window.MarlixCookies.open(), true")
        program.wait_page("!!document.querySelector('.qcb-modal')")
        program.evaluate("document.querySelector('.qcb-modal').dispatchEvent("
                         "new KeyboardEvent('keydown', {key: 'Escape', bubbles: true})), true")
        self.assertEqual(program.evaluate("document.querySelectorAll('.qcb').length"), 0)

    def test_typing_into_a_new_note_with_the_keyboard(self):
        program = self.program
        self.sign_in()
        window = wait_for(lambda: windows_named(MAIN_TITLE), what="the main window")[0]
        xdotool("windowfocus", "--sync", window)
        # Started from the list's composer, as a user does.
        program.evaluate("document.querySelector('.composer-main').click(), true")
        self.wait_focus(".editor-panel .ed-title")
        xdotool("type", "--delay", "20", "Typed on the desktop")
        xdotool("key", "Return")
        self.wait_focus(".editor-panel .ProseMirror")
        xdotool("type", "--delay", "20", "Body from real keys")
        program.wait_page("document.querySelector('.editor-panel .ProseMirror').textContent"
                          " === 'Body from real keys'")
        program.evaluate("[...document.querySelectorAll('.editor-panel .ed-foot button')]"
                         ".find(b => b.textContent === 'Close').click(), true")
        program.wait_page("!document.querySelector('.editor-panel')")
        # The card follows the note's last edits a moment after the editor closes.
        card = program.wait_page(
            "[...document.querySelectorAll('.main .card')].map(c => c.textContent)"
            ".find(t => t.includes('Typed on the desktop') && t.includes('Body from real keys')) || null")
        self.assertIn("Body from real keys", card)
        self.assertEqual(program.evaluate(
            "[...document.querySelectorAll('.main .card')]"
            ".filter(c => c.textContent.includes('Typed on the desktop')).length"), 1)

    def test_settings_opens_its_links_in_the_system_browser_and_its_toasts_take_clicks(self):
        program = self.program
        self.sign_in()
        calls = ShellCalls(program)
        program.evaluate("location.hash = '#/settings', true")
        rows = program.wait_page("(() => { const r = [...document.querySelectorAll('dialog.settings[open] .session')]"
                                 ".map(s => s.textContent); return r.length ? r : null; })()")
        self.assertTrue(any("(this one)" in row for row in rows), rows)

        program.evaluate("[...document.querySelectorAll('dialog.settings a')]"
                         ".find(a => a.textContent === 'Privacy').click(), true")
        wait_for(lambda: "open_external" in calls.names(), timeout=10, what='"open_external" for Privacy')
        # The main window stays on the notes, with Settings still open.
        self.assertEqual(program.evaluate("location.protocol + location.hash"), "app:#/settings")
        self.assertTrue(program.evaluate("!!document.querySelector('dialog.settings[open]')"))

        # A toast raised from inside the modal dialog is above it: the pointer reaches its button.
        program.evaluate("[...document.querySelectorAll('dialog.settings button')]"
                         ".find(b => b.textContent === 'Turn on notifications').click(), true")
        text = "Marlix Notes shows reminders while it's running (it keeps running in the tray)."
        toast = program.wait_page(toast_reached(text))
        self.assertEqual(toast, {"inDialog": True, "onTop": True})


if __name__ == "__main__":
    unittest.main()
