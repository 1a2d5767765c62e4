#!/usr/bin/env python3
"""The web page of `qz --serve` in a real browser: headless Chromium driven by chromedriver
through the WebDriver protocol (HTTP and JSON), on the sample book.

A word is typed into the search form and sent with Enter, a heading found is clicked, its entry
read, the reference in it followed; all of that once with the page's script disabled (the page
must work by its forms and links alone) and once with it, when the search box must also be
offered the headwords that begin with what is typed. Then an entry with a gaiji must draw its
image, and texts of HTML and script, in the query and in a book's title, must stand on the page
as text with no script of theirs run. A screenshot of the entry with the gaiji (or of the page
at which a check failed) is saved as SCREENSHOT.

Every wait polls for what it waits for, up to a generous time. The browser, chromedriver and the
servers are ended whatever happens.

usage: page_test.py QZ SAMPLE-DISC MKBOOK SCREENSHOT
Exits with 0 when every check passes, 1 when one fails, and 77 (skipped) when Chromium or
chromedriver is missing.
"""
import base64
import contextlib
import json
import os
import selectors
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

SKIPPED = 77
WAIT_SECONDS = 15  # the longest any one wait takes before the check fails
POLL_SECONDS = 0.05
ENTER = "\ue007"
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"  # the key of an element's reference in WebDriver

# The walk through the sample book: the word typed, the headings it finds, the first one's entry,
# the reference in that entry and what its search finds.
WORD = "はし"
WORD_HEADINGS = ["はし【箸】", "はし【端】"]
ENTRY_HOLDS = "食べ物をはさんで口に運ぶ"
REFERENCE = "さいばし"
REFERENCE_HEADINGS = ["さいばし【菜箸】"]
GAIJI_WORD = "ほっけ"  # its heading holds the book's gaiji A122

# A text that would run a script if the page let it stand as HTML, in an attribute or a text.
HOSTILE = '<script>alert(1)</script>"&'
# Where a catalog of the first layout holds the first book's title (src/format/bookformat.h: a
# header of 16 bytes, then the entry's number, a byte not used, and 30 bytes of title).
TITLE_OFFSET = 16 + 2
TITLE_SIZE = 30


class Failure(Exception):
    """A check that failed, with what was expected and what was found."""


def check(condition, what):
    if not condition:
        raise Failure(what)


def wait_until(what, probe):
    """The first true value `probe` gives, polled until WAIT_SECONDS have passed."""
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("waited %d s for %s" % (WAIT_SECONDS, what))
        time.sleep(POLL_SECONDS)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class WebDriverError(Exception):
    def __init__(self, error, message):
        super().__init__("%s: %s" % (error, message.splitlines()[0] if message else ""))
        self.error = error


def webdriver_request(url, method, body=None):
    """The value of a WebDriver command's answer; a WebDriverError for an error answer."""
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(url, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(request, timeout=WAIT_SECONDS * 2) as answer:
            return json.load(answer)["value"]
    except urllib.error.HTTPError as error:
        value = json.load(error)["value"]
        raise WebDriverError(value.get("error", str(error.code)), value.get("message", "")) from None


class Browser:
    """A session of headless Chromium, through the chromedriver at `driver`."""

    def __init__(self, driver, chromium, profile):
        options = {"binary": chromium,
                   "args": ["--headless=new", "--no-sandbox", "--disable-gpu",
                            "--user-data-dir=" + profile, "--window-size=1024,768"]}
        capabilities = {"alwaysMatch": {"browserName": "chrome", "goog:chromeOptions": options}}
        session = webdriver_request(driver + "/session", "POST", {"capabilities": capabilities})
        self.url = driver + "/session/" + session["sessionId"]

    def command(self, method, path, body=None):
        return webdriver_request(self.url + path, method, body)

    def close(self):
        """Ends the session and its browser; a chromedriver already gone has ended them."""
        with contextlib.suppress(WebDriverError, OSError):
            self.command("DELETE", "")

    def go(self, url):
        self.command("POST", "/url", {"url": url})

    def current_url(self):
        return self.command("GET", "/url")

    def run(self, script, *arguments):
        """What `script` (a function body) returns in the page."""
        return self.command("POST", "/execute/sync", {"script": script, "args": list(arguments)})

    def texts(self, selector):
        """The text of each element that `selector` finds, its blanks at the ends dropped."""
        return self.run("return [...document.querySelectorAll(arguments[0])]"
                        ".map((e) => e.textContent.trim());", selector)

    def element(self, selector):
        """The first element that `selector` finds, once there is one."""
        found = wait_until(selector, lambda: self.command(
            "POST", "/elements", {"using": "css selector", "value": selector}))
        return found[0][ELEMENT]

    def type(self, selector, keys):
        self.command("POST", "/element/%s/value" % self.element(selector), {"text": keys})

    def click(self, selector):
        self.command("POST", "/element/%s/click" % self.element(selector), {})

    def scripts(self, enabled):
        """Lets the pages of the session run scripts, or not (the browser's own setting)."""
        self.command("POST", "/goog/cdp/execute",
                     {"cmd": "Emulation.setScriptExecutionDisabled", "params": {"value": not enabled}})

    def no_alert(self):
        """Fails when a dialog of a page's script is open."""
        try:
            text = self.command("GET", "/alert/text")
        except WebDriverError as error:
            check(error.error == "no such alert", "asking for a dialog: %s" % error)
            return
        raise Failure("a script of the page opened a dialog: %r" % text)

    def save_screenshot(self, path):
        with open(path, "wb") as png:
            png.write(base64.b64decode(self.command("GET", "/screenshot")))


class Server:
    """`qz -d DISC [OPTION...] --serve 0`, started, with the URL it printed."""

    def __init__(self, qz, disc, environment, options=()):
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([qz, "-d", disc, *options, "--serve", "0"],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=self.log, env=environment)
        self.url = self._first_line()
        if not (self.url.startswith("http://127.0.0.1:") and self.url.endswith("/")):
            self.stop()
            raise Failure("the server's first line is its URL, not %r%s" % (self.url, self.errors()))

    def _first_line(self):
        line = b""
        with selectors.DefaultSelector() as selector:
            selector.register(self.process.stdout, selectors.EVENT_READ)
            deadline = time.monotonic() + WAIT_SECONDS
            while not line.endswith(b"\n") and selector.select(deadline - time.monotonic()):
                piece = os.read(self.process.stdout.fileno(), 4096)
                if not piece:
                    break
                line += piece
        return line.decode(errors="replace").strip()

    def errors(self):
        """What the server wrote on standard error, to follow a message."""
        self.log.seek(0)
        text = self.log.read().decode(errors="replace")
        return "; the server wrote: " + text if text else ""

    def stop(self):
        """Ends the server by SIGTERM; its exit status."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(WAIT_SECONDS)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        return self.process.returncode

    def stop_checked(self):
        status = self.stop()
        check(status == 0, "the server ended with status %s on SIGTERM%s" % (status, self.errors()))


def start_chromedriver(chromedriver, work, stack):
    """The URL of a chromedriver started on a free port, once it is ready."""
    port = free_port()
    log = stack.enter_context(open(os.path.join(work, "chromedriver.log"), "wb"))
    process = subprocess.Popen([chromedriver, "--port=%d" % port], stdin=subprocess.DEVNULL,
                               stdout=log, stderr=log)
    stack.callback(end_process, process)
    url = "http://127.0.0.1:%d" % port

    def ready():
        check(process.poll() is None, "chromedriver ended with status %s" % process.returncode)
        try:
            return webdriver_request(url + "/status", "GET")["ready"]
        except OSError:
            return False

    wait_until("chromedriver to be ready", ready)
    return url


def end_process(process):
    process.terminate()
    try:
        process.wait(WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def search_by_form(browser, base, word, scripts):
    """Types `word` into the search box of the page at `base` and sends the form with Enter; the
    headings found. With `scripts`, the box must first be offered headwords that begin with it."""
    browser.go(base)
    browser.type("input#q", word)
    if scripts:
        offered = wait_until("headwords offered for %s" % word, lambda: browser.run(
            "return [...document.querySelectorAll('#completions option')].map((o) => o.value.trim());"))
        check(all(headword.startswith(word) for headword in offered),
              "headwords offered for %s: %s" % (word, offered))
    browser.type("input#q", ENTER)
    return wait_until("the headings found for %s" % word, lambda: browser.texts("ol#hits a.hit"))


def open_entry(browser, heading_selector):
    """Clicks the heading of `heading_selector` (the first, if several); the entry's heading."""
    browser.click(heading_selector)
    return wait_until("an entry", lambda: browser.texts("article#entry h1.heading"))[0]


def walk(browser, base, scripts):
    """The search, its entry and its reference, by the page's forms and links."""
    found = search_by_form(browser, base, WORD, scripts)
    check(found == WORD_HEADINGS, "the headings found for %s: %s" % (WORD, found))
    check(browser.texts("p.count") == ["%d件" % len(WORD_HEADINGS)],
          "the count of hits: %s" % browser.texts("p.count"))
    heading = open_entry(browser, "ol#hits a.hit")
    check(heading == WORD_HEADINGS[0], "the heading of the entry opened: %r" % heading)
    text = browser.texts("article#entry div.text")
    check(len(text) == 1 and ENTRY_HOLDS in text[0], "the entry's text: %s" % text)
    check(browser.texts("article#entry a.reference") == [REFERENCE],
          "the references of the entry: %s" % browser.texts("article#entry a.reference"))
    browser.click("article#entry a.reference")
    found = wait_until("the headings found for the reference",
                       lambda: browser.texts("ol#hits a.hit"))
    check(found == REFERENCE_HEADINGS, "the headings found for the reference: %s" % found)
    box = browser.run("return document.getElementById('q').value;")
    check(box == REFERENCE, "the search box after the reference holds %r" % box)


def gaiji_drawn(browser, base):
    """Opens the entry whose heading holds a gaiji; its images must be loaded and drawn."""
    browser.go(base + "?q=" + urllib.parse.quote(GAIJI_WORD))
    open_entry(browser, "ol#hits a.hit")
    images = wait_until("the gaiji's image to load", lambda: browser.run(
        "const images = [...document.querySelectorAll('article#entry h1.heading img.gaiji')];"
        "return images.length > 0 && images.every((i) => i.complete)"
        " && images.map((i) => [i.getAttribute('src'), i.naturalWidth]);"))
    check(all(width > 0 for _, width in images), "gaiji images not drawn: %s" % images)


def hostile_query(browser, base):
    """A search for a text of HTML: the search box holds it as it was typed."""
    browser.go(base + "?q=" + urllib.parse.quote(HOSTILE))
    wait_until("the results of the search", lambda: browser.texts("p.count"))
    browser.no_alert()
    box = browser.run("return document.getElementById('q').value;")
    check(box == HOSTILE, "the search box holds %r" % box)


def hostile_title_disc(mkbook, qz, work, environment):
    """A disc of one book whose title is HOSTILE, and the query string of its entry. The book
    writer widens ASCII, and the viewer reads two bytes of ASCII as a JIS code, so the title's
    bytes are put in the catalog by hand and the book served in QZG mode, which shows a catalog's
    title as its bytes stand."""
    source = os.path.join(work, "title.src")
    disc = os.path.join(work, "title-disc")
    with open(source, "w", encoding="utf-8") as out:
        out.write("[book]\ntitle = 仮\ndirectory = TITLE\n[entry]\nhead = はし\nkana = はし\n> 本文\n")
    subprocess.run([mkbook, source, disc], check=True, stdout=subprocess.DEVNULL)
    catalog = os.path.join(disc, "CATALOG")
    with open(catalog, "r+b") as out:
        out.seek(TITLE_OFFSET)
        out.write(HOSTILE.encode().ljust(TITLE_SIZE, b"\0"))
    lookup = subprocess.run([qz, "-d", disc, "--json", "はし"], check=True, capture_output=True,
                            env=environment)
    position = json.loads(lookup.stdout.splitlines()[0])["position"]["text"]
    return disc, "book=1&text=%d:%d" % (position["block"], position["offset"])


def hostile_title(browser, base, entry):
    """The book's title stands as text in the choice of books and in the entry's source line."""
    browser.go(base)
    titles = wait_until("the choice of books", lambda: browser.texts("select#book option")[1:])
    browser.no_alert()
    check(titles == [HOSTILE], "the books to choose: %s" % titles)
    browser.go(base + "entry?" + entry)
    wait_until("the entry's source line", lambda: browser.texts("article#entry p.source"))
    browser.no_alert()
    # The title is the text before the source line's one element, the link to the book's notice.
    source = browser.run("const line = document.querySelector('article#entry p.source');"
                         "return [line.firstChild.textContent, line.childElementCount];")
    check(source == [HOSTILE + " ", 1], "the entry's source line: %s" % source)


def viewer_environment(work):
    """A UTF-8 console, and data and cache directories of the test's own."""
    environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8"}
    for variable in ("XDG_DATA_HOME", "XDG_CACHE_HOME"):
        environment[variable] = os.path.join(work, variable.lower())
        os.mkdir(environment[variable])
    return environment


def browse(browser, kitchen, titled, entry, screenshot):
    """Every check in the browser, on the server of the sample book and on the one of the book
    with the hostile title, whose entry `entry` names."""
    try:
        for scripts in (False, True):
            browser.scripts(scripts)
            walk(browser, kitchen.url, scripts)
        gaiji_drawn(browser, kitchen.url)
        browser.save_screenshot(screenshot)
        hostile_query(browser, kitchen.url)
        hostile_title(browser, titled.url, entry)
    except (Failure, WebDriverError):
        with contextlib.suppress(WebDriverError, OSError):
            browser.save_screenshot(screenshot)
            print("the page at the failure: %s (screenshot %s)" % (browser.current_url(), screenshot))
        raise


def run(qz, sample, mkbook, screenshot, chromium, chromedriver):
    with contextlib.ExitStack() as stack:
        work = stack.enter_context(
            tempfile.TemporaryDirectory(prefix="page-test-", ignore_cleanup_errors=True))
        environment = viewer_environment(work)
        disc, entry = hostile_title_disc(mkbook, qz, work, environment)
        kitchen = Server(qz, sample, environment)
        stack.callback(kitchen.stop)
        titled = Server(qz, disc, environment, ["-qzg"])
        stack.callback(titled.stop)
        driver = start_chromedriver(chromedriver, work, stack)
        browser = Browser(driver, chromium, os.path.join(work, "profile"))
        stack.callback(browser.close)
        browse(browser, kitchen, titled, entry, screenshot)
        # The browser first: a server that a connection is kept alive with ends at SIGTERM only
        # when the connection has idled out.
        browser.close()
        kitchen.stop_checked()
        titled.stop_checked()


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: page_test.py QZ SAMPLE-DISC MKBOOK SCREENSHOT")
    chromium = shutil.which("chromium")
    chromedriver = shutil.which("chromedriver")
    if not chromium or not chromedriver:
        print("%s not found: the page is not tested in a browser"
              % " and ".join(name for name, path in (("chromium", chromium),
                                                     ("chromedriver", chromedriver)) if not path))
        return SKIPPED
    try:
        run(*sys.argv[1:], chromium, chromedriver)
    except (Failure, WebDriverError) as failure:
        print("FAILED: %s" % failure)
        return 1
    print("the page passed every check")
    return 0


if __name__ == "__main__":
    sys.exit(main())
