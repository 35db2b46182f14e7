#!/usr/bin/env python3
"""The programs as whole processes, each figure against a peer timed in the
same invocation; bench/README.md says what each part measures, its aim, the
settings (STARTUP_RUNS and the like) and the tools (scripts/setup --bench).

usage: bench/process_bench.py BUILD_DIR [startup|idle|memory|render|growth|pace|gif|all]...

Every process it starts is ended before it returns, however it returns.
"""
import contextlib, ctypes, json, os, select, shutil, signal, subprocess, sys, tempfile, time
from pathlib import Path
from statistics import median

ROTATION = ["Using of the Rotation", "Control Panel"]  # the titles xprobe waits for
MINIMAL = ["Minimal Qt"]
CONVERT = "/usr/bin/convert"  # ImageMagick's, not another convert earlier on PATH
PARTS = ["startup", "idle", "memory", "render", "growth", "pace", "gif"]
LIBC = ctypes.CDLL(None)
# Each child gets a TERM when this script dies, even by KILL (PR_SET_PDEATHSIG, set before its exec).
ORPHANED = dict(preexec_fn=lambda: LIBC.prctl(1, signal.SIGTERM))


class Failed(Exception):
    pass


def aim(ok):
    return "met" if ok else "missed"


def setting(name, default):
    return int(os.environ.get(name, default))


def medians(rows):
    """The median of each column of a list of tuples."""
    return [median(column) for column in zip(*rows)]


def fields(text):
    """xprobe's report "pid=1 idle_ms=2.5" (or xdotool's X=1 lines) as numbers."""
    pairs = (w.split("=", 1) for w in text.split() if "=" in w)
    return {k: int(v) if v.lstrip("-").isdigit() else float(v) for k, v in pairs}


def gone(pid, seconds=0.0):
    """Whether a process has ended (a zombie not yet reaped has), waiting up to `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            running = Path(f"/proc/{pid}/stat").read_text().rsplit(") ", 1)[1][0] != "Z"
        except (OSError, IndexError):
            running = False
        if not running or time.monotonic() >= deadline:
            return not running
        time.sleep(0.05)


class Bench:
    def __init__(self, build, work):
        self.work, self.children, self.x_started = Path(work), [], False
        self.rotation, self.render = build / "src/app/rotation", build / "src/render/rotation-render"
        self.minimal, self.xprobe = build / "bench/minimal_qt", build / "bench/xprobe"

    # --- processes ------------------------------------------------------
    def need(self, *tools):  # programs built (paths) and tools installed (names)
        for tool in tools:
            if not (tool.exists() if isinstance(tool, Path) else shutil.which(tool)):
                raise Failed(f"no {tool}: cmake --build --preset perf --target {tool.name}"
                             if isinstance(tool, Path) else f"needs {tool}: scripts/setup --bench")

    def run(self, *command):
        """Runs a command to its end: its output, or Failed with its messages."""
        done = subprocess.run([str(c) for c in command], capture_output=True, text=True, **ORPHANED)
        if done.returncode != 0:
            raise Failed(f"{Path(str(command[0])).name} exited {done.returncode}: {done.stderr.strip()}")
        return done.stdout

    def spawn(self, *command, **options):
        """Starts a process that end(), or the clean-up on the way out, ends."""
        child = subprocess.Popen([str(c) for c in command], **ORPHANED, **options)
        child.programs = []  # for `xprobe start`: the pids of what it started
        self.children.append(child)
        return child

    def end(self, child, wait=0.0):
        """Ends what an xprobe started (the window's owner first), then the child
        itself: gives it `wait` s to end by itself, then asks, then insists."""
        for pid, sig in ((pid, sig) for pid in child.programs for sig in (signal.SIGTERM, signal.SIGKILL)):
            if not gone(pid):
                os.kill(pid, sig)
                gone(pid, 5)
        wait = 5 if child.programs else wait  # an xprobe ends with its program
        for stop in (lambda: None, child.terminate, child.kill):
            stop()
            with contextlib.suppress(subprocess.TimeoutExpired):
                child.wait(wait)
                break
            wait = 5
        self.children.remove(child)

    # --- X --------------------------------------------------------------
    def start_x(self):
        self.need("Xvfb", "xdotool", self.xprobe, self.rotation, self.minimal)
        if self.x_started:
            return
        read, write = os.pipe()  # Xvfb picks a free display and writes its number here
        with open(self.work / "xvfb.log", "w") as log:
            self.spawn("Xvfb", "-displayfd", write, "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                       pass_fds=[write], stdout=log, stderr=log)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip() if select.select([pipe], [], [], 10)[0] else ""
        if not number:
            raise Failed("Xvfb did not start: " + (self.work / "xvfb.log").read_text().strip())
        os.environ.update(DISPLAY=":" + number, QT_ENABLE_HIGHDPI_SCALING="0")
        for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY"):
            os.environ.pop(name, None)
        self.x_started = True

    @contextlib.contextmanager
    def program(self, titles, *command):
        """Starts a program through `xprobe start` (its parent) and yields the
        report (pid, wmpid, mapped_ms, idle_ms) once the windows with these
        titles are mapped and it is idle; ends it on the way out."""
        self.start_x()
        log = self.work / "program.log"
        probe = self.spawn(self.xprobe, "start", "--log", log, *titles, "--", *command,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            report = fields(probe.stdout.readline())
            probe.programs = [report[k] for k in ("wmpid", "pid") if k in report]
            if report.get("idle_ms", -1) < 0:
                self.end(probe)
                output = log.read_text().strip() if log.exists() else ""
                raise Failed(f"{Path(str(command[-1])).name} did not come up: {probe.stderr.read().strip()}"
                             + f"; its output: {output}" * bool(output))
            yield report
        finally:
            if probe in self.children:
                self.end(probe)

    def idle(self, pid):
        self.run(self.xprobe, "idle", pid, "--quiet", 500)

    def click(self, button):
        """A click on a button of the control panel: its client corner plus the layout."""
        panel = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Control Panel$"],
                               capture_output=True, text=True).stdout.split()
        if not panel:
            raise Failed(f'no control panel on the screen to click "{button}"')
        at = fields(self.run("xdotool", "getwindowgeometry", "--shell", panel[0]))
        top = {"Draw": 7, "Exit": 46}[button]
        self.run("xdotool", "mousemove", at["X"] + 7 + 36, at["Y"] + top + 16, "click", 1)

    def hyperfine(self, name, runs, warmup, *commands):
        """The median of each command in seconds, from hyperfine's JSON export."""
        self.need("hyperfine", self.render)
        out = self.work / f"{name}.json"
        self.run("hyperfine", "-N", "--warmup", warmup, "--runs", runs, "--export-json", out, *commands)
        return [r["median"] for r in json.loads(out.read_text())["results"]]

    # --- parts ----------------------------------------------------------
    def part_startup(self):
        runs = setting("STARTUP_RUNS", 11)
        programs = {"rotation": (ROTATION, self.rotation), "minimal_qt": (MINIMAL, self.minimal),
                    "minimal_qt --text": (MINIMAL, self.minimal, "--text")}
        times = {name: [] for name in programs}
        for _ in range(runs):  # in turn, so that a busy spell falls on all alike
            for name, (titles, *command) in programs.items():
                with self.program(titles, *command) as report:
                    times[name].append((report["mapped_ms"], report["idle_ms"]))
        (rm, ri), (mm, mi), (tm, ti) = map(medians, times.values())
        print(f"== start-up under Xvfb, medians of {runs} runs each (ms from exec)")
        print(f"{'':20} {'windows shown':>14} {'and idle':>10}")
        for name, a, b in (("rotation", rm, ri), ("minimal_qt", mm, mi), ("minimal_qt --text", tm, ti),
                           ("ratio", rm / mm, ri / mi), ("rotation / --text", rm / tm, ri / ti)):
            print(f"{name:20} {a:14.2f} {b:10.2f}")
        print(f"aim: shown and idle at most 1.3x minimal_qt: {aim(ri / mi <= 1.3)}")

    def idle_spell(self, label, pid, seconds):
        """Wake-ups over `seconds` once `pid` is idle, and its system calls meanwhile."""
        self.idle(pid)
        trace = self.work / f"strace.{label}"
        strace = shutil.which("strace") and self.spawn("strace", "-f", "-c", "-p", pid, "-o", trace,
                                                       stderr=subprocess.DEVNULL)
        time.sleep(0.5 if strace else 0)  # attached
        counts = fields(self.run(self.xprobe, "wakeups", pid, seconds))
        print(f"{label:22}" + "".join(f" {counts[k]:9}" for k in ("switches", "cpu_us", "threads", "ended")))
        if strace:
            strace.send_signal(signal.SIGINT)  # detaches and writes its table (none when no call)
            self.end(strace, wait=10)
            rows = [r.split() for r in trace.read_text().splitlines()]
            calls = [f"{r[-1]} {r[3]}" for r in rows if r and r[0][0].isdigit() and r[-1] != "total"]
            print(f"{'':22} system calls: {', '.join(calls[:8]) or 'none'}")
        return counts["switches"]

    def part_idle(self):
        seconds = setting("IDLE_SECONDS", 10)
        print(f"== idle over {seconds} s: context switches of all threads (each a wake-up), CPU")
        print(f"{'':22}" + "".join(f" {k:>9}" for k in ("switches", "cpu_us", "threads", "ended")))
        with self.program(MINIMAL, self.minimal) as report:
            base = self.idle_spell("minimal_qt", report["wmpid"], seconds)
        with self.program(ROTATION, self.rotation) as report:
            after_start = self.idle_spell("rotation after start", report["wmpid"], seconds)
            self.click("Draw")
            after_draw = self.idle_spell("rotation after Draw", report["wmpid"], seconds)
        print(f"beyond minimal_qt: after start {after_start - base}, after Draw {after_draw - base}; "
              f"aim none: {aim(max(after_start, after_draw) <= base)}")
        print("(Qt's thread pool, which drew the picture, ends its idle workers 30 s after their last job)")

    def peak_mb(self, titles, program, ask_to_end):
        """The peak memory of a program (GNU time) through its start, ask_to_end(report) and its end."""
        log = self.work / "time"
        with self.program(titles, "/usr/bin/time", "-v", "-o", log, program) as report:
            ask_to_end(report)
            if not gone(report["pid"], 10):
                raise Failed(f"{program.name} still runs 10 s after it was asked to end")
        peaks = [int(l.split(":")[1]) for l in log.read_text().splitlines() if "Maximum resident" in l]
        if not peaks:
            raise Failed("no peak memory in GNU time's report: " + log.read_text().strip())
        return peaks[0] / 1024

    def draw_and_exit(self, report):
        self.click("Draw")
        self.idle(report["wmpid"])
        self.click("Exit")

    def close_minimal(self, report):
        for _ in range(10):  # now and then a request is lost on its way (Xvfb): ask again each second
            subprocess.run([self.xprobe, "close", "Minimal Qt"], capture_output=True)
            if gone(report["pid"], 1):
                return

    def part_memory(self):
        self.need("/usr/bin/time")
        runs = setting("MEMORY_RUNS", 5)
        r, m = medians([(self.peak_mb(ROTATION, self.rotation, self.draw_and_exit),
                         self.peak_mb(MINIMAL, self.minimal, self.close_minimal)) for _ in range(runs)])
        print(f"== peak resident memory (GNU time), medians of {runs} runs")
        print(f"{'rotation: start, Draw, Exit':30} {r:8.1f} MB\n{'minimal_qt: start, close':30} {m:8.1f} MB")
        print(f"{'difference':30} {r - m:8.1f} MB (ratio {r / m:.2f}); aim at most 10 MB: {aim(r - m <= 10)}")

    def paced_draw(self, pace):
        """CPU ms and wake-ups of all threads from just before a click on
        "Draw" until 7 s after it (the paced scan takes 5)."""
        with self.program(ROTATION, "env", f"ROTATION_PACE={pace}", self.rotation) as report:
            self.idle(report["wmpid"])
            counter = self.spawn(self.xprobe, "wakeups", report["wmpid"], 7, stdout=subprocess.PIPE,
                                 text=True)
            time.sleep(0.3)
            self.click("Draw")
            counts = fields(counter.communicate(timeout=30)[0])
            self.end(counter)
        if "cpu_us" not in counts:
            raise Failed("xprobe wakeups: rotation ended during the paced Draw")
        return counts["cpu_us"] / 1000, counts["switches"]

    def part_pace(self):
        runs = setting("PACE_RUNS", 5)
        c0, s0, c5, s5 = medians([(*self.paced_draw(0), *self.paced_draw(5)) for _ in range(runs)])
        print(f'== "Draw" with 60 under Xvfb, 7 s from the click, medians of {runs} runs each')
        print(f"{'':10} {'CPU ms':>8} {'wake-ups':>9}")
        print(f"{'no pace':10} {c0:8.1f} {s0:9.0f}\n{'--pace 5':10} {c5:8.1f} {s5:9.0f}")
        print(f"CPU paced / unpaced: {c5 / c0:.2f}; aim at most 1.5: {aim(c5 / c0 <= 1.5)}")

    def part_render(self):
        self.need(CONVERT)
        w = self.work
        self.run(self.render, "-a", "180", "-o", w / "in.png")  # the text alone
        ours, theirs = self.hyperfine("render", setting("RENDER_RUNS", 30), 3, f"{self.render} -o {w}/o.png",
                                      f"{CONVERT} {w}/in.png -rotate 60 {w}/theirs.png")
        print("== a 500 x 500 picture rotated by 60 degrees, whole processes, hyperfine medians")
        print(f"{'rotation-render -o out.png':36} {ours * 1e3:8.1f} ms")
        print(f"{'convert in.png -rotate 60 out.png':36} {theirs * 1e3:8.1f} ms")
        print(f"ours / convert: {ours / theirs:.2f}; aim at most 1: {aim(ours <= theirs)}")

    def part_growth(self):
        w, sizes, per_pixel = self.work, (500, 1000, 2000, 4000), []
        print("== rotation-render --size N, hyperfine medians; the fixed start (--size 1) beside each N")
        print(f"{'N':>6} {'png ms':>9} {'ppm ms':>9} {'fixed ms':>9} {'ns/px':>6} {'net ns/px':>10} "
              f"{'png encoding ms':>15}")
        for n in sizes:
            command = f"{self.render} --size {n} -o {w}/g"
            fixed, png, ppm = self.hyperfine(f"g{n}", 5 if n >= 4000 else 10, 1, f"{self.render} --size 1 -o "
                                             f"{w}/one.png", command + ".png", command + ".ppm")
            per_pixel.append((png * 1e9 / n / n, (png - fixed) * 1e9 / n / n))
            print(f"{n:6} {png * 1e3:9.1f} {ppm * 1e3:9.1f} {fixed * 1e3:9.1f} {per_pixel[-1][0]:6.1f} "
                  f"{per_pixel[-1][1]:10.1f} {(png - ppm) * 1e3:15.1f}")
        gross, net = (max(a, b) / min(a, b) for a, b in zip(per_pixel[0], per_pixel[-1]))
        print(f"per pixel from N = {sizes[0]} to {sizes[-1]}: factor {gross:.2f} (without the fixed start "
              f"{net:.2f}); aim within 1.5: {aim(gross <= 1.5)}")

    def part_gif(self):
        w = self.work
        png, gif = self.hyperfine("gif", setting("GIF_RUNS", 21), 2, f"{self.render} -o {w}/out.png",
                                  f"{self.render} -o {w}/scan.gif")
        size = (w / "scan.gif").stat().st_size
        print("== rotation-render for 60 at the defaults, whole processes, hyperfine medians")
        print(f"{'-o out.png':12} {png * 1e3:8.1f} ms\n{'-o scan.gif':12} {gif * 1e3:8.1f} ms ({size} bytes)")
        print(f"gif / png: {gif / png:.2f}; aim at most 3: {aim(gif / png <= 3)}; "
              f"under 1 MB: {aim(size < 1e6)}")


def main(args):
    parts = args[1:] or ["all"]
    if not args or args[0].startswith("-") or not set(parts) <= {*PARTS, "all"}:
        print(__doc__.split("\n\n")[1], file=sys.stderr)  # the usage line
        return 2
    signals = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
    for sig in signals:  # through the same clean-up as a failure
        signal.signal(sig, lambda number, _: sys.exit(128 + number))
    status = 0
    with tempfile.TemporaryDirectory() as work:
        bench = Bench(Path(args[0]), work)
        try:
            for part in PARTS if "all" in parts else parts:
                try:
                    getattr(bench, "part_" + part)()
                except (Failed, OSError, subprocess.SubprocessError) as e:
                    print(f"{part}: {e}", file=sys.stderr, flush=True)
                    status = 1
        finally:
            for sig in signals:
                signal.signal(sig, signal.SIG_IGN)  # the clean-up is not to be cut short
            while bench.children:
                bench.end(bench.children[-1])
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
