#!/usr/bin/python3
"""The page's figures in headless Chromium (the browser test's browser):

  the scan: "Draw" with 60 again and again, the core's scan alone
            (performance.now() around the calls into the WebAssembly, no
            painting), median, min and max;
  the load: from the page's start (its navigation) to the end of the first
            "Draw" at 60, unpaced, which the page makes by itself (?draw=1):
            cold, with an empty cache (the browser's cache, the service
            worker and its copy of the site cleared before each load), and
            warm, loaded again as it was left; medians;
  the explain panel: from a click on a pixel (the browser's input, as a
            mouse gives it) to the end of the frame that shows the panel's
            words and views, at 60 for the hole (150, 11): the first click
            after a "Draw" (which replays the scan with its record) and the
            clicks after it; and to the totals below them (which count the
            holes, once the rest shows); medians;
  the site: its bytes in all.

A site from before ?draw=1 is drawn by a click as soon as it has started,
which adds the driver's round trip; the output says so.

usage: bench/web_bench.py [SITE_DIR] [DRAWS] [LOADS] [CLICKS]   (build-web/site, 30, 9, 15)
"""
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import page_test  # noqa: E402  (its server and browser)


def first_draw(driver, url):
    """Loads the page and returns the milliseconds from its start to the end
    of its first Draw, and whether a click made it."""
    page = page_test.Page(driver, url)
    clicked = False
    if page.draws() == 0 and page.js("return document.documentElement.dataset.state") == "idle":
        time.sleep(0.2)  # a page that draws by itself has begun by now
        if page.draws() == 0 and page.js("return document.documentElement.dataset.state") == "idle":
            page.draw()
            clicked = True
    page.wait(lambda: page.draws() >= 1, "the first Draw")
    return page.js("return window.rotationPage.firstDrawDone"), clicked


def click_to_panel(page, x, y):
    """Milliseconds from a click on pixel (x, y) to the end of the frame that
    shows its explanation, and to the totals shown."""
    page.js("""window.benchClick = {};
        document.addEventListener('click', (e) => {
          const start = e.timeStamp;
          // After the page's own handler, which explains at once: the next
          // frame is the one that shows it; a task posted from that frame
          // runs once it is painted.
          requestAnimationFrame(() => {
            const c = new MessageChannel();
            c.port1.onmessage = () => { window.benchClick.panel = performance.now() - start; };
            c.port2.postMessage(null);
          });
          const totals = document.getElementById('explain-totals');
          new MutationObserver((_, o) => {
            if (totals.textContent) { window.benchClick.totals = performance.now() - start; o.disconnect(); }
          }).observe(totals, {childList: true, characterData: true, subtree: true});
        }, {capture: true, once: true});""")
    page_test.click_pixel(page, x, y)
    page.wait(lambda: page.js("return window.benchClick.panel !== undefined && window.benchClick.totals !== undefined"),
              "the explanation")
    heading = page.js("return document.getElementById('explain-heading').textContent")
    assert heading.startswith(f"Pixel ({x}, {y})"), heading
    return page.js("return window.benchClick.panel"), page.js("return window.benchClick.totals")


def empty_cache(driver, origin):
    driver.execute_cdp_cmd("Network.clearBrowserCache", {})
    driver.execute_cdp_cmd("Storage.clearDataForOrigin", {"origin": origin, "storageTypes": "all"})


def main():
    site = sys.argv[1] if len(sys.argv) > 1 else "build-web/site"
    draws = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    loads = int(sys.argv[3]) if len(sys.argv) > 3 else 9
    clicks = int(sys.argv[4]) if len(sys.argv) > 4 else 15
    size = sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(site) for f in files)
    server = page_test.Server(site)
    origin = server.url.rstrip("/")
    with tempfile.TemporaryDirectory() as profile:
        driver = page_test.browser(profile)
        try:
            driver.execute_cdp_cmd("Network.enable", {})
            cold, warm, clicked = [], [], False
            for i in range(loads):
                driver.get("about:blank")
                empty_cache(driver, origin)
                ms, c = first_draw(driver, f"{server.url}?draw=1&load=cold{i}")
                cold.append(ms)
                clicked |= c
            for i in range(loads):
                ms, c = first_draw(driver, f"{server.url}?draw=1&load=warm{i}")
                warm.append(ms)
                clicked |= c
            page = page_test.Page(driver, server.url)
            scans = []
            for _ in range(draws):
                page.draw()
                scans.append(page.js("return window.rotationPage.scanMilliseconds"))
            # The panel closed at each Draw, so that the first click replays
            # the scan (an open panel explains anew as the Draw ends).
            first, next_, totals = [], [], []
            for _ in range(clicks):
                if page.js("return !document.getElementById('explain').hidden"):
                    page.el("explain-close").click()
                page.draw()
                ms, t = click_to_panel(page, 150, 11)
                first.append(ms)
                totals.append(t)
                ms, _ = click_to_panel(page, 177, 18)
                next_.append(ms)
        finally:
            driver.quit()
            server.close()
    print(f"scan at 60, {draws} draws: median {statistics.median(scans):.2f} ms, "
          f"min {min(scans):.2f}, max {max(scans):.2f} ({statistics.median(scans) * 1e6 / 250000:.1f} ns a pixel)")
    how = " (drawn by a click: the page does not draw by itself)" if clicked else ""
    print(f"load to the first Draw's end{how}, {loads} loads each:")
    print(f"  cold (empty cache): median {statistics.median(cold):.0f} ms, min {min(cold):.0f}, max {max(cold):.0f}")
    print(f"  warm:               median {statistics.median(warm):.0f} ms, min {min(warm):.0f}, max {max(warm):.0f}")
    print(f"click to the explain panel shown, at 60, {clicks} clicks each:")
    print(f"  the first after a Draw (replays the scan): median {statistics.median(first):.1f} ms, "
          f"min {min(first):.1f}, max {max(first):.1f}")
    print(f"  the next:                                  median {statistics.median(next_):.1f} ms, "
          f"min {min(next_):.1f}, max {max(next_):.1f}")
    print(f"  to the totals, after the first:            median {statistics.median(totals):.0f} ms, "
          f"min {min(totals):.0f}, max {max(totals):.0f}")
    print(f"site: {size} bytes")


if __name__ == "__main__":
    main()
