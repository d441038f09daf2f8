#!/usr/bin/env python3
"""`railblocks serve` in a real browser (headless Chromium driven by
Selenium): the table sorted and filtered, a block's form refusing a value
beside its field and taking another, a part added, undo, redo and save,
then the saved file compared byte for byte with the same edits made by
the commands; a hostile name shown as text; a second window's stale
change refused; and unsaved work kept when the browser is gone and the
server ended, then offered and taken by the next start.  Every wait is
for the page to show what it must (with a minute as a safety net).

Usage: serve_browser.py RAILBLOCKS LAYOUT.dat SCREENSHOT.png
Exits 77 (skipped) where Chromium, its driver or Selenium is missing,
unless RAILBLOCKS_REQUIRE_CHROMIUM is set.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

SKIPPED = 77


def missing(why):
    if os.environ.get("RAILBLOCKS_REQUIRE_CHROMIUM"):
        print(f"{why}, and RAILBLOCKS_REQUIRE_CHROMIUM is set")
        sys.exit(1)
    print(f"skipped: {why}")
    sys.exit(SKIPPED)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.common.exceptions import NoSuchElementException, StaleElementReferenceException
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    missing("python3-selenium is not installed")

CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
DRIVER = shutil.which("chromedriver") or ("/usr/bin/chromedriver" if os.path.exists("/usr/bin/chromedriver") else None)
if CHROMIUM is None or DRIVER is None:
    missing("chromium and chromium-driver are needed")

PROGRAM, LAYOUT, SCREENSHOT = sys.argv[1], sys.argv[2], sys.argv[3]
WORK = tempfile.mkdtemp(prefix="railblocks-browser-")
ENVIRONMENT = dict(os.environ, XDG_STATE_HOME=os.path.join(WORK, ".state"), LANG="C.UTF-8")
failures = []
servers = []  # every server started, ended however the test ends


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAILED: {what}")


def run(*arguments):
    return subprocess.run([PROGRAM, *arguments], cwd=WORK, env=ENVIRONMENT, capture_output=True)


def start_server():
    server = subprocess.Popen([PROGRAM, "serve", "L.dat"], cwd=WORK, env=ENVIRONMENT, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    servers.append(server)
    line = server.stdout.readline().decode()
    if " at http://" not in line:
        print("serve printed:", line, server.stderr.read().decode())
        sys.exit(1)
    return server, line.split(" at ")[1].strip()


def stop_server(server, signal_number=signal.SIGTERM):
    server.send_signal(signal_number)
    errors = server.stderr.read().decode()
    server.wait()
    return errors


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=1280,1000",
                 "--user-data-dir=" + tempfile.mkdtemp(prefix="profile-", dir=WORK)]:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    return webdriver.Chrome(service=Service(DRIVER), options=options)


def wait_for(driver, condition, what):
    try:
        WebDriverWait(driver, 60, ignored_exceptions=[StaleElementReferenceException, NoSuchElementException]).until(
            lambda d: condition(d))
    except Exception:
        raise AssertionError(f"the page never showed {what}")


def text(driver, element_id):
    return driver.find_element(By.ID, element_id).text


# The rows' cells as the page shows them, read at once (the table is drawn anew as the records change).
ROWS = "return [...document.querySelectorAll('#table tbody tr')].map(r => [...r.cells].map(c => c.textContent).join(' '))"


def rows(driver):
    return driver.execute_script(ROWS)


def open_row(driver, name):
    def clicked(d):
        try:
            for row in d.find_elements(By.CSS_SELECTOR, "#table tbody tr"):
                if row.find_elements(By.TAG_NAME, "td")[0].text == name:
                    row.click()
                    return True
        except StaleElementReferenceException:
            pass  # drawn anew meanwhile: look again
        return False

    wait_for(driver, clicked, f"a row {name}")
    wait_for(driver, lambda d: text(d, "title").endswith(name), f"the form of {name}")


def type_into(driver, field, value):
    def typed(d):
        element = d.find_element(By.NAME, field)
        if element.tag_name == "select":
            Select(element).select_by_value(value)
        else:
            element.clear()
            element.send_keys(value)
        return element.get_attribute("value") == value

    wait_for(driver, typed, f"{value} typed into {field}")  # again if the form was drawn anew meanwhile


def refusal_of(driver, field):
    return driver.find_element(By.NAME, field).find_element(By.XPATH, "..").find_element(By.CLASS_NAME, "refusal").text


def alert_shown(driver):
    try:
        driver.switch_to.alert
        return True
    except Exception:
        return False


def undo(driver, what):
    """Clicks Undo once the page knows the change it undoes (and so the records' version it was made on), as a
    person clicks it once its title says what it undoes."""
    wait_for(driver, lambda d: d.find_element(By.ID, "undo").get_attribute("title") == f"undo {what} (Ctrl-Z)",
             f"Undo offering {what}")
    driver.find_element(By.ID, "undo").click()


def apply(driver):
    driver.find_element(By.CSS_SELECTOR, "#form button[type=submit]").click()


def main():
    shutil.copy(LAYOUT, os.path.join(WORK, "L.dat"))
    shutil.copy(LAYOUT, os.path.join(WORK, "R.dat"))
    server, address = start_server()
    first = browser()
    first.get(address)
    wait_for(first, lambda d: text(d, "rows") == "rows 1 to 6 of 6", "the six rows")
    check("key=" not in first.current_url, "the key leaves the address once it is in the cookie")

    # Sorting by name the other way round, then filtering by a typed name.
    header = lambda d: d.find_elements(By.CSS_SELECTOR, "#table thead th")[0]
    header(first).click()
    wait_for(first, lambda d: header(d).text == "NAME ▲", "the sort by name")
    header(first).click()
    wait_for(first, lambda d: rows(d)[0].startswith("YARD"), "YARD first in the reversed order")
    first.find_element(By.ID, "filter").send_keys("yar")
    wait_for(first, lambda d: text(d, "rows") == "rows 1 to 1 of 1", "the one block whose name holds yar")
    first.find_element(By.ID, "filter").send_keys(Keys.CONTROL, "a", Keys.BACKSPACE)
    wait_for(first, lambda d: text(d, "rows") == "rows 1 to 6 of 6", "every row again")

    # A refused speed is shown beside its field and changes nothing; a good one is taken.
    open_row(first, "MAIN")
    type_into(first, "through_speed", "70")
    apply(first)
    wait_for(first, lambda d: refusal_of(d, "through_speed") == "through_speed: '70' is outside 5 to 60",
             "the refusal beside the speed")
    check(text(first, "modified") == "", "a refused value leaves the layout unmodified")
    type_into(first, "through_speed", "45")
    apply(first)
    wait_for(first, lambda d: text(d, "modified") == "modified", "the layout modified")
    wait_for(first, lambda d: any(r.startswith("MAIN 1234.50 FEET CTC 45 mph") for r in rows(d)), "MAIN at 45 mph")
    first.execute_script("window.scrollTo(0, 0)")
    first.save_screenshot(SCREENSHOT)

    # A part on YARD's free left side, undone and redone.
    open_row(first, "YARD")
    wait_for(first, lambda d: d.find_element(By.NAME, "cross_speed").get_attribute("value") == "none"
             and not d.find_element(By.NAME, "cross_speed").is_enabled(), "YARD's cross track shown as none")
    first.find_element(By.XPATH, "//div[@id='actions']/button[text()='Add a left part']").click()
    wait_for(first, lambda d: text(d, "title") == "New left structure part of YARD", "the new part's form")
    for field, value in [("length", "200"), ("unit", "FEET"), ("through_signal", "CTC"), ("through_speed", "20")]:
        type_into(first, field, value)
    apply(first)
    wait_for(first, lambda d: text(d, "rows") == "rows 1 to 7 of 7", "the new part's row")
    undo(first, "the part added to YARD")
    wait_for(first, lambda d: text(d, "rows") == "rows 1 to 6 of 6", "the part undone")
    check(text(first, "message") == "undone: the part added to YARD", "the undo says what it undid")
    first.find_element(By.TAG_NAME, "body").send_keys(Keys.CONTROL, Keys.SHIFT, "z")
    wait_for(first, lambda d: text(d, "rows") == "rows 1 to 7 of 7", "the part redone by Ctrl-Shift-Z")
    first.find_element(By.TAG_NAME, "body").send_keys(Keys.CONTROL, "s")
    wait_for(first, lambda d: text(d, "modified") == "", "the layout saved by Ctrl-S")

    # The saved file is the one the commands make with the same edits.
    run("set", "MAIN", "through_speed=45", "R.dat")
    run("add", "YARD", "--part", "left", "length=200", "unit=FEET", "through_signal=CTC", "through_speed=20", "R.dat")
    saved = open(os.path.join(WORK, "L.dat"), "rb").read()
    check(saved == open(os.path.join(WORK, "R.dat"), "rb").read(), "the saved file is the commands' own")
    check(run("list", "L.dat").stdout == run("list", "R.dat").stdout, "list shows the edits")
    listed = run("check", "L.dat")
    check(listed.returncode == 0 and listed.stdout == b"", "check finds nothing")

    # A hostile name is shown as text, never as markup.
    first.find_element(By.ID, "new-block").click()
    alert = first.switch_to.alert
    alert.send_keys("<b>x</b>")
    alert.accept()
    wait_for(first, lambda d: text(d, "title") == "New block <b>x</b>", "the new block's form")
    for field, value in [("length", "150"), ("unit", "FEET"), ("through_signal", "CTC"), ("through_speed", "10")]:
        type_into(first, field, value)
    apply(first)
    wait_for(first, lambda d: any(r.startswith("<B>X</B> 150.00") for r in rows(d)), "the new block named as typed")
    check(first.find_elements(By.CSS_SELECTOR, "#table b") == [], "no markup made of a name")

    # A second window's change on records changed since it was shown is refused.
    second = browser()
    second.get(address)
    wait_for(second, lambda d: text(d, "rows") == "rows 1 to 8 of 8", "the second window's rows")
    open_row(second, "YARD")
    open_row(first, "YARD")
    type_into(second, "through_speed", "25")
    type_into(first, "through_speed", "30")
    apply(first)
    wait_for(second, lambda d: any(r.startswith("YARD 150.00 FEET ABS 30 mph") for r in rows(d)),
             "the first window's change in the second, without a reload")
    apply(second)
    wait_for(second, lambda d: text(d, "message") == "the layout changed in another window: reload",
             "the stale change refused")
    wait_for(first, lambda d: any(r.startswith("YARD 150.00 FEET ABS 30 mph") for r in rows(d)), "YARD still at 30")

    # A table imported in place of the layout: most of it would go, so the page asks first; undo gives it back.
    table = os.path.join(WORK, "two.csv")
    run_export = run("export", "R.dat")
    lines = run_export.stdout.decode().split("\r\n")
    open(table, "w", newline="").write(lines[0] + "\r\nWEST,,150.00,FEET,1,20" + ",0" * 25 + "\r\n")  # one block
    first.find_element(By.ID, "import").send_keys(table)
    wait_for(first, lambda d: alert_shown(d), "the question before most of the layout goes")
    first.switch_to.alert.accept()
    wait_for(first, lambda d: text(d, "rows") == "rows 1 to 1 of 1", "the imported table")
    check(text(first, "message") == "8 records replaced by 1", "the import says what it replaced: " + text(first, "message"))
    undo(first, "the import of the table")
    wait_for(first, lambda d: text(d, "rows") == "rows 1 to 8 of 8", "the import undone")

    # The browser gone with unsaved changes: the server keeps them when it ends, and the next start offers them.
    first.quit()
    second.quit()
    errors = stop_server(server)
    check("the unsaved changes are kept in" in errors, "the unsaved changes kept: " + errors)
    check(open(os.path.join(WORK, "L.dat"), "rb").read() == saved, "the file as saved last")
    server, address = start_server()
    third = browser()
    third.get(address)
    wait_for(third, lambda d: d.find_element(By.ID, "recovery").is_displayed(), "the offer of the unsaved work")
    third.find_element(By.ID, "take").click()
    wait_for(third, lambda d: any(r.startswith("YARD 150.00 FEET ABS 30 mph") for r in rows(d)), "the work taken")
    check(text(third, "modified") == "modified", "taken work is unsaved")
    logs = [entry for entry in third.get_log("browser") if entry["level"] == "SEVERE"]
    check(logs == [], f"no errors in the browser's console: {logs}")
    third.quit()
    stop_server(server)


try:
    main()
finally:
    for started in servers:
        if started.poll() is None:
            started.kill()
            started.wait()
    shutil.rmtree(WORK, ignore_errors=True)
if failures:
    sys.exit(1)
print("the layout in the browser: every step as it should be")
