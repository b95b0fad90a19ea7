"""The desktop program's own benchmarks, each figure beside its floor measured in the same web
view in the same run. Run by scripts/bench under a virtual display and a private bus:

    python3 bench/desktop/run.py <program> <bare program> <service port> [entry ...]

Entries: pull-1000, pull-10000, start-10000 (cached start, PSS and search keystrokes), the same
at 30,000 notes, save-50 (and save-50-numbers for the old way of sending bytes), keystroke (typing
in a long note, and opening it), grid-10000 (the grid while scrolled); all of these but
save-50-numbers when none is named. On demand,
as they take many minutes: pull-100000, start-100000, typing-pull-100000 (search keystrokes
typed during a first pull of 100,000 notes; typing-pull-30000 the same with 30,000) and
editing-pull-100000 (keys typed into a note's body in the editor during that pull;
editing-pull-30000 the same with 30,000):

    BENCH_DESKTOP="pull-100000 start-100000 typing-pull-100000 editing-pull-100000" make bench

Each account is seeded once per run, before its first entry's measured time.
"""
import os
import shutil
import sys
import tempfile

import cached_start
import first_pull
import grid
import keystroke
import save_file
import typing_during_pull
from lib import Bench, NotesService, report

ENTRIES = {
    "pull-1000": lambda bench: first_pull.measure(bench, 1000),
    "pull-10000": lambda bench: first_pull.measure(bench, 10_000, keep=True),
    "start-10000": lambda bench: cached_start.measure(bench, 10_000),
    "pull-30000": lambda bench: first_pull.measure(bench, 30_000, keep=True),
    "start-30000": lambda bench: cached_start.measure(bench, 30_000),
    "pull-100000": lambda bench: first_pull.measure(bench, 100_000, keep=True),
    "start-100000": lambda bench: cached_start.measure(bench, 100_000),
    "typing-pull-30000": lambda bench: first_pull.measure(bench, 30_000, during=typing_during_pull.measure_while),
    "typing-pull-100000": lambda bench: first_pull.measure(bench, 100_000, during=typing_during_pull.measure_while),
    "editing-pull-30000": lambda bench: first_pull.measure(bench, 30_000, during=editing_during_pull, edits=True),
    "editing-pull-100000": lambda bench: first_pull.measure(bench, 100_000, during=editing_during_pull,
                                                             edits=True),
    "save-50": lambda bench: save_file.measure(bench, 50),
    "save-50-numbers": lambda bench: save_file.measure(bench, 50, form="numbers"),
    "keystroke": keystroke.measure,
    "grid-10000": lambda bench: grid.measure(bench, 10_000),
}
def editing_during_pull(desktop, pulled_yet):
    return typing_during_pull.measure_while(desktop, pulled_yet, into="editor")


DEFAULT = [
    "pull-1000", "pull-10000", "start-10000", "pull-30000", "start-30000", "save-50", "keystroke", "grid-10000",
]


def main():
    binary, bare, port, *wanted = sys.argv[1:]
    for name in wanted:
        if name not in ENTRIES:
            sys.exit(f"unknown entry {name!r}; known: {', '.join(ENTRIES)}")
    data = tempfile.mkdtemp(prefix="marlix-bench-service-")
    service = NotesService(int(port), data).start()
    bench = Bench(service, os.path.abspath(binary), os.path.abspath(bare))
    try:
        for name in wanted or DEFAULT:
            report(f"[{name}]", ENTRIES[name](bench))
    finally:
        bench.close()
        service.stop()
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
