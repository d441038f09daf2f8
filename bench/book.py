#!/usr/bin/env python3
"""Layout book benchmark for railblocks.

Generates data files as bench/load_save.py does, of about 1,000 and 10,000
blocks (each with its structure parts), and times `railblocks book` on
each: medians of RUNS (default 5) runs, the book's size, and the time a
block, to show that it grows in proportion to the blocks; then, where
Chromium is on PATH, the time of the 1,000-block book printed to PDF (`-o
book.pdf`, one run, since the browser's time dominates).

Usage: bench/book.py PATH-TO-RAILBLOCKS
"""
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import load_save  # noqa: E402


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    runs = int(os.environ.get("RUNS", "5"))
    work = tempfile.mkdtemp(prefix="railblocks-bench-book-")
    try:
        print("book, medians of %d runs" % runs)
        print("   blocks  records   seconds   book bytes   ms a block")
        for records in (2_200, 22_000):
            data = os.path.join(work, "RAILDATA.DAT")
            load_save.generate(data, records)
            out = os.path.join(work, "book.html")
            seconds = load_save.median([load_save.run([program, "book", "-o", out], cwd=work)[0] for _ in range(runs)])
            with open(out, encoding="utf-8") as book:
                text = book.read()
            blocks = int(re.search(r"<tr><th>Blocks</th><td>(\d+)</td>", text).group(1))
            print("  %7d  %7d  %8.3f  %11d  %11.3f" % (blocks, records, seconds, len(text.encode()), seconds * 1e3 / blocks))
        if shutil.which("chromium") is None:
            print("PDF: chromium is not on PATH; not timed")
            return
        print("book printed to PDF by headless Chromium, one run each")
        print("   blocks  records   seconds    PDF bytes")
        for records in (2_200,):
            data = os.path.join(work, "RAILDATA.DAT")
            load_save.generate(data, records)
            out = os.path.join(work, "book.pdf")
            seconds = load_save.run([program, "book", "-o", out], cwd=work)[0]
            html = os.path.join(work, "book.html")
            load_save.run([program, "book", "-o", html], cwd=work)
            with open(html, encoding="utf-8") as book:
                blocks = int(re.search(r"<tr><th>Blocks</th><td>(\d+)</td>", book.read()).group(1))
            print("  %7d  %7d  %8.3f  %11d" % (blocks, records, seconds, os.path.getsize(out)))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
