#!/usr/bin/env python3
"""Web server benchmark for railblocks.

Generates the data file of bench/load_save.py (1,000,000 records unless
RECORDS says otherwise, every block named as no other), starts `railblocks
serve` on it and times, as a browser's requests over 127.0.0.1:
- the first page of the table: from the start of the program to the
  answer of its first page of rows (the start, the load and the page),
  beside the editor's first screen on the same file (bench/editor.py's
  measure, fewer runs);
- one edit's round trip: the POST of a delete and the page of rows the
  page then asks for, beside the editor's delete;
- a sort by a column: the first page of the table sorted by the name, the
  length and the through track (worked out whole for the new order);
- the book page of about 10,000 blocks beside `railblocks book -o x.html`
  of the same file;
- the server's peak memory beside `railblocks list`'s on the same file;
- where Selenium, Chromium and its driver are there (Debian's python3 has
  python3-selenium), the first paint: from the browser asked for the
  address to the table's row count shown, beside the editor's first screen.
Each figure is printed as a ratio to what it is measured beside.  Medians
of RUNS (default 3) runs.

Usage: bench/serve.py PATH-TO-RAILBLOCKS
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import editor  # noqa: E402
import load_save  # noqa: E402


def start(program, folder):
    """Starts the server; returns (process, base address, cookie, seconds to the first page)."""
    started = time.perf_counter()
    env = dict(os.environ, XDG_STATE_HOME=os.path.join(folder, ".state"))
    server = subprocess.Popen([program, "serve", "RAILDATA.DAT"], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    line = server.stdout.readline().decode()
    address = line.split(" at ")[1].strip()
    base, key = address.split("/?key=")
    cookie = "railblocks-%s=%s" % (base.rsplit(":", 1)[1], key)
    get(base, cookie, "/api/rows?offset=0&limit=100")
    return server, base, cookie, time.perf_counter() - started


def request(base, cookie, path, body=None):
    headers = {"Cookie": cookie, "Origin": base}
    data = None
    if body is not None:
        data = json.dumps(body).encode()
        headers["Content-Type"] = "application/json"
    with urllib.request.urlopen(urllib.request.Request(base + path, data=data, headers=headers)) as answer:
        return answer.read()


def get(base, cookie, path):
    return request(base, cookie, path)


def timed(action):
    started = time.perf_counter()
    action()
    return time.perf_counter() - started


def peak_kilobytes(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def stop(server):
    server.terminate()
    server.communicate()


def one_run(program, folder):
    server, base, cookie, first_page = start(program, folder)
    state = json.loads(get(base, cookie, "/api/state"))
    edit = timed(lambda: (request(base, cookie, "/api/edit", {"version": state["version"], "op": "remove", "place": 0}),
                          get(base, cookie, "/api/rows?offset=0&limit=100")))
    sorts = [timed(lambda column=column: get(base, cookie, "/api/rows?offset=0&limit=100&sort=%d" % column))
             for column in (0, 1, 3)]
    memory = peak_kilobytes(server.pid)
    stop(server)
    return first_page, edit, sorts, memory


def first_paint(program, folder, records):
    """Seconds from the browser asked for the page to the row count shown, or None without a browser."""
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import WebDriverWait
    except ImportError:
        return None
    chromium = shutil.which("chromium")
    driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    if chromium is None or not os.path.exists(driver_path):
        return None
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + tempfile.mkdtemp(dir=folder)]:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service(driver_path), options=options)
    driver.get("about:blank")
    server, base, cookie, _ = start(program, folder)
    key = cookie.split("=", 1)[1]
    started = time.perf_counter()
    driver.get(base + "/?key=" + key)
    shown = "of %d" % records
    WebDriverWait(driver, 120).until(lambda d: shown in d.find_element(By.ID, "rows").text)
    seconds = time.perf_counter() - started
    driver.quit()
    stop(server)
    return seconds


def book_run(program, folder):
    server, base, cookie, _ = start(program, folder)
    page = timed(lambda: get(base, cookie, "/book"))
    stop(server)
    command = load_save.run([program, "book", "-o", os.path.join(folder, "x.html"), "RAILDATA.DAT"], cwd=folder)[0]
    return page, command


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    runs = int(os.environ.get("RUNS", "3"))
    records = int(os.environ.get("RECORDS", "1000000"))
    work = tempfile.mkdtemp(prefix="railblocks-bench-serve-")
    try:
        source = os.path.join(work, "source.dat")
        load_save.generate(source, records, unique=True)
        shutil.copyfile(source, os.path.join(work, "RAILDATA.DAT"))
        results = []
        for _ in range(runs):
            shutil.copyfile(source, os.path.join(work, "RAILDATA.DAT"))
            results.append(one_run(program, work))
        first_page = load_save.median([r[0] for r in results])
        edit = load_save.median([r[1] for r in results])
        sorts = [load_save.median([r[2][k] for r in results]) for k in range(3)]
        memory = load_save.median([r[3] for r in results])
        listed = load_save.run([program, "list", "RAILDATA.DAT"], cwd=work)[1]
        shutil.copyfile(source, os.path.join(work, "RAILDATA.DAT"))
        _, editor_first, _, editor_edit = editor.measure(program, work, records, runs)
        print("serve on %d records, medians of %d runs" % (records, runs))
        print("  first page of the table   %.3f s   %.2fx the editor's first screen (%.3f s)"
              % (first_page, first_page / editor_first, editor_first))
        print("  an edit's round trip      %.3f s   %.2fx the editor's edit (%.3f s)" % (edit, edit / editor_edit,
                                                                                       editor_edit))
        for name, seconds in zip(("name", "length", "through track"), sorts):
            print("  sorted by %-15s %.3f s" % (name, seconds))
        print("  peak memory               %d MB   %.2fx list's (%d MB)" % (memory // 1024, memory / listed,
                                                                          listed // 1024))
        shutil.copyfile(source, os.path.join(work, "RAILDATA.DAT"))
        paints = [first_paint(program, work, records) for _ in range(runs)]
        if paints[0] is None:
            print("  first paint in Chromium   not measured: Selenium, Chromium or its driver is missing")
        else:
            paint = load_save.median(paints)
            print("  first paint in Chromium   %.3f s   %.2fx the editor's first screen" % (paint, paint / editor_first))
        load_save.generate(source, 25000)  # about 10,000 blocks with their parts
        shutil.copyfile(source, os.path.join(work, "RAILDATA.DAT"))
        books = [book_run(program, work) for _ in range(runs)]
        page = load_save.median([b[0] for b in books])
        command = load_save.median([b[1] for b in books])
        print("  the book of 25,000 records %.3f s   %.2fx book -o x.html (%.3f s)" % (page, page / command, command))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
