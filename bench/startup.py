"""Start-up benchmark: the shell against a bare WebKitGTK program serving the same page.

For each program: the time from exec until the page has run its entry module, and the
proportional set size (PSS) of the program and every process it started (WebKit's web and
network processes), read once the page is up. Runs alternate so both see the same machine.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "functional"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "desktop"))
from harness import Profile, free_port  # noqa: E402
from lib import smaps_total  # noqa: E402
import harness  # noqa: E402

ROUNDS = int(os.environ.get("BENCH_ROUNDS", "7"))
# Module scripts run before the document finishes loading, so a complete document has run its
# entry module; the bare program serves the same page, so both are measured alike.
READY = "document.readyState === 'complete'"


def pss_kib(pid):
    return smaps_total(pid, "Pss:")


def measure(binary):
    profile = Profile()
    harness.BINARY = binary
    start = time.monotonic()
    program = harness.Program(profile)
    try:
        program.connect()
        while not program.evaluate(READY):
            time.sleep(0.005)
        elapsed = time.monotonic() - start
        time.sleep(1.0)  # let the processes settle before reading memory
        return elapsed, pss_kib(program.proc.pid)
    finally:
        program.stop()
        profile.remove()


def main():
    shell, bare = sys.argv[1], sys.argv[2]
    results = {shell: [], bare: []}
    measure(shell)  # warm the page cache for both
    measure(bare)
    for _ in range(ROUNDS):
        for binary in (shell, bare):
            results[binary].append(measure(binary))
    t_shell = statistics.median(r[0] for r in results[shell])
    t_bare = statistics.median(r[0] for r in results[bare])
    m_shell = statistics.median(r[1] for r in results[shell])
    m_bare = statistics.median(r[1] for r in results[bare])
    print(f"start to page loaded: shell {t_shell * 1000:.0f} ms, bare WebKitGTK {t_bare * 1000:.0f} ms, "
          f"ratio {t_shell / t_bare:.3f} (goal <= 1.05)")
    print(f"PSS of all processes: shell {m_shell / 1024:.1f} MiB, bare WebKitGTK {m_bare / 1024:.1f} MiB, "
          f"ratio {m_shell / m_bare:.3f} (goal <= 1.10)")


if __name__ == "__main__":
    main()
