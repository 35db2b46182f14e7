#!/usr/bin/python3
"""The page in a browser against rotation-render, pixel for pixel.

Serves the built site on 127.0.0.1 only and drives Debian's Chromium,
headless, through chromedriver: for every entry of the table it types the
entry, clicks "Draw", waits until the command is over, takes the picture
just before the scan and after it from the page, and has rotation-render
scan the same before-picture (--from); the two after-pictures must be the
same, pixel for pixel. It also checks the error box (its title, text, the
picture it leaves and where the focus goes), "Font" with another face and
colour, a second "Draw" during a paced scan, and "Exit".

usage: page_test.py SITE_DIR ROTATION_RENDER
A missing browser or driver is a failure, never a skip.
"""
import base64
import functools
import http.server
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

# Entry, and what the command ends with: None when it finishes, else the
# error box's text.
ENTRIES = [
    ("60", None),
    ("-10", None),
    ("1e21", None),
    ("0", None),
    ("abc", None),
    ("0.1234567890123456789012345678901234567890123", None),
    ("-59.99999999999999999999999999", None),
    ("60°", None),  # a character beyond ASCII, as the entry gives it to the command
    ("1e400", "Floating point overflow."),
    ("1e6000", "Invalid floating point operation."),
]

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what, flush=True)


# --- Pictures -----------------------------------------------------------------


def png_pixels(data):
    """The RGB bytes of an 8-bit RGB or RGBA PNG (what a canvas writes)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, f"unexpected PNG {header}"
    n = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * n
    out, previous = bytearray(), bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - n] if i >= n else 0
            b = previous[i]
            c = previous[i - n] if i >= n else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        if n == 3:
            out += line
        else:
            assert all(v == 255 for v in line[3::4]), "a transparent pixel"
            for x in range(width):
                out += line[4 * x:4 * x + 3]
    return width, height, bytes(out)


def ppm_pixels(data):
    parts = data.split(b"\n", 3)
    assert parts[0] == b"P6" and parts[2] == b"255"
    width, height = map(int, parts[1].split())
    return width, height, parts[3]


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


# --- The page -------------------------------------------------------------------


class Server:
    """The site on 127.0.0.1, on a port the system picks."""

    def __init__(self, site):
        handler = functools.partial(QuietHandler, directory=site)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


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
                                                  "download.prompt_for_download": False})
    return webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER), options=options)


class Page:
    def __init__(self, driver, url):
        self.d = driver
        driver.get(url)
        self.wait(lambda: self.js("return document.documentElement.dataset.state") == "idle", "the page to start")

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

    def error_open(self):
        return self.js("return document.getElementById('error-box').open")

    def draw(self):
        """Clicks "Draw", waits until it is over or its error box shows."""
        before = self.draws()
        self.el("draw").click()
        self.wait(lambda: self.draws() > before or self.error_open(), "Draw to end")

    def picture(self, which):
        return from_data_url(self.js(f"return window.rotationPage.{which}"))


def render(renderer, work, entry, before_png, name):
    before = os.path.join(work, name + "-before.png")
    after = os.path.join(work, name + "-after.ppm")
    with open(before, "wb") as f:
        f.write(before_png)
    result = subprocess.run([renderer, "--from", before, "-a", entry, "-o", after],
                            capture_output=True, text=True)
    return result, after


def main():
    site, renderer = sys.argv[1], os.path.realpath(sys.argv[2])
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

    work = tempfile.mkdtemp(prefix="rotation-web-")
    server = Server(site)
    downloads = os.path.join(work, "downloads")
    os.mkdir(downloads)
    driver = browser(os.path.join(work, "profile"), downloads)
    try:
        page = Page(driver, server.url)
        check(page.js("return document.activeElement.id") == "draw", "Draw has the focus at the start")
        check(page.js("const c = document.getElementById('picture'); return [c.width, c.height]") == [500, 500],
              "the picture is a 500 x 500 canvas")
        check(page.el("angle").get_attribute("value") == "60", "the entry starts with 60")
        check(page.js("return document.getElementById('angle').labels[0].textContent") == "α =",
              "the entry's label is α =")
        check(page.js("const s = getComputedStyle(document.getElementById('picture'));"
                      "return [s.width, s.height, s.imageRendering]") == ["500px", "500px", "pixelated"],
              "one picture pixel to one device pixel, crisp when zoomed")
        # Every control by Tab, in the desktop's order.
        from selenium.webdriver.common.keys import Keys
        order = []
        for _ in range(4):
            page.d.switch_to.active_element.send_keys(Keys.TAB)
            order.append(page.js("return document.activeElement.id || document.activeElement.tagName"))
        check(order[:3] == ["exit", "angle", "font"], f"Tab goes Draw, Exit, the entry, Font, not {order}")
        page.js("document.getElementById('draw').focus()")

        first_text_before = None
        last_after = page.picture("pictureNow()")
        for i, (entry, error) in enumerate(ENTRIES):
            name = f"entry{i}"
            page.type_entry(entry)
            page.draw()
            if error is None:
                check(not page.error_open(), f"{entry}: no error box")
                before = page.picture("beforeScan")
                after = page.picture("afterScan")
                result, reference = render(renderer, work, entry, before, name)
                check(result.returncode == 0, f"{entry}: rotation-render --from: {result.stderr.strip()}")
                if result.returncode == 0:
                    with open(reference, "rb") as f:
                        diff = differing(png_pixels(after), ppm_pixels(f.read()))
                    check(diff == "", f"{entry}: the page's picture against rotation-render's: {diff}")
                check(non_white(png_pixels(before)) > 1000, f"{entry}: the text is in the picture before the scan")
                if entry == "60":
                    first_text_before = before
                last_after = after
                print(f"ok {entry!r}: scan {page.js('return window.rotationPage.scanMilliseconds'):.1f} ms",
                      flush=True)
                continue
            # The error box: modal, titled "rotation", the program's text, OK.
            check(page.error_open(), f"{entry}: the error box shows")
            check(page.js("return document.getElementById('error-title').textContent") == "rotation",
                  f"{entry}: the box is titled rotation")
            text = page.js("return document.getElementById('error-text').textContent")
            check(text == error, f"{entry}: the box says {text!r}, not {error!r}")
            left = page.picture("pictureNow()")
            result, _ = render(renderer, work, entry, first_text_before, name)
            check(result.returncode == 1 and error.rstrip(".") in result.stderr,
                  f"{entry}: rotation-render fails alike: {result.stderr.strip()}")
            if entry == "1e400":
                # The conversion fails before the picture is touched.
                check(differing(png_pixels(left), png_pixels(last_after)) == "",
                      f"{entry}: the picture is left as it was")
            else:
                # The sine fails after the clear and the text.
                check(differing(png_pixels(left), png_pixels(first_text_before)) == "",
                      f"{entry}: the picture is left cleared, with its text")
            buttons = page.js("return [...document.querySelectorAll('#error-box button')].map(b => b.textContent)")
            check(buttons == ["OK"], f"{entry}: one OK button, not {buttons}")
            before_count = page.draws()
            page.js("document.querySelector('#error-box button').click()")
            page.wait(lambda: page.draws() > before_count, f"{entry}: the command to end after OK")
            check(page.js("return document.activeElement.id") == "angle", f"{entry}: the focus is back on the entry")
            print(f"ok {entry!r}: {text}", flush=True)

        # "Font": Liberation Mono, blue; the text changes, the scan is still
        # rotation-render's.
        page.el("font").click()
        page.wait(lambda: page.js("return document.getElementById('font-chooser').open"), "the font chooser")
        page.js("""const set = (id, v) => { const e = document.getElementById(id); e.value = v;
                   e.dispatchEvent(new Event('change', {bubbles: true})); };
                   set('font-face', 'Liberation Mono'); set('font-color', '#0000ff');""")
        page.el("font-ok").click()
        page.type_entry("60")
        page.draw()
        before = page.picture("beforeScan")
        pixels = png_pixels(before)[2]
        blue = sum(1 for j in range(0, len(pixels), 3) if pixels[j + 2] > pixels[j] + 100)
        check(blue > 1000, f"font: the text is blue ({blue} blue pixels)")
        check(differing(png_pixels(before), png_pixels(first_text_before)) != "",
              "font: another face draws another text")
        result, reference = render(renderer, work, "60", before, "font")
        with open(reference, "rb") as f:
            diff = differing(png_pixels(page.picture("afterScan")), ppm_pixels(f.read()))
        check(diff == "", f"font: the page's picture against rotation-render's: {diff}")
        print("ok font", flush=True)

        # A second "Draw" during a paced scan waits for the first to end,
        # then runs on the entry as it is then.
        page.js("document.getElementById('pace').value = '4'")
        page.type_entry("30")
        count = page.draws()
        page.el("draw").click()
        page.wait(lambda: page.js("return document.documentElement.dataset.state") == "running", "the paced scan")
        page.type_entry("-45")
        page.el("draw").click()
        check(page.draws() == count, "paced: the first scan still runs when Draw is clicked again")
        page.wait(lambda: page.draws() == count + 2, "both Draws to end", seconds=30)
        result, reference = render(renderer, work, "-45", page.picture("beforeScan"), "paced")
        with open(reference, "rb") as f:
            diff = differing(png_pixels(page.picture("afterScan")), ppm_pixels(f.read()))
        check(diff == "", f"paced: the second Draw's picture against rotation-render's: {diff}")
        print("ok paced", flush=True)

        # "Save as PNG": the picture as it stands, in a file of its own.
        page.el("more").click()
        page.el("save").click()
        saved = os.path.join(downloads, "rotation.png")
        page.wait(lambda: os.path.isfile(saved), "the saved picture")
        with open(saved, "rb") as f:
            diff = differing(png_pixels(f.read()), png_pixels(page.picture("afterScan")))
        check(diff == "", f"save: the file against the picture: {diff}")
        print("ok save", flush=True)

        # "Exit" ends the program, during a scan too, and says how to start again.
        page.type_entry("60")
        page.el("draw").click()
        page.el("exit").click()
        page.wait(lambda: page.js("return document.documentElement.dataset.state") == "ended", "the end")
        check(page.el("ended").is_displayed() and not page.el("program").is_displayed(),
              "exit: the program is gone, the page says it ended")
        check("reload" in page.el("ended").text, "exit: the page says how to start again")
        print("ok exit", flush=True)
        # Nothing went wrong on the way: no error in the page's console.
        severe = [entry["message"] for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
        check(not severe, f"the page's console has errors: {severe}")
    except Exception as e:  # any failure to drive the page is a failure
        failures.append(f"{type(e).__name__}: {e}")
        print("FAIL", failures[-1], flush=True)
    finally:
        driver.quit()
        server.close()
        shutil.rmtree(work, ignore_errors=True)
    print(f"page checks: {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
