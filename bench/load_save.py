#!/usr/bin/env python3
"""Load + save benchmark for railblocks.

Generates a data file of 1,000,000 records as the dialogues would write them
(blocks with varied names, lengths, units and side tracks, each followed by
its structure parts), then times, in one run and side by side:

  * `cat` copying the file, and
  * the whole program loading it and saving it again (standard input:
    Enter for the default file, '4', 'y'),

and also a copy synced to disk (dd conv=fsync), the load alone, and the
program's peak memory per record (peak resident memory with the file, less
that with an empty file); medians of RUNS (default 5) alternating runs,
each ratio the median of the ratios of runs made side by side, each
command on the processors PIN names (taskset's list), or wherever the
system puts it when PIN is not set.
Then `list` and `check` of the same file; a hand-edited file (the same
records with tabs, aligned columns and a note after the last field, which
none of the lines railblocks writes has) loaded on all processors and on
one; each command's time as a ratio to its floor on one, two and all
processors (PROCESSORS=0 leaves it out); and a table of how the cost grows,
for 10,000 to 4,000,000 records (SCALING=0 leaves it out).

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


def generate(path, count, unique=False):
    """Writes `count` records: blocks, some with parts; with `unique`, every
    block's name is its own, as in a layout kept by railblocks' edits."""
    rng = random.Random(1991)
    written = 0
    with open(path, "w", newline="") as out:
        while written < count:
            name = (rng.choice(WORDS) + str(rng.randint(0, 999)))[:11]
            if unique:
                name = rng.choice(WORDS)[:4] + str(written)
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
# PIN, when set, names the processors every timed command runs on (as
# taskset takes them: PIN=14 for one, PIN=13,14 for two), to measure the
# program as it runs on a machine of that many; unset, the system places it.
PIN = os.environ.get("PIN", "")


def hand_edit(source, path):
    """Writes the records of `source` as a person edits them: fields
    separated by tabs or aligned with runs of blanks, and a note after the
    last field on every third line."""
    with open(source, "rb") as lines, open(path, "wb") as out:
        for number, line in enumerate(lines):
            words = line.split()
            separator = b"\t" if number % 2 == 0 else b"   "
            note = b"    ; checked" if number % 3 == 0 else b""
            out.write(words[0].ljust(12) + separator.join(words[1:]) + note + b"\r\n")


def run(command, stdin_bytes=None, cwd=None, stdout=subprocess.DEVNULL, pin=None, statuses=(0,)):
    """Runs a command; returns (seconds, peak resident kilobytes).

    The peak comes from /usr/bin/time when it is there: a child forked from
    this (large) Python process would otherwise count Python's own pages.
    """
    measured = os.path.exists(TIME)
    full = [TIME, "-f", "%M"] + command if measured else command
    pin = PIN if pin is None else pin
    if pin:
        full = ["taskset", "-c", pin] + full
    started = time.perf_counter()
    child = subprocess.Popen(full, stdin=subprocess.PIPE, stdout=stdout, stderr=subprocess.PIPE, cwd=cwd)
    if stdin_bytes is not None:
        child.stdin.write(stdin_bytes)
    child.stdin.close()
    errors = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - started
    if os.waitstatus_to_exitcode(status) not in statuses:
        sys.exit("%s failed with status %d: %s" % (command[0], status, errors.decode(errors="replace")))
    peak = int(errors.split()[-1]) if measured else usage.ru_maxrss
    return seconds, peak


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2]


def median_ratio(times, floors):
    """The median of the ratios of runs made one after the other: a command
    and its floor timed side by side share the load the machine's
    neighbours put on it at that moment, which a ratio of two medians taken
    apart does not cancel."""
    return median([t / f for t, f in zip(times, floors)])


def in_turn(runs, first, second):
    """Calls `first` and then `second`, each timing a command and returning
    its seconds, `runs` times; returns the lists of the seconds of each."""
    firsts, seconds = [], []
    for _ in range(runs):
        firsts.append(first())
        seconds.append(second())
    return firsts, seconds


def copied_by_cat(path, work, pin=None):
    """The seconds of cat copying the file `path` to a file of `work`."""
    with open(os.path.join(work, "copy.dat"), "wb") as copy:
        return run(["cat", path], stdout=copy, pin=pin)[0]


def output_beside_its_pipe(command, out, runs, cwd, pin=None):
    """Runs `command` with its output to the file `out`, then cat of that
    output into a pipe, in turn, `runs` times.  Returns the median seconds
    of each, the median of their ratios and the least peak memory."""
    peaks = []

    def timed_command():
        with open(out, "wb") as written:
            seconds, peak = run(command, cwd=cwd, stdout=written, pin=pin)
        peaks.append(peak)
        return seconds

    timed, piped = in_turn(runs, timed_command,
                           lambda: run(["sh", "-c", 'cat "$1" | cat >/dev/null', "sh", out], pin=pin)[0])
    return median(timed), median(piped), median_ratio(timed, piped), min(peaks)


def measure(program, source, work, runs, pin=None):
    """Times, alternating, runs of each: cat, the synced copy, the load alone
    and the load and save, on the processors `pin` names (PIN when None).
    Returns the medians, with the median ratios of the load to cat
    ("load/cat") and of the load and save to the synced copy
    ("save/synced"), and the peak memory."""
    data = os.path.join(work, "RAILDATA.DAT")
    times = {"cat": [], "synced": [], "load": [], "save": []}
    peaks = []
    for _ in range(runs):
        times["cat"].append(copied_by_cat(source, work, pin))
        # The synced copy replaces an existing file, as the save does.
        shutil.copyfile(source, os.path.join(work, "synced.dat"))
        times["synced"].append(run(["dd", "if=" + source, "of=" + os.path.join(work, "synced.dat"),
                                    "bs=1M", "conv=fsync", "status=none"], pin=pin)[0])
        shutil.copyfile(source, data)
        times["load"].append(run([program], b"\n4\nn\n", cwd=work, pin=pin)[0])
        seconds, peak = run([program], b"\n4\ny\n", cwd=work, pin=pin)
        times["save"].append(seconds)
        peaks.append(peak)
        if not filecmp.cmp(source, data, shallow=False):
            sys.exit("the saved file differs from the file loaded")
    medians = {key: median(values) for key, values in times.items()}
    medians["load/cat"] = median_ratio(times["load"], times["cat"])
    medians["save/synced"] = median_ratio(times["save"], times["synced"])
    return medians, min(peaks)


def processor_sets():
    """One processor, two, and all this process may use, as taskset names them."""
    allowed = sorted(os.sched_getaffinity(0))
    sets = [("1", str(allowed[0]))]
    if len(allowed) >= 2:
        sets.append(("2", "%d,%d" % (allowed[0], allowed[1])))
    if len(allowed) > 2:
        sets.append(("all %d" % len(allowed), ",".join(str(p) for p in allowed)))
    return sets


def checked_beside_cat(program, data, work, runs, pin=None):
    """check of the data file, then cat of it, in turn, `runs` times: the
    median seconds of each and the median of their ratios."""
    checked, copied = in_turn(runs, lambda: run([program, "check"], cwd=work, pin=pin, statuses=(0, 1))[0],
                              lambda: copied_by_cat(data, work, pin))
    return median(checked), median(copied), median_ratio(checked, copied)


def by_processors(program, source, work, runs):
    """Each command's time as a ratio to its floor, measured beside it on the
    same processors: the load to cat of the file, the load and save to the
    synced copy, check to cat of the file, and list and each export to cat
    of their own output into a pipe, and the JSON import to the CSV import of
    the same records; on one, two and all processors."""
    data = os.path.join(work, "RAILDATA.DAT")
    out = os.path.join(work, "output.txt")
    outputs = [("list", [program, "list"]), ("export csv", [program, "export"]),
               ("export tsv", [program, "export", "--format", "tsv"]),
               ("export json", [program, "export", "--format", "json"])]
    # The tables the imports read, exported once from the same records.
    tables = {}
    shutil.copyfile(source, data)
    for form in ("csv", "json"):
        tables[form] = os.path.join(work, "import." + form)
        with open(tables[form], "wb") as written:
            run([program, "export", "--format", form], cwd=work, stdout=written)
    into = os.path.join(work, "into.dat")
    columns = []
    for label, pin in processor_sets():
        medians, _ = measure(program, source, work, runs, pin=pin)
        ratios = {"load / cat of the file": medians["load/cat"],
                  "load and save / synced copy": medians["save/synced"]}
        shutil.copyfile(source, data)
        ratios["check / cat of the file"] = checked_beside_cat(program, data, work, runs, pin)[2]
        for name, command in outputs:
            ratios[name + " / its output piped"] = output_beside_its_pipe(command, out, runs, work, pin)[2]
        def imported(form):
            shutil.copyfile(source, into)
            return run([program, "import", "--as-is", tables[form], into], cwd=work, pin=pin)[0]

        from_json, from_csv = in_turn(runs, lambda: imported("json"), lambda: imported("csv"))
        ratios["import json / import csv"] = median_ratio(from_json, from_csv)
        columns.append((label, ratios))
    print("ratios to each floor, by processors (medians of %d):" % runs)
    print("  %-34s" % "" + "".join("%10s" % label for label, _ in columns))
    for key in columns[0][1]:
        print("  %-34s" % key + "".join("%9.1fx" % ratios[key] for _, ratios in columns))


def baseline_memory(program, work):
    empty = os.path.join(work, "empty")
    os.makedirs(empty, exist_ok=True)
    open(os.path.join(empty, "RAILDATA.DAT"), "w").close()
    return run([program], b"\n4\ny\n", cwd=empty)[1]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    runs = int(os.environ.get("RUNS", "5"))
    work = tempfile.mkdtemp(prefix="railblocks-bench-")
    try:
        source = os.path.join(work, "source.dat")
        generate(source, count)
        size = os.path.getsize(source)
        with open(source, "rb") as f:
            while f.read(1 << 20):
                pass
        medians, peak = measure(program, source, work, runs)
        baseline = baseline_memory(program, work)
        per_record = (peak - baseline) * 1024.0 / count
        print("records:               %d (%d bytes, %.1f MB)" % (count, size, size / 1e6))
        print("medians of %d alternating runs (each ratio the median of the runs' own):" % runs)
        print("cat copy:              %.3f s" % medians["cat"])
        print("synced copy:           %.3f s (dd bs=1M conv=fsync over an existing copy)" % medians["synced"])
        print("load alone:            %.3f s = %.1f x cat (Enter, 4, n)" % (medians["load"], medians["load/cat"]))
        print("load and save:         %.3f s = %.2f x the synced copy (Enter, 4, y)" %
              (medians["save"], medians["save/synced"]))
        print("peak memory:           %d KiB (empty file: %d KiB), %.1f bytes a record" % (peak, baseline, per_record))
        data = os.path.join(work, "RAILDATA.DAT")
        shutil.copyfile(source, data)
        table = os.path.join(work, "list.txt")
        listed, _, listed_ratio, _ = output_beside_its_pipe([program, "list"], table, runs, work)
        checked, _, checked_ratio = checked_beside_cat(program, data, work, runs)
        print("list:                  %.3f s (%.0f ns a record) = %.1f x cat of its %.0f MB into a pipe" % (
            listed, listed * 1e9 / count, listed_ratio, os.path.getsize(table) / 1e6))
        print("check:                 %.3f s (%.0f ns a record) = %.1f x cat of the file" % (
            checked, checked * 1e9 / count, checked_ratio))
        empty_data = os.path.join(work, "empty", "RAILDATA.DAT")
        for form in ("csv", "tsv", "json"):
            exported = os.path.join(work, "export." + form)
            seconds, _, ratio, peak = output_beside_its_pipe([program, "export", "--format", form], exported,
                                                             runs, work)
            empty_peak = run([program, "export", "--format", form, "-f", empty_data], cwd=work)[1]
            print("%-22s %.3f s = %.1f x cat of its %.0f MB into a pipe; peak %d KiB, %.0f bytes a record" % (
                "export " + form + ":", seconds, ratio, os.path.getsize(exported) / 1e6, peak,
                (peak - empty_peak) * 1024.0 / count))
        edited = os.path.join(work, "edited.dat")
        hand_edit(source, edited)
        shutil.copyfile(edited, data)
        one = str(sorted(os.sched_getaffinity(0))[0])
        # The load warns of the notes and pauses: one more Enter.
        loaded_all, loaded_one = in_turn(runs, lambda: run([program], b"\n\n4\nn\n", cwd=work, pin="")[0],
                                         lambda: run([program], b"\n\n4\nn\n", cwd=work, pin=one)[0])
        print("hand-edited file:      %d bytes; load on %d processors %.3f s, on one %.3f s (%.2f x)" % (
            os.path.getsize(edited), len(os.sched_getaffinity(0)), median(loaded_all), median(loaded_one),
            median_ratio(loaded_all, loaded_one)))
        if os.environ.get("PROCESSORS", "1") != "0":
            print()
            by_processors(program, source, work, runs)
        if os.environ.get("SCALING", "1") != "0":
            print()
            print("scaling (medians of 3): records, MB, load s, load+save s, ns a record load, ns a record load+save")
            for records in (10_000, 100_000, 1_000_000, 4_000_000):
                scaled = os.path.join(work, "scaled.dat")
                generate(scaled, records)
                scaled_medians, _ = measure(program, scaled, work, 3)
                print("  %9d %7.1f %8.3f %8.3f %7.0f %7.0f" % (
                    records, os.path.getsize(scaled) / 1e6, scaled_medians["load"], scaled_medians["save"],
                    scaled_medians["load"] * 1e9 / records, scaled_medians["save"] * 1e9 / records))
                os.remove(scaled)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
