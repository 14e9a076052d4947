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
spawn: where the time of a launch goes."""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def rss_mb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return None


def first_frame(cmd, env, timeout=30.0, steps=None, cpus=None, rss=None):
    start = time.perf_counter()
    spawn_ns = time.monotonic_ns()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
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
                break
            if steps is not None and line.startswith(b"startup "):
                parts = line.split()
                if len(parts) == 3:
                    steps.setdefault(parts[1].decode(), []).append((int(parts[2]) - spawn_ns) / 1e6)
            if time.perf_counter() - start > timeout:
                break
    finally:
        p.send_signal(signal.SIGTERM)
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
    if elapsed is None:
        sys.exit("no first frame from %s" % cmd[0])
    return elapsed


class Xvfb:
    """A private X server for the xcb runs, on the first free display."""

    def __enter__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
            bares.append(first_frame([bare], env, cpus=bare_cpu, rss=bare_rss))
    finally:
        shutil.rmtree(seed, ignore_errors=True)
    a, b = statistics.median(apps), statistics.median(bares)
    print("platform %s" % platform)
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
    if os.path.exists("/proc/loadavg"):
        with open("/proc/loadavg") as f:
            print("load average: %s" % " ".join(f.read().split()[:3]))


if __name__ == "__main__":
    main()
