#!/usr/bin/env python3
"""Start-up time to a drawn main screen, and CPU use while the program waits for a key.

Runs the real program in a pseudo-terminal (100 x 30, xterm-256color) in a temporary
folder holding a sample file, so the file's panel is part of the screen being timed:

    bench/startup_measure.py [path/to/bytelore] [--runs N] [--idle SECONDS] [options...]

Start-up is the time from the start of the process to the first output that holds the
main window's title. Idle CPU is utime + stime from /proc/PID/stat over the idle period,
as a share of one core. Options after the known ones go to the program (default /G-1,
no logo animation). Prints figures only; never fails on time.
"""
import os
import pty
import select
import signal
import struct
import sys
import tempfile
import termios
import fcntl
import time

MARKER = b"Utility Program"


def drain(fd, seconds):
    end = time.monotonic() + seconds
    data = b""
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return data
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                return data
            if not chunk:
                return data
            data += chunk


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime (fields 14 and 15)


def run_once(binary, folder, options, idle_seconds):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.environ["TERM"] = "xterm-256color"
        os.environ["LC_ALL"] = "C.UTF-8"
        os.execv(binary, [binary, "/Fsample.bin"] + options)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
    start = time.monotonic()
    seen = b""
    startup = None
    while time.monotonic() - start < 10:
        seen += drain(fd, 0.005)
        if MARKER in seen:
            startup = time.monotonic() - start
            break
    idle = None
    if startup is not None and idle_seconds > 0:
        drain(fd, 0.5)  # let the first screen settle
        ticks0, t0 = cpu_ticks(pid), time.monotonic()
        drain(fd, idle_seconds)
        ticks1, t1 = cpu_ticks(pid), time.monotonic()
        hz = os.sysconf("SC_CLK_TCK")
        idle = (ticks1 - ticks0) / hz / (t1 - t0) * 100.0
    os.kill(pid, signal.SIGTERM)
    os.waitpid(pid, 0)
    os.close(fd)
    return startup, idle


def main():
    args = sys.argv[1:]
    binary = "build/bytelore"
    if args and os.path.isfile(args[0]):
        binary = args.pop(0)
    runs, idle_seconds = 10, 10.0
    options = []
    while args:
        a = args.pop(0)
        if a == "--runs":
            runs = int(args.pop(0))
        elif a == "--idle":
            idle_seconds = float(args.pop(0))
        else:
            options.append(a)
    options = options or ["/G-1"]
    binary = os.path.abspath(binary)
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "sample.bin"), "wb") as f:
            f.write(os.urandom(100000))
        times = []
        for i in range(runs):
            startup, _ = run_once(binary, folder, options, 0)
            if startup is None:
                print("run %d: main screen not seen within 10 s" % i)
                continue
            times.append(startup * 1000)
        if times:
            times.sort()
            print("start-up to the main screen (%s, %d runs): min %.1f ms, median %.1f ms, max %.1f ms"
                  % (" ".join(options), len(times), times[0], times[len(times) // 2], times[-1]))
        _, idle = run_once(binary, folder, options, idle_seconds)
        if idle is not None:
            print("CPU while waiting for a key (%s, %.0f s): %.2f %% of one core"
                  % (" ".join(options), idle_seconds, idle))


if __name__ == "__main__":
    main()
