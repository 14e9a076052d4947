#!/usr/bin/env python3
"""Keeps CPU cores busy while a benchmark runs beside them.

    benchmarks/im/busy_cores.py --except 0,1 -- taskset -c 0,1 build/benchmarks/im/im_bench ...

starts one spinning process on every core but those of --except, pinned to
its core, runs the command given after "--" (or, without one, waits for
Ctrl+C), then stops the spinners. It prints `uptime` before and after, so the
figures come with the machine's load.
"""
import argparse
import os
import signal
import subprocess
import sys


def spin(core):
    os.sched_setaffinity(0, {core})
    x = 0
    while True:
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--except", dest="spare", default="0,1", help="cores left free (comma-separated)")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    spare = {int(c) for c in args.spare.split(",") if c}
    cores = sorted(os.sched_getaffinity(0) - spare)
    children = []
    for core in cores:
        pid = os.fork()
        if pid == 0:
            spin(core)
        children.append(pid)
    print("busy cores:", ",".join(map(str, cores)), flush=True)
    print("uptime before:", subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip(), flush=True)
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    status = 0
    try:
        if command:
            status = subprocess.call(command)
        else:
            signal.pause()
    except KeyboardInterrupt:
        pass
    finally:
        print("uptime after:", subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip(), flush=True)
        for pid in children:
            os.kill(pid, signal.SIGKILL)
        for pid in children:
            os.waitpid(pid, 0)
    sys.exit(status)


if __name__ == "__main__":
    main()
