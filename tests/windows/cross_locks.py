#!/usr/bin/env python3
"""The POSIX build's lock and the Windows build's under wine, on one file.

A POSIX copy holds the lock of a settings file: a Windows copy under wine
is refused it, and has it once the POSIX copy is killed. Then the other
way round: a Windows copy holds it, a POSIX copy is refused it until the
Windows copy is killed. Each side's lock is the program's own
(files::Lock, files::TryLock): posix_lock_helper is built from the POSIX
side's sources, file_helper.exe from the Windows side's.

Wine is not Windows: this shows how the two builds meet on a Linux machine
under wine, where wine's server holds a Windows program's lock as a
record lock of the file.

usage: cross_locks.py RUNNER FILE_HELPER_EXE POSIX_LOCK_HELPER
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

TIMEOUT = 60.0


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def answer(argv):
    """Runs a trylock to its end; its one line, "locked" or "busy"."""
    done = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          timeout=TIMEOUT)
    if done.returncode != 0:
        fail("%s ended with %d" % (argv, done.returncode))
    return done.stdout.decode().strip()


def answer_within(argv, wanted, seconds):
    """Asks again until the answer is the wanted one or the time is up."""
    end = time.monotonic() + seconds
    while True:
        got = answer(argv)
        if got == wanted or time.monotonic() > end:
            return got
        time.sleep(0.1)


class Holder:
    """A process that takes the lock, says "locked" and holds it."""

    def __init__(self, argv):
        self.process = subprocess.Popen(argv, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE)
        ready, _, _ = select.select([self.process.stdout], [], [], TIMEOUT)
        line = self.process.stdout.readline() if ready else b""
        if line != b"locked\n":
            self.kill()
            fail("%s did not take the lock: %r" % (argv, line))

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(TIMEOUT)
        self.process.stdout.close()


def main():
    if len(sys.argv) != 4:
        fail(__doc__)
    runner, file_helper, posix_helper = sys.argv[1:]
    work = tempfile.mkdtemp(prefix="parvane-cross-locks.")
    try:
        name = os.path.join(work, "VORN.INI")
        with open(name, "wb") as settings:
            settings.write(b"[Compile]\r\n\rCompileYN=TRUE\r\n\r")
        windows = [runner, file_helper, "trylock", "Z:" + name]
        posix = [posix_helper, "trylock", name]

        # Both sides are free to take it while no one holds it.
        for argv in (posix, windows):
            if answer(argv) != "locked":
                fail("%s: refused a lock that no one holds" % argv)

        holder = Holder([posix_helper, "lock", name])
        got = answer(windows)
        holder.kill()
        if got != "busy":
            fail("the Windows copy took the lock a POSIX copy held")
        if answer(windows) != "locked":
            fail("the Windows copy was refused the lock after the POSIX copy ended")

        holder = Holder([runner, file_helper, "lock", "Z:" + name])
        got = answer(posix)
        holder.kill()
        if got != "busy":
            fail("the POSIX copy took the lock a Windows copy held")
        # Wine's server lets go of a killed program's lock when it notices.
        if answer_within(posix, "locked", 10.0) != "locked":
            fail("the POSIX copy was refused the lock after the Windows copy ended")

        with open(name, "rb") as settings:
            if settings.read() != b"[Compile]\r\n\rCompileYN=TRUE\r\n\r":
                fail("the settings file changed")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("a POSIX copy and a Windows copy under wine wait for each other's lock")


if __name__ == "__main__":
    main()
