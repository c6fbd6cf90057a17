#!/usr/bin/python3
"""Opens the page of a real run in headless Chromium and checks what a person
would see: every chart drawn with a size, no broken image or missing section,
no console error, the figures of out_pi.csv in its tables, text that came from
the files (the directory, the processor model, an OMP_* value) shown as text,
never run, and at a wide and a phone's width the answer on the first screen
and no sideways scroll.

usage: page_in_browser.py SWEEP_EXE REPORT_EXE [--screenshot FILE]

Exits 77 (skipped) when Chromium, its driver or Selenium is missing, naming
the Debian package that brings it.
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

SKIPPED = 77
CHROMEDRIVER = "/usr/bin/chromedriver"
HOSTILE_DIRECTORY = "results <script>alert('dir')</script> & co"
HOSTILE_MODEL = "<script>alert('model')</script> R&D <b>bold</b>"
HOSTILE_OMP = "OMP_RUN_LABEL=<script>alert('omp')</script>&amp; x"
WINDOW = (1100, 1400)


def skip(why):
    print("skipped: " + why)
    sys.exit(SKIPPED)


def browser_or_skip():
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if chromium is None:
        skip("no Chromium (Debian: apt-get install chromium)")
    if not os.access(CHROMEDRIVER, os.X_OK):
        skip("no " + CHROMEDRIVER + " (Debian: apt-get install chromium-driver)")
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        skip("no Selenium for " + sys.executable + " (Debian: apt-get install python3-selenium)")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-dev-shm-usage", "--window-size=%d,%d" % WINDOW):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    # The driver Debian installed: nothing is fetched.
    return webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER), options=options)


def real_run(sweep, report, directory):
    """A small sweep of both benchmarks, its record of the machine made
    hostile, then the report, which writes the page."""
    environment = dict(os.environ, OMP_RUN_LABEL=HOSTILE_OMP.split("=", 1)[1])
    os.makedirs(directory)
    subprocess.run([sweep, "--sizes", "20000:60000:20000", "--threads", "2:3", "--runs", "3",
                    "--out", directory], check=True, env=environment,
                   capture_output=True, stdin=subprocess.DEVNULL)
    conditions = os.path.join(directory, "out_environment.txt")
    with open(conditions, encoding="utf-8", newline="") as file:
        lines = file.read().splitlines(keepends=True)
    with open(conditions, "w", encoding="utf-8", newline="") as file:
        for line in lines:
            if line.startswith("processor model:"):
                line = "processor model: " + HOSTILE_MODEL + "\n"
            file.write(line)
    done = subprocess.run([report, directory], check=True, capture_output=True, text=True)
    page = os.path.join(directory, "index.html")
    expected = "page: " + page
    last = done.stdout.splitlines()[-1]
    if last != expected:
        raise AssertionError("the report ends with %r, not %r" % (last, expected))
    return page


def check(failures, condition, what):
    if not condition:
        failures.append(what)


# A wide screen and a phone's: the answer is read without scrolling, and the
# page never scrolls sideways (a table may, inside its own box).
LAYOUTS = ((1400, 900), (400, 800))


def check_layout(failures, driver, width, height):
    driver.set_window_size(width, height)
    script = driver.execute_script
    where = "at %dx%d" % (width, height)
    viewport = script("return [document.documentElement.clientWidth, window.innerHeight]")
    answers = script("return Array.from(document.querySelectorAll('p.answer'))"
                     ".map(e => e.getBoundingClientRect().bottom)")
    check(failures, len(answers) == 2, "%s: %d answer lines, not 2" % (where, len(answers)))
    check(failures, answers and max(answers) <= viewport[1],
          "%s: the answer ends at %s px, below the first screen's %d px" % (
              where, max(answers) if answers else None, viewport[1]))
    scroll_width = script("return document.documentElement.scrollWidth")
    check(failures, scroll_width <= viewport[0],
          "%s: the page is %d px wide in a viewport of %d px" % (where, scroll_width, viewport[0]))
    # The answer comes before the run and the machine.
    order = script("const a = document.getElementById('answer'), r = document.getElementById('run');"
                   "return a && r ? a.getBoundingClientRect().top < r.getBoundingClientRect().top"
                   " : null")
    check(failures, order is True, "%s: the answer is not above the run and the machine" % where)


def check_page(driver, page, directory):
    failures = []
    driver.get("file://" + urllib.parse.quote(os.path.abspath(page)))
    script = driver.execute_script

    check(failures, script("return document.querySelectorAll('script').length") == 0,
          "the page holds a script")
    for section in ("run", "machine", "benchmark-vector", "benchmark-pi"):
        shown = script("const e = document.getElementById(arguments[0]);"
                       "return e !== null && e.getBoundingClientRect().height > 0", section)
        check(failures, shown, "section #%s missing or empty" % section)
    check(failures, script("return document.querySelectorAll('.missing').length") == 0,
          "the page says something is missing")

    charts = script("return Array.from(document.querySelectorAll('figure')).map(f => {"
                    " const s = f.querySelector('svg');"
                    " const r = s ? s.getBoundingClientRect() : {width: 0, height: 0};"
                    " return [f.id, r.width, r.height,"
                    "         s ? s.querySelectorAll('path, use, rect').length : 0]; })")
    check(failures, len(charts) == 6, "%d charts, not 6" % len(charts))
    for chart_id, width, height, nb_marks in charts:
        check(failures, width > 100 and height > 50,
              "%s drawn at %sx%s" % (chart_id, width, height))
        check(failures, nb_marks > 10, "%s holds %d marks" % (chart_id, nb_marks))
    broken = script("return Array.from(document.images)"
                    ".filter(i => !i.complete || i.naturalWidth === 0).length")
    check(failures, broken == 0, "%d broken images" % broken)
    # Each chart's references resolve to its own definitions.
    dangling = script("return Array.from(document.querySelectorAll('use')).filter(u => {"
                      " const h = u.getAttribute('href') || u.getAttribute('xlink:href');"
                      " return !h || document.getElementById(h.slice(1)) === null; }).length")
    check(failures, dangling == 0, "%d <use> elements point at no definition" % dangling)

    text = script("return document.body.textContent")
    for hostile in (HOSTILE_DIRECTORY, HOSTILE_MODEL, HOSTILE_OMP):
        check(failures, hostile in text, "%r is not shown as text" % hostile)

    with open(os.path.join(directory, "out_pi.csv"), encoding="utf-8") as file:
        rows = list(csv.DictReader(file))
    for row in (rows[0], rows[len(rows) // 2], rows[-1]):
        cells = script("const r = document.querySelector("
                       " '#benchmark-pi tr[data-size=\"' + arguments[0] + '\"]"
                       "[data-threads=\"' + arguments[1] + '\"]');"
                       "return r ? Array.from(r.cells).map(c => c.textContent) : null",
                       row["nbPas"], row["nbThreads"])
        where = "pi at %s steps, %s threads" % (row["nbPas"], row["nbThreads"])
        if cells is None:
            failures.append(where + ": no row")
            continue
        check(failures, cells[2].startswith("%.3f" % (float(row["executionTime"]) * 1e3)),
              "%s: time %r against %s s" % (where, cells[2], row["executionTime"]))
        check(failures, cells[3].startswith("%.2f" % float(row["speedUp"])),
              "%s: speed-up %r against %s" % (where, cells[3], row["speedUp"]))
        check(failures, "[" in cells[3], "%s: no spread beside %r" % (where, cells[3]))

    for width, height in LAYOUTS:
        check_layout(failures, driver, width, height)
    driver.set_window_size(*WINDOW)

    errors = [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
    check(failures, not errors, "console errors: %s" % errors)
    return failures


def main():
    if len(sys.argv) not in (3, 5) or (len(sys.argv) == 5 and sys.argv[3] != "--screenshot"):
        print(__doc__, file=sys.stderr)
        return 2
    if sys.platform.startswith("win"):
        skip("the browser check runs on POSIX systems")
    driver = browser_or_skip()
    try:
        with tempfile.TemporaryDirectory(prefix="omp-speedup-page-") as scratch:
            directory = os.path.join(scratch, HOSTILE_DIRECTORY)
            page = real_run(sys.argv[1], sys.argv[2], directory)
            failures = check_page(driver, page, directory)
            if len(sys.argv) == 5:
                driver.save_screenshot(sys.argv[4])
    finally:
        driver.quit()
    for failure in failures:
        print("FAILED: " + failure)
    if not failures:
        print("the page of " + page + " shows the run whole")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
