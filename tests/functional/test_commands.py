"""The page bridge in the real web view: the page in window "main" calls the shell's commands
and gets their exact answers; the key stays inside the bridge; events reach listeners."""
import json
import os
import subprocess
import time
import unittest

from harness import Profile, Program, wait_for

# A stand-in for the desktop's browser and mail program: records the address it is given.
HANDLER = """[Desktop Entry]
Type=Application
Name=Recording browser
Exec={script} %u
MimeType=x-scheme-handler/https;x-scheme-handler/http;x-scheme-handler/mailto;
NoDisplay=true
"""


class CommandsTest(unittest.TestCase):
    def setUp(self):
        self.profile = Profile()
        self.opened = os.path.join(self.profile.root, "opened.txt")
        applications = os.path.join(self.profile.data, "applications")
        os.makedirs(applications)
        script = os.path.join(self.profile.root, "record-link")
        with open(script, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.opened}"\n')
        os.chmod(script, 0o755)
        with open(os.path.join(applications, "recording-browser.desktop"), "w") as f:
            f.write(HANDLER.format(script=script))
        os.makedirs(self.profile.config, exist_ok=True)
        with open(os.path.join(self.profile.config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n" + "".join(
                f"x-scheme-handler/{s}=recording-browser.desktop\n" for s in ("https", "http", "mailto")))
        self.program = Program(self.profile)
        self.program.wait_page("!!window.__MARLIX_SHELL__")

    def tearDown(self):
        self.program.stop()
        self.profile.remove()

    def invoke(self, command, args=None, interface="__MARLIX_SHELL__"):
        a = "undefined" if args is None else json.dumps(args)
        return self.program.evaluate(
            f"window.{interface}.invoke({json.dumps(command)}, {a})"
            ".then(value => ({ok: value}), error => ({error: error}))", await_promise=True)

    def opened_links(self):
        if not os.path.exists(self.opened):
            return []
        with open(self.opened) as f:
            return f.read().splitlines()

    def test_each_command_answers_exactly(self):
        self.assertEqual(self.invoke("app_info"), {"ok": {"version": "1.0.0", "platform": "linux"}})
        self.assertEqual(self.invoke("app_info", interface="__MARLIX_SHELL_INTERNALS__"),
                         {"ok": {"version": "1.0.0", "platform": "linux"}})
        self.assertEqual(self.invoke("app_ready"), {"ok": None})
        self.assertEqual(self.invoke("app_ready"), {"ok": None})
        self.assertEqual(self.invoke("notify", {"title": "Reminder", "body": "Call Sam"}), {"ok": None})
        self.assertEqual(self.invoke("notify", {"title": "Reminder"}), {
            "error": "invalid args `body` for command `notify`: command notify missing required key body"})
        self.assertEqual(self.invoke("save_file", {"name": "a.zip", "bytes": [1, 256]}), {
            "error": "invalid args `bytes` for command `save_file`: invalid value: integer `256`, "
                     "expected a byte from 0 to 255"})
        self.assertEqual(self.invoke("sign_in", {"url": "https://example.com/"}),
                         {"error": "That sign-in address isn't Marlix ID."})
        self.assertEqual(self.invoke("sign_in", {"url": "not a url"}), {"error": "relative URL without a base"})
        self.assertEqual(self.invoke("Notify", {"title": "t", "body": "b"}),
                         {"error": "Command Notify not allowed by ACL"})
        self.assertEqual(self.invoke("plugin:opener|open_url", {"url": "https://a.example/"}),
                         {"error": "Command plugin:opener|open_url not allowed by ACL"})
        # A raw bytes payload carries no named arguments.
        self.assertEqual(self.program.evaluate(
            "window.__MARLIX_SHELL__.invoke('notify', new Uint8Array([1, 2])).catch(e => e)", await_promise=True),
            "invalid args `title` for command `notify`: command notify expected a value for key title "
            "but the IPC call used a bytes payload")

    def test_open_external_hands_web_and_mail_links_over_as_sent(self):
        for url in ("HTTPS://Example.COM/Path?q=1", "mailto:sam@example.com", "file:///etc/passwd",
                    "javascript:alert(1)", "example.com"):
            self.assertEqual(self.invoke("open_external", {"url": url}), {"ok": None})
        wait_for(lambda: len(self.opened_links()) == 2, what="the two links to be opened")
        self.assertEqual(sorted(self.opened_links()), ["HTTPS://Example.COM/Path?q=1", "mailto:sam@example.com"])

    def test_the_key_stays_inside_the_bridge(self):
        # Everything the page could replace after the bridge was set up sees no key.
        seen = self.program.evaluate("""
            (async () => {
              const seen = [];
              const stringify = JSON.stringify;
              JSON.stringify = (...a) => { const s = stringify(...a); seen.push(s); return s; };
              const handler = window.webkit.messageHandlers.marlixShell;
              const post = handler.postMessage;
              handler.postMessage = (m) => { seen.push(String(m)); return post.call(handler, m); };
              const info = await window.__MARLIX_SHELL__.invoke('app_info', {});
              // The spies themselves work: both see what the page sends itself.
              JSON.stringify({control: 1});
              await handler.postMessage('control').catch(() => {});
              JSON.stringify = stringify;
              const globals = Object.getOwnPropertyNames(window).filter(n => {
                try { return typeof window[n] === 'string' && /^[0-9a-f]{32}$/.test(window[n]); } catch (e) { return false; }
              });
              return {info, seen, globals, frozen: Object.isFrozen(window.__MARLIX_SHELL__)};
            })()""", await_promise=True)
        self.assertEqual(seen["info"], {"version": "1.0.0", "platform": "linux"})
        self.assertEqual(seen["seen"], ['{"control":1}', "control"])
        self.assertEqual(seen["globals"], [])
        self.assertTrue(seen["frozen"])
        # A message the page makes up itself has no key.
        self.assertEqual(self.program.evaluate(
            "window.webkit.messageHandlers.marlixShell.postMessage("
            "JSON.stringify({cmd: 'app_info', args: {}, key: '0123456789abcdef0123456789abcdef'}))"
            ".then(r => JSON.parse(r))", await_promise=True),
            {"ok": False, "value": "invalid invoke key"})

    def test_events_reach_listeners_until_they_unlisten(self):
        got = self.program.evaluate("""
            (async () => {
              const shell = window.__MARLIX_SHELL__;
              const seen = [];
              const unlisten = await shell.event.listen('ping', e => seen.push(e));
              await shell.event.emit('ping', {n: 1, text: 'caf\u00e9 \u2028'});
              await new Promise(r => setTimeout(r, 200));
              unlisten();
              await shell.event.emit('ping', {n: 2});
              await new Promise(r => setTimeout(r, 200));
              return seen;
            })()""", await_promise=True)
        self.assertEqual(got, [{"event": "ping", "id": 1, "payload": {"n": 1, "text": "caf\u00e9 \u2028"}}])

    def test_an_event_the_shell_sends_reaches_every_listener(self):
        self.program.evaluate("""
            window.seen = [];
            Promise.all([
              window.__MARLIX_SHELL__.event.listen('quick-note', e => seen.push(['first', e])),
              window.__MARLIX_SHELL__.event.listen('quick-note', e => seen.push(['second', e])),
            ]).then(() => { window.listening = true; })""")
        self.program.wait_page("window.listening === true")
        # The quick-note shortcut makes the shell emit "quick-note" with an empty payload.
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "ctrl+alt+n"], check=True)
        self.program.wait_page("window.seen.length === 2")
        self.assertEqual(self.program.evaluate("window.seen"), [
            ["first", {"event": "quick-note", "id": 1, "payload": None}],
            ["second", {"event": "quick-note", "id": 2, "payload": None}],
        ])


if __name__ == "__main__":
    unittest.main()
