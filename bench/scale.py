#!/usr/bin/env python3
"""How the cost of the book and of import grows, for railblocks.

Times, as medians of RUNS (default 3) runs with their peak memory:

  * `railblocks book` of files of 50,000, 100,000 and 200,000 blocks that
    have every side flag set and no structure part (the placement of a
    block's parts must not search the rest of the list), and
  * `railblocks import` of JSON tables of 250,000, 500,000 and 1,000,000
    rows, beside the CSV import of the largest,

with the cost a block or a row, which stays flat when the growth is
linear.

Usage: bench/scale.py PATH-TO-RAILBLOCKS
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import load_save  # noqa: E402


def flag_only(path, blocks):
    with open(path, "w", newline="") as out:
        for i in range(blocks):
            out.write("B%d   150.00 FEET 1 30 0 1 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n" % i)


def timed(command, cwd, runs):
    results = [load_save.run(command, cwd=cwd) for _ in range(runs)]
    return load_save.median([r[0] for r in results]), max(r[1] for r in results)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    runs = int(os.environ.get("RUNS", "3"))
    work = tempfile.mkdtemp(prefix="railblocks-bench-scale-")
    try:
        print("book of blocks with flags and no parts, medians of %d runs" % runs)
        print("   blocks   seconds   peak MiB   us a block")
        for blocks in (50_000, 100_000, 200_000):
            data = os.path.join(work, "flags.dat")
            flag_only(data, blocks)
            seconds, peak = timed([program, "book", data, "-o", os.path.join(work, "book.html")], work, runs)
            print("  %7d  %8.3f  %9.1f  %11.2f" % (blocks, seconds, peak / 1024, seconds * 1e6 / blocks))

        print("import, medians of %d runs" % runs)
        print("   rows   form   seconds   peak MiB   us a row")
        data = os.path.join(work, "RAILDATA.DAT")
        for rows in (250_000, 500_000, 1_000_000):
            load_save.generate(data, rows)
            forms = ("json", "csv") if rows == 1_000_000 else ("json",)
            for form in forms:
                table = os.path.join(work, "table." + form)
                with open(table, "wb") as out:
                    load_save.run([program, "export", "--format", form, data], stdout=out)
                target = os.path.join(work, "copy.dat")
                seconds, peak = timed([program, "import", "--as-is", table, target], work, runs)
                os.remove(target)
                if os.path.exists(target + ".bak"):
                    os.remove(target + ".bak")
                print("  %7d  %4s  %8.3f  %9.1f  %9.2f" % (rows, form, seconds, peak / 1024, seconds * 1e6 / rows))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
