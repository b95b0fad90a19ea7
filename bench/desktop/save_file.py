"""A large "save_file": from the page's call to the save dialog on screen, the shell's peak
memory above what it held before, over the file's size, and the longest time the shell's main
thread did not answer meanwhile, beside the same wait in a save of 1 KiB (the part the dialog
itself costs). The file is then written where the dialog is told and compared byte for byte."""
import os
import subprocess
import threading
import time

from lib import Figure, reset_peak_rss, status_kib

MIB = 1024 * 1024
# The bytes are made in the page: byte i is (i * 31 + 7) mod 256.
MAKE = "window.__saveBytes = (() => { const b = new Uint8Array({size});" \
       " for (let i = 0; i < b.length; i++) b[i] = (i * 31 + 7) & 255; return b; })(), 1"
# How the page hands the bytes over: as bytes, or (the old way) as an array of numbers.
FORMS = {"bytes": "window.__saveBytes", "numbers": "Array.from(window.__saveBytes)"}
CALL = "window.__saved = null; window.__MARLIX_SHELL__.invoke('save_file', {{name: 'big.bin', bytes: {form}}})" \
       ".then(v => {{ window.__saved = {{ok: v}}; }}, e => {{ window.__saved = {{error: String(e)}}; }}), 1"


def visible_windows():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "."], capture_output=True, text=True)
    return set(out.stdout.split())


class MainThreadWatch:
    """Asks the program's main loop something over D-Bus, again and again, and keeps the
    longest wait for an answer: the GApplication's action group is served on the main thread."""

    def __init__(self):
        import dbus
        self.bus = dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])
        self.proxy = self.bus.get_object("uk.marlix.notes", "/uk/marlix/notes")
        self.longest = 0.0
        self.running = True
        self.proxy.List(dbus_interface="org.gtk.Actions")
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while self.running:
            start = time.monotonic()
            self.proxy.List(dbus_interface="org.gtk.Actions", timeout=120)
            self.longest = max(self.longest, time.monotonic() - start)
            time.sleep(0.005)

    def stop(self):
        self.running = False
        self.thread.join()
        return self.longest


def save_once(bench, size, form):
    """One save of `size` bytes in a program of its own: (seconds from the call to the dialog,
    peak memory above what the program held before in bytes, longest main-thread wait in
    seconds)."""
    desktop = bench.desktop()
    folder = os.path.join(desktop.profile.root, "exports")
    os.makedirs(folder)
    target = os.path.join(folder, "big.bin")
    try:
        desktop.wait_page("!!window.__MARLIX_SHELL__")
        desktop.evaluate(MAKE.replace("{size}", str(size)))
        time.sleep(1.0)
        before = visible_windows()
        rss_before = status_kib(desktop.pid, "VmRSS")
        reset_peak_rss(desktop.pid)
        watch = MainThreadWatch()
        start = time.monotonic()
        desktop.evaluate(CALL.format(form=FORMS[form]))
        deadline = start + 300
        while not (visible_windows() - before) and time.monotonic() < deadline:
            time.sleep(0.01)
        dialog_s = time.monotonic() - start
        dialog = (visible_windows() - before).pop()
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog], check=True)
        subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "5", target], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        answer = desktop.wait_page("window.__saved", timeout=300)
        stall_s = watch.stop()
        peak = (status_kib(desktop.pid, "VmHWM") - rss_before) * 1024
        if answer != {"ok": None}:
            raise AssertionError(f"the save answered {answer}")
        with open(target, "rb") as f:
            written = f.read()
        expected = (bytes((i * 31 + 7) & 255 for i in range(256)) * (size // 256 + 1))[:size]
        if written != expected:
            raise AssertionError(f"the file holds {len(written)} bytes that differ from the {size} sent")
    finally:
        desktop.remove()
    return dialog_s, peak, stall_s, rss_before


def measure(bench, size_mib=50, form="bytes"):
    size = size_mib * MIB
    # The save dialog itself keeps the main thread busy while GTK builds it, whatever the size:
    # a save of 1 KiB shows that part.
    _, _, dialog_stall_s, _ = save_once(bench, 1024, "bytes")
    dialog_s, peak, stall_s, rss_before = save_once(bench, size, form)
    label = f'"save_file" of {size_mib} MiB ({form})'
    return [
        Figure(f"{label}, call to dialog", dialog_s, "s", goal=2),
        Figure(f"{label}, shell peak over size", peak / size, "x", goal=3,
               note=f"{peak / MIB:.0f} MiB above the {rss_before / 1024:.0f} MiB before"),
        Figure(f"{label}, longest main-thread wait", stall_s * 1000, "ms", goal=100,
               note=f"{dialog_stall_s * 1000:.0f} ms in a save of 1 KiB"),
    ]
