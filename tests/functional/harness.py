"""Drives the real program for functional tests.

The program is started with WebKit's remote inspector on a loopback port; scripts are run in
its page through the inspector protocol, so the program needs no test hook of its own.
"""
import itertools
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.request

import websocket

BINARY = os.environ.get("MARLIX_BINARY", "../../build/marlix-notes")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(predicate, timeout=20.0, interval=0.1, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what}")


class Profile:
    """A private home for one test: config and data folders the program will use."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="marlix-test-")
        self.config = os.path.join(self.root, "config")
        self.data = os.path.join(self.root, "data")

    def env(self):
        env = dict(os.environ)
        env.update(XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=self.data, HOME=self.root)
        return env

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class RecordingBrowser:
    """The desktop's default program for the given link schemes, in a profile: it only records
    the addresses it is started with."""

    ENTRY = ("[Desktop Entry]\nType=Application\nName=Recording browser\nExec={script} %u\n"
             "MimeType={types}\nNoDisplay=true\n")

    def __init__(self, profile, schemes=("https", "http", "mailto", "tel")):
        self.path = os.path.join(profile.root, "opened.txt")
        applications = os.path.join(profile.data, "applications")
        os.makedirs(applications, exist_ok=True)
        script = os.path.join(profile.root, "record-link")
        with open(script, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.path}"\n')
        os.chmod(script, 0o755)
        types = "".join(f"x-scheme-handler/{s};" for s in schemes)
        with open(os.path.join(applications, "recording-browser.desktop"), "w") as f:
            f.write(self.ENTRY.format(script=script, types=types))
        os.makedirs(profile.config, exist_ok=True)
        with open(os.path.join(profile.config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n" + "".join(
                f"x-scheme-handler/{s}=recording-browser.desktop\n" for s in schemes))

    def opened(self):
        if not os.path.exists(self.path):
            return []
        with open(self.path) as f:
            return f.read().splitlines()


class Program:
    def __init__(self, profile, args=(), inspector=True, env=None, wrapper=()):
        """`wrapper` is a command the program is started under (its arguments come first)."""
        self.port = free_port() if inspector else None
        full_env = profile.env()
        if inspector:
            full_env["WEBKIT_INSPECTOR_HTTP_SERVER"] = f"127.0.0.1:{self.port}"
        full_env.update(env or {})
        self.proc = subprocess.Popen(
            [*wrapper, BINARY, *args], env=full_env, stdout=subprocess.PIPE, stderr=subprocess.PIPE
        )
        self._ids = itertools.count(1)
        self._socket = None
        self._target = None
        self._url_part = "app://localhost/"

    def page(self, url_part):
        """The first page whose address begins with `url_part` (another window's), to evaluate
        script in like the main page."""
        view = object.__new__(Program)
        view.port, view.proc = self.port, self.proc
        view._ids, view._socket, view._target, view._url_part = itertools.count(1), None, None, url_part
        return view

    # -- the page -------------------------------------------------------------------------
    def page_socket_path(self, url_part="app://localhost/"):
        def find():
            if self.proc.poll() is not None:
                raise AssertionError(f"the program ended (exit status {self.proc.returncode}) before its page showed")
            try:
                html = urllib.request.urlopen(f"http://127.0.0.1:{self.port}/", timeout=2).read().decode()
            except OSError:
                return None
            for m in re.finditer(r'targeturl">([^<]*)</div>.*?ws=\' \+ window\.location\.host \+ \'([^\']*)\'', html):
                if m.group(1).startswith(url_part):
                    return m.group(2)
            return None

        # Generous: a program starting beside several others on a busy machine takes its time.
        return wait_for(find, timeout=60, what="the page in the inspector list")

    def connect(self):
        path = self.page_socket_path(self._url_part)
        self._socket = websocket.create_connection(f"ws://127.0.0.1:{self.port}{path}", timeout=20)
        while self._target is None:
            message = json.loads(self._socket.recv())
            if message.get("method") == "Target.targetCreated":
                self._target = message["params"]["targetInfo"]["targetId"]

    def _call(self, method, params):
        if self._socket is None:
            self.connect()
        inner_id = next(self._ids)
        inner = {"id": inner_id, "method": method, "params": params}
        self._socket.send(json.dumps({
            "id": next(self._ids),
            "method": "Target.sendMessageToTarget",
            "params": {"targetId": self._target, "message": json.dumps(inner)},
        }))
        while True:
            message = json.loads(self._socket.recv())
            if message.get("method") != "Target.dispatchMessageFromTarget":
                continue
            reply = json.loads(message["params"]["message"])
            if reply.get("id") != inner_id:
                continue
            if "error" in reply:
                raise AssertionError(f"{method} failed: {reply['error']}")
            result = reply["result"]
            if result.get("wasThrown"):
                raise AssertionError(f"page threw: {result['result']}")
            return result["result"]

    def evaluate(self, expression, await_promise=False):
        """Runs `expression` in the page and answers its value (JSON-serialisable values only).
        With await_promise the expression's promise is awaited (WebKit's protocol does that in
        a second call)."""
        if not await_promise:
            return self._call("Runtime.evaluate", {"expression": expression, "returnByValue": True}).get("value")
        promise = self._call("Runtime.evaluate", {"expression": expression})
        if promise.get("subtype") != "promise" and promise.get("className") != "Promise":
            raise AssertionError(f"not a promise: {promise}")
        return self._call("Runtime.awaitPromise",
                          {"promiseObjectId": promise["objectId"], "returnByValue": True}).get("value")

    def wait_page(self, expression, timeout=20.0):
        return wait_for(lambda: self.evaluate(expression), timeout=timeout, what=expression)

    # -- the process ----------------------------------------------------------------------
    def stop(self):
        if self._socket:
            self._socket.close()
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        self.proc.stderr.close()


def close_window(window_id):
    """Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW)."""
    from Xlib import X, display, protocol

    d = display.Display()
    try:
        window = d.create_resource_object("window", int(window_id))
        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        # flush() alone can lose the message when the connection closes right after; sync()
        # waits until the server has it.
        d.sync()
    finally:
        d.close()


def windows_named(name, visible_only=True):
    args = ["xdotool", "search"]
    if visible_only:
        args.append("--onlyvisible")
    out = subprocess.run([*args, "--name", f"^{re.escape(name)}$"], capture_output=True, text=True)
    return [w for w in out.stdout.split() if w]
