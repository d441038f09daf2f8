#!/usr/bin/env python3
"""Load + save benchmark for railblocks.

Generates a data file of 1,000,000 records as the dialogues would write them
(blocks with varied names, lengths, units and side tracks, each followed by
its structure parts), then times, in one run and side by side:

  * `cat` copying the file, and
  * the whole program loading it and saving it again (standard input:
    Enter for the default file, '4', 'y'),

and prints both times, their ratio, and the program's peak memory per record
(peak resident memory with the file, less that with an empty file).

Usage: bench/load_save.py PATH-TO-RAILBLOCKS [RECORDS]
"""
import filecmp
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

WORDS = ["YARD", "MAIN", "WEST", "EAST", "NORTH", "SOUTH", "DEPOT", "MILL", "RIVER", "PASS",
         "JUNCTION", "SIDING", "LOOP", "SPUR", "BRIDGE", "HILL"]


def side_track(rng):
    if rng.random() < 0.6:
        return [0, 0, 0, 0]
    signal = rng.randint(0, 1)
    return [1, signal, rng.randint(5, 60), 0 if signal else rng.randint(1, 3)]


def record(rng, name, flags):
    signal = rng.randint(0, 1)
    fields = [signal, rng.randint(5, 60), 0 if signal else rng.randint(1, 3)] + flags
    for _ in range(5):
        fields += side_track(rng)
    length = rng.randint(10000, 1000000) / 100.0
    unit = rng.choice(["FEET", "METER"])
    return "%s %8.2f %s %s\r\n" % (name, length, unit, " ".join(str(f) for f in fields))


def generate(path, count):
    rng = random.Random(1991)
    written = 0
    with open(path, "w", newline="") as out:
        while written < count:
            name = (rng.choice(WORDS) + str(rng.randint(0, 999)))[:11]
            sides = [1 if rng.random() < 0.3 else 0 for _ in range(4)]
            sides = sides[: max(0, min(4, count - written - 1))] + [0] * (4 - max(0, min(4, count - written - 1)))
            out.write(record(rng, name, sides))
            written += 1
            backs = [[0, 1, 0, 0], [1, 0, 0, 0], [0, 0, 0, 1], [0, 0, 1, 0]]
            for side in range(4):
                if sides[side]:
                    out.write(record(rng, name, backs[side]))
                    written += 1


TIME = "/usr/bin/time"


def run(command, stdin_bytes=None, cwd=None, stdout=subprocess.DEVNULL):
    """Runs a command; returns (seconds, peak resident kilobytes).

    The peak comes from /usr/bin/time when it is there: a child forked from
    this (large) Python process would otherwise count Python's own pages.
    """
    measured = os.path.exists(TIME)
    full = [TIME, "-f", "%M"] + command if measured else command
    started = time.perf_counter()
    child = subprocess.Popen(full, stdin=subprocess.PIPE, stdout=stdout, stderr=subprocess.PIPE, cwd=cwd)
    if stdin_bytes is not None:
        child.stdin.write(stdin_bytes)
    child.stdin.close()
    errors = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - started
    if status != 0:
        sys.exit("%s failed with status %d: %s" % (command[0], status, errors.decode(errors="replace")))
    peak = int(errors.split()[-1]) if measured else usage.ru_maxrss
    return seconds, peak


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    work = tempfile.mkdtemp(prefix="railblocks-bench-")
    try:
        source = os.path.join(work, "source.dat")
        generate(source, count)
        size = os.path.getsize(source)
        data = os.path.join(work, "RAILDATA.DAT")
        answers = b"\n4\ny\n"

        # Warm the page cache, then take the best of three runs of each.
        with open(source, "rb") as f:
            while f.read(1 << 20):
                pass
        cat_times, program_times, peaks = [], [], []
        for _ in range(3):
            with open(os.path.join(work, "copy.dat"), "wb") as copy:
                cat_times.append(run(["cat", source], stdout=copy)[0])
            shutil.copyfile(source, data)
            seconds, peak = run([program], answers, cwd=work)
            program_times.append(seconds)
            peaks.append(peak)
            if not filecmp.cmp(source, data, shallow=False):
                sys.exit("the saved file differs from the file loaded")
        # References: the load alone (answer 'n': nothing is written), and a
        # copy that is synced to disk as the save's new file is.
        load_times, sync_times = [], []
        for _ in range(3):
            shutil.copyfile(source, data)
            load_times.append(run([program], b"\n4\nn\n", cwd=work)[0])
            sync_times.append(run(["dd", "if=" + source, "of=" + os.path.join(work, "synced.dat"),
                                   "bs=1M", "conv=fsync", "status=none"])[0])
        empty = os.path.join(work, "empty")
        os.mkdir(empty)
        open(os.path.join(empty, "RAILDATA.DAT"), "w").close()
        _, baseline = run([program], answers, cwd=empty)

        cat_best = min(cat_times)
        program_best = min(program_times)
        per_record = (min(peaks) - baseline) * 1024.0 / count
        print("records:               %d (%d bytes, %.1f MB)" % (count, size, size / 1e6))
        print("cat copy:              %.3f s" % cat_best)
        print("railblocks load+save:  %.3f s" % program_best)
        print("ratio:                 %.1f x cat" % (program_best / cat_best))
        print("load alone:            %.3f s (answer 'n' at the save question)" % min(load_times))
        print("copy synced to disk:   %.3f s (dd conv=fsync, the floor of a durable save)" % min(sync_times))
        print("peak memory:           %d KiB (empty file: %d KiB)" % (min(peaks), baseline))
        print("memory per record:     %.1f bytes" % per_record)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
