#!/usr/bin/env python3
"""Editor benchmark for railblocks.

Generates the data file of bench/load_save.py (1,000,000 records unless
RECORDS says otherwise, every block named as no other, as railblocks' own
edits keep a layout), then, in tmux, times `railblocks edit` from its
start to its first screen (the status line shows the count of records),
one PgDn from the key to the redrawn table, and one edit (x, then y: the
record under the cursor removed, a block with its parts) from the key to
the table with fewer records; also the load alone (the menu program: Enter, 4, n) for comparison.  Medians of RUNS (default 5)
runs; each move is timed on a file ten times smaller too, to show that it
does not grow with the file.  Needs tmux and python3.

Usage: bench/editor.py PATH-TO-RAILBLOCKS
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import load_save  # noqa: E402

# A server of its own for every run, so that no run meets the end of the one before.
SOCKET = ["railblocks-bench-%d" % os.getpid()]


def tmux(*arguments):
    return subprocess.run(["tmux", "-L", SOCKET[0]] + list(arguments), capture_output=True, text=True).stdout


def screen():
    return tmux("capture-pane", "-p", "-t", "bench")


def wait(predicate, limit=60.0):
    started = time.perf_counter()
    while time.perf_counter() - started < limit:
        text = screen()
        if predicate(text):
            return time.perf_counter() - started
    sys.exit("the editor never showed what was waited for:\n" + screen())


def one_run(program, folder, records, number):
    SOCKET[0] = "railblocks-bench-%d-%d-%d" % (os.getpid(), records, number)
    started = time.perf_counter()
    # The pane stays after the editor ends, so that its last screen can be read when it fails.
    tmux("new-session", "-d", "-x", "130", "-y", "40", "-s", "bench", "-c", folder,
         "env LANG=C.UTF-8 XDG_STATE_HOME=%s/.state %s edit RAILDATA.DAT; echo status $?; sleep 60"
         % (folder, program))
    wait(lambda text: ("%d records" % records) in text)
    first_screen = time.perf_counter() - started
    before = screen().split("\n")[2]
    tmux("send-keys", "-t", "bench", "NPage")
    moved = wait(lambda text: text.split("\n")[2] != before)
    tmux("send-keys", "-t", "bench", "x")
    wait(lambda text: "(y/n)" in text or "(y)" in text)
    started = time.perf_counter()
    tmux("send-keys", "-t", "bench", "y")
    # A block goes with its parts: any count below the file's says the edit is drawn.
    edited = wait(lambda text: any(int(n) < records for n in re.findall(r" (\d+) records", text)))
    edited = time.perf_counter() - started
    tmux("send-keys", "-t", "bench", "q", "d")
    wait(lambda text: "status 0" in text)  # the editor has let go of the file
    tmux("kill-server")
    return first_screen, moved, edited


def measure(program, work, records, runs):
    source = os.path.join(work, "source.dat")
    load_save.generate(source, records, unique=True)
    shutil.copyfile(source, os.path.join(work, "RAILDATA.DAT"))
    loads = [load_save.run([program], b"\n4\nn\n", cwd=work)[0] for _ in range(runs)]
    results = [one_run(program, work, records, number) for number in range(runs)]
    return (load_save.median(loads), load_save.median([r[0] for r in results]),
            load_save.median([r[1] for r in results]), load_save.median([r[2] for r in results]))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    records = int(os.environ.get("RECORDS", "1000000"))
    runs = int(os.environ.get("RUNS", "5"))
    work = tempfile.mkdtemp(prefix="railblocks-bench-editor-")
    try:
        print("editor, medians of %d runs (a 130 x 40 tmux window)" % runs)
        print("  records   load alone s   first screen s   one PgDn s   one edit s")
        for count in (records // 10, records):
            load, first, move, edit = measure(program, work, count, runs)
            print("  %7d   %12.3f   %14.3f   %10.3f   %10.3f" % (count, load, first, move, edit))
    finally:
        tmux("kill-server")
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
