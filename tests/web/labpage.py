"""The lab in the page against rotation-render (a step of page_test.py,
whose helpers come in as `t`):

- the method chooser: its list is the core's table, the link sets it
  (?method=shear) and refuses a name that is none; for every method, the
  picture after "Draw" against rotation-render --from the picture before
  the scan --method M, byte for byte;
- the fault marks: their counts and the pixels marked against
  rotation-render --faults, on the screen only (the picture's bytes, and
  the next "Draw", as without them); the round trip shown against
  --round-trip's picture;
- "Next fault" walks every marked pixel once, in scan order, each
  explained; "Previous fault" walks back;
- the explain panel for every method in rotation-render --explain's words;
- the faults table against rotation-render --compare --stats;
- "Save as SVG": the picture as shown (here the round trip), drawn by
  rsvg-convert, pixel for pixel the picture shown;
- axe-core with the lab open and its marks on; the keyboard alone reaches
  every control of the lab, and "Save as SVG" after "Save at 4×".
"""
import os
import re
import subprocess

METHODS = ["forward", "inverse", "shear", "bilinear", "exact"]
# rotation-render --faults's names for the page's counts.
FAULT_NAMES = {"missed": "missed", "extra": "extra", "twice": "written-more-than-once", "lost": "lost-sources",
               "restored": "round-trip-restored", "tripLost": "round-trip-lost", "tripAdded": "round-trip-added"}
# rotation-render --compare --stats's columns for the page's table's.
TABLE_NAMES = {"missed": "missed", "extra": "extra", "twice": "twice", "lost": "lost", "tripLost": "rt-lost",
               "tripAdded": "rt-added"}


def counts_of(faults):
    return {k: faults[k] for k in FAULT_NAMES}


def choose(page, name):
    page.js("const s = document.getElementById('method'); s.value = arguments[0];"
            "s.dispatchEvent(new Event('change', {bubbles: true}));", name)


def marks(page, on, round_trip=False):
    """The mark boxes ticked as `on` says (the kinds' keys), clicked as a
    user would, and the round trip's."""
    page.js("""for (const box of document.querySelectorAll('#mark-list input')) {
                 if (box.checked !== arguments[0].includes(box.id.slice(5))) box.click();
               }
               const trip = document.getElementById('round-trip');
               if (trip.checked !== arguments[1]) trip.click();""", on, round_trip)


def rendered(t, renderer, entry, before_png, method, *options):
    """rotation-render --from the picture before the scan with `method`:
    the run, its picture after the scan, its --faults by name."""
    renderer.n += 1
    before = os.path.join(renderer.work, f"lab{renderer.n}.png")
    after = os.path.join(renderer.work, f"lab{renderer.n}.ppm")
    with open(before, "wb") as f:
        f.write(before_png)
    result = renderer.run("--from", before, "-a", entry, "--method", method, *options, "-o", after)
    assert result.returncode == 0, result.stderr
    with open(after, "rb") as f:
        picture = t.image_pixels(f.read())
    figures = {name: int(value) for name, value in re.findall(r"^([a-z-]+): (\d+)$", result.stdout, re.M)}
    return result, picture, figures, before


def counted(page):
    """Waits for the lab to count the last Draw's faults."""
    page.wait(lambda: page.js("return window.rotationPage.faults !== null"), "the faults counted")


def walk(page):
    """Next fault clicked until it can go no further: the pixels the panel
    explained, in order, and what the lab said at each."""
    return page.js("""const next = document.getElementById('next-fault'), seen = [];
        while (!next.disabled && seen.length < 100000) {
          next.click();
          seen.push([document.getElementById('explain-heading').textContent,
                     document.getElementById('fault-at').textContent]);
        }
        return seen;""")


def pixel_of(heading):
    found = re.match(r"Pixel \((\d+), (\d+)\)", heading)
    return (int(found[1]), int(found[2])) if found else None


def lab(t, driver, server, renderer, work, downloads, axe_source):
    check = t.check
    page = t.Page(driver, server.url + "?method=nonsense")
    problems = page.js("return document.getElementById('link-problems').textContent")
    check("method wants forward, inverse, shear, bilinear or exact, not 'nonsense'" in problems,
          f"lab: a link's unknown method is refused: {problems!r}")
    check(page.js("return [...document.getElementById('method').options].map((o) => o.value)") == METHODS,
          "lab: the chooser lists the core's methods, the program's scan first")
    check(page.js("return document.getElementById('method').value") == "forward", "lab: forward by default")

    page = t.Page(driver, server.url + "?method=shear")
    check(page.js("return [document.getElementById('method').value, document.getElementById('lab').open]")
          == ["shear", True], "lab: ?method=shear chooses the shears, the lab open")
    choose(page, "inverse")
    check(page.js("return location.search") == "?method=inverse", "lab: the link follows the chooser")

    entry = "-10"
    page.type_entry(entry)
    page.js("document.getElementById('lab').open = true")
    for method in METHODS:
        choose(page, method)
        marks(page, [])
        page.draw()
        counted(page)
        before, after = page.picture("beforeScan"), page.picture("afterScan")
        result, picture, figures, before_file = rendered(t, renderer, entry, before, method, "--faults",
                                                         "--round-trip", os.path.join(work, f"trip-{method}.png"))
        diff = t.differing(t.image_pixels(after), picture)
        check(diff == "", f"lab, {method}: the page's picture against rotation-render --method's: {diff}")
        faults = page.js("return window.rotationPage.faults")
        if not check(faults is not None and faults.get("method") == method, f"lab, {method}: the faults counted"):
            continue
        mine = counts_of(faults)
        theirs = {k: figures.get(name) for k, name in FAULT_NAMES.items()}
        check(mine == theirs, f"lab, {method}: the faults {mine} against rotation-render --faults {theirs}")
        for key in ("missed", "extra", "twice"):
            check(len(faults["marks"][key]) == faults[key] and faults["marks"][key] == sorted(faults["marks"][key]),
                  f"lab, {method}: every {key} pixel marked once, in scan order")
        said = page.js("return document.getElementById('mark-missed-words').textContent")
        check(said.endswith(f": {faults['missed']}"), f"lab, {method}: the box says the count: {said!r}")

        # On the screen only: the picture's bytes as they were, the round
        # trip in place of the picture as rotation-render draws it.
        marks(page, ["missed", "extra", "twice"], round_trip=True)
        with open(os.path.join(work, f"trip-{method}.png"), "rb") as f:
            trip = t.image_pixels(f.read())
        diff = t.differing(t.image_pixels(page.picture("pictureNow()")), trip)
        check(diff == "", f"lab, {method}: the round trip shown against rotation-render --round-trip's: {diff}")
        marks(page, ["missed", "extra", "twice"])
        diff = t.differing(t.image_pixels(page.picture("pictureNow()")), t.image_pixels(after))
        check(diff == "", f"lab, {method}: with the marks on, the picture shown is the picture: {diff}")
        check(page.js("return !document.getElementById('fault-overlay').hidden"), f"lab, {method}: the marks show")

        # The explain panel at the first marked pixel, in the renderer's words.
        # (the exact rotation, which has none: the first pixel its copy inked).
        marks(page, ["missed", "extra"])
        marked = sorted(faults["marks"]["missed"] + faults["marks"]["extra"])
        if marked:
            # From the corner, before every marked pixel: the walk goes on
            # from the pixel explained last.
            check(marked[0] > 0, f"lab, {method}: the corner is not marked")
            t.click_pixel(page, 0, 0)
            t.wait_explained(page, 0, 0)
            page.el("next-fault").click()
            wanted = (marked[0] % 500, marked[0] // 500)
        else:
            w, _, a = t.image_pixels(after)
            b = t.image_pixels(before)[2]
            first = next(i for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]) // 3
            wanted = (first % w, first // w)
            t.click_pixel(page, *wanted)
            t.wait_explained(page, *wanted)
        said = t.panel(page)
        p = pixel_of(said["heading"])
        check(p == wanted, f"lab, {method}: the panel explains {p}, not {wanted}")
        if method != "forward" and p:
            words = renderer.run("--from", before_file, "-a", entry, "--method", method, "--explain",
                                 f"{p[0]},{p[1]}").stdout
            check(said["words"] == words, f"lab, {method}: the panel's words are not rotation-render's:\n"
                                          f"{said['words']}\n--- rotation-render:\n{words}")
            check(said["views"] == [None, None], f"lab, {method}: words alone, no views")
        page.js("document.getElementById('explain-close').click()")

    # The next Draw with the marks on: as without them.
    choose(page, "forward")
    page.draw()
    t.check_scan(page, renderer, entry, "lab: a Draw with the marks on")

    # Next fault walks every marked pixel once, in scan order; Previous back.
    counted(page)
    marks(page, ["missed", "twice"])
    faults = page.js("return window.rotationPage.faults")
    marked = sorted(set(faults["marks"]["missed"]) | set(faults["marks"]["twice"]))
    # From the corner, before every marked pixel.
    check(0 not in marked, "lab: the corner is not marked")
    t.click_pixel(page, 0, 0)
    t.wait_explained(page, 0, 0)
    seen = walk(page)
    walked = [pixel_of(h) for h, _ in seen]
    check(walked == [(p % 500, p // 500) for p in marked],
          f"lab: Next fault walks the {len(marked)} marked pixels once each in scan order "
          f"({len(walked)} walked)")
    check(seen and seen[-1][1].startswith(f"Marked pixel {len(marked)} of {len(marked)}:"),
          f"lab: the last step says where it is: {seen[-1][1] if seen else None!r}")
    page.el("previous-fault").click()
    check(pixel_of(t.panel(page)["heading"]) == walked[-2], "lab: Previous fault goes back one")

    # The walk goes on from the pixel explained last: a marked one clicked,
    # an unmarked one between two marked, each way.
    k = len(marked) // 2
    between = next(iter(range(marked[k - 1] + 1, marked[k])), None)
    cases = [(marked[k], marked[k + 1], marked[k - 1])]
    if between is not None:
        cases.append((between, marked[k], marked[k - 1]))
    for start, after, before in cases:
        for button, wanted in (("next-fault", after), ("previous-fault", before)):
            t.click_pixel(page, start % 500, start // 500)
            t.wait_explained(page, start % 500, start // 500)
            page.el(button).click()
            got = pixel_of(t.panel(page)["heading"])
            check(got == (wanted % 500, wanted // 500),
                  f"lab: {button} from {(start % 500, start // 500)} explains {got}, not the marked pixel "
                  f"{(wanted % 500, wanted // 500)}")

    # The faults table against rotation-render --compare --stats.
    page.wait(lambda: page.js("return document.getElementById('faults-table').tBodies[0].rows.length") == 5
              and page.js("return document.getElementById('faults-table-note').textContent") == "",
              "the faults table", seconds=60)
    rows = page.js("""return [...document.getElementById('faults-table').tBodies[0].rows]
        .map((r) => [...r.cells].map((c) => c.textContent))""")
    before_file = os.path.join(work, "lab-table.png")
    with open(before_file, "wb") as f:
        f.write(page.picture("beforeScan"))
    table = renderer.run("--from", before_file, "-a", entry, "--compare", os.path.join(work, "lab-compare.png"),
                         "--stats", "-o", os.path.join(work, "lab-compare.ppm")).stdout
    head, *lines = [line.split() for line in table.splitlines()[table.splitlines().index("") + 1:] if line]
    theirs = [[line[0], *(line[head.index(TABLE_NAMES[k])] for k in TABLE_NAMES)] for line in lines]
    check(rows == theirs, f"lab: the faults table {rows} against rotation-render --compare --stats {theirs}")

    # The keyboard alone: Tab from the method chooser reaches the lab's
    # controls in the order they stand.
    page.js("document.getElementById('method').focus()")
    order = []
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    for _ in range(8):
        ActionChains(driver).send_keys(Keys.TAB).perform()
        order.append(page.focused())
    wanted = ["mark-missed", "mark-extra", "mark-twice", "previous-fault", "next-fault", "round-trip"]
    reached = [o for o in order if o in wanted]
    check(reached == [w for w in wanted if page.js(f"return !document.getElementById('{w}').disabled")],
          f"lab: Tab reaches the lab's controls in order: {order}")
    # The picture alone as SVG, as it is shown.
    marks(page, [], round_trip=True)
    svg = t.saved_file(page, downloads, "save-svg", "rotation.svg")
    drawn = subprocess.run(["rsvg-convert", "--format=png"], input=svg, capture_output=True)
    if check(drawn.returncode == 0, f"lab: rsvg-convert reads the picture's SVG: {drawn.stderr[:200]!r}"):
        diff = t.differing(t.image_pixels(drawn.stdout), t.image_pixels(page.picture("pictureNow()")))
        check(diff == "", f"lab: the picture's SVG against the picture shown: {diff}")
    marks(page, [])
    page.js("document.getElementById('extras').open = true; document.getElementById('save-4').focus()")
    ActionChains(driver).send_keys(Keys.TAB).perform()
    check(page.focused() == "save-svg", f"lab: Tab goes from Save at 4× to Save as SVG, not {page.focused()}")

    marks(page, ["missed", "extra", "twice"])
    t.run_axe(page, axe_source, "the lab open, its marks on")
    t.check_quiet(page, "lab")
    print("ok lab", flush=True)
