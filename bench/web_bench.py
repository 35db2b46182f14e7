#!/usr/bin/python3
"""The page's figures in headless Chromium (the browser test's browser):

  the scan: "Draw" with 60 again and again, the core's scan alone
            (performance.now() around the calls into the WebAssembly, no
            painting), median, min and max;
  the load: from the page's start (its navigation) to the end of the first
            "Draw" at 60, unpaced, the first load with an empty cache and
            then reloads;
  the site: its bytes in all.

usage: bench/web_bench.py [SITE_DIR] [DRAWS] [LOADS]   (build-web/site, 30, 5)
"""
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import page_test  # noqa: E402  (its server and browser)


def main():
    site = sys.argv[1] if len(sys.argv) > 1 else "build-web/site"
    draws = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    loads = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    size = sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(site) for f in files)
    server = page_test.Server(site)
    with tempfile.TemporaryDirectory() as profile:
        driver = page_test.browser(profile)
        try:
            firsts = []
            for i in range(loads):
                page = page_test.Page(driver, f"{server.url}?load={i}")
                page.draw()
                firsts.append(page.js("return window.rotationPage.firstDrawDone"))
            scans = []
            for _ in range(draws):
                page.draw()
                scans.append(page.js("return window.rotationPage.scanMilliseconds"))
        finally:
            driver.quit()
            server.close()
    print(f"scan at 60, {draws} draws: median {statistics.median(scans):.2f} ms, "
          f"min {min(scans):.2f}, max {max(scans):.2f} ({statistics.median(scans) * 1e6 / 250000:.1f} ns a pixel)")
    print(f"load to the first Draw's end: first {firsts[0]:.0f} ms (empty cache), then "
          + ", ".join(f"{v:.0f}" for v in firsts[1:]) + " ms")
    print(f"site: {size} bytes")


if __name__ == "__main__":
    main()
