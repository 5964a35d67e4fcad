"""The documentation site works in a real browser: built by MkDocs as `make docs` builds it, served
over http on localhost and opened in headless chromium through Selenium and chromium-driver
(Debian's packages). Every page loads with no console error and no failed request, every
internal link leads to a page and an anchor that exist, and the search finds `clip` and opens
`Region.clip`'s entry, where an example is in view. The same check, run on broken copies of the
site, finds a broken link and a missing search index.

Marker `browser`: the tests skip, saying what is missing, without the docs extra (`make docs`
installs it into the venv), chromium or chromium-driver; with KS_REQUIRE_BROWSER=1, as in
`make docs-check` and CI, they fail instead. KS_DOCS_SITE names a site already built."""

import contextlib
import functools
import html.parser
import importlib.util
import os
import shutil
import subprocess
import sys
import threading
import time
import urllib.error
import urllib.parse
import urllib.request
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

import pytest

# One worker runs them all under pytest-xdist, so that the site is built and the browser started
# once.
pytestmark = [pytest.mark.browser, pytest.mark.checkout, pytest.mark.xdist_group("browser")]

ROOT = Path(__file__).resolve().parent.parent
CHROMIUM = shutil.which("chromium")
CHROMEDRIVER = shutil.which("chromedriver")
MISSING = [what for what, there in [
    ("mkdocs (the docs extra: `make docs` installs it, and `make test` where chromium is)",
     importlib.util.find_spec("mkdocs")),
    ("selenium (the docs extra)", importlib.util.find_spec("selenium")),
    ("chromium (apt-get install chromium)", CHROMIUM),
    ("chromedriver (apt-get install chromium-driver)", CHROMEDRIVER)] if not there]
WAIT = 20  # seconds for a page or a click to show its result
SEARCH_WAIT = 10  # and for the search's results, which a site without its index never shows


@pytest.fixture(scope="module", autouse=True)
def _needs_a_browser():
    if MISSING:
        reason = "the browser test needs " + ", ".join(MISSING)
        if os.environ.get("KS_REQUIRE_BROWSER") == "1":
            pytest.fail(reason + " (KS_REQUIRE_BROWSER=1)")
        pytest.skip(reason)


@pytest.fixture(scope="module")
def site(tmp_path_factory):
    """The built site: KS_DOCS_SITE's, or one built here as `make docs` builds it (each test
    process builds its own, in a folder of its own)."""
    if os.environ.get("KS_DOCS_SITE"):
        return Path(os.environ["KS_DOCS_SITE"])
    built = tmp_path_factory.mktemp("site")
    result = subprocess.run(
        [sys.executable, "-m", "mkdocs", "build", "--strict", "--site-dir", str(built)],
        cwd=ROOT, capture_output=True, text=True, timeout=300,
        env=dict(os.environ, NO_MKDOCS_2_WARNING="1"))
    assert result.returncode == 0, result.stdout + result.stderr
    return built


@pytest.fixture(scope="module")
def browser():
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    # --no-sandbox: CI runs as root, where chromium's sandbox refuses to start.
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-dev-shm-usage", "--window-size=1280,1600"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    # The browser is no part of the build under test: it does not inherit the sanitizer
    # runtimes that a sanitizer run preloads into Python (chromedriver will not start with them).
    env = {name: value for name, value in os.environ.items() if name != "LD_PRELOAD"}
    driver = webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER, env=env),
                              options=options)
    driver.set_page_load_timeout(WAIT)
    yield driver
    driver.quit()


# --- serving a site ----------------------------------------------------------------------------

class Handler(SimpleHTTPRequestHandler):
    def log_message(self, format, *args):  # the requests are kept, not printed
        pass

    def log_request(self, code="-", size="-"):
        self.server.requests.append((self.path, int(code) if str(code).isdigit() else 0))


@contextlib.contextmanager
def serve(directory):
    """The folder served over http on a free port of localhost: yields the server, whose
    `requests` lists (path, status) of every request, and `url`."""
    server = ThreadingHTTPServer(("127.0.0.1", 0),
                                 functools.partial(Handler, directory=str(directory)))
    server.requests = []
    server.url = f"http://127.0.0.1:{server.server_address[1]}/"
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield server
    finally:
        server.shutdown()
        server.server_close()
        thread.join()


# --- the check ---------------------------------------------------------------------------------

class Ids(html.parser.HTMLParser):
    """The ids of an HTML page's elements."""

    def __init__(self, text):
        super().__init__()
        self.ids = set()
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        self.ids.update(value for name, value in attrs if name == "id" and value)


def pages_of(site):
    return sorted(path.relative_to(site).as_posix() for path in site.rglob("*.html")
                  if path.name != "404.html")


def console_errors(driver):
    return [entry["message"] for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]


def wait_for(condition, seconds=WAIT):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = condition()
        if found:
            return found
        time.sleep(0.1)
    return None


def load(driver, url):
    driver.get(url)
    wait_for(lambda: driver.execute_script("return document.readyState") == "complete")


def check_pages(driver, server, site):
    """Loads every page: its console errors and the requests that failed. Returns the problems
    and every internal link found, with the page it is on."""
    problems, links = [], {}
    for page in pages_of(site):
        url = server.url + page
        load(driver, url)
        # Give the scripts that start on load (the search worker fetching its index) their time.
        time.sleep(0.3)
        problems += [f"{page}: console error: {message}" for message in console_errors(driver)]
        for href in driver.execute_script(
                "return Array.from(document.querySelectorAll('a[href]'), a => a.href)"):
            if href.startswith(server.url):
                links.setdefault(href, page)
    return problems, links


def check_links(server, links):
    problems, ids = [], {}
    for href, page in sorted(links.items()):
        target, _, anchor = href.partition("#")
        if target not in ids:
            try:
                with urllib.request.urlopen(target, timeout=WAIT) as response:
                    text = response.read().decode("utf-8", "replace")
                    ids[target] = Ids(text).ids if "html" in response.headers["Content-Type"] \
                        else set()
            except urllib.error.HTTPError as error:
                ids[target] = None
                problems.append(f"{page}: the link {href} gives {error.code}")
                continue
        if ids[target] is not None and anchor and urllib.parse.unquote(anchor) not in ids[target]:
            problems.append(f"{page}: the link {href} names an anchor the page does not have")
    return problems


def check_search(driver, server, word="clip", entry="reference/region.html#regionclip"):
    """Searches `word` from the home page, opens the result that leads to `entry` and looks
    for a code example in view there."""
    from selenium.common.exceptions import StaleElementReferenceException
    from selenium.webdriver.common.by import By

    load(driver, server.url + "index.html")
    # The header's search field: a reader clicks it (on a wide window it is in the header) and
    # types.
    field = driver.find_element(By.CSS_SELECTOR, "input.md-search__input")
    if not wait_for(field.is_displayed):
        return ["the search field is not shown"]
    field.click()
    field.send_keys(word)
    want = server.url + entry

    def without_query(url):  # the theme adds ?h=WORD, to highlight the word on the page
        return urllib.parse.urlunsplit(urllib.parse.urlsplit(url)._replace(query=""))

    def result_links():
        return [link for link in driver.find_elements(By.CSS_SELECTOR, ".md-search-result__item a")
                if without_query(link.get_attribute("href")) == want]

    def open_result():
        # The results are drawn again while the search runs: a link found may be gone when
        # clicked, and is looked up again.
        try:
            links = result_links()
            if links:
                # The theme shows a page's best match and folds its other matches under
                # "more on this page": a reader unfolds them.
                if not links[0].is_displayed():
                    links[0].find_element(By.XPATH, "./ancestor::details[1]/summary").click()
                links[0].click()
                return "opened"
        except StaleElementReferenceException:
            pass
        return None

    def index_failed():  # then no result will come: no need to wait for one
        return any(path.startswith("/search/") and status >= 400
                   for path, status in server.requests)

    if wait_for(lambda: open_result() or index_failed(), SEARCH_WAIT) != "opened":
        shown = driver.execute_script(
            "return Array.from(document.querySelectorAll('.md-search-result__item a'), a => a.href)")
        return [f"the search for {word!r} gives no result that opens {entry} "
                f"(results: {shown[:5] or 'none'}"
                + ("; its index did not load" if index_failed() else "") + ")"]
    if not wait_for(lambda: without_query(driver.current_url) == want):
        return [f"the search result for {word!r} opened {driver.current_url}, not {entry}"]
    anchor = entry.partition("#")[2]
    # The entry runs from its heading to the next one; an example is a code block with `>>>`.
    visible = driver.execute_script("""
        const heading = document.getElementById(arguments[0]);
        if (!heading) return 'no heading';
        for (let node = heading.nextElementSibling; node && node.tagName !== heading.tagName;
             node = node.nextElementSibling) {
            const code = node.matches('.highlight') ? node : node.querySelector('.highlight');
            if (code && code.innerText.includes('>>> ')) {
                const box = code.getBoundingClientRect();
                const shown = box.height > 0 && box.top < window.innerHeight && box.bottom > 0
                    && getComputedStyle(code).visibility !== 'hidden';
                return shown ? 'visible' : 'not in view';
            }
        }
        return 'no example';""", anchor)
    return [] if visible == "visible" else [f"{entry}: the example: {visible}"]


def check_site(driver, site):
    """Every problem the browser finds on the site in the folder `site`."""
    with serve(site) as server:
        driver.get_log("browser")  # what an earlier check left
        problems, links = check_pages(driver, server, site)
        problems += check_links(server, links)
        problems += check_search(driver, server)
        problems += [f"request of {path} failed: {status}"
                     for path, status in server.requests if status >= 400]
        problems += [f"console error: {message}" for message in console_errors(driver)]
    return list(dict.fromkeys(problems))


# --- the tests ---------------------------------------------------------------------------------

def test_every_page_loads_every_link_resolves_and_the_search_finds_clip(browser, site):
    assert len(pages_of(site)) >= 12
    problems = check_site(browser, site)
    assert not problems, "\n".join(problems)


def break_a_link(site):
    page = site / "tour.html"
    text = page.read_text()
    assert 'href="reference/index.html"' in text
    page.write_text(text.replace('href="reference/index.html"', 'href="reference/gone.html"', 1))
    return "tour.html: the link http://127.0.0.1:", "/reference/gone.html gives 404"


def remove_the_search_index(site):
    (site / "search" / "search_index.json").unlink()
    return "search for 'clip' gives no result", "search_index.json failed: 404"


@pytest.mark.parametrize("breakage", [break_a_link, remove_the_search_index])
def test_the_check_fails_on_a_broken_site(browser, site, tmp_path, breakage):
    copy = tmp_path / "site"
    shutil.copytree(site, copy)
    expected = breakage(copy)
    problems = check_site(browser, copy)
    print(f"{breakage.__name__}:", *problems, sep="\n  ")
    assert problems
    for part in expected:
        assert any(part in problem for problem in problems), (part, problems)
