#!/usr/bin/env python3
"""parvane.exe started from the Unix side, as wine runs it.

In a console: wine gives a program started on a terminal a console of its
own, drawn on that terminal. The main menu, About, a translation started
with Enter, and Exit; Ctrl-C at the menu; and the terminal's modes as they
were afterwards, both times. Esc at the prompt and in both menus.

From a Unix pipe, which wine can't say how much it holds: keys piped ahead
are seen at the first test for a key, so "n" aborts after the first line.

In a console 40 columns wide: the file-name prompt erases back over the
wrap of its row, so the screen shows the name the prompt returns and
nothing else (prompt_screen.exe reads its own screen back).

usage: wine_sessions.py RUNNER PARVANE_EXE EXAMPLES_DIR PROMPT_SCREEN_EXE
"""
import os
import pty
import re
import select
import shutil
import struct
import sys
import tempfile
import termios
import time
import fcntl
import subprocess

TIMEOUT = 30.0
CONTROL = re.compile(rb"\x1b\[[0-9;?]*[ -/]*[@-~]|\x1b[()][0-9A-Za-z]|\x1b[=>]|\r")


class Session:
    def __init__(self, argv, cwd, columns=80):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(cwd)
                os.execv(argv[0], argv)
            finally:
                os._exit(127)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, columns, 0, 0))
        self.raw = b""
        self.seen = 0  # screen text before this offset has been matched

    def text(self):
        return CONTROL.sub(b"", self.raw)

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(self.fd, 4096)
            except OSError:
                return False
            if not data:
                return False
            self.raw += data
        return True

    def wait_for(self, needle):
        """Waits until needle shows after what was matched before."""
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            at = self.text().find(needle, self.seen)
            if at >= 0:
                self.seen = at + len(needle)
                return True
            if not self.pump(0.1):
                break
        at = self.text().find(needle, self.seen)
        if at >= 0:
            self.seen = at + len(needle)
            return True
        fail("never saw %r; screen text: %r" % (needle, self.text()[-600:]))

    def send(self, keys):
        os.write(self.fd, keys)

    def wait_exit(self):
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return status
            self.pump(0.1)
        os.kill(self.pid, 9)
        fail("parvane.exe did not end")


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


# The low byte of STATUS_CONTROL_C_EXIT, as wine hands the status on.
CONTROL_C_STATUS = 0x3A


def expect_status(status, code):
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != code:
        fail("status %r, not exit %d" % (status, code))


def menu_about_translate_exit(runner, exe, work):
    session = Session([runner, exe], work)
    before = termios.tcgetattr(session.fd)
    session.wait_for(b"Parvane for DOS\nBy Halvery")
    session.wait_for(b"Choice:")
    session.send(b"\x1b[A")  # an arrow key is no choice
    session.send(b"3")
    session.wait_for(b"-[About]-")
    session.wait_for(b"Press any key to continue...")
    session.send(b"x")
    session.wait_for(b"-[Menu]-\n1. Translate Bidsheet")
    session.wait_for(b"Choice:")
    session.send(b"\r")  # Enter translates
    session.wait_for(b"-[Finished!]-")
    session.wait_for(b"Choice:")
    session.send(b"4")
    session.wait_for(b"Bye!  Have a day filled with joy")
    expect_status(session.wait_exit(), 0)
    with open(os.path.join(work, "BIDS.ASP"), "rb") as script:
        content = script.read()
    if not content.startswith(b"PROC MAIN\r\n") or not content.endswith(b"ENDPROC\r\n"):
        fail("script %r" % content[:200])
    if termios.tcgetattr(session.fd) != before:
        fail("terminal modes changed after Exit")


def control_c_at_the_menu(runner, exe, work):
    session = Session([runner, exe], work)
    before = termios.tcgetattr(session.fd)
    session.wait_for(b"Choice:")
    session.send(b"\x03")
    expect_status(session.wait_exit(), CONTROL_C_STATUS)
    if termios.tcgetattr(session.fd) != before:
        fail("terminal modes changed after Ctrl-C")


def bytes_from_files_show_as_glyphs(runner, exe, work):
    """A stored name with Esc, a backspace and a Tab in it shows those bytes
    as their code page 437 glyphs in the console; none of them acts."""
    with open(os.path.join(work, "VORN.INI"), "wb") as settings:
        settings.write(b"[FilePaths]\r\nInputFile=BIDS.TXT\r\nOutputFile=OUT\x1b[2J\x08\tX\r\n"
                       b"[Compile]\r\nCompileYN=FALSE\r\nCompileFile=none\r\n")
    session = Session([runner, exe], work)
    session.wait_for(b"Choice:")
    session.send(b"2")
    session.wait_for(b"-[Configuration]-")
    session.wait_for(b"Choice:")
    session.send(b"2")
    session.wait_for(b"File Name: OUT" + "\u2190[2J\u25d8\u25cbX".encode("utf-8"))
    # Enter, not Esc: a lone Esc typed into wine's console never arrives.
    session.send(b"\r")
    session.wait_for(b"Choice:")
    session.send(b"5")
    session.wait_for(b"Choice:")
    session.send(b"4")
    expect_status(session.wait_exit(), 0)


def esc_typed_into_the_console(runner, exe, work):
    """Esc as wine's console hands it over (its virtual key, no character):
    it keeps the stored name at the prompt, leaves the configuration menu
    and exits from the main menu."""
    with open(os.path.join(work, "VORN.INI"), "rb") as settings:
        stored = settings.read()
    session = Session([runner, exe], work)
    session.wait_for(b"Choice:")
    session.send(b"2")
    session.wait_for(b"-[Configuration]-")
    session.wait_for(b"Choice:")
    session.send(b"2")
    session.wait_for(b"File Name: BIDS.ASP")
    session.send(b"XY")
    session.wait_for(b"XY")
    # A pause after each Esc, so that wine reads it as a key of its own.
    for screen in (b"-[Configuration]-", b"-[Menu]-"):
        time.sleep(0.5)
        session.send(b"\x1b")
        session.wait_for(screen)
        session.wait_for(b"Choice:")
    time.sleep(0.5)
    session.send(b"\x1b")
    session.wait_for(b"4\nBye!  Have a day filled with joy")
    expect_status(session.wait_exit(), 0)
    with open(os.path.join(work, "VORN.INI"), "rb") as settings:
        if settings.read() != stored:
            fail("Esc at the prompt did not keep the stored name")


def keys_from_a_unix_pipe(runner, exe, work):
    with open(os.path.join(work, "VORN.INI"), "wb") as settings:
        settings.write(b"[FilePaths]\r\nInputFile=BIDS.TXT\r\nOutputFile=OUT.ASP\r\n"
                       b"[Compile]\r\nCompileYN=FALSE\r\nCompileFile=none\r\n")
    with open(os.path.join(work, "BIDS.TXT"), "wb") as sheet:
        sheet.write(b"A1\r\nB2\r\nC3\r\n")
    header = b'PROC MAIN\r\nTRANSMIT "5^M"\r\nWAITFOR "FOS >"\r\n'
    first = b'TRANSMIT "A1^M"\r\nWAITFOR "FOS >"\r\n'
    for keys, code, script in ((b"n", 3, header + first), (b"xn", 3, header + first)):
        run = subprocess.run([runner, exe, "go"], cwd=work, input=keys,
                             stdout=subprocess.PIPE, timeout=TIMEOUT)
        if run.returncode != code:
            fail("keys %r: status %d, not %d" % (keys, run.returncode, code))
        with open(os.path.join(work, "OUT.ASP"), "rb") as written:
            if written.read() != script:
                fail("keys %r: script not aborted after the first line" % keys)


def erase_across_a_wrapped_row(runner, exe, work):
    """52 letters after "File Name: BIDS.TXT" fill one row of 40 and most of
    the next; 45 Backspaces go back over the wrap; one more letter. And the
    same with the console's buffer widened to 60 columns after 10 letters:
    the prompt is drawn again, and the rest wraps and is erased at 60."""
    letters = "abcdefghijklmnopqrstuvwxyz" * 2
    for resize in ([], ["60", "10"]):
        session = Session([runner, exe, letters, "45", "q"] + resize, work, columns=40)
        status = session.wait_exit()
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
            report = os.path.join(work, "prompt_screen.txt")
            detail = open(report).read() if os.path.exists(report) else session.text()[-600:]
            fail("the prompt's screen is not the name it returned (resize %r, status %r):\n%s"
                 % (resize, status, detail))


def main():
    runner, exe, examples, prompt_screen = (os.path.abspath(arg) for arg in sys.argv[1:5])
    scenarios = ((menu_about_translate_exit, exe), (control_c_at_the_menu, exe),
                 (bytes_from_files_show_as_glyphs, exe), (esc_typed_into_the_console, exe),
                 (keys_from_a_unix_pipe, exe),
                 (erase_across_a_wrapped_row, prompt_screen))
    for scenario, program in scenarios:
        work = tempfile.mkdtemp(prefix="parvane-console-")
        try:
            for name in ("BIDS.TXT", "VORN.INI"):
                shutil.copy(os.path.join(examples, name), work)
            scenario(runner, program, work)
            print(scenario.__name__ + ": passed")
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
