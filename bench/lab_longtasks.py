#!/usr/bin/python3
"""The page's longest main-thread tasks (PerformanceObserver 'longtask') while
the lab counts the faults of a "Draw" and its faults table, in headless
Chromium at 1366x768.

    bench/lab_longtasks.py build-web/site [ENTRY] [METHOD]
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "web"))
import page_test as t  # noqa: E402


def main():
    site = sys.argv[1]
    entry = sys.argv[2] if len(sys.argv) > 2 else "-10"
    method = sys.argv[3] if len(sys.argv) > 3 else "forward"
    server = t.Server(site)
    with tempfile.TemporaryDirectory() as profile:
        driver = t.browser(profile)
        driver.set_window_size(1366, 768)
        try:
            page = t.Page(driver, server.url + f"?method={method}")
            page.js("document.getElementById('lab').open = true")
            page.type_entry(entry)
            page.js("""window.longTasks = [];
                new PerformanceObserver((l) => { for (const e of l.getEntries()) window.longTasks.push(e.duration); })
                  .observe({ entryTypes: ['longtask'] });""")
            page.draw()
            page.wait(lambda: page.js("return window.rotationPage.faults !== null"), "the faults", 60)
            page.wait(lambda: page.js("return document.getElementById('faults-table').tBodies[0].rows.length") == 5
                      and page.js("return document.getElementById('faults-table-note').textContent") == "",
                      "the faults table", 120)
            time.sleep(0.5)
            tasks = page.js("return window.longTasks")
            count = page.js("return window.rotationPage.faultsMs")
            print(f"{method} at {entry}: {len(tasks)} long tasks, longest {max(tasks, default=0):.0f} ms "
                  f"(the count alone {count:.0f} ms): " + " ".join(f"{d:.0f}" for d in sorted(tasks, reverse=True)))
        finally:
            driver.quit()
            server.close()


main()
