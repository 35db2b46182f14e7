#!/usr/bin/python3
"""The page in a browser against rotation-render, pixel for pixel.

Serves the built site on 127.0.0.1 only and drives Debian's Chromium,
headless, through chromedriver:

- for every entry of the table it types the entry, clicks "Draw", waits
  until the command is over, takes the picture just before the scan and
  after it from the page, and has rotation-render scan the same
  before-picture (--from): the two after-pictures must be the same, pixel
  for pixel; the status line says the angle the entry was read as;
- the text's place against rotation-render --before (the default font and
  Liberation Mono 36), a picture of one's own (opened and dropped, of the
  picture's size and not) against --from, a PNG of every bit depth and
  colour type (Pillow's, and 16-bit RGBA interlaced) read byte for byte as
  --from reads it, the error box, "Font" (its size
  checks), Enter in the entry, a refused pace, the address as the lesson's
  state (a link round trip, a link with bad values), "Copy link", a second
  "Draw" during a paced scan, "Save as PNG" and "Exit";
- the explain panel: a click on a pixel after "Draw" explains it as
  rotation-render --from the picture before the scan --explain explains
  it (the source, the generation and the words), for a hole at 60, a pixel
  written twice and a copy of a copy at -10; the cursor and Enter; what it
  says before the first "Draw", while one runs, for a picture opened after
  a "Draw" and not drawn yet, and after one failed; the
  colouring by generation against --generations, on the screen only;
- figures: on a projector (1920 x 1080 at 1 device pixel each) the picture
  at 2 pixels a picture pixel with the explain panel beside it, clicks on
  the right pixel, at 1366 x 768 as before; "Save figure" as SVG the same
  bytes as rotation-render --explain-picture (by generation: the cells in
  the colours of --generations), as PNG at 1x, 2x and 4x; the picture at 2x
  and 4x, each pixel a block of one colour;
- axe-core in the page at rest, with the error box, the font chooser and
  the explain panel open, on a projector and on a phone;
- the lab (labpage.py): the methods, their faults marked and walked, the
  faults table, the round trip;
- a phone (390 x 844 CSS pixels at 3 device pixels each, touch): the panel
  above the picture, the picture at whole device pixels, 44 pixel buttons,
  a tap on "Draw", a tap on a pixel opens the explain panel below the
  picture; browser zoom enlarges the picture;
- offline: the page starts and draws with the server gone, a new version of
  the site replaces the kept one at the next load, and it can be installed;
  with a server that takes the connection and never answers, the page opens
  from its copy after the service worker's wait and says so;
- the scan bar: a link's row opens the scan paused there, said in the
  status line, its picture rotation-render --rows N's; a row back and
  forward, by key and button, and the slider give the same bytes again, row
  0 the picture before the scan, row 500 after it; a pixel explained as of
  the row shown as --rows N --explain explains it; Stop leaves its row's
  picture and drops the commands waiting, and says how many; a long pace
  from a link shows Stop at once; "Exit" during a pause; axe-core with the
  bar;
- a right-to-left override in a link's angle is refused; typed into the
  entry, the status line quotes it isolated (<bdi>), the control shown;
- a font or the .wasm that cannot be loaded is named with the reason;
- no Content-Security-Policy violation and no console error anywhere; the
  site within its size.

usage: page_test.py SITE_DIR ROTATION_RENDER AXE_JS [STEP...]
(AXE_JS: axe.min.js of the axe-core that tests/web/package-lock.json pins;
scripts/test installs it with npm ci.) STEP names one of the steps, each in
a browser of its own (desktop, explain, figures, phone, offline, damaged, lab, scan; a name that
is none of them lists them): those alone, every step without. A missing
browser, driver or tool is a failure, never a skip.
"""
import base64
import functools
import http.server
import io
import json
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

from PIL import Image

import labpage

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
# The site's bytes in all, at most: the page, its modules, the .wasm, the
# fonts, the icons. (The .wasm is compiled for size, GMP and MPFR with it:
# the explain panel's share of the core, the scan with its record and the
# explanation in words, fits so.)
# With the five rotation methods' code in the core (the method table links
# them all) the site was some 625 000 bytes, the .wasm linked with link-time
# optimisation; the lab (every method's explanation in words, some 36 000
# bytes of the .wasm, the faults counted and the round trip, some 14 000,
# its modules and page) brought it to some 699 000. MPFR on mini-gmp instead
# of GMP (scripts/web-deps: GMP's large-number code was a third of the .wasm)
# takes some 105 000 off (595 426 bytes then); with compare and sweep the
# site was 659 364 bytes, the .wasm 372 108. The scan bar (its module, and the
# scan's rows replayed in the core for it) and every method's reason in plain
# words bring it to 696 332. The budget leaves some 14 000 for what the page
# still gains.
SITE_BUDGET = 710_000

# Entry; what the command ends with (None when it finishes, else the error
# box's text); the angle the status line says it was read as, and whether
# the entry was a number as written.
ENTRIES = [
    ("60", None, "60", True),
    ("-10", None, "-10", True),
    ("1e21", None, "1e+21", True),
    ("0", None, "0", True),
    ("abc", None, "0", False),
    ("0.1234567890123456789012345678901234567890123", None, "0.12345678901234568", True),
    ("-59.99999999999999999999999999", None, "-60", True),
    ("60°", None, "60", False),  # a character beyond ASCII, as the entry gives it to the command
    ("６０", None, "0", False),  # fullwidth digits are no digits to the program
    ("1e400", "Floating point overflow.", None, None),
    ("1e6000", "Invalid floating point operation.", None, None),
]

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what, flush=True)
    return ok


# --- Pictures -----------------------------------------------------------------


def image_pixels(data):
    """Width, height and the RGB bytes of a picture file's data (the PNG a
    canvas writes, the PPM the renderer writes), read with Pillow; a pixel
    that is not opaque is a fault here."""
    with Image.open(io.BytesIO(data)) as image:
        if image.mode in ("RGBA", "LA", "PA"):
            assert image.getextrema()[-1] == (255, 255), "a transparent pixel"
        return image.width, image.height, image.convert("RGB").tobytes()


def from_data_url(url):
    assert url.startswith("data:image/png;base64,"), url[:40]
    return base64.b64decode(url.split(",", 1)[1])


def differing(a, b):
    if a[:2] != b[:2]:
        return f"size {a[:2]} against {b[:2]}"
    n = sum(1 for i in range(0, len(a[2]), 3) if a[2][i:i + 3] != b[2][i:i + 3])
    return f"{n} pixels differ" if n else ""


def non_white(pixels):
    data = pixels[2]
    return sum(1 for i in range(0, len(data), 3) if data[i:i + 3] != b"\xff\xff\xff")


def bounding_box(pixels):
    """Left, top, right, bottom of the pixels that are not white."""
    width, height, data = pixels
    rows = [y for y in range(height) if data[y * width * 3:(y + 1) * width * 3].count(255) != width * 3]
    columns = [x for x in range(width)
               if any(data[(y * width + x) * 3:(y * width + x) * 3 + 3] != b"\xff\xff\xff" for y in rows)]
    return (columns[0], rows[0], columns[-1], rows[-1]) if rows else None


def placed(source, size, left, top):
    """`source` placed with its top-left corner at (left, top) in a white
    picture of size x size, cut where it does not fit."""
    width, height, data = source
    out = bytearray(b"\xff" * (size * size * 3))
    for y in range(size):
        sy = y - top
        if not 0 <= sy < height:
            continue
        for x in range(size):
            sx = x - left
            if 0 <= sx < width:
                out[(y * size + x) * 3:(y * size + x) * 3 + 3] = data[(sy * width + sx) * 3:(sy * width + sx) * 3 + 3]
    return size, size, bytes(out)


def png_file(width, height, depth, colour_type, samples, interlaced=False):
    """A PNG of 8 or 16 bits a sample that Pillow cannot write (16-bit RGB
    and RGBA, Adam7): `samples` gives a pixel's samples from (x, y)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    passes = ([(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
              if interlaced else [(0, 0, 1, 1)])
    form = ">" + ("H" if depth == 16 else "B") * {0: 1, 2: 3, 4: 2, 6: 4}[colour_type]
    rows = b"".join(b"\0" + b"".join(struct.pack(form, *samples(x, y)) for x in range(x0, width, dx))
                    for x0, y0, dx, dy in passes if x0 < width for y in range(y0, height, dy))
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 1 if interlaced else 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


# --- The page -------------------------------------------------------------------


class Server:
    """A site on 127.0.0.1, on a port the system picks (or `port`)."""

    def __init__(self, site, port=0, handler=None):
        handler = functools.partial(handler or QuietHandler, directory=site)
        self.httpd = QuietServer(("127.0.0.1", port), handler)
        self.port = self.httpd.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}/"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        """Stops serving and closes the port: the browser's requests are
        refused, as with a server that is gone."""
        self.httpd.shutdown()
        self.httpd.server_close()


class QuietServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that drops a request it no longer needs is no fault.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    # Connections kept open between requests, as any web server keeps them.
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass


class StuckServer(Server):
    """A site on 127.0.0.1 that answers until stick(), then takes every
    request and answers none (as a server that hangs), until close()."""

    def __init__(self, site):
        stuck, self.released = threading.Event(), threading.Event()
        released = self.released

        class Handler(QuietHandler):
            # Asked once the request is read: one on a connection kept open
            # from before is held too.
            def do_GET(self):
                if not stuck.is_set():
                    return super().do_GET()
                released.wait()
                self.close_connection = True

        self.stick = stuck.set
        super().__init__(site, handler=Handler)

    def close(self):
        self.released.set()
        super().close()


def browser(profile, downloads=None):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--window-size=1000,800", "--force-device-scale-factor=1",
                 f"--user-data-dir={profile}"):
        options.add_argument(flag)
    if downloads:
        options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                                  "profile.default_content_setting_values.automatic_downloads": 1,
                                                  "download.prompt_for_download": False})
    driver = webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER), options=options)
    driver.set_page_load_timeout(60)
    return driver


class Page:
    def __init__(self, driver, url):
        self.d = driver
        driver.get(url)
        self.wait_started()

    def wait_started(self):
        self.wait(lambda: self.js("return document.documentElement.dataset.state") == "idle"
                  or self.js("return document.getElementById('loading').textContent").startswith("rotation could not"),
                  "the page to start")
        loading = self.js("return document.getElementById('loading').hidden ? '' "
                          ": document.getElementById('loading').textContent")
        if loading:
            raise RuntimeError(f"the page did not start: {loading}")

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def wait(self, condition, what, seconds=30):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if condition():
                return
            time.sleep(0.02)
        raise TimeoutError(f"waited {seconds} s for {what}")

    def el(self, id_):
        from selenium.webdriver.common.by import By
        return self.d.find_element(By.ID, id_)

    def type_entry(self, text):
        entry = self.el("angle")
        entry.clear()
        entry.send_keys(text)
        check(entry.get_attribute("value") == text, f"the entry holds {text!r}")

    def draws(self):
        return self.js("return window.rotationPage.draws")

    def status(self):
        return self.js("return document.getElementById('status').textContent")

    def error_open(self):
        return self.js("return document.getElementById('error-box').open")

    def draw(self, press=None):
        """Clicks "Draw" (or calls `press`), waits until it is over or its
        error box shows."""
        before = self.draws()
        (press or self.el("draw").click)()
        self.wait(lambda: self.draws() > before or self.error_open(), "Draw to end")

    def picture(self, which):
        return from_data_url(self.js(f"return window.rotationPage.{which}"))

    def focused(self):
        return self.js("return document.activeElement.id || document.activeElement.tagName")

    def set_value(self, id_, value):
        self.js("""const e = document.getElementById(arguments[0]); e.value = arguments[1];
                   e.dispatchEvent(new Event('input', {bubbles: true}));
                   e.dispatchEvent(new Event('change', {bubbles: true}));""", id_, value)

    def console_errors(self):
        return [e["message"] for e in self.d.get_log("browser") if e["level"] == "SEVERE"]


class Renderer:
    def __init__(self, path, work):
        self.path, self.work, self.n = path, work, 0

    def run(self, *args):
        return subprocess.run([self.path, *args], capture_output=True, text=True)

    def scan_of(self, entry, before_png, *options):
        """rotation-render --from the picture before the scan (with
        `options`, such as --rows N): its pixels after the scan, or the
        failed run."""
        self.n += 1
        before = os.path.join(self.work, f"from{self.n}.png")
        after = os.path.join(self.work, f"from{self.n}.ppm")
        with open(before, "wb") as f:
            f.write(before_png)
        result = self.run("--from", before, "-a", entry, *options, "-o", after)
        if result.returncode != 0:
            return result
        with open(after, "rb") as f:
            return image_pixels(f.read())

    def explain(self, entry, before_png, x, y, as_json=False, bits=False, rows=None):
        """rotation-render --from the picture before the scan --explain X,Y:
        its words (the reason and the numbers, with --bits the bits too), or
        its JSON object (--json)."""
        self.n += 1
        before = os.path.join(self.work, f"explain{self.n}.png")
        with open(before, "wb") as f:
            f.write(before_png)
        result = self.run("--from", before, "-a", entry, "--explain", f"{x},{y}", *(["--json"] if as_json else []),
                          *(["--bits"] if bits else []), *(["--rows", str(rows)] if rows is not None else []))
        assert result.returncode == 0, result.stderr
        return json.loads(result.stdout) if as_json else result.stdout

    def stats(self, entry, before_png, *options):
        """rotation-render --from the picture before the scan --stats: its
        figures by name (nonwhite, plotted, dropped, rotated-again, holes)."""
        self.n += 1
        before = os.path.join(self.work, f"stats{self.n}.png")
        with open(before, "wb") as f:
            f.write(before_png)
        result = self.run("--from", before, "-a", entry, *options, "--stats", "-o",
                          os.path.join(self.work, f"stats{self.n}.ppm"))
        assert result.returncode == 0, result.stderr
        return {name: int(value) for name, value in re.findall(r"^([a-z-]+): (\d+)$", result.stdout, re.M)}

    def generations(self, entry, before_png):
        """rotation-render --from the picture before the scan --generations:
        its pixels."""
        self.n += 1
        before = os.path.join(self.work, f"generations{self.n}.png")
        after = os.path.join(self.work, f"generations{self.n}.ppm")
        with open(before, "wb") as f:
            f.write(before_png)
        result = self.run("--from", before, "-a", entry, "--generations", "-o", after)
        assert result.returncode == 0, result.stderr
        with open(after, "rb") as f:
            return image_pixels(f.read())

    def read_of(self, path):
        """The picture rotation-render --from reads of the file at `path`:
        its picture just before the scan."""
        self.n += 1
        before = os.path.join(self.work, f"read{self.n}.ppm")
        result = self.run("--from", path, "--before", before, "-o", os.path.join(self.work, f"read{self.n}-after.ppm"))
        assert result.returncode == 0, result.stderr
        with open(before, "rb") as f:
            return image_pixels(f.read())

    def before_of(self, *font):
        """The picture just before the scan, with the text in `font`
        (rotation-render's options)."""
        self.n += 1
        before = os.path.join(self.work, f"before{self.n}.ppm")
        result = self.run(*font, "--before", before, "-o", os.path.join(self.work, f"after{self.n}.ppm"))
        assert result.returncode == 0, result.stderr
        with open(before, "rb") as f:
            return image_pixels(f.read())


def check_scan(page, renderer, entry, what):
    """The page's picture after the scan against rotation-render --from the
    page's picture before it."""
    reference = renderer.scan_of(entry, page.picture("beforeScan"))
    if not isinstance(reference, tuple):
        return check(False, f"{what}: rotation-render --from: {reference.stderr.strip()}")
    diff = differing(image_pixels(page.picture("afterScan")), reference)
    return check(diff == "", f"{what}: the page's picture against rotation-render's: {diff}")


def check_placement(page_before, reference_before, what):
    """The text's bounding box in the page's picture before the scan within
    a pixel of rotation-render's."""
    mine, theirs = bounding_box(page_before), bounding_box(reference_before)
    close = mine and theirs and all(abs(a - b) <= 1 for a, b in zip(mine, theirs))
    check(close, f"{what}: the text's box (left, top, right, bottom) is {mine} on the page, "
                 f"{theirs} in rotation-render's picture")


def done_text(angle, is_number, entry, own=None):
    read = "" if is_number else f" “{entry}” is not a number as written, and was read as {angle}."
    return f"Done: {f'{own} ' if own else ''}drawn at α = {angle}.{read}"


def run_axe(page, axe_source, state):
    """axe-core's violations in the page as it stands, none expected."""
    if not page.js("return typeof window.axe === 'object'"):
        page.js(axe_source)
    found = page.d.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document, {resultTypes: ['violations']})"
        ".then((r) => done(r.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target).join(', ')})`)),"
        "      (e) => done([`axe failed: ${e}`]));")
    check(found == [], f"axe, {state}: {found}")
    print(f"ok axe, {state}: {len(found)} violations", flush=True)


def check_quiet(page, what):
    """No Content-Security-Policy violation and no console error."""
    violations = page.js("return window.rotationPage ? window.rotationPage.violations : []")
    check(violations == [], f"{what}: the Content-Security-Policy blocked {violations}")
    severe = page.console_errors()
    check(severe == [], f"{what}: the page's console has errors: {severe}")


# --- On a desktop ---------------------------------------------------------------


def desktop(driver, server, renderer, work, downloads, axe_source):
    from selenium.webdriver.common.keys import Keys

    page = Page(driver, server.url)
    check(page.focused() == "draw", "Draw has the focus at the start")
    check(page.js("const c = document.getElementById('picture'); return [c.width, c.height]") == [500, 500],
          "the picture is a 500 x 500 canvas")
    check(page.el("angle").get_attribute("value") == "60", "the entry starts with 60")
    check(page.js("return [document.getElementById('panel-title').textContent,"
                  " document.getElementById('drawing-title').textContent]") == ["Control Panel", "Using of the Rotation"],
          "the windows' titles are the program's")
    check(page.js("return document.getElementById('angle').labels[0].textContent") == "α =",
          "the entry's label is α =")
    check(page.el("angle").accessible_name == "α =, the angle in degrees",
          f"the entry's accessible name says what it is: {page.el('angle').accessible_name!r}")
    check(page.js("const s = getComputedStyle(document.getElementById('picture'));"
                  "return [s.width, s.height, s.imageRendering]") == ["500px", "500px", "pixelated"],
          "one picture pixel to one device pixel, crisp when zoomed")
    check(page.js("return document.querySelectorAll('h1').length") == 1, "the running page has one h1")
    run_axe(page, axe_source, "at rest")
    # Every control by Tab, in the desktop's order.
    order = []
    for _ in range(4):
        page.d.switch_to.active_element.send_keys(Keys.TAB)
        order.append(page.focused())
    check(order[:3] == ["exit", "angle", "font"], f"Tab goes Draw, Exit, the entry, Font, not {order}")
    page.js("document.getElementById('draw').focus()")

    first_text_before = None
    last_after = page.picture("pictureNow()")
    for entry, error, angle, is_number in ENTRIES:
        page.type_entry(entry)
        page.draw()
        if error is None:
            check(not page.error_open(), f"{entry}: no error box")
            before = page.picture("beforeScan")
            check_scan(page, renderer, entry, entry)
            check(non_white(image_pixels(before)) > 1000, f"{entry}: the text is in the picture before the scan")
            expected = done_text(angle, is_number, entry)
            check(page.status() == expected, f"{entry}: the status line says {page.status()!r}, not {expected!r}")
            if entry == "60":
                first_text_before = before
                # The text where rotation-render puts it, in the default font.
                check_placement(image_pixels(before), renderer.before_of(), "the default font")
            last_after = page.picture("afterScan")
            print(f"ok {entry!r}: scan {page.js('return window.rotationPage.scanMilliseconds'):.1f} ms", flush=True)
            continue
        # The error box: modal, titled "rotation", the program's text, OK.
        check(page.error_open(), f"{entry}: the error box shows")
        check(page.js("return document.getElementById('error-title').textContent") == "rotation",
              f"{entry}: the box is titled rotation")
        text = page.js("return document.getElementById('error-text').textContent")
        check(text == error, f"{entry}: the box says {text!r}, not {error!r}")
        check(page.status() == f"Error: {error}", f"{entry}: the status line says {page.status()!r}")
        left = page.picture("pictureNow()")
        result = renderer.scan_of(entry, first_text_before)
        check(not isinstance(result, tuple) and result.returncode == 1 and error.rstrip(".") in result.stderr,
              f"{entry}: rotation-render fails alike")
        if entry == "1e400":
            # The conversion fails before the picture is touched.
            check(differing(image_pixels(left), image_pixels(last_after)) == "", f"{entry}: the picture is left as it was")
            run_axe(page, axe_source, "the error box open")
        else:
            # The sine fails after the clear and the text.
            check(differing(image_pixels(left), image_pixels(first_text_before)) == "",
                  f"{entry}: the picture is left cleared, with its text")
        buttons = page.js("return [...document.querySelectorAll('#error-box button')].map(b => b.textContent)")
        check(buttons == ["OK"], f"{entry}: one OK button, not {buttons}")
        count = page.draws()
        page.js("document.querySelector('#error-box button').click()")
        page.wait(lambda: page.draws() > count, f"{entry}: the command to end after OK")
        check(page.focused() == "angle", f"{entry}: the focus is back on the entry")
        print(f"ok {entry!r}: {text}", flush=True)

    # Enter in the entry draws (the page only; the desktop keeps its keys).
    page.type_entry("45")
    page.draw(lambda: page.el("angle").send_keys(Keys.ENTER))
    check(page.status() == done_text("45", True, "45"), f"Enter: {page.status()!r}")
    check_scan(page, renderer, "45", "Enter")
    print("ok Enter draws", flush=True)

    # A pace the program refuses draws nothing and says why, in the
    # program's words.
    page.el("more").click()
    page.set_value("pace", "soon")
    message = "pace wants seconds from 0 to 3600, not 'soon'"
    check(page.js("return document.getElementById('pace-error').textContent") == message,
          "a refused pace is explained beside its field")
    check(page.el("pace").get_attribute("aria-invalid") == "true", "a refused pace is marked invalid")
    count = page.draws()
    page.el("draw").click()
    page.wait(lambda: page.draws() > count, "the refused Draw")
    check(page.status() == f"Not drawn: {message}", f"a refused pace: the status line says {page.status()!r}")
    check(page.focused() == "pace", "a refused pace: the focus goes to the pace")
    check(page.js("return window.rotationPage.afterScan") == page.js("return window.rotationPage.pictureNow()"),
          "a refused pace: the picture stays")
    page.set_value("pace", "0")
    check(page.el("pace").get_attribute("aria-invalid") == "false", "pace 0 is taken")
    print("ok refused pace", flush=True)

    own_pictures(page, renderer, work, first_text_before)
    png_pictures(page, renderer, work)
    font_chooser(page, renderer, axe_source)
    page = lesson_link(page, first_text_before)

    # A second "Draw" during a paced scan waits for the first to end, then
    # runs on the entry as it is then.
    page.set_value("pace", "4")
    page.type_entry("30")
    count = page.draws()
    page.el("draw").click()
    page.wait(lambda: page.js("return document.documentElement.dataset.state") == "running", "the paced scan")
    check(re.fullmatch(r"Drawing… row \d+ of 500: [\d ]+ pixels? written\.", page.status()),
          f"paced: the status line says {page.status()!r}")
    page.type_entry("-45")
    page.el("draw").click()
    check(page.draws() == count, "paced: the first scan still runs when Draw is clicked again")
    page.wait(lambda: page.draws() == count + 2, "both Draws to end", seconds=30)
    check_scan(page, renderer, "-45", "paced: the second Draw")
    print("ok paced", flush=True)

    # "Save as PNG": the picture as it stands, in a file of its own.
    if not page.js("return document.getElementById('extras').open"):
        page.el("more").click()
    page.el("save").click()
    saved = os.path.join(downloads, "rotation.png")
    page.wait(lambda: os.path.isfile(saved), "the saved picture")
    with open(saved, "rb") as f:
        diff = differing(image_pixels(f.read()), image_pixels(page.picture("afterScan")))
    check(diff == "", f"save: the file against the picture: {diff}")
    print("ok save", flush=True)

    # "Exit" ends the program, during a scan too, says how to start again,
    # and the focus is on what it says.
    page.set_value("pace", "0")
    page.type_entry("60")
    page.el("draw").click()
    page.el("exit").click()
    page.wait(lambda: page.js("return document.documentElement.dataset.state") == "ended", "the end")
    check(page.el("ended").is_displayed() and not page.el("program").is_displayed(),
          "exit: the program is gone, the page says it ended")
    check("reload" in page.el("ended").text, "exit: the page says how to start again")
    check(page.focused() == "ended", f"exit: the focus is on the ended message, not {page.focused()}")
    check(page.js("return document.querySelectorAll('h1').length") == 1, "exit: one h1")
    print("ok exit", flush=True)
    check_quiet(page, "desktop")


def own_pictures(page, renderer, work, text_before):
    """Pictures of one's own: opened and dropped, of the picture's size and
    not, and a file that is no picture."""
    # Of the picture's size, by "Open picture…": used as it is.
    own = os.path.join(work, "own.png")
    check(renderer.run("-a", "30", "-o", own).returncode == 0, "own: rotation-render makes a picture")
    with open(own, "rb") as f:
        own_pixels = image_pixels(f.read())
    page.el("open-file").send_keys(own)
    page.wait(lambda: "own.png" in page.status(), "the opened picture")
    check(page.status().startswith("own.png (500 × 500) is the picture now."), f"own: {page.status()!r}")
    check(page.js("return !document.getElementById('text-again').hidden"), "own: Text again is offered")
    check(differing(image_pixels(page.picture("pictureNow()")), own_pixels) == "", "own: the picture shows at once")
    page.type_entry("45")
    page.draw()
    check(differing(image_pixels(page.picture("beforeScan")), own_pixels) == "",
          "own: Draw scans the picture as it is")
    check_scan(page, renderer, "45", "own, 500 x 500")
    check(page.status() == done_text("45", True, "45", "own.png"), f"own: {page.status()!r}")

    # Smaller, a BMP: in the middle of a white picture.
    small_bmp, small_ppm = os.path.join(work, "small.bmp"), os.path.join(work, "small.ppm")
    for path in (small_bmp, small_ppm):
        check(renderer.run("--size", "300", "-a", "20", "-o", path).returncode == 0, f"own: {path} made")
    with open(small_ppm, "rb") as f:
        small = image_pixels(f.read())
    page.el("open-file").send_keys(small_bmp)
    page.wait(lambda: "small.bmp" in page.status(), "the small picture")
    check(page.status().startswith("small.bmp is 300 × 300, not 500 × 500: it is placed in the middle of a white "
                                   "picture."), f"own, smaller: {page.status()!r}")
    check(differing(image_pixels(page.picture("pictureNow()")), placed(small, 500, 100, 100)) == "",
          "own, smaller: in the middle, white around it")
    page.draw()
    check_scan(page, renderer, "45", "own, 300 x 300")

    # Larger and not square, dropped on the drawing window: the middle of it,
    # cut at the sides.
    dropped = page.d.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const c = document.createElement('canvas');
        c.width = 640; c.height = 480;
        const ctx = c.getContext('2d');
        const image = ctx.createImageData(640, 480);
        for (let y = 0; y < 480; ++y)
          for (let x = 0; x < 640; ++x) {
            const i = 4 * (y * 640 + x);
            image.data.set([x & 255, y & 255, ((x >> 8) << 6) | ((y >> 8) << 5) | ((x * y) & 31), 255], i);
          }
        ctx.putImageData(image, 0, 0);
        c.toBlob((blob) => {
          const file = new File([blob], 'wide.png', {type: 'image/png'});
          const transfer = new DataTransfer();
          transfer.items.add(file);
          const target = document.getElementById('drawing');
          for (const type of ['dragenter', 'dragover', 'drop'])
            target.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true, cancelable: true}));
          const reader = new FileReader();
          reader.onload = () => done(reader.result);
          reader.readAsDataURL(blob);
        }, 'image/png');""")
    wide = image_pixels(from_data_url(dropped))
    page.wait(lambda: "wide.png" in page.status(), "the dropped picture")
    check(page.status().startswith("wide.png is 640 × 480, not 500 × 500: it is placed in the middle of a white "
                                   "picture, cut at the left and right."), f"own, dropped: {page.status()!r}")
    check(differing(image_pixels(page.picture("pictureNow()")), placed(wide, 500, -70, 10)) == "",
          "own, dropped: the middle of it, cut at the sides, white above and below")
    page.type_entry("-10")
    page.draw()
    check_scan(page, renderer, "-10", "own, 640 x 480")

    # A file that is no picture: named, with the reason; the picture stays.
    notes = os.path.join(work, "notes.txt")
    with open(notes, "w") as f:
        f.write("no picture\n")
    page.el("open-file").send_keys(notes)
    page.wait(lambda: "notes.txt" in page.status(), "the refused file")
    check(page.status().startswith("notes.txt: the browser cannot read it as a picture ("),
          f"own, no picture: {page.status()!r}")

    # "Text again": Draw writes the text.
    page.el("text-again").click()
    page.wait(lambda: page.el("text-again").get_attribute("hidden") is not None, "Text again")
    check(page.focused() == "open", "Text again: the focus is on Open picture")
    page.type_entry("60")
    page.draw()
    check(differing(image_pixels(page.picture("beforeScan")), image_pixels(text_before)) == "",
          "Text again: Draw writes the text")
    print("ok own pictures", flush=True)


def png_pictures(page, renderer, work):
    """A PNG of every bit depth and colour type the program reads, opened:
    the page's picture is byte for byte what rotation-render --from reads of
    the same file (16 bits rounded to 8, transparency drawn over white)."""
    rng = random.Random(38)
    size = 500
    if not page.js("return document.getElementById('extras').open"):
        page.el("more").click()

    def noise(mode, bands):
        return Image.frombytes(mode, (size, size), rng.randbytes(size * size * bands))

    def saved(image, **options):
        data = io.BytesIO()
        image.save(data, "PNG", **options)
        return data.getvalue()

    def samples16(channels):
        # every value, and the two ends (transparent, opaque) often
        values = [rng.choice((0, 65535, rng.randrange(65536))) for _ in range(size * size * channels)]
        return lambda x, y: values[(y * size + x) * channels:(y * size + x + 1) * channels]

    near_white = Image.new("I;16", (size, size), 65535)
    near_white.paste(65400, (150, 150, 350, 350))
    palette = noise("P", 1)
    palette.putpalette(rng.randbytes(768))
    nibbles = Image.frombytes("P", (size, size), bytes(b & 15 for b in rng.randbytes(size * size)))
    nibbles.putpalette(rng.randbytes(48))
    cases = [  # the file's name, its bytes
        ("near-white-16.png", saved(near_white)),
        ("grey-16.png", saved(noise("I;16", 2))),
        ("rgba-16-interlaced.png", png_file(size, size, 16, 6, samples16(4), interlaced=True)),
        ("grey-alpha-16.png", png_file(size, size, 16, 4, samples16(2))),
        ("rgb-8.png", saved(noise("RGB", 3))),
        ("rgba-8.png", saved(noise("RGBA", 4))),
        ("palette-transparent.png", saved(palette, transparency=rng.randbytes(256))),
        ("palette-4.png", saved(nibbles, bits=4)),
        ("grey-8.png", saved(noise("L", 1))),
        ("grey-transparent.png", saved(noise("L", 1), transparency=77)),
        ("grey-alpha-8.png", saved(noise("LA", 2))),
        ("one-bit.png", saved(noise("L", 1).convert("1"))),
    ]
    for name, data in cases:
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        page.el("open-file").send_keys(path)
        page.wait(lambda: name in page.status(), f"{name} to open")
        check(page.status().startswith(f"{name} (500 × 500) is the picture now."), f"{name}: {page.status()!r}")
        shown, read = image_pixels(page.picture("pictureNow()")), renderer.read_of(path)
        check(differing(shown, read) == "", f"{name}: the page's picture against rotation-render --from's: "
                                            f"{differing(shown, read)}")
        if name == "near-white-16.png":
            # 65400 / 257 is 254.5: 254, not white, for the scan to turn.
            check(non_white(shown) == 200 * 200, f"{name}: {non_white(shown)} pixels are not white, not 40000")
            page.type_entry("60")
            page.draw()
            check_scan(page, renderer, "60", name)
    # A broken PNG: named, with the reason; the picture stays as it was.
    shown = page.picture("pictureNow()")
    good = cases[-1][1]
    broken = bytearray(good)
    broken[good.index(b"IDAT") + 10] ^= 0xFF
    for name, data, reason in (("broken.png", bytes(broken), "libpng error: IDAT: CRC error"),
                               ("short.png", good[:len(good) // 2], "the file ends too soon, within its chunks")):
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        page.el("open-file").send_keys(path)
        page.wait(lambda: name in page.status(), f"{name} to be refused")
        check(page.status() == f"{name}: {reason}", f"{name}: {page.status()!r}")
        check(page.picture("pictureNow()") == shown, f"{name}: the picture stays as it was")
    page.draw()
    check(page.picture("beforeScan") == shown, "a broken PNG: Draw scans the picture opened before it")
    page.el("text-again").click()
    page.wait(lambda: page.el("text-again").get_attribute("hidden") is not None, "Text again")
    print("ok PNG pictures", flush=True)


def direction_marks(driver, server, renderer):
    """A right-to-left override in a link's angle is refused (it would show
    "06" as "60" in the entry); typed into the entry, the status line quotes
    it isolated, the control shown."""
    page = Page(driver, server.url + "?angle=%E2%80%AE06&draw=1")
    page.wait(lambda: page.draws() == 1, "the link's Draw")
    problems = page.js("return [...document.querySelectorAll('#link-problems li')].map((li) => li.textContent)")
    expected = ["angle wants no bidirectional control (U+202E), which shows it as another text, not '[U+202E]06'"]
    check(problems == expected, f"direction: the link's angle is refused: {problems}")
    check(page.el("angle").get_attribute("value") == "60", "direction: the entry holds the start, not the link's")
    check(page.status() == done_text("60", True, "60"), f"direction: the link draws what the entry shows: "
                                                        f"{page.status()!r}")
    page.set_value("angle", "\u202e06")
    page.draw()
    check_scan(page, renderer, "\u202e06", "direction: the override in the entry")
    expected = done_text("0", False, "[U+202E]06")
    check(page.status() == expected, f"direction: the status line says {page.status()!r}, not {expected!r}")
    quoted = page.js("return [...document.querySelectorAll('#status bdi')]"
                     ".map((b) => [b.textContent, getComputedStyle(b).unicodeBidi])")
    check(quoted == [["[U+202E]06", "isolate"]], f"direction: the entry is isolated in the status line: {quoted}")
    check_quiet(page, "direction")
    print("ok direction marks", flush=True)


def font_chooser(page, renderer, axe_source):
    """The chooser's size checks keep every other choice; Liberation Mono 36
    in blue, its text where rotation-render puts it."""
    page.el("font").click()
    page.wait(lambda: page.js("return document.getElementById('font-chooser').open"), "the font chooser")
    run_axe(page, axe_source, "the font chooser open")
    check(page.js("return document.getElementById('font-size').value") == "68",
          "the chooser shows the start-up font's size in points, as the program does")
    page.set_value("font-face", "Liberation Mono")
    page.set_value("font-color", "#0000ff")
    page.js("document.getElementById('font-underline').checked = true")
    for size, problem in (("", "valueMissing"), ("0", "rangeUnderflow"), ("1639", "rangeOverflow"),
                          ("12.5", "stepMismatch")):
        page.set_value("font-size", size)
        page.el("font-ok").click()
        open_ = page.js("return document.getElementById('font-chooser').open")
        said = page.js("return document.getElementById('font-size').validationMessage")
        check(open_ and page.js(f"return document.getElementById('font-size').validity.{problem}") and said,
              f"font, size {size!r}: OK says what is wrong ({said!r}) and keeps the chooser open")
    kept = page.js("return [document.getElementById('font-face').value, document.getElementById('font-color').value,"
                   " document.getElementById('font-underline').checked]")
    check(kept == ["Liberation Mono", "#0000ff", True], f"font: the other choices are kept: {kept}")
    page.set_value("font-size", "1638")
    check(page.js("return document.getElementById('font-size').validity.valid"), "font: 1638 points is taken")
    page.set_value("font-size", "36")
    page.js("document.getElementById('font-underline').checked = false")
    page.el("font-ok").click()
    page.wait(lambda: not page.js("return document.getElementById('font-chooser').open"), "the chooser to close")
    check(page.focused() == "font", f"font: the focus is back on Font, not {page.focused()}")

    page.type_entry("60")
    page.draw()
    before = image_pixels(page.picture("beforeScan"))
    blue = sum(1 for j in range(0, len(before[2]), 3) if before[2][j + 2] > before[2][j] + 100)
    check(blue > 1000, f"font: the text is blue ({blue} blue pixels)")
    check_scan(page, renderer, "60", "font")
    check_placement(before, renderer.before_of("--font", "Liberation Mono", "--height", "-48", "--color", "#0000ff"),
                    "Liberation Mono 36")
    # Cancel changes nothing, and the focus is back on Font.
    page.el("font").click()
    page.wait(lambda: page.js("return document.getElementById('font-chooser').open"), "the font chooser")
    page.set_value("font-size", "")
    page.el("font-cancel").click()
    page.wait(lambda: not page.js("return document.getElementById('font-chooser').open"), "Cancel")
    check(page.focused() == "font", "font: after Cancel the focus is back on Font")
    print("ok font", flush=True)


def lesson_link(page, text_before):
    """The address holds the state; a link opens it again; bad values in a
    link are named, the rest applied."""
    page.type_entry("-10")
    page.set_value("pace", "0.5")
    page.js("document.getElementById('draw-at-once').click()")
    query = page.js("return location.search")
    for part in ("angle=-10", "pace=0.5", "face=Liberation+Mono", "size=36", "color=%230000ff", "draw=1"):
        check(part in query, f"link: the address holds {part}: {query}")
    check("style=" not in query and "underline=" not in query and "strikeout=" not in query,
          f"link: only what differs from the start: {query}")
    page.draw()
    drawn_before, drawn_after = page.picture("beforeScan"), page.picture("afterScan")

    # "Copy link" puts the address on the clipboard.
    page.d.execute_cdp_cmd("Browser.grantPermissions", {
        "origin": page.js("return location.origin"),
        "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    page.el("copy-link").click()
    page.wait(lambda: page.status().startswith("The link is copied"), "Copy link")
    copied = page.d.execute_async_script(
        "const done = arguments[arguments.length - 1]; navigator.clipboard.readText().then(done, (e) => done(`${e}`));")
    check(copied == page.js("return location.href"), f"link: the clipboard holds the address, not {copied!r}")

    # The link opens the lesson: the same font and entry, drawn at once.
    url = page.js("return location.href")
    page = Page(page.d, url)
    page.wait(lambda: page.draws() == 1, "the link's Draw")
    check(page.el("angle").get_attribute("value") == "-10", "link: the entry is restored")
    check(page.el("pace").get_attribute("value") == "0.5", "link: the pace is restored")
    check(page.picture("beforeScan") == drawn_before and page.picture("afterScan") == drawn_after,
          "link: the font is restored, the same pictures are drawn")
    check(page.el("draw-at-once").is_selected(), "link: drawing at once is kept")

    # Bad values are named, each; the rest is applied.
    base = url.split("?")[0]
    page = Page(page.d, base + "?angle=-10&face=Comic+Sans&size=2000&pace=abc&color=red&style=fat&underline=2"
                "&draw=yes&strikeout=1&underline=1")
    problems = page.js("return [...document.querySelectorAll('#link-problems li')].map((li) => li.textContent)")
    expected = ["underline is given more than once: '2' and '1'",
                "pace wants seconds from 0 to 3600, not 'abc'",
                "face wants one of the bundled faces (Liberation Serif, Liberation Sans, Liberation Mono), "
                "not 'Comic Sans'",
                "style wants regular, italic, bold or bold-italic, not 'fat'",
                "size wants whole points from 1 to 1638, not '2000'",
                "color wants #RRGGBB, not 'red'",
                "draw wants 1 or 0, not 'yes'"]
    check(problems == expected, f"a bad link: the page names {problems}")
    check(page.el("link-note").is_displayed(), "a bad link: the note shows")
    check(page.el("angle").get_attribute("value") == "-10", "a bad link: the entry is applied")
    check(page.draws() == 0, "a bad link: draw=yes does not draw")
    page.el("font").click()
    page.wait(lambda: page.js("return document.getElementById('font-chooser').open"), "the font chooser")
    font = page.js("return ['face', 'style', 'size', 'color'].map((k) => document.getElementById(`font-${k}`).value)"
                   ".concat(['underline', 'strikeout'].map((k) => document.getElementById(`font-${k}`).checked))")
    check(font == ["Liberation Serif", "regular", "68", "#000000", False, True],
          f"a bad link: the start-up font, struck out as the link says: {font}")
    page.el("font-cancel").click()
    page.type_entry("60")
    check(not page.el("link-note").is_displayed(), "a bad link: the note goes with the first change")
    check(page.js("return location.search") == "?strikeout=1", f"a bad link: {page.js('return location.search')}")
    print("ok link", flush=True)
    return page


# --- The scan bar ----------------------------------------------------------------


class ScanPage(Page):
    def wait_started(self):
        # A link that draws at once is running as soon as the page is up.
        self.wait(lambda: self.js("return document.documentElement.dataset.state") in ("idle", "running"),
                  "the page to start")


def scan_bar(driver, server, renderer, axe_source):
    from selenium.webdriver.common.action_chains import ActionChains

    def press(key):
        ActionChains(driver).send_keys(key).perform()

    def slide(row):
        page.js("const s = document.getElementById('scan-row'); s.value = arguments[0];"
                "s.dispatchEvent(new Event('input', {bubbles: true}))", row)

    now = lambda: page.picture("pictureNow()")  # noqa: E731
    status_re = r"(Paused|Shown as|Stopped) after row (\d+) of 500: (\d{1,3}(?: \d{3})*) pixels? written\..*"

    page = ScanPage(driver, server.url + "?angle=-10&row=300")
    page.wait(lambda: page.status().startswith("Paused after row 300 "), "the link's row", seconds=30)
    said = re.fullmatch(status_re, page.status())
    check(said and int(said.group(3).replace(" ", "")) > 0, f"scan: the status line says {page.status()!r}")
    check("row=300" in page.js("return location.search"), "scan: the address holds the row paused at")
    # Beside the picture, not over it: the row read last at the left edge,
    # where its writes landed at the right edge and below.
    marks = page.js("""const r = (id) => document.getElementById(id).hidden ? null
                         : document.getElementById(id).getBoundingClientRect().toJSON();
        return {row: r('row-mark'), rows: r('landed-rows'), columns: r('landed-columns'), picture: r('picture')}""")
    p = marks["picture"]
    check(marks["row"] and marks["rows"] and marks["columns"] and marks["row"]["right"] <= p["left"]
          and abs((marks["row"]["top"] + marks["row"]["bottom"]) / 2 - (p["top"] + 299.5 * p["height"] / 500)) < 1
          and marks["rows"]["left"] >= p["right"] and marks["columns"]["top"] >= p["bottom"],
          f"scan: the marks beside the picture at row 300: {marks}")
    at300 = now()
    before = page.picture("beforeScan")
    check(differing(image_pixels(at300), image_pixels(before)) != "", "scan: row 300 has written pixels")
    reference = renderer.scan_of("-10", before, "--rows", "300")
    check(isinstance(reference, tuple) and differing(image_pixels(at300), reference) == "",
          f"scan: row 300's picture against rotation-render --rows 300: "
          f"{differing(image_pixels(at300), reference) if isinstance(reference, tuple) else reference.stderr}")
    run_axe(page, axe_source, "the scan bar, paused")
    # Back and forth, by key and by button, and the slider: the same bytes.
    for step in (",", ",", "."):
        press(step)
    at299 = now()
    check(page.status().startswith("Paused after row 299 "), f"scan: two rows back, one forward: {page.status()!r}")
    page.el("scan-forward").click()
    check(now() == at300, "scan: back and forth again gives row 300's picture byte for byte")
    page.el("scan-back").click()
    check(now() == at299, "scan: row 299 again, the same bytes")
    slide(0)
    check(image_pixels(now()) == image_pixels(before), "scan: the slider at row 0 shows the picture before the scan")
    slide(300)
    check(now() == at300, "scan: the slider back at row 300, the same bytes")
    # Resumed by key, the scan ends as a whole scan does.
    press("p")
    page.wait(lambda: page.draws() == 1, "the scan to end")
    check_scan(page, renderer, "-10", "scan: resumed after the pause")
    after = page.picture("afterScan")
    # A pixel is explained as of the row shown: one that the scan wrote only
    # after row 300 is white there, and said so; at row 500 it is written,
    # as rotation-render explains it.
    w, _, then = image_pixels(at300)
    end = image_pixels(after)[2]
    later = next(i // 3 for i in range(0, len(then), 3) if then[i:i + 3] == b"\xff\xff\xff" != end[i:i + 3])
    x, y = later % w, later // w
    slide(300)
    click_pixel(page, x, y)
    words = wait_explained(page, x, y)["words"]
    reference = as_text_draw(renderer.explain("-10", before, x, y, as_json=True, rows=300)["reason"])
    check("no rotated point landed in it" in words and words == reference,
          f"scan: at row 300, ({x}, {y}) is white yet, as rotation-render --rows 300 says: {words!r}, not {reference!r}")
    # The totals as of the row, as rotation-render --rows 300 --stats counts them.
    page.wait(lambda: panel(page)["totals"] != "", "the totals at row 300")
    figures = [int(n) for n in re.findall(r"\d+", panel(page)["totals"])]
    stats = renderer.stats("-10", before, "--rows", "300")
    expected = [stats["nonwhite"], stats["plotted"], stats["dropped"], stats["holes"],
                *([stats["rotated-again"]] if stats["rotated-again"] else [])]
    check(figures[:3] + figures[4:6] == expected,
          f"scan: at row 300 the totals say {panel(page)['totals']!r}, rotation-render --rows 300 --stats {stats}")
    slide(500)
    page.wait(lambda: panel(page)["words"] != words, "the panel to follow the slider")
    reference = as_text_draw(renderer.explain("-10", page.picture("beforeScan"), x, y, as_json=True)["reason"])
    words = panel(page)["words"]
    check(words == reference, f"scan: at row 500, ({x}, {y}) as rotation-render explains it: {words!r}, not {reference!r}")
    slide(300)
    check(now() == at300, "scan: after the end, the slider at 300 shows that row's picture again")
    check(page.status().startswith("Shown as after row 300 of 500:"), f"scan: {page.status()!r}")
    slide(500)
    check(image_pixels(now()) == image_pixels(after), "scan: the slider at 500, the picture after the scan")

    # A long pace from a link: Stop at once; Stop drops what waits behind.
    page = ScanPage(driver, server.url + "?angle=60&pace=3600&draw=1")
    page.wait(lambda: page.el("scan-stop").is_displayed() and page.el("scan-stop").is_enabled(), "Stop", seconds=5)
    page.el("scan-pause").click()
    press(".")
    stopped_at = now()
    page.el("draw").click()
    page.el("font").click()
    page.el("draw").click()
    press("s")
    page.wait(lambda: page.draws() == 1, "Stop to end the Draw", seconds=5)
    said = re.fullmatch(status_re, page.status())
    check(said and said.group(1) == "Stopped" and said.group(2) == "1"
          and page.status().endswith("The 3 commands waiting behind it were dropped."),
          f"scan: Stop says {page.status()!r}")
    time.sleep(0.5)
    check(page.draws() == 1 and page.js("return document.documentElement.dataset.state") == "idle"
          and not page.js("return document.getElementById('font-chooser').open"),
          "scan: nothing that waited behind the stopped Draw runs")
    check(now() == stopped_at, "scan: Stop leaves the picture of its row")
    reference = renderer.scan_of("60", page.picture("beforeScan"), "--rows", "1")
    check(isinstance(reference, tuple) and image_pixels(page.picture("afterScan")) == reference,
          "scan: the stopped Draw's picture is rotation-render --rows 1's")
    check(page.el("scan-stop").get_attribute("disabled") is not None, "scan: Stop is off once the Draw ended")
    check_quiet(page, "scan")
    # "Exit" during a pause ends the program at once.
    page = ScanPage(driver, server.url + "?row=10")
    page.wait(lambda: page.status().startswith("Paused after row 10 "), "the pause")
    page.el("exit").click()
    page.wait(lambda: page.js("return document.documentElement.dataset.state") == "ended", "Exit")
    check(page.el("ended").is_displayed(), "scan: Exit during a pause ends the page")
    check_quiet(page, "scan, Exit during a pause")
    print("ok scan bar", flush=True)


# --- The explain panel ------------------------------------------------------------

# A pixel of the picture after "Draw" with an entry: a hole at 60, a pixel
# written twice at 60, a copy of a copy of a copy at -10 (all three with the
# default font, the page's as the renderer's).
EXPLAINED = [
    ("a hole", "60", 150, 11),
    ("written twice", "60", 177, 18),
    ("a copy of a copy", "-10", 196, 382),
]
# The renderer reads a picture (--from) where the page, after a "Draw" with
# the text, drew the text; its words name what the scan started from so.
FROM_PICTURE, FROM_TEXT = "the picture the scan started from", "the text"


def as_text_draw(words):
    """rotation-render's words for the picture the page drew the text in, as
    the page says them of its Draw: it started from the text, and its white
    is the clearing's."""
    return words.replace(f", as {FROM_PICTURE} left it", ", as the clearing left it").replace(FROM_PICTURE, FROM_TEXT)


def click_pixel(page, x, y):
    """A click on pixel (x, y) of the picture, as the browser's input (the
    mouse's press and release at the pixel's middle)."""
    left, top, k = page.js("const c = document.getElementById('picture'), r = c.getBoundingClientRect();"
                           "return [r.left, r.top, r.width / c.width]")
    for kind in ("mousePressed", "mouseReleased"):
        page.d.execute_cdp_cmd("Input.dispatchMouseEvent", {"type": kind, "x": left + (x + 0.5) * k,
                                                            "y": top + (y + 0.5) * k, "button": "left",
                                                            "clickCount": 1})


def panel(page):
    """What the explain panel shows."""
    return page.js("""const t = (id) => document.getElementById(id).textContent;
        const shown = (id) => !document.getElementById(id).closest('[hidden]');
        return {open: shown('explain'), heading: t('explain-heading'), words: t('explain-words'),
                views: [0, 1].map((i) => shown(`view-${i}`) ? t(`view-caption-${i}`) : null),
                totals: t('explain-totals')}""")


def wait_explained(page, x, y):
    page.wait(lambda: panel(page)["heading"].startswith(f"Pixel ({x}, {y})"), f"the panel to explain ({x}, {y})")
    return panel(page)


def mark_on(page, id_):
    """The picture's pixel in the middle of a mark on it (the cursor, the
    source), or None where it is not shown."""
    return page.js("""const m = document.getElementById(arguments[0]);
        if (m.hidden) return null;
        const r = m.getBoundingClientRect(), c = document.getElementById('picture'), p = c.getBoundingClientRect();
        const k = p.width / c.width;
        return [Math.floor((r.left + r.width / 2 - p.left) / k),
                Math.floor((r.top + r.height / 2 - p.top) / k)]""", id_)


def source_of(explained):
    """Where rotation-render --json says a pixel came from: the source of its
    last write, or for a pixel no write reached, the pixel its point turns
    back to."""
    if explained["chain"]:
        return explained["chain"][0]["pixel"]
    return explained.get("turned_back", {}).get("pixel")


def generation_in(words):
    """The generation the words give, 0 where they give none (a pixel the
    scan never wrote)."""
    found = set(re.findall(r"\(generation (\d+)\)", words))
    return int(found.pop()) if len(found) == 1 else 0 if not found else None


def explain(driver, server, renderer, site, work, downloads, axe_source):
    from selenium.webdriver.common.keys import Keys

    with open(os.path.join(site, "constants.json"), encoding="utf-8") as f:
        constants = json.load(f)
    page = Page(driver, server.url)
    check(panel(page)["open"] is False, "explain: the panel is not there until a pixel is clicked")

    # Before the first Draw: it says so, and explains nothing.
    click_pixel(page, 10, 10)
    page.wait(lambda: panel(page)["open"], "the panel to open")
    said = panel(page)
    check(said["heading"] == constants["nothingDrawnYet"] and said["words"] == "" and said["views"] == [None, None],
          f"explain, before the first Draw: {said}")
    page.el("more").click()

    # The words in layers: the reason alone at first, the numbers (as
    # rotation-render --explain prints them) and the bits on request, the
    # choice kept for the next pixel and the next visit.
    check(not page.el("show-numbers").is_selected() and not page.el("show-bits").is_selected(),
          "explain: at first the reason alone")
    page.type_entry("60")
    page.draw()
    before = page.picture("beforeScan")
    click_pixel(page, 150, 11)
    reason = wait_explained(page, 150, 11)["words"]
    reference = renderer.explain("60", before, 150, 11, as_json=True)
    check(reason == as_text_draw(reference["reason"]) and constants["numbersHeading"] not in reason and "0x" not in reason,
          f"explain: the reason alone, as the JSON's: {reason!r}")
    page.el("show-numbers").click()
    page.wait(lambda: panel(page)["words"] == as_text_draw(renderer.explain("60", before, 150, 11)),
              "the reason and the numbers, as rotation-render --explain")
    page.el("show-bits").click()
    page.wait(lambda: panel(page)["words"] == as_text_draw(renderer.explain("60", before, 150, 11, bits=True)),
              "the bits too, as rotation-render --explain --bits")
    page.el("show-bits").click()
    # No line of numbers wraps, and the panel has no scroll bar across.
    wraps = page.js("""const n = document.getElementById('explain-numbers'), p = document.getElementById('explain');
        return [getComputedStyle(n).whiteSpace, p.scrollWidth - p.clientWidth,
                parseFloat(getComputedStyle(document.getElementById('explain-reason')).fontSize)]""")
    check(wraps[0] == "pre" and wraps[1] <= 0 and wraps[2] >= 16, f"explain: the words' layout: {wraps}")
    page = Page(driver, server.url)
    check(page.el("show-numbers").is_selected() and not page.el("show-bits").is_selected(),
          "explain: the layers asked for are kept for the next visit")
    page.el("more").click()

    # A pixel of the finished picture: the source and the generation that
    # rotation-render gives for the same picture before the scan, and its
    # words; the panel's first view is the pixel, its second and a dashed
    # mark on the picture where it came from.
    words_at = {}
    for what, entry, x, y in EXPLAINED:
        page.type_entry(entry)
        page.draw()
        before = page.picture("beforeScan")
        click_pixel(page, x, y)
        said = wait_explained(page, x, y)
        reference = renderer.explain(entry, before, x, y, as_json=True)
        source = source_of(reference)
        check(said["views"][0] is not None and said["views"][0].startswith(f"({x}, {y})"),
              f"explain, {what}: the first view is of the pixel: {said['views']}")
        found = re.search(r"\((\d+), (\d+)\)", said["views"][1] or "")
        shown_source = [int(found[1]), int(found[2])] if found else None
        check(shown_source == source, f"explain, {what}: the panel shows {shown_source} as the source, "
                                      f"rotation-render {source}")
        check(mark_on(page, "source-mark") == source,
              f"explain, {what}: the mark on the picture is at {mark_on(page, 'source-mark')}, not {source}")
        check(mark_on(page, "cursor") == [x, y], f"explain, {what}: the cursor is at {mark_on(page, 'cursor')}")
        check(generation_in(said["words"]) == reference["generation"],
              f"explain, {what}: generation {generation_in(said['words'])}, rotation-render "
              f"{reference['generation']}")
        words = as_text_draw(renderer.explain(entry, before, x, y))
        check(said["words"] == words, f"explain, {what}: the panel's words are not rotation-render's:\n"
                                      f"{said['words']}\n--- rotation-render:\n{words}")
        words_at[what] = said["words"]
        # The totals: the pixels rotated, the points inside and outside, the
        # pixels written more than once, the holes (counted apart from the
        # rest, in parts), and the pixels rotated again where there are any,
        # against the renderer's --stats, which counts them by itself.
        page.wait(lambda: panel(page)["totals"] != "", "the totals")
        figures = [int(n) for n in re.findall(r"\d+", panel(page)["totals"])]
        stats = renderer.stats(entry, before)
        expected = [stats["nonwhite"], stats["plotted"], stats["dropped"], stats["holes"],
                    *([stats["rotated-again"]] if stats["rotated-again"] else [])]
        check(figures[:3] + figures[4:6] == expected,
              f"explain, {what}: the totals say {panel(page)['totals']!r}, rotation-render --stats {stats}")
        # The same picture before the scan as a picture of one's own: the
        # renderer's very words.
        own = os.path.join(work, f"explain-{len(words_at)}.png")
        with open(own, "wb") as f:
            f.write(before)
        page.el("open-file").send_keys(own)
        page.wait(lambda: os.path.basename(own) in page.status(), "the opened picture")
        # Opened after a Draw, clicked before its own: not drawn yet, and no
        # figures of the Draw before.
        click_pixel(page, x, y)
        page.wait(lambda: panel(page)["heading"] == constants["pictureNotDrawnYet"],
                  "the panel to say the picture is not drawn yet", seconds=5)
        said = panel(page)
        check(said["words"] == "" and said["views"] == [None, None] and said["totals"] == "",
              f"explain, {what}: an opened picture not drawn yet is not explained: {said}")
        if what == "a hole":
            # A Draw refused before the clear leaves it as it was: not drawn.
            page.type_entry("1e400")
            count = page.draws()
            page.draw()
            page.js("document.querySelector('#error-box button').click()")
            page.wait(lambda: page.draws() > count, "1e400: the command to end after OK")
            click_pixel(page, x, y)
            page.wait(lambda: panel(page)["heading"] == constants["pictureNotDrawnYet"],
                      "the panel to say the picture is still not drawn", seconds=5)
            page.type_entry(entry)
        page.draw()
        click_pixel(page, x, y)
        said = wait_explained(page, x, y)
        words = renderer.explain(entry, before, x, y)
        check(said["words"] == words, f"explain, {what}, from the picture: the panel's words are not "
                                      f"rotation-render's:\n{said['words']}\n--- rotation-render:\n{words}")
        page.el("text-again").click()
        print(f"ok explain, {what}", flush=True)

    # The live region holds the words: a screen reader reads them.
    live = page.js("const w = document.getElementById('explain-words').closest('[aria-live]');"
                   "return w ? [w.getAttribute('aria-live'), w.textContent] : null")
    check(live is not None and live[0] in ("polite", "assertive") and panel(page)["words"] in live[1],
          f"explain: the words are in a live region: {live and live[0]}")
    run_axe(page, axe_source, "the explain panel open")

    # The keyboard: the picture takes the focus, the arrow keys move the
    # cursor (with Shift by 10), Enter explains the pixel under it, Escape
    # closes the panel.
    page.type_entry("60")
    page.draw()
    before = page.picture("beforeScan")
    picture = page.el("picture")
    page.js("document.getElementById('picture').focus()")
    check(page.focused() == "picture", f"keyboard: the picture takes the focus, not {page.focused()}")
    click_pixel(page, 150, 11)
    wait_explained(page, 150, 11)
    for key, at in ((Keys.ARROW_RIGHT, [151, 11]), (Keys.ARROW_DOWN, [151, 12]), (Keys.ARROW_LEFT, [150, 12]),
                    (Keys.SHIFT + Keys.ARROW_DOWN, [150, 22])):
        picture.send_keys(key)
        check(mark_on(page, "cursor") == at, f"keyboard: {key!r} puts the cursor at {mark_on(page, 'cursor')}, "
                                             f"not {at}")
    check(panel(page)["heading"].startswith("Pixel (150, 11)"), "keyboard: the arrows move the cursor only")
    picture.send_keys(Keys.ENTER)
    said = wait_explained(page, 150, 22)
    words = as_text_draw(renderer.explain("60", before, 150, 22))
    check(said["words"] == words, f"keyboard: Enter explains (150, 22): {said['words']!r}")
    picture.send_keys(Keys.ESCAPE)
    check(not panel(page)["open"] and page.focused() == "picture", "keyboard: Escape closes the panel")
    check(mark_on(page, "cursor") == [150, 22], "keyboard: the cursor shows while the picture has the focus")
    page.el("angle").click()
    check(mark_on(page, "cursor") is None, "keyboard: no cursor with the panel closed and the focus elsewhere")
    print("ok explain, the keyboard", flush=True)

    # While a Draw runs it says so, and explains the pixel again once the
    # Draw is done.
    page.set_value("pace", "2")
    count = page.draws()
    page.el("draw").click()
    page.wait(lambda: page.js("return document.documentElement.dataset.state") == "running", "the paced scan")
    click_pixel(page, 150, 11)
    page.wait(lambda: panel(page)["open"], "the panel to open")
    said = panel(page)
    check(said["heading"] == constants["drawRunning"] and said["words"] == "" and said["views"] == [None, None],
          f"explain, while a Draw runs: {said}")
    page.wait(lambda: page.draws() > count, "the paced Draw")
    said = wait_explained(page, 150, 11)
    check(said["words"] == words_at["a hole"],
          f"explain: once the Draw is done, the pixel is explained again: {said['words']!r}")
    page.set_value("pace", "0")
    print("ok explain, while a Draw runs", flush=True)

    # After a failed Draw: the picture as it stands, and why the Draw failed.
    failed = [  # entry, the error box, what the rest of the words are
        # Refused before the picture is touched: the picture of the Draw
        # before, explained as before.
        # (The failure is said at the head of the reason and of the numbers.)
        ("1e400", "Floating point overflow.",
         lambda rest: rest.replace(rest.split("\n")[0] + "\n\n", "").replace(rest.split("\n")[0] + "\n", "")
         == words_at["a hole"]),
        # The picture cleared and the text written, then no scan: the hole
        # of before is white paper, written by nothing.
        ("1e6000", "Invalid floating point operation.",
         lambda rest: "the scan never wrote it" in rest and "hole" not in rest),
    ]
    for entry, error, rest in failed:
        page.type_entry("60")
        page.draw()
        page.type_entry(entry)
        count = page.draws()
        page.draw()
        check(page.error_open(), f"explain, {entry}: the error box shows")
        page.js("document.querySelector('#error-box button').click()")
        page.wait(lambda: page.draws() > count, f"{entry}: the command to end after OK")
        click_pixel(page, 150, 11)
        said = wait_explained(page, 150, 11)
        check(said["words"].startswith(f'"Draw" failed: {error}') and rest(said["words"]),
              f"explain, after {entry}: {said['words']!r}")
    print("ok explain, after a failed Draw", flush=True)

    # By generation: the picture shown is rotation-render's --generations,
    # "Save as PNG" says so and saves it; the picture itself, the next Draw
    # and the explanation keep the plain scan's bytes.
    page.type_entry("-10")
    page.draw()
    before, plain = page.picture("beforeScan"), page.picture("afterScan")
    coloured = renderer.generations("-10", before)
    save_label = page.el("save").text
    page.el("by-generation").click()
    diff = differing(image_pixels(page.picture("pictureNow()")), coloured)
    check(diff == "", f"generations: the picture shown against rotation-render --generations: {diff}")
    check(page.el("save").text != save_label and "generation" in page.el("save").text,
          f"generations: Save as PNG says what it saves: {page.el('save').text!r}")
    page.el("save").click()
    saved = os.path.join(downloads, "rotation-by-generation.png")
    page.wait(lambda: os.path.isfile(saved), "the saved picture")
    with open(saved, "rb") as f:
        check(differing(image_pixels(f.read()), coloured) == "", "generations: the saved picture is the one shown")
    click_pixel(page, 196, 382)
    said = wait_explained(page, 196, 382)
    # The explanation is of the plain picture's bytes, and says the colour
    # the pixel shows in; its first view shows the cell in it.
    shows = [line for line in said["words"].split("\n") if "coloured by generation" in line]
    check(len(shows) == 1 and "generation 3" in shows[0] and "holds dark red (200, 0, 0)" in shows[0],
          f"generations: the words name the colour shown: {shows}")
    check(said["words"].replace(shows[0] + "\n", "") == words_at["a copy of a copy"],
          "generations: the explanation is of the plain picture's bytes")
    # (A point inside the framed cell near its top-left corner, clear of
    # the dot that landed low in it.)
    cell = page.js("""const c = document.getElementById('view-0'), k = c.width / (17 * 20 + 1);
        const at = Math.round((8 * 20 + 3) * k);
        return Array.from(c.getContext('2d').getImageData(at, at, 1, 1).data.slice(0, 3))""")
    width, _, shown = coloured
    third = tuple(shown[3 * (196 + 382 * width):3 * (196 + 382 * width) + 3])
    check(tuple(cell) == third, f"generations: the view shows the cell as the picture shows it: {cell}, not {third}")
    page.draw()
    check(page.picture("beforeScan") == before, "generations: the next Draw starts from the same picture")
    check_scan(page, renderer, "-10", "generations: the next Draw")
    check(differing(image_pixels(page.picture("pictureNow()")), coloured) == "",
          "generations: shown again once the Draw is done")
    page.el("by-generation").click()
    check(differing(image_pixels(page.picture("pictureNow()")), image_pixels(plain)) == "",
          "generations: the box cleared, the picture itself shows")
    check(page.el("save").text == save_label, "generations: Save as PNG as before")
    print("ok explain, by generation", flush=True)
    check_quiet(page, "explain")


# --- Figures, and a projector ------------------------------------------------------


def layout_at(driver, server, width, height):
    """The page in a window of width x height CSS pixels at 1 device pixel
    each, a pixel explained: the picture's and the panels' places."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
    page = Page(driver, server.url)
    page.draw()
    click_pixel(page, 150, 11)
    wait_explained(page, 150, 11)
    return page, page.js("""const r = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
        const e = document.getElementById('explain'), n = document.getElementById('explain-numbers');
        return {canvas: r('picture'), drawing: r('drawing'), explain: r('explain'),
                scrolled: document.scrollingElement.scrollWidth, width: innerWidth,
                across: [e.scrollWidth - e.clientWidth, n.scrollWidth > n.clientWidth ? 'numbers' : '']}""")


def saved_file(page, downloads, button, name):
    """Clicks `button`, waits for the download `name`: its bytes."""
    path = os.path.join(downloads, name)
    if os.path.exists(path):
        os.remove(path)
    # (the emulated window is wider than the browser's own, where
    # chromedriver refuses to click)
    page.js("document.getElementById(arguments[0]).click()", button)
    page.wait(lambda: os.path.isfile(path) and os.path.getsize(path) > 0, f"the download {name}")
    time.sleep(0.2)  # written whole
    with open(path, "rb") as f:
        return f.read()


def svg_cells(svg):
    """The fills of the first view's cells, row by row."""
    cells = svg.split('<g class="cells">\n', 1)[1].split("</g>", 1)[0]
    return re.findall(r'<rect x="[^"]+" y="[^"]+" width="[^"]+" height="[^"]+" fill="rgb\((\d+),(\d+),(\d+)\)"/>',
                      cells)


def figures(driver, server, renderer, site, work, downloads, axe_source):
    with open(os.path.join(site, "constants.json"), encoding="utf-8") as f:
        constants = json.load(f)
    # 1366 x 768: the picture at 1 pixel a picture pixel, as before.
    page, at = layout_at(driver, server, 1366, 768)
    check(at["canvas"]["width"] == 500 and at["scrolled"] <= 1366 and at["across"] == [0, ""],
          f"figures, 1366 x 768: the picture at 1x, nothing across: {at}")
    # A projector: 2 pixels a picture pixel, the panel beside it, the
    # picture within the window, nothing wider than it.
    page, at = layout_at(driver, server, 1920, 1080)
    canvas = at["canvas"]
    check(canvas["width"] == 1000 and canvas["height"] == 1000 and canvas["bottom"] <= 1080
          and canvas["left"] == int(canvas["left"]) and canvas["top"] == int(canvas["top"]),
          f"figures, 1920 x 1080: the picture at 2x, on whole pixels, within the window: {canvas}")
    check(at["explain"]["left"] >= at["drawing"]["right"] and at["explain"]["top"] < at["drawing"]["bottom"],
          f"figures, 1920 x 1080: the explain panel beside the picture: {at}")
    check(at["scrolled"] <= 1920 and at["across"] == [0, ""], f"figures, 1920 x 1080: nothing across: {at}")
    check(page.js("return getComputedStyle(document.getElementById('picture')).imageRendering") == "pixelated",
          "figures: the picture's pixels drawn as blocks")
    # A click anywhere in a picture pixel's 2 x 2 block is on that pixel; the
    # marks follow.
    for x, y, dx, dy in ((150, 11, 0.1, 0.1), (151, 11, 1.9, 1.9), (499, 499, 1.9, 0.1), (0, 0, 0.1, 1.9)):
        for kind in ("mousePressed", "mouseReleased"):
            page.d.execute_cdp_cmd("Input.dispatchMouseEvent", {"type": kind, "x": canvas["left"] + 2 * x + dx,
                                                                "y": canvas["top"] + 2 * y + dy, "button": "left",
                                                                "clickCount": 1})
        wait_explained(page, x, y)
        check(mark_on(page, "cursor") == [x, y], f"figures, 2x: a click at +{dx},+{dy} in ({x}, {y}): "
                                                 f"the cursor at {mark_on(page, 'cursor')}")
    run_axe(page, axe_source, "on a projector, the explain panel open")

    # "Save figure": the SVG is rotation-render's for the picture before the
    # scan (the page drew the text, the renderer read a picture: the
    # heading says neither); the PNG at 1x, 2x, 4x of the SVG's size times k.
    before = page.picture("beforeScan")
    click_pixel(page, 150, 11)
    wait_explained(page, 150, 11)
    svg = saved_file(page, downloads, "figure-svg", "rotation-pixel-150-11-at-60.svg")
    reference = os.path.join(work, "figure.svg")
    with open(os.path.join(work, "figure-before.png"), "wb") as f:
        f.write(before)
    result = renderer.run("--from", os.path.join(work, "figure-before.png"), "-a", "60", "--explain", "150,11",
                          "--explain-picture", reference)
    check(result.returncode == 0, f"figures: rotation-render --explain-picture: {result.stderr}")
    with open(reference, "rb") as f:
        expected = f.read()
    check(svg == expected, f"figures: the SVG saved ({len(svg)} bytes) is not rotation-render's ({len(expected)})")
    f = constants["figureLayout"]
    side = page.js("return document.getElementById('view-0').width / devicePixelRatio - 1") // 16 * f["cell"]
    size = (2 * f["margin"] + 2 * side + f["gap"], 2 * f["margin"] + f["caption"] + side + f["legend"])
    found = re.search(r'<svg [^>]*width="(\d+)" height="(\d+)"', svg.decode())
    check(found and (int(found[1]), int(found[2])) == size, f"figures: the SVG is {found and found.groups()}, not {size}")
    for k in (1, 2, 4):
        png = image_pixels(saved_file(page, downloads, f"figure-{k}",
                                      f"rotation-pixel-150-11-at-60{'' if k == 1 else f'-{k}x'}.png"))
        check(png[:2] == (k * size[0], k * size[1]), f"figures: the PNG at {k}x is {png[:2]}, not {k} x {size}")
        # The first view's cells in the SVG's colours, at each cell's corner
        # just inside the grid where no mark lies (a dot, the frame around
        # the middle cell, a hatch).
        fills = svg_cells(svg.decode())
        n = int(len(fills) ** 0.5)
        view = svg.decode().split('<g class="view"', 2)[1]
        dots = [tuple(map(float, d)) for d in re.findall(r'<circle [^>]*cx="([^"]+)" cy="([^"]+)" r="([^"]+)"', view)]
        hatched = {(float(x), float(y)) for x, y in re.findall(r'<rect x="([^"]+)" y="([^"]+)"[^>]*hatch', view)}
        wrong, seen = [], 0
        for j in range(n):
            for i in range(n):
                x, y = i * f["cell"] + 2, j * f["cell"] + 2
                if (max(abs(i - n // 2), abs(j - n // 2)) <= 1 or (x - 2, y - 2) in hatched
                        or any((x - cx) ** 2 + (y - cy) ** 2 <= (r + 3) ** 2 for cx, cy, r in dots)):
                    continue
                seen += 1
                at = 3 * (png[0] * k * (f["margin"] + f["caption"] + y) + k * (f["margin"] + x))
                if png[2][at:at + 3] != bytes(map(int, fills[j * n + i])):
                    wrong.append((i, j))
        check(seen > n and not wrong, f"figures: the PNG at {k}x: {seen} cells seen, not in the SVG's colours: {wrong[:5]}")

    # The picture at 2x and 4x: every pixel a k x k block of one colour,
    # the picture's own.
    shown = image_pixels(page.picture("pictureNow()"))
    for k in (2, 4):
        width, height, data = image_pixels(saved_file(page, downloads, f"save-{k}", f"rotation-{k}x.png"))
        check((width, height) == (k * shown[0], k * shown[1]), f"figures: the picture at {k}x is {width} x {height}")
        blocks = bytearray()
        mixed = 0
        for y in range(0, height, k):
            row = data[3 * y * width:3 * (y + 1) * width]
            rows = [data[3 * (y + j) * width:3 * (y + j + 1) * width] for j in range(k)]
            mixed += sum(1 for r in rows if r != row)
            blocks += b"".join(row[3 * x:3 * x + 3] for x in range(0, width, k))
            mixed += sum(1 for x in range(0, width, k) if row[3 * x:3 * (x + k)] != row[3 * x:3 * x + 3] * k)
        check(mixed == 0, f"figures: the picture at {k}x: {mixed} blocks of more than one colour")
        check(differing((shown[0], shown[1], bytes(blocks)), shown) == "",
              f"figures: the picture at {k}x: its blocks are not the picture's pixels")

    # By generation: the figure's cells in the colours the picture shows.
    page.type_entry("-10")
    page.draw()
    before = page.picture("beforeScan")
    page.js("document.getElementById('by-generation').click()")
    click_pixel(page, 196, 382)
    wait_explained(page, 196, 382)
    svg = saved_file(page, downloads, "figure-svg", "rotation-pixel-196-382-at--10-by-generation.svg").decode()
    coloured = renderer.generations("-10", before)
    fills = svg_cells(svg)
    n = int(len(fills) ** 0.5)
    wrong = [(i, j) for j in range(n) for i in range(n)
             if bytes(map(int, fills[j * n + i])) != coloured[2][3 * (coloured[0] * (382 - n // 2 + j) + 196 - n // 2 + i):][:3]]
    check(n > 1 and not wrong, f"figures, by generation: the SVG's cells against --generations: {wrong[:5]}")
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    check_quiet(page, "figures")
    print("ok figures", flush=True)


# --- On a phone -------------------------------------------------------------------


def compare_sweep(driver, server, renderer, work, downloads, axe_source):
    """"Compare and sweep": the compare view's halves against rotation-render
    --method of each side, zoomed crisp and moved by keys and the pointer;
    the sweep's numbers against rotation-render --sweep; the plot driven by
    the keyboard and a click, each drawing at its angle."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys

    page = Page(driver, server.url)
    page.type_entry("60")
    page.draw()
    before = os.path.join(work, "compare-before.png")
    with open(before, "wb") as f:
        f.write(page.picture("beforeScan"))
    page.js("document.getElementById('lab').open = true")
    page.el("compare-sweep-open").click()
    check(page.focused() == "compare-left", f"Compare and sweep opens at its first control, not {page.focused()}")
    methods = page.js("return [...document.getElementById('compare-left').options].map((o) => o.text)")

    def method_picture(name):
        out = os.path.join(work, f"compare-{name}.ppm")
        result = renderer.run("--from", before, "-a", "60", "--method", name, "-o", out)
        assert result.returncode == 0, result.stderr
        with open(out, "rb") as f:
            return image_pixels(f.read())

    def view():
        return image_pixels(from_data_url(page.js("return document.getElementById('compare-view').toDataURL()")))

    def halves(left, right, split):
        (w, h, a), (_, _, b) = left, right
        rows = [a[y * w * 3:(y * w + split) * 3] + b[(y * w + split) * 3:(y + 1) * w * 3] for y in range(h)]
        return w, h, b"".join(rows)

    pictures = {name: method_picture(name) for name in ("forward", "shear", "exact")}
    for left, right, split in (("forward", "shear", 250), ("exact", "forward", 100)):
        page.set_value("compare-left", str(methods.index(left)))
        page.set_value("compare-right", str(methods.index(right)))
        page.set_value("compare-split", str(split))
        diff = differing(view(), halves(pictures[left], pictures[right], split))
        check(diff == "", f"compare {left} | {right} at {split}: the view against rotation-render --method: {diff}")
    print("ok compare: the halves are the methods' pictures", flush=True)

    # The split by the arrow keys and by the pointer; its time.
    page.el("compare-split").send_keys(Keys.ARROW_RIGHT)
    check(page.js("return document.getElementById('compare-split').value") == "101", "an arrow key moves the split")
    canvas = page.el("compare-view")
    ActionChains(driver).move_to_element_with_offset(canvas, 101 - 250, 0).click_and_hold() \
        .move_to_element_with_offset(canvas, 300 - 250, 0).release().perform()
    split = int(page.js("return document.getElementById('compare-split').value"))
    check(abs(split - 300) <= 1, f"a drag of the split line moves it to 300, not {split}")
    print(f"ok compare: the split moved in {page.js('return window.rotationPage.compareSweep.splitMilliseconds'):.1f} ms",
          flush=True)

    origin = page.js("return document.getElementById('compare-status').textContent")
    check("world origin, pixel (" in origin, f"the world origin is named: {origin!r}")
    check(page.js("return !document.getElementById('compare-origin').hidden"), "the world origin is marked")
    # Zoomed with the keyboard: every picture pixel a 2 x 2 block, panned by
    # the arrows, the halves still the methods'.
    page.set_value("compare-left", str(methods.index("forward")))
    page.set_value("compare-right", str(methods.index("shear")))
    page.set_value("compare-split", "250")
    canvas.send_keys("+")
    canvas.send_keys(Keys.ARROW_RIGHT)
    check(page.js("return document.getElementById('compare-zoom').value") == "2", "+ zooms to 2x")
    w, _, shown = view()
    pan_x, pan_y = 125 + 25, 125  # zoomed about the centre, then a tenth of the view across

    def at(picture, x, y):
        return picture[2][(y * 500 + x) * 3:(y * 500 + x) * 3 + 3]

    wrong = [(x, y) for y in range(0, 500, 7) for x in range(0, 500, 3)
             if shown[(y * w + x) * 3:(y * w + x) * 3 + 3]
             != at(pictures["forward" if x < 250 else "shear"], pan_x + x // 2, pan_y + y // 2)]
    check(wrong == [], f"compare at 2x: view pixels that are not their picture pixel: {wrong[:5]}")
    svg = saved_file(page, downloads, "compare-svg", "rotation-compare-forward-shear.svg").decode()
    check(svg.startswith("<svg") and svg.count("<image") == 2 and ">forward</text>" in svg, "the figure as SVG")
    png = image_pixels(saved_file(page, downloads, "compare-2", "rotation-compare-forward-shear-2x.png"))
    check(png[:2] == (1000, 1000), f"the figure at 2x is 1000 x 1000, not {png[:2]}")

    # The sweep, in a worker, against rotation-render --sweep.
    page.js("window.__long = []; new PerformanceObserver((l) => { for (const e of l.getEntries()) "
            "window.__long.push(Math.round(e.duration)); }).observe({ type: 'longtask' });")
    page.set_value("sweep-step", "45")
    page.el("sweep-start").click()
    page.wait(lambda: page.js("return document.getElementById('sweep-status').textContent").startswith("Swept"),
              "the sweep to end", 120)
    result = renderer.run("--from", before, "--sweep", "-180:180:45")
    check(result.returncode == 0, f"rotation-render --sweep: {result.stderr}")
    csv = page.js("return window.rotationPage.compareSweep.sweepCsv()")
    check(csv == result.stdout, f"the sweep's numbers against rotation-render --sweep:\n{csv}\n{result.stdout}")
    print(f"ok sweep: 9 angles in {page.js('return window.rotationPage.compareSweep.sweepMilliseconds') / 1000:.1f} s, "
          f"long tasks {page.js('return window.__long')}", flush=True)
    run_axe(page, axe_source, "the compare view and the sweep's plot")

    # The plot: End and Enter draw at 180; a click at the left end at -180.
    plot = page.el("sweep-plot")
    plot.send_keys(Keys.END)
    check(page.js("return document.getElementById('sweep-plot').getAttribute('aria-valuenow')") == "180",
          "End chooses 180")
    check("forward-missed" in plot.get_attribute("aria-valuetext"), "the plot's value says the numbers")
    page.draw(lambda: plot.send_keys(Keys.ENTER))
    check(page.el("angle").get_attribute("value") == "180", "Enter on the plot draws at its angle")
    left = page.js("""const s = document.querySelector('#sweep-plot svg'), r = s.getBoundingClientRect();
                      return r.width * (Number(s.dataset.left) / s.viewBox.baseVal.width - 0.5) + 2;""")
    page.draw(lambda: ActionChains(driver).move_to_element_with_offset(plot, int(left), 0).click().perform())
    check(page.el("angle").get_attribute("value") == "-180", "a click at the plot's left end draws at -180, not "
          f"{page.el('angle').get_attribute('value')}")
    check_quiet(page, "the lab")


def phone(driver, server, axe_source):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    page = Page(driver, server.url)
    page.el("more").click()
    layout = page.js("""const r = (e) => e.getBoundingClientRect();
        const buttons = [...document.querySelectorAll('#program button, #program summary')]
          .filter((b) => b.offsetParent);
        return {ratio: devicePixelRatio, width: innerWidth, scrolled: document.scrollingElement.scrollWidth,
                panel: r(document.getElementById('panel')).bottom, drawing: r(document.getElementById('drawing')).top,
                canvas: r(document.getElementById('picture')).toJSON(),
                short: buttons.filter((b) => r(b).height < 44).map((b) => b.id || b.textContent)}""")
    canvas = layout["canvas"]
    check(layout["ratio"] == 3 and layout["width"] == 390, f"phone: emulated at 390 CSS pixels, 3 a pixel: {layout}")
    check(layout["panel"] <= layout["drawing"], f"phone: the panel above the picture: {layout}")
    check(layout["scrolled"] <= 390, f"phone: nothing wider than the screen: {layout['scrolled']} pixels")
    device = canvas["width"] * 3
    # (layout keeps CSS pixels in 64ths: 1000 / 3 is 333.328125 there)
    check(abs(device - 1000) < 0.05 and canvas["right"] <= 390,
          f"phone: the picture at 2 device pixels a picture pixel, within the screen: {canvas}")
    check(all(abs(v * 3 - round(v * 3)) < 0.01 for v in (canvas["left"], canvas["top"])),
          f"phone: the picture starts on a device pixel: {canvas}")
    check(layout["short"] == [], f"phone: buttons less than 44 pixels tall: {layout['short']}")
    run_axe(page, axe_source, "on a phone")
    # A tap on "Draw" draws.
    x, y = page.js("const r = document.getElementById('draw').getBoundingClientRect();"
                   "return [r.x + r.width / 2, r.y + r.height / 2]")
    count = page.draws()
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
    page.wait(lambda: page.draws() > count, "a tap on Draw")
    check(page.status() == done_text("60", True, "60"), f"phone: the tap drew: {page.status()!r}")
    # A tap on a pixel: the explain panel, below the picture, within the
    # screen.
    x, y = page.js("const c = document.getElementById('picture'); c.scrollIntoView();"
                   "const r = c.getBoundingClientRect();"
                   "return [r.left + 150.5 * r.width / c.width, r.top + 11.5 * r.height / c.height]")
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
    wait_explained(page, 150, 11)
    placed = page.js("""const r = (id) => document.getElementById(id).getBoundingClientRect();
        return {drawing: r('drawing').bottom, explain: r('explain').toJSON(),
                scrolled: document.scrollingElement.scrollWidth}""")
    check(placed["explain"]["top"] >= placed["drawing"] and placed["explain"]["right"] <= 390
          and placed["scrolled"] <= 390, f"phone: the explain panel below the picture, within the screen: {placed}")
    check_quiet(page, "phone")
    # Browser zoom at 200 % on a desktop: twice the device pixels a CSS
    # pixel, half the CSS pixels across; the picture grows to 2 device
    # pixels a picture pixel.
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 640, "height": 400, "deviceScaleFactor": 2, "mobile": False})
    page.wait(lambda: page.js("return devicePixelRatio") == 2, "the zoom")
    page.wait(lambda: page.js("return document.getElementById('picture').getBoundingClientRect().width") == 500,
              "the picture to grow with the zoom", seconds=5)
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    print("ok phone", flush=True)


# --- Offline, and a new version ---------------------------------------------------


def offline(driver, site, work):
    copy = os.path.join(work, "site-copy")
    shutil.copytree(site, copy)
    server = Server(copy)
    port = server.port
    try:
        page = Page(driver, server.url)
        kept = driver.execute_async_script("""const done = arguments[arguments.length - 1];
            navigator.serviceWorker.ready.then(async () => {
              const names = await caches.keys();
              const files = names.length ? await (await caches.open(names[0])).keys() : [];
              done({names, files: files.map((r) => new URL(r.url).pathname)});
            }, (e) => done({error: `${e}`}));""")
        wanted = ["/", "/index.html", "/rotation-core.wasm", "/fonts/LiberationMono-BoldItalic.woff2"]
        check(all(f in kept.get("files", []) for f in wanted), f"offline: the whole site is kept: {kept}")
        errors = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"]
        check(errors == [], f"offline: the page can be installed: {errors}")
        manifest = driver.execute_cdp_cmd("Page.getAppManifest", {})
        check(manifest.get("errors") == [], f"offline: the manifest is valid: {manifest.get('errors')}")

        # The server gone: the page starts and draws.
        server.close()
        page = Page(driver, server.url + "?angle=30")
        page.draw()
        check(page.status() == done_text("30", True, "30"), f"offline: Draw works: {page.status()!r}")
        check_quiet(page, "offline")

        # A new version of the site: used at the next load, and kept instead
        # of the old one.
        with open(os.path.join(copy, "index.html"), encoding="utf-8") as f:
            html = f.read()
        with open(os.path.join(copy, "index.html"), "w", encoding="utf-8") as f:
            f.write(html.replace("<title>rotation</title>", "<title>rotation, the next version</title>"))
        with open(os.path.join(copy, "sw.js"), encoding="utf-8") as f:
            worker = f.read()
        worker, n = re.subn(r"const VERSION = '([0-9a-f]+)';", r"const VERSION = '\1-next';", worker)
        check(n == 1, "offline: sw.js names its version")
        with open(os.path.join(copy, "sw.js"), "w", encoding="utf-8") as f:
            f.write(worker)
        server = Server(copy, port)
        page = Page(driver, server.url)
        check(driver.title == "rotation, the next version", f"update: the next load is the new site: {driver.title}")
        page.wait(lambda: driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; caches.keys().then(done);") == [
            f"rotation-{re.search(r'const VERSION = .([0-9a-f]+-next)', worker).group(1)}"],
            "the new version to replace the kept one")
        server.close()
        page = Page(driver, server.url)
        check(driver.title == "rotation, the next version", f"update: offline, the new site: {driver.title}")
        page.draw()
        check(page.status() == done_text("60", True, "60"), f"update: Draw works: {page.status()!r}")
        print("ok offline", flush=True)
    finally:
        server.close()


def stuck_server(driver, site, work):
    """A server that takes the connection and never answers: once kept, the
    page opens from its copy after the service worker's wait, says so, and
    draws."""
    with open(os.path.join(site, "sw.js"), encoding="utf-8") as f:
        wait = int(re.search(r"const SERVER_WAIT_MILLISECONDS = (\d+);", f.read()).group(1)) / 1000
    copy = os.path.join(work, "site-stuck")
    shutil.copytree(site, copy)
    server = StuckServer(copy)
    try:
        Page(driver, server.url)
        kept = driver.execute_async_script("""const done = arguments[arguments.length - 1];
            navigator.serviceWorker.ready.then(() => caches.keys()).then((names) => done(names.length),
                                                                       (e) => done(`${e}`));""")
        check(kept == 1, f"stuck: the site is kept: {kept}")
        server.stick()
        driver.set_page_load_timeout(3 * wait + 10)
        page = Page(driver, server.url + "?angle=30")
        page.wait(lambda: page.status() != "", "the status line", seconds=5)
        said = f"The server has not answered within {wait:g} seconds: this is the copy of the site kept for offline use."
        check(page.status() == said, f"stuck: the status line says {page.status()!r}")
        page.draw()
        check(page.status() == done_text("30", True, "30"), f"stuck: Draw works: {page.status()!r}")
        check_quiet(page, "stuck")
        print("ok stuck server", flush=True)
    finally:
        driver.set_page_load_timeout(60)
        server.close()


def damaged(driver, site, work):
    """A font or the .wasm that cannot be loaded: the page names it and why."""
    cases = [  # what, the file, its bytes (None: gone), the start of what the page says
        ("no font", "fonts/LiberationSerif-Regular.woff2", None,
         "rotation could not start: fonts/LiberationSerif-Regular.woff2: the server answered 404"),
        ("a broken font", "fonts/LiberationSans-Regular.woff2", b"x" * 99,
         "rotation could not start: fonts/LiberationSans-Regular.woff2: the browser cannot read it as a font ("),
        ("no wasm", "rotation-core.wasm", None,
         "rotation could not start: rotation-core.wasm: the server answered 404"),
        ("a broken wasm", "rotation-core.wasm", b"\0asm broken",
         "rotation could not start: rotation-core.wasm: the browser cannot compile it as WebAssembly ("),
    ]
    for i, (what, file, data, said) in enumerate(cases):
        copy = os.path.join(work, f"damaged{i}")
        shutil.copytree(site, copy)
        os.remove(os.path.join(copy, file))
        if data is not None:
            with open(os.path.join(copy, file), "wb") as f:
                f.write(data)
        server = Server(copy)
        try:
            driver.get(server.url)
            loading = lambda: driver.execute_script("return document.getElementById('loading').textContent")
            end = time.monotonic() + 30
            while not loading().startswith("rotation could not") and time.monotonic() < end:
                time.sleep(0.02)
            check(loading().startswith(said), f"{what}: the page says {loading()!r}")
        finally:
            server.close()
    print("ok damaged files", flush=True)


def main():
    if len(sys.argv) < 4:
        print("usage: page_test.py SITE_DIR ROTATION_RENDER AXE_JS [STEP...]", file=sys.stderr)
        return 2
    site, renderer_path, axe_path = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3]
    only = sys.argv[4:]
    for path, what in ((CHROMIUM, "Debian's chromium"), (CHROMEDRIVER, "chromium-driver")):
        if not os.access(path, os.X_OK):
            print(f"FAIL: {path} is missing: install {what} (scripts/setup --web)")
            return 1
    try:
        import selenium  # noqa: F401
    except ImportError:
        print("FAIL: no Selenium for /usr/bin/python3: install python3-selenium (scripts/setup --web)")
        return 1
    if not os.path.isfile(os.path.join(site, "index.html")):
        print(f"FAIL: no site in {site}: run scripts/build-web")
        return 1
    if not os.path.isfile(axe_path):
        print(f"FAIL: no axe-core at {axe_path}: npm ci in a copy of tests/web/package.json and its lock "
              "(scripts/test does)")
        return 1
    with open(axe_path, encoding="utf-8") as f:
        axe_source = f.read()

    size = sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(site) for f in files)
    check(size < SITE_BUDGET, f"the site is {size} bytes, more than {SITE_BUDGET}")
    print(f"ok site: {size} bytes", flush=True)

    work = tempfile.mkdtemp(prefix="rotation-web-")
    renderer = Renderer(renderer_path, work)
    steps = [
        ("desktop", lambda d, s: desktop(d, s, renderer, work, os.path.join(work, "downloads"), axe_source)),
        ("explain", lambda d, s: explain(d, s, renderer, site, work, os.path.join(work, "downloads"), axe_source)),
        ("figures", lambda d, s: figures(d, s, renderer, site, work, os.path.join(work, "downloads"), axe_source)),
        ("compare", lambda d, s: compare_sweep(d, s, renderer, work, os.path.join(work, "downloads"), axe_source)),
        ("phone", lambda d, s: phone(d, s, axe_source)),
        ("offline", lambda d, s: offline(d, site, work)),
        ("stuck", lambda d, s: stuck_server(d, site, work)),
        ("direction", lambda d, s: direction_marks(d, s, renderer)),
        ("scan", lambda d, s: scan_bar(d, s, renderer, axe_source)),
        ("damaged", lambda d, s: damaged(d, site, work)),
        ("lab", lambda d, s: labpage.lab(sys.modules[__name__], d, s, renderer, work, os.path.join(work, "downloads"),
                                                   axe_source)),
    ]
    unknown = [name for name in only if name not in dict(steps)]
    if unknown:
        print(f"page_test.py: no step {', '.join(unknown)}; the steps: {', '.join(n for n, _ in steps)}",
              file=sys.stderr)
        shutil.rmtree(work, ignore_errors=True)
        return 2
    steps = [(name, step) for name, step in steps if not only or name in only]
    os.mkdir(os.path.join(work, "downloads"))
    server = Server(site)
    try:
        for name, step in steps:
            # Each in a browser of its own: nothing kept from another.
            driver = browser(os.path.join(work, f"profile-{name}"), os.path.join(work, "downloads"))
            try:
                step(driver, server)
            except Exception as e:  # any failure to drive the page is a failure
                failures.append(f"{name}: {type(e).__name__}: {e}")
                print("FAIL", failures[-1], flush=True)
            finally:
                driver.quit()
    finally:
        server.close()
        shutil.rmtree(work, ignore_errors=True)
    print(f"page checks: {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
