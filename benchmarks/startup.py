#!/usr/bin/env python3
"""Start-up time: spawn -> first painted frame of the app, beside a bare Qt
Widgets program that shows one 320x568 window. The two are started in turn
(app, bare, app, bare, ...) and the median of each is printed with the ratio.

    benchmarks/startup.py [--build build] [--pairs 11] [--steps]
                          [--platform offscreen|xcb|both]

Both programs print "first frame ... cpu <ms>" on stderr after their first
paint when SCHOOLHOME_FIRST_FRAME_MARK is set; the time is taken from the
spawn to that line, here, outside the process (the CPU time the process had
used by then is printed beside it: on a loaded machine it shows the work
apart from the waiting). Each app run gets a fresh home whose user
defaults were written by one earlier launch (a second start, as a person
mostly sees it), and points at a server that refuses at once.

On the xcb platform (a real X server) both programs draw into a private
Xvfb that the script starts and stops; "both" runs the two platforms one
after the other and prints a ratio for each. Beside the times it prints the
resident memory of each program at its first frame.

With --steps the app also reports the steps of its launch
(SCHOOLHOME_STARTUP_TRACE), and their medians are printed as times from the
spawn: where the time of a launch goes.

Then the resident memory of a logged-in launch: a home logged in once (as the
demo parent, typed into the login page on a private Xvfb with xdotool,
against the loopback server's demo fixtures) is started again --tabs-runs
times; the memory is read every 250 ms for 15 s from the first frame on
(through the main tabs, their first replies and the screen the demo parent
gets over them), and its highest reading, the reading when the main tabs
report painted ("main tabs" on stderr), and where it lies 10 s after that
(heap, font files, libraries) are printed. After each run a bare Qt window
is read the same way, side by side. It needs Xvfb, xdotool and the
loopbackserver tool; --tabs-runs 0 leaves it out."""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def _cores():
    """Where the X server and the measured programs run: on a machine with three
    or more cores the X server gets a core of its own and the two programs the
    two next to it, so that neither waits for the other's scheduling."""
    cpus = sorted(os.sched_getaffinity(0))
    if len(cpus) < 3:
        return None, None
    return {cpus[-1]}, {cpus[-3], cpus[-2]}


SERVER_CORES, PROGRAM_CORES = _cores()


def _on(cores):
    return (lambda: os.sched_setaffinity(0, cores)) if cores else None


def rss_mb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return None


def rss_parts(pid):
    """Where a process's resident memory lies, in MB: its heap and other
    anonymous memory, the font files, Qt's libraries, the other libraries
    and the program itself, and the rest (from /proc/<pid>/smaps)."""
    parts = {}
    name = None
    try:
        with open("/proc/%d/smaps" % pid) as f:
            for line in f:
                fields = line.split()
                if not fields:
                    continue
                if not fields[0].endswith(":"):
                    path = fields[5] if len(fields) > 5 else ""
                    if not path or path.startswith("["):
                        name = "anonymous"
                    elif "/fonts/" in path:
                        name = "fonts"
                    elif "libQt6" in path:
                        name = "Qt libraries"
                    elif ".so" in path:
                        name = "other libraries"
                    elif path.startswith("/dev/"):
                        name = "devices"
                    else:
                        name = "program and data files"
                elif fields[0] == "Rss:" and name:
                    parts[name] = parts.get(name, 0) + int(fields[1]) / 1024
    except OSError:
        pass
    return parts


def stop(p):
    """Ends a started program as a person quitting would (SIGTERM), killing it after 10 s."""
    p.send_signal(signal.SIGTERM)
    try:
        p.wait(timeout=10)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()


def first_frame(cmd, env, timeout=30.0, steps=None, cpus=None, rss=None, then=None):
    start = time.perf_counter()
    spawn_ns = time.monotonic_ns()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         preexec_fn=_on(PROGRAM_CORES))
    elapsed = None
    try:
        for line in p.stderr:
            if line.startswith(b"first frame"):
                elapsed = time.perf_counter() - start
                parts = line.split()
                if cpus is not None and b"cpu" in parts:
                    cpus.append(float(parts[parts.index(b"cpu") + 1]) / 1000)
                if rss is not None:
                    m = rss_mb(p.pid)
                    if m is not None:
                        rss.append(m)
                if then is not None:
                    then(p)
                break
            if steps is not None and line.startswith(b"startup "):
                parts = line.split()
                if len(parts) == 3:
                    steps.setdefault(parts[1].decode(), []).append((int(parts[2]) - spawn_ns) / 1e6)
            if time.perf_counter() - start > timeout:
                break
    finally:
        stop(p)
        # The X server (and the system) settle after a program goes before the
        # next one starts: each start is measured on a machine at rest.
        time.sleep(0.25)
    if elapsed is None:
        sys.exit("no first frame from %s" % cmd[0])
    return elapsed


class Xvfb:
    """A private X server for the xcb runs, on the first free display."""

    def __enter__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=_on(SERVER_CORES))
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            self.proc.kill()
            sys.exit("Xvfb did not start")
        self.display = ":" + number
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(here, "..", "build"))
    ap.add_argument("--pairs", type=int, default=11)
    ap.add_argument("--steps", action="store_true", help="also print the medians of the app's launch steps")
    ap.add_argument("--platform", choices=["offscreen", "xcb", "both"], default="offscreen")
    ap.add_argument("--tabs-runs", type=int, default=5, help="starts of a logged-in home for the memory at the main tabs")
    args = ap.parse_args()
    platforms = ["offscreen", "xcb"] if args.platform == "both" else [args.platform]
    for platform in platforms:
        if platform == "xcb":
            if not shutil.which("Xvfb"):
                sys.exit("the xcb runs need Xvfb (Debian package xvfb)")
            with Xvfb() as x:
                run(args, platform, {"DISPLAY": x.display})
        else:
            run(args, platform, {})
    if args.tabs_runs > 0:
        main_tabs(args, platforms)


def run(args, platform, extra_env):
    app = os.path.join(args.build, "app", "schoolhome")
    bare = os.path.join(args.build, "benchmarks", "startup", "bare_qt_window")
    env = dict(os.environ)
    env.update(extra_env)
    env["QT_QPA_PLATFORM"] = platform
    env["SCHOOLHOME_FIRST_FRAME_MARK"] = "1"
    env.setdefault("SCHOOLHOME_CREDENTIALS", "file")
    env["SCHOOLHOME_SERVER"] = "http://127.0.0.1:9/"
    if args.steps:
        env["SCHOOLHOME_STARTUP_TRACE"] = "1"
    steps = {} if args.steps else None
    bare_steps = {} if args.steps else None

    seed = tempfile.mkdtemp(prefix="startup-seed-")
    try:
        first_frame([app, "--home", seed], env)  # one launch writes the defaults
        first_frame([bare], env)  # warm the file cache for both
        apps, bares = [], []
        app_cpu, bare_cpu = [], []
        app_rss, bare_rss = [], []
        for _ in range(args.pairs):
            home = tempfile.mkdtemp(prefix="startup-")
            shutil.rmtree(home)
            shutil.copytree(seed, home)
            apps.append(first_frame([app, "--home", home], env, steps=steps, cpus=app_cpu, rss=app_rss))
            shutil.rmtree(home, ignore_errors=True)
            bares.append(first_frame([bare], env, steps=bare_steps, cpus=bare_cpu, rss=bare_rss))
    finally:
        shutil.rmtree(seed, ignore_errors=True)
    a, b = statistics.median(apps), statistics.median(bares)
    print("platform %s" % platform)
    if PROGRAM_CORES:
        print("cores: programs %s, X server %s" % (sorted(PROGRAM_CORES), sorted(SERVER_CORES)))
    print("app   first frame: median %.1f ms  (%s)" % (a * 1000, " ".join("%.0f" % (x * 1000) for x in apps)))
    print("bare  first frame: median %.1f ms  (%s)" % (b * 1000, " ".join("%.0f" % (x * 1000) for x in bares)))
    print("ratio app/bare: %.2f (goal <= 1.25)" % (a / b))
    if app_cpu and bare_cpu:
        ca, cb = statistics.median(app_cpu), statistics.median(bare_cpu)
        print("CPU time to the first frame (all threads): app %.1f ms, bare %.1f ms, ratio %.2f" % (ca * 1000, cb * 1000, ca / cb))
    if app_rss and bare_rss:
        print("resident memory at the first frame: app %.1f MB, bare %.1f MB"
              % (statistics.median(app_rss), statistics.median(bare_rss)))
    if steps:
        print("app launch steps (median ms from the spawn; steps after the first frame are not seen):")
        for name, values in sorted(steps.items(), key=lambda kv: statistics.median(kv[1])):
            print("  %-20s %6.1f  (%d runs)" % (name, statistics.median(values), len(values)))
        print("bare launch steps (median ms from the spawn):")
        for name, values in sorted(bare_steps.items(), key=lambda kv: statistics.median(kv[1])):
            print("  %-20s %6.1f  (%d runs)" % (name, statistics.median(values), len(values)))
    if os.path.exists("/proc/loadavg"):
        with open("/proc/loadavg") as f:
            print("load average: %s" % " ".join(f.read().split()[:3]))


class LoopbackServer:
    """The platform server stand-in with the demo fixtures, on a free port."""

    def __init__(self, build):
        self.tool = os.path.join(build, "tools", "loopbackserver", "loopbackserver")
        self.fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "loopbackserver",
                                     "fixtures")

    def __enter__(self):
        import socket
        with socket.socket() as sock:
            sock.bind(("127.0.0.1", 0))
            port = sock.getsockname()[1]
        self.base = "http://127.0.0.1:%d/" % port
        self.dir = tempfile.mkdtemp(prefix="startup-fixtures-")
        shutil.copytree(os.path.join(self.fixtures, "demo"), self.dir, dirs_exist_ok=True)
        for root, _, files in os.walk(self.dir):
            for name in files:
                if name.endswith(".json"):
                    path = os.path.join(root, name)
                    with open(path, encoding="utf-8") as f:
                        text = f.read()
                    if "__BASE_URL__" in text:
                        with open(path, "w", encoding="utf-8") as f:
                            f.write(text.replace("__BASE_URL__", self.base))
        log = os.path.join(self.dir, "server.log")
        with open(log, "wb") as out:
            self.proc = subprocess.Popen(
                [self.tool, "--fixtures", self.dir, "--port", str(port),
                 "--contacts", os.path.join(self.fixtures, "contacts-state.json")],
                stdout=out, stderr=subprocess.STDOUT)
        for _ in range(100):
            with open(log, "rb") as f:
                if b"listening on" in f.read():
                    return self
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        self.proc.kill()
        sys.exit("the loopback server did not start")

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def wait_for(p, mark, timeout):
    """Reads the app's stderr (on a thread, which keeps draining it) until a
    line starting with `mark`; True when it came in time."""
    import queue
    import threading
    if not hasattr(p, "lines"):
        p.lines = queue.Queue()

        def pump():
            for line in p.stderr:
                p.lines.put(line)
            p.lines.put(None)
        threading.Thread(target=pump, daemon=True).start()
    deadline = time.perf_counter() + timeout
    while True:
        try:
            line = p.lines.get(timeout=max(0.01, deadline - time.perf_counter()))
        except queue.Empty:
            return False
        if line is None:
            return False
        if line.startswith(mark):
            return True


def rss_split_mb(pid):
    """(resident, of it anonymous, of it files) in MB from /proc/<pid>/status."""
    fields = {}
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                name, _, rest = line.partition(":")
                if name in ("VmRSS", "RssAnon", "RssFile"):
                    fields[name] = int(rest.split()[0]) / 1024
    except OSError:
        pass
    return fields.get("VmRSS"), fields.get("RssAnon", 0), fields.get("RssFile", 0)


class RssCurve:
    """Readings (seconds from the start, MB), the reading at the mark and the
    smaps breakdown 10 s after it."""

    def __init__(self):
        self.readings, self.split, self.marked, self.parts = [], [], None, {}

    def at(self, t):
        before = [m for s, m in self.readings if s <= t]
        return before[-1] if before else self.readings[0][1]

    def _peak(self):
        return max(range(len(self.readings)), key=lambda i: self.readings[i][1])

    def peak_anon(self):
        return self.split[self._peak()][0]

    def peak_file(self):
        return self.split[self._peak()][1]


def sample_rss(p, mark, seconds=15.0, every=0.25):
    """Reads the resident memory of `p` every `every` s for `seconds` s from
    now (its first frame); the reading when its stderr says `mark`, and where
    the memory lies 10 s after that."""
    curve = RssCurve()
    start = time.perf_counter()
    marked_at = None
    while True:
        now = time.perf_counter() - start
        if now > seconds:
            break
        rss, anon, files = rss_split_mb(p.pid)
        if rss is None:
            break
        curve.readings.append((now, rss))
        curve.split.append((anon, files))
        if mark is not None and marked_at is None and wait_for(p, mark, 0):
            marked_at = now
            curve.marked = rss
        if marked_at is not None and not curve.parts and now >= marked_at + 10:
            curve.parts = rss_parts(p.pid)
        time.sleep(max(0.0, every - (time.perf_counter() - start - now)))
    return curve


def seed_logged_in_home(app, env, display):
    """A home that has logged in as the demo parent once: the login typed into
    the page on `display` (the page lifts while a field edits, so the fields
    are reached by Return, not by their place)."""
    home = tempfile.mkdtemp(prefix="startup-tabs-seed-")
    seed_env = dict(env)
    seed_env.update({"QT_QPA_PLATFORM": "xcb", "DISPLAY": display})
    p = subprocess.Popen([app, "--home", home], env=seed_env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    ok = False
    try:
        if wait_for(p, b"first frame", 30):
            time.sleep(2.0)  # the splash gives way to the login page
            xdo = ["xdotool"]
            subprocess.run(xdo + ["search", "--sync", "--onlyvisible", "--pid", str(p.pid), "windowactivate", "--sync"],
                           env=seed_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
            wid = subprocess.run(xdo + ["search", "--onlyvisible", "--pid", str(p.pid)], env=seed_env,
                                 capture_output=True, text=True, timeout=10).stdout.split()
            if wid:
                subprocess.run(xdo + ["mousemove", "--window", wid[0], "160", "250", "click", "1"], env=seed_env,
                               timeout=10)
                time.sleep(0.6)
                for keys in (["type", "--delay", "30", "parent01"], ["key", "Return"],
                             ["type", "--delay", "30", "abc12345"], ["key", "Return"]):
                    subprocess.run(xdo + keys, env=seed_env, timeout=20)
                    time.sleep(0.4)
                ok = wait_for(p, b"main tabs", 30)
    finally:
        stop(p)  # the user defaults reach the disk on the way out
    if not ok:
        shutil.rmtree(home, ignore_errors=True)
        return None
    return home


def main_tabs(args, platforms):
    app = os.path.join(args.build, "app", "schoolhome")
    bare = os.path.join(args.build, "benchmarks", "startup", "bare_qt_window")
    missing = [what for what, there in (("Xvfb", shutil.which("Xvfb")), ("xdotool", shutil.which("xdotool")),
                                        ("loopbackserver", os.path.exists(LoopbackServer(args.build).tool)))
               if not there]
    if missing:
        print("resident memory at the main tabs: not measured (needs %s)" % ", ".join(missing))
        return
    with Xvfb() as x, LoopbackServer(args.build) as server:
        env = dict(os.environ)
        env["SCHOOLHOME_FIRST_FRAME_MARK"] = "1"
        env.setdefault("SCHOOLHOME_CREDENTIALS", "file")
        env["SCHOOLHOME_SERVER"] = server.base
        env["SCHOOLHOME_WEB_HOST"] = server.base.rstrip("/")
        for var in ("SCHOOLHOME_SERVICE_IM_HOST", "SCHOOLHOME_SERVICE_IM_PORT"):
            env.pop(var, None)  # the chat service's local stand-in
        seed = seed_logged_in_home(app, env, x.display)
        if seed is None:
            print("resident memory at the main tabs: not measured (the demo login did not reach the main tabs)")
            return
        try:
            for platform in platforms:
                penv = dict(env)
                penv["QT_QPA_PLATFORM"] = platform
                if platform == "xcb":
                    penv["DISPLAY"] = x.display
                peaks, at_tabs, later, bare_peaks, curves = [], [], [], [], []
                later_parts = {}
                for _ in range(args.tabs_runs):
                    home = tempfile.mkdtemp(prefix="startup-tabs-")
                    shutil.rmtree(home)
                    shutil.copytree(seed, home)
                    p = subprocess.Popen([app, "--home", home], env=penv, stdout=subprocess.DEVNULL, preexec_fn=_on(PROGRAM_CORES),
                                         stderr=subprocess.PIPE)
                    try:
                        if wait_for(p, b"first frame", 30):
                            curve = sample_rss(p, b"main tabs")
                            if curve.marked is not None:
                                peaks.append(max(m for _, m in curve.readings))
                                at_tabs.append(curve.marked)
                                curves.append(curve)
                                for k, v in curve.parts.items():
                                    later_parts.setdefault(k, []).append(v)
                    finally:
                        stop(p)
                        shutil.rmtree(home, ignore_errors=True)
                    b = subprocess.Popen([bare], env=penv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                         preexec_fn=_on(PROGRAM_CORES))
                    try:
                        if wait_for(b, b"first frame", 30):
                            bare_peaks.append(max(m for _, m in sample_rss(b, None).readings))
                    finally:
                        stop(b)
                        time.sleep(0.25)
                if not at_tabs:
                    print("platform %s: the logged-in home did not reach the main tabs" % platform)
                    continue
                peak, bare_peak = statistics.median(peaks), statistics.median(bare_peaks) if bare_peaks else float("nan")
                print("platform %s: resident memory of a logged-in launch, read every 250 ms for 15 s from the first "
                      "frame: app highest %.1f MB (goal <= 60 MB), %.1f MB when the main tabs painted; bare window "
                      "highest %.1f MB; ratio %.2f  (%d runs; highest per run: %s)"
                      % (platform, peak, statistics.median(at_tabs), bare_peak, peak / bare_peak, len(at_tabs),
                         " ".join("%.1f" % m for m in peaks)))
                print("  median reading (MB) at seconds from the first frame: " + ", ".join(
                    "%g: %.1f" % (t, statistics.median(c.at(t) for c in curves)) for t in (0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6, 8, 10, 12.5, 15)))
                print("  heap at the highest reading: %.1f MB, files %.1f MB (median)" % (
                    statistics.median(c.peak_anon() for c in curves), statistics.median(c.peak_file() for c in curves)))
                print("  10 s after the main tabs, by kind: " + ", ".join(
                    "%s %.1f MB" % (k, statistics.median(v)) for k, v in sorted(later_parts.items(), key=lambda kv: -statistics.median(kv[1]))))
                if os.path.exists("/proc/loadavg"):
                    with open("/proc/loadavg") as f:
                        print("  load average: %s" % " ".join(f.read().split()[:3]))
        finally:
            shutil.rmtree(seed, ignore_errors=True)


if __name__ == "__main__":
    main()
