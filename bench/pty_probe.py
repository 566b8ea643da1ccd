#!/usr/bin/env python3
"""Runs parvane in a pseudo-terminal, for the parts of the benchmark that need
standard input to be a terminal.

  pty_probe.py batch PARVANE DIR RUNS
      Times RUNS batch runs ("parvane go" in DIR) with a terminal as standard
      input and output; prints "median_s min_s cpu_median_s": the median and
      least wall-clock time and the median CPU time (user and system).

  pty_probe.py nullbatch PARVANE DIR RUNS
      The same with /dev/null as standard input and output, for comparison.

  pty_probe.py idle PARVANE CONFIGURED_DIR EMPTY_DIR SECONDS
      Leaves the program waiting for a key on the main menu, on the About
      screen and on the "Settings Error" screen (EMPTY_DIR holds no settings)
      for SECONDS each, and prints the CPU time it used meanwhile, one
      "screen cpu_ms seconds" line each.
"""

import os
import pty
import select
import sys
import time


def spawn(parvane, directory, args):
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.chdir(directory)
            os.execv(parvane, [parvane] + args)
        finally:
            os._exit(127)
    return pid, fd


def drain(fd, timeout):
    """Reads what the program writes within timeout seconds; b"" at its end."""
    out = b""
    deadline = time.monotonic() + timeout
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return out
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            return out
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # EIO: the program has closed the terminal
            return out
        if not chunk:
            return out
        out += chunk


def wait_for(fd, text, timeout=10.0):
    seen = b""
    deadline = time.monotonic() + timeout
    while text not in seen:
        left = deadline - time.monotonic()
        if left <= 0:
            raise SystemExit(f"pty_probe: no {text!r} on screen; saw {seen[-200:]!r}")
        seen += drain(fd, min(left, 0.1))
    return seen


def cpu_ns(pid):
    """CPU time used so far by the process, in nanoseconds."""
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = int(fields[11]) + int(fields[12])  # utime + stime
        return ticks * 1_000_000_000 // os.sysconf("SC_CLK_TCK")


def finish(pid, fd):
    while drain(fd, 0.2):
        pass
    _, status, _ = os.wait4(pid, 0)
    os.close(fd)
    return os.waitstatus_to_exitcode(status)


def spawn_null(parvane, directory, args):
    pid = os.fork()
    if pid == 0:
        try:
            os.chdir(directory)
            null = os.open(os.devnull, os.O_RDWR)
            for fd in (0, 1, 2):
                os.dup2(null, fd)
            os.execv(parvane, [parvane] + args)
        finally:
            os._exit(127)
    return pid


def batch(parvane, directory, runs, terminal):
    times = []
    cpu = []
    for _ in range(runs):
        start = time.perf_counter()
        if terminal:
            pid, fd = spawn(parvane, directory, ["go"])
            while True:
                ready, _, _ = select.select([fd], [], [], 60)
                try:
                    if not ready or not os.read(fd, 65536):
                        break
                except OSError:
                    break
        else:
            pid = spawn_null(parvane, directory, ["go"])
        _, status, usage = os.wait4(pid, 0)
        times.append(time.perf_counter() - start)
        cpu.append(usage.ru_utime + usage.ru_stime)
        if terminal:
            os.close(fd)
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            raise SystemExit(f"pty_probe: batch run ended with status {code}")
    times.sort()
    cpu.sort()
    print(f"{times[len(times) // 2]:.6f} {times[0]:.6f} {cpu[len(cpu) // 2]:.6f}")


def idle_window(pid, fd, seconds):
    drain(fd, 0.2)  # let the screen settle
    before = cpu_ns(pid)
    start = time.monotonic()
    stray = drain(fd, seconds)
    used = cpu_ns(pid) - before
    if stray:
        raise SystemExit(f"pty_probe: output while idle: {stray[:200]!r}")
    return used, time.monotonic() - start


def idle(parvane, configured, empty, seconds):
    pid, fd = spawn(parvane, configured, [])
    wait_for(fd, b"Choice: ")
    used, spent = idle_window(pid, fd, seconds)
    print(f"main-menu {used / 1e6:.3f} {spent:.1f}")
    os.write(fd, b"3")
    wait_for(fd, b"-[About]-")
    used, spent = idle_window(pid, fd, seconds)
    print(f"about-screen {used / 1e6:.3f} {spent:.1f}")
    os.write(fd, b" ")
    wait_for(fd, b"Choice: ")
    os.write(fd, b"4")
    if finish(pid, fd) != 0:
        raise SystemExit("pty_probe: Exit from the menu did not end with 0")

    pid, fd = spawn(parvane, empty, [])
    wait_for(fd, b"Choice: ")
    os.write(fd, b"1")
    wait_for(fd, b"-[Settings Error]-")
    used, spent = idle_window(pid, fd, seconds)
    print(f"settings-error-screen {used / 1e6:.3f} {spent:.1f}")
    os.write(fd, b"4")  # closes the screen and, taken by the menu, exits
    if finish(pid, fd) != 0:
        raise SystemExit("pty_probe: Exit after the settings error did not end with 0")


def main(argv):
    if len(argv) == 5 and argv[1] in ("batch", "nullbatch"):
        batch(argv[2], argv[3], int(argv[4]), argv[1] == "batch")
    elif len(argv) == 6 and argv[1] == "idle":
        idle(argv[2], argv[3], argv[4], float(argv[5]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
