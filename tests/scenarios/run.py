#!/usr/bin/env python3
"""Runs the table of scenarios against one build of the program.

usage: run.py posix   TABLE WORK PROGRAM COMPILER
       run.py windows TABLE WORK PROGRAM COMPILER WINE_RUNNER CONSOLE_SCREEN
       run.py dos     TABLE WORK PROGRAM COMPILER DOSBOX_RUNNER SCREEN
       (add --set NAME=TEXT to define {NAME}, as the build passes VERSION;
       and --only NAME... last, to run some scenarios only)

Each scenario of TABLE (scenarios.txt, whose head says how it is written)
gets a folder of its own in WORK with the files it names, and the program
is started there with its arguments, its keys in KEYS.TXT as standard input
and standard output in LOG.TXT: natively on POSIX, under wine on Windows
(WINE_RUNNER is cmake/wine-run.sh), and in DOSBox on DOS, all scenarios in
one DOSBox start (DOSBOX_RUNNER is cmake/dosbox-run.sh). COMPILER is the
stand-in compiler built for that system, copied where a scenario asks for
it. Then each scenario's status, its screens and its folder are compared
with the table. The screens are compared as text: Windows and DOS end every
line with CR LF, POSIX with LF; the POSIX program runs in a UTF-8 locale,
and its glyphs of bytes above 127 are read back as those code page 437
bytes, which Windows and DOS write as they are. Anything else is compared
byte for byte.

A scenario that says what the screen shows at the end (`shown`) runs once
more in a folder of its own (NAME.SHOWN, or SnnnV on DOS), with its keys
from the file as before but its screens on the system's own screen, 80
columns by 25 rows, which is read back after the program has ended: on
POSIX from a pseudo-terminal, whose output a small terminal emulator here
follows as xterm does; on Windows from the console's screen buffer under
wine (CONSOLE_SCREEN, tests/windows/console_screen.cpp, runs the program
and reads it); on DOS from video memory (SCREEN, tests/dos/e2e/screen.cpp).
Glyphs are read back as the code page 437 bytes they show.

Ends with 0 when every scenario agrees with the table.
"""
import concurrent.futures
import fcntl
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import termios
import time

TIMEOUT = 60

# Files the runner itself puts into a scenario's folder.
RUNNER_FILES = {"KEYS.TXT", "LOG.TXT", "ERR.TXT", "RUN.BAT", "SHOWN.TXT"}

ROWS, COLUMNS = 25, 80


class TableError(Exception):
    pass


# ---------------------------------------------------------------- the table

STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')
ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "f": "\f", "b": "\b", "e": "\x1b", "\\": "\\", '"': '"'}


def unescape(text, where):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        code = text[i + 1:i + 2]
        if code == "x":
            digits = text[i + 2:i + 4]
            if not re.fullmatch(r"[0-9A-Fa-f]{2}", digits):
                raise TableError("%s: \\x needs two hex digits" % where)
            out.append(chr(int(digits, 16)))
            i += 4
        elif code in ESCAPES:
            out.append(ESCAPES[code])
            i += 2
        else:
            raise TableError("%s: unknown escape \\%s" % (where, code))
    return "".join(out)


def split_arguments(inner):
    """The parts of "NAME|a|b" at the '|' outside nested braces."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(inner):
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
        elif c == "|" and depth == 0:
            parts.append(inner[start:i])
            start = i + 1
    parts.append(inner[start:])
    return parts


def expand(text, defines, where, depth=0):
    """Replaces each {NAME} or {NAME|a|b} by NAME's text with $1, $2 ... set;
    {REPEAT|n|text} is text n times."""
    if depth > 20:
        raise TableError("%s: definitions nest too deep" % where)
    out = []
    i = 0
    while i < len(text):
        if text[i] != "{":
            out.append(text[i])
            i += 1
            continue
        level, j = 0, i
        while j < len(text):
            if text[j] == "{":
                level += 1
            elif text[j] == "}":
                level -= 1
                if level == 0:
                    break
            j += 1
        if j == len(text):
            raise TableError("%s: a { without its }" % where)
        parts = split_arguments(text[i + 1:j])
        name, arguments = parts[0], [expand(a, defines, where, depth + 1) for a in parts[1:]]
        if name == "REPEAT":
            if len(arguments) != 2 or not arguments[0].isdigit():
                raise TableError("%s: {REPEAT|count|text}" % where)
            body = arguments[1] * int(arguments[0])
        elif name in defines:
            body = defines[name]
            for n in range(9, 0, -1):
                body = body.replace("$%d" % n, arguments[n - 1] if n <= len(arguments) else "")
            body = expand(body, defines, where, depth + 1)
        else:
            raise TableError("%s: nothing is defined as %s" % (where, name))
        out.append(body)
        i = j + 1
    return "".join(out)


class Scenario:
    def __init__(self, name, line):
        self.name = name
        self.line = line
        self.args = []
        self.keys = ""
        self.status = None
        self.before_text = ""  # output before the first screen's clear
        self.screens = []
        self.files = {}  # name: content before
        self.programs = []  # names the stand-in compiler is copied to
        self.after = {}  # name: content after
        self.gone = set()
        self.shown = None  # the screen's rows at the end, when the table says

    def expected_output(self):
        return self.before_text + "".join("\f" + screen for screen in self.screens)


def read_table(path, settings):
    with open(path, encoding="latin-1") as table:
        lines = table.read().split("\n")
    # Each field with its strings, continuation lines joined.
    fields = []
    for number, raw in enumerate(lines, 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        where = "%s:%d" % (os.path.basename(path), number)
        if line.startswith('"'):
            if not fields or not fields[-1][2]:
                raise TableError("%s: a continued string follows no string" % where)
            fields[-1][2][-1] += "".join(STRING.findall(line))
            continue
        head = line.split('"', 1)[0].split()
        strings = STRING.findall(line)
        fields.append((where, head, strings))

    defines, sets, scenarios = dict(settings), {}, []
    current_set = None
    scenario = None
    pending = []  # fields whose strings are expanded once every define is known
    for where, head, strings in fields:
        word, words = head[0], head[1:]
        if word == "define":
            if len(words) != 1 or len(strings) != 1:
                raise TableError('%s: define NAME "text"' % where)
            defines[words[0]] = strings[0]
        elif word == "files":
            current_set = sets.setdefault(words[0], {})
            scenario = None
        elif word == "scenario":
            if len(words) != 1:
                raise TableError("%s: scenario NAME" % where)
            scenario = Scenario(words[0], where)
            scenarios.append(scenario)
            current_set = None
        elif word == "file" and current_set is not None:
            pending.append((where, lambda text, s=current_set, n=words[0]: s.__setitem__(n, text),
                            strings))
        elif scenario is None:
            raise TableError("%s: %s outside a scenario" % (where, word))
        elif word == "uses":
            for name in words:
                if name not in sets:
                    raise TableError("%s: no files %s (a set is defined before its use)" %
                                     (where, name))
                pending.append((where, lambda _, s=scenario, f=sets[name]: s.files.update(f), None))
        elif word == "file":
            pending.append((where, lambda text, s=scenario, n=words[0]: s.files.__setitem__(n, text),
                            strings))
        elif word == "program":
            scenario.programs.extend(words)
        elif word == "args":
            scenario.args = words
        elif word == "keys":
            pending.append((where, lambda text, s=scenario: setattr(s, "keys", text), strings))
        elif word == "status":
            scenario.status = int(words[0])
        elif word == "before":
            pending.append((where, lambda text, s=scenario: setattr(s, "before_text", text), strings))
        elif word == "screen":
            pending.append((where, lambda text, s=scenario: s.screens.append(text), strings))
        elif word == "after":
            pending.append((where, lambda text, s=scenario, n=words[0]: s.after.__setitem__(n, text),
                            strings))
        elif word == "gone":
            scenario.gone.update(words)
        elif word == "shown":
            pending.append((where, lambda text, s=scenario: setattr(
                s, "shown", screen_rows(text.split("\n"), False)), strings))
        elif word == "note":
            pass
        else:
            raise TableError("%s: unknown field %s" % (where, word))
    # In the table's order: a set's files first, so that a scenario's own
    # file of the same name replaces the set's.
    for where, store, strings in pending:
        if strings is None:
            store(None)
            continue
        if len(strings) != 1:
            raise TableError("%s: one string expected" % where)
        store(unescape(expand(strings[0], defines, where), where))
    for scenario in scenarios:
        if scenario.status is None:
            raise TableError("%s: scenario %s has no status" % (scenario.line, scenario.name))
        for name in list(scenario.files) + list(scenario.after) + scenario.programs:
            if not re.fullmatch(r"[A-Z0-9_~]{1,8}(\.[A-Z0-9_~]{1,3})?", name):
                raise TableError("%s: %s is no DOS name in capitals" % (scenario.line, name))
    return scenarios


# ---------------------------------------------------------------- one folder


def set_up(scenario, folder, compiler):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, content in scenario.files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(content.encode("latin-1"))
    for name in scenario.programs:
        shutil.copy(compiler, os.path.join(folder, name))
    with open(os.path.join(folder, "KEYS.TXT"), "wb") as out:
        out.write(scenario.keys.encode("latin-1"))


def read_bytes(path):
    with open(path, "rb") as data:
        return data.read()


def output_as_text(system, raw):
    """The output as the table writes it: LF line ends, code page 437 bytes;
    and what in it breaks the system's own rules."""
    problems = []
    if system == "posix":
        if b"\r" in raw:
            problems.append("a CR at byte %d" % raw.index(b"\r"))
        text = raw.decode("utf-8", errors="replace")
        out = []
        for c in text:
            if ord(c) < 0x80:
                out.append(c)
                continue
            try:
                byte = c.encode("cp437")
            except UnicodeEncodeError:
                byte = b""
            if len(byte) == 1 and byte[0] >= 0x80:
                out.append(chr(byte[0]))
            else:
                out.append("<U+%04X>" % ord(c))
        return "".join(out), problems
    lone = re.search(rb"(?<!\r)\n|\r(?!\n)", raw)
    if lone:
        problems.append("a line end that is not CR LF at byte %d" % lone.start())
    return raw.replace(b"\r\n", b"\n").decode("latin-1"), problems


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def describe_screens(expected, got):
    """Where the screens first differ."""
    want, have = expected.split("\f"), got.split("\f")
    for i in range(max(len(want), len(have))):
        w = want[i] if i < len(want) else None
        h = have[i] if i < len(have) else None
        if w != h:
            if w is None:
                return "screen %d is one too many: %r" % (i, h)
            if h is None:
                return "screen %d is missing: %r" % (i, w)
            at = first_difference(w, h)
            return "screen %d differs at character %d:\n    expected %r\n    got      %r" % (
                i, at, w[max(0, at - 40):at + 60], h[max(0, at - 40):at + 60])
    return "same"


def check(system, scenario, folder, status):
    problems = []
    if status != scenario.status:
        problems.append("status %s, expected %d" % (status, scenario.status))
    log = os.path.join(folder, "LOG.TXT")
    if os.path.exists(log):
        text, broken = output_as_text(system, read_bytes(log))
        problems += ["output: " + p for p in broken]
        expected = scenario.expected_output()
        if text != expected:
            problems.append("output: " + describe_screens(expected, text))
    else:
        problems.append("no LOG.TXT")
    # The folder holds exactly what the table says, names in any case.
    present = {name.upper(): name for name in os.listdir(folder)}
    wanted = {}
    for name, content in scenario.files.items():
        if name not in scenario.gone:
            wanted[name] = content.encode("latin-1")
    for name, content in scenario.after.items():
        wanted[name] = content.encode("latin-1")
    for name in scenario.programs:
        if name not in scenario.gone:
            wanted[name] = None  # the stand-in, as copied
    for name, content in sorted(wanted.items()):
        if name not in present:
            problems.append("%s is missing" % name)
            continue
        if content is None:
            continue
        got = read_bytes(os.path.join(folder, present[name]))
        if got != content:
            at = first_difference(got, content)
            problems.append("%s differs at byte %d:\n    expected %r\n    got      %r" % (
                name, at, content[max(0, at - 30):at + 50], got[max(0, at - 30):at + 50]))
    for name in sorted(set(present) - set(wanted) - RUNNER_FILES):
        problems.append("%s was left behind" % present[name])
    # What went to standard error, to tell a failure from one of the runner's.
    errors = os.path.join(folder, "ERR.TXT")
    if problems and os.path.exists(errors) and os.path.getsize(errors) > 0:
        problems.append("standard error: %r" % read_bytes(errors)[:300])
    return problems


# ---------------------------------------------------------------- the screen at the end

# Code page 437's glyphs of the control bytes and of DEL, as the DOS screen
# shows them (NUL as a blank), to read a glyph back as its byte; those of
# the bytes above 127 are Python's cp437.
LOW_GLYPHS = [
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]
DELETE_GLYPH = 0x2302


def glyph_byte(c):
    """The code page 437 byte a character on the screen shows, as a
    one-character text; <U+XXXX> for a character no byte shows."""
    point = ord(c)
    if 0x20 <= point < 0x7F:
        return c
    if point in LOW_GLYPHS[1:]:
        return chr(LOW_GLYPHS.index(point))
    if point == DELETE_GLYPH:
        return "\x7f"
    try:
        byte = c.encode("cp437")
    except UnicodeEncodeError:
        byte = b""
    if len(byte) == 1 and byte[0] >= 0x80:
        return chr(byte[0])
    return "<U+%04X>" % point


def screen_rows(rows, glyphs=True):
    """Rows as the table writes a screen: characters (glyphs, unless the
    rows hold the bytes already) as their code page 437 bytes, the blanks at
    a row's end and the empty rows at the end left off."""
    if glyphs:
        rows = ["".join(glyph_byte(c) for c in row) for row in rows]
    lines = ["".join(row).rstrip(" ") for row in rows]
    while lines and not lines[-1]:
        lines.pop()
    return "\n".join(lines)


class Terminal:
    """What xterm shows of the display's output: text, CR, LF, BS, the clear
    "ESC [ H ESC [ 2 J", "ESC [ A" and "ESC [ n G"; the cursor waits in the
    last column until the next character, which goes to the next row."""

    def __init__(self):
        self.cells = [[" "] * COLUMNS for _ in range(ROWS)]
        self.row = self.column = 0
        self.pending = False

    def down(self):
        self.row += 1
        if self.row == ROWS:
            self.cells = self.cells[1:] + [[" "] * COLUMNS]
            self.row = ROWS - 1

    def feed(self, text):
        i = 0
        while i < len(text):
            c = text[i]
            sequence = re.match(r"\x1b\[([0-9;]*)([A-Za-z])", text[i:])
            if sequence:
                self.control(sequence.group(1), sequence.group(2))
                i += len(sequence.group(0))
                continue
            i += 1
            if c == "\r":
                self.column, self.pending = 0, False
            elif c == "\n":
                self.down()
                self.pending = False
            elif c == "\b":
                if not self.pending:
                    self.column = max(0, self.column - 1)
                self.pending = False
            elif ord(c) >= 0x20 and c != "\x7f":
                if self.pending:
                    self.column, self.pending = 0, False
                    self.down()
                self.cells[self.row][self.column] = c
                if self.column == COLUMNS - 1:
                    self.pending = True
                else:
                    self.column += 1

    def control(self, parameters, final):
        number = int(parameters) if parameters.isdigit() else 0
        self.pending = False
        if final == "H":
            self.row = self.column = 0
        elif final == "J" and number == 2:
            self.cells = [[" "] * COLUMNS for _ in range(ROWS)]
        elif final == "A":
            self.row = max(0, self.row - max(number, 1))
        elif final == "G":
            self.column = min(COLUMNS, max(number, 1)) - 1


def run_on_terminal(command, folder, environment, keys):
    """Runs command with keys as standard input and a pseudo-terminal of
    ROWS by COLUMNS as standard output and error; its status and output."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    with open(os.path.join(folder, keys), "rb") as keys_file:
        process = subprocess.Popen(command, cwd=folder, stdin=keys_file, stdout=slave,
                                   stderr=slave, env=environment, start_new_session=True)
    os.close(slave)
    output = b""
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if not ready:
            continue
        try:
            data = os.read(master, 4096)
        except OSError:
            data = b""
        if not data:
            break
        output += data
    if process.poll() is None and time.monotonic() >= deadline:
        process.kill()
    status = process.wait()
    os.close(master)
    return status, output


def shown_check(scenario, status, shown):
    problems = []
    if status != scenario.status:
        problems.append("on the screen: status %s, expected %d" % (status, scenario.status))
    if shown is None:
        problems.append("on the screen: nothing was read back")
    elif shown != scenario.shown:
        want, have = scenario.shown.split("\n"), shown.split("\n")
        for i in range(max(len(want), len(have))):
            w = want[i] if i < len(want) else "<no row>"
            h = have[i] if i < len(have) else "<no row>"
            if w != h:
                problems.append("on the screen: row %d shows %r, expected %r" % (i, h, w))
                break
    return problems


# ---------------------------------------------------------------- the systems


def run_native(command, folder, environment):
    with open(os.path.join(folder, "KEYS.TXT"), "rb") as keys, \
            open(os.path.join(folder, "LOG.TXT"), "wb") as log, \
            open(os.path.join(folder, "ERR.TXT"), "wb") as errors:
        try:
            return subprocess.run(command, cwd=folder, stdin=keys, stdout=log, stderr=errors,
                                  env=environment, timeout=TIMEOUT).returncode
        except subprocess.TimeoutExpired:
            return "none (still running after %d s)" % TIMEOUT


def run_each(scenarios, work, compiler, run_one, run_shown):
    """Every scenario, four at a time: run_one(scenario, folder) gives its
    status, run_shown(scenario, folder) its status and the screen's rows."""
    def one(scenario):
        folder = os.path.join(work, scenario.name)
        set_up(scenario, folder, compiler)
        status = run_one(scenario, folder)
        shown = None
        if scenario.shown is not None:
            shown_folder = folder + ".SHOWN"
            set_up(scenario, shown_folder, compiler)
            shown = run_shown(scenario, shown_folder)
        return scenario, folder, status, shown

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        return list(pool.map(one, scenarios))


def posix_environment(term):
    environment = dict(os.environ)
    for name in ("LANG", "LC_CTYPE", "TERM"):
        environment.pop(name, None)
    environment["LC_ALL"] = "C.UTF-8"
    if term:
        environment["TERM"] = term
    return environment


def run_posix(scenarios, work, program, compiler, _runner, _helper):
    def one(scenario, folder):
        return run_native([program] + scenario.args, folder, posix_environment(None))

    def shown(scenario, folder):
        status, output = run_on_terminal([program] + scenario.args, folder,
                                         posix_environment("xterm"), "KEYS.TXT")
        terminal = Terminal()
        terminal.feed(output.decode("utf-8", errors="replace"))
        return status, screen_rows(terminal.cells)

    return run_each(scenarios, work, compiler, one, shown)


def run_windows(scenarios, work, program, compiler, runner, console_screen):
    def one(scenario, folder):
        return run_native([runner, program] + scenario.args, folder, dict(os.environ))

    # Wine gives a program started on a terminal a console of its own; the
    # helper runs parvane.exe in it and reads its screen buffer back.
    def shown(scenario, folder):
        command = [runner, console_screen, "SHOWN.TXT", "KEYS.TXT", "Z:" + program] + scenario.args
        status, _ = run_on_terminal(command, folder, dict(os.environ), "KEYS.TXT")
        path = os.path.join(folder, "SHOWN.TXT")
        if not os.path.exists(path):
            return status, None
        rows = read_bytes(path).decode("utf-8", errors="replace").split("\n")
        return status, screen_rows(rows)

    return run_each(scenarios, work, compiler, one, shown)


def run_dos(scenarios, work, program, compiler, runner, screen):
    """All scenarios in one DOSBox start: C:\\ holds the program and a folder
    per scenario, S001 and on (8.3 names, none a command's), and SnnnV for
    its run onto the screen, whose video memory is read back after it."""
    shutil.rmtree(work, ignore_errors=True)
    drive = os.path.join(work, "C")
    os.makedirs(drive)
    shutil.copy(program, os.path.join(drive, "PARVANE.EXE"))
    shutil.copy(screen, os.path.join(drive, "SCREEN.EXE"))
    runs, lines = [], []

    def add(scenario, name, redirect):
        folder = os.path.join(drive, name)
        set_up(scenario, folder, compiler)
        command = " ".join(["..\\PARVANE.EXE"] + scenario.args) + " < KEYS.TXT" + redirect
        with open(os.path.join(folder, "RUN.BAT"), "wb") as batch:
            batch.write(("@echo off\r\ncd \\%s\r\n%s\r\n" % (name, command)).encode("ascii"))
        lines.append("call %s\\RUN.BAT" % name)
        return folder

    for number, scenario in enumerate(scenarios, 1):
        name = "S%03d" % number
        folder = add(scenario, name, " > LOG.TXT")
        shown_at = None
        if scenario.shown is not None:
            add(scenario, name + "V", "")
            lines.append("\\SCREEN.EXE DUMP \\%sV\\SHOWN.TXT" % name)
            shown_at = (len(lines) - 2, os.path.join(drive, name + "V", "SHOWN.TXT"))
        runs.append((scenario, folder, len(lines) - (1 if shown_at is None else 3), shown_at))
    listing = os.path.join(work, "LIST.TXT")
    statuses = os.path.join(work, "STATUS.TXT")
    with open(listing, "w") as out:
        out.write("\n".join(lines) + "\n")
    subprocess.run([runner, "-C", drive, "-l", listing, "-s", statuses, "-t", "240"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    got = open(statuses).read().split() if os.path.exists(statuses) else []

    def status_of(line):
        if line < len(got) and got[line].isdigit():
            return int(got[line])
        return "none (DOSBox gave none)"

    results = []
    for scenario, folder, line, shown_at in runs:
        shown = None
        if shown_at is not None:
            run_line, path = shown_at
            rows = None
            if status_of(run_line + 1) == 0 and os.path.exists(path):
                rows = read_bytes(path).decode("latin-1").replace("\r", "").split("\n")
            shown = (status_of(run_line), None if rows is None else screen_rows(rows, False))
        results.append((scenario, folder, status_of(line), shown))
    return results


SYSTEMS = {"posix": run_posix, "windows": run_windows, "dos": run_dos}


def main(argv):
    only = []
    if "--only" in argv:
        at = argv.index("--only")
        only, argv = argv[at + 1:], argv[:at]
    settings = {}
    while "--set" in argv:
        at = argv.index("--set")
        name, _, text = argv[at + 1].partition("=")
        settings[name] = text
        argv = argv[:at] + argv[at + 2:]
    if len(argv) < 5 or argv[0] not in SYSTEMS or (argv[0] != "posix" and len(argv) < 7):
        sys.stderr.write(__doc__)
        return 2
    system, table, work, program, compiler = argv[:5]
    runner = os.path.abspath(argv[5]) if len(argv) > 5 else None
    helper = os.path.abspath(argv[6]) if len(argv) > 6 else None
    try:
        scenarios = read_table(table, settings)
    except TableError as error:
        print("the table: %s" % error)
        return 2
    if only:
        scenarios = [s for s in scenarios if s.name in only]
    work = os.path.abspath(work)
    os.makedirs(work, exist_ok=True)
    results = SYSTEMS[system](scenarios, work, os.path.abspath(program),
                              os.path.abspath(compiler), runner, helper)
    failed = 0
    for scenario, folder, status, shown in results:
        problems = check(system, scenario, folder, status)
        if shown is not None:
            problems += shown_check(scenario, *shown)
        if problems:
            failed += 1
            print("FAIL %s (%s, in %s)" % (scenario.name, scenario.line, folder))
            for problem in problems:
                print("    " + problem)
        else:
            print("ok   %s" % scenario.name)
    print("%d of %d scenarios agree with the table on %s" % (len(results) - failed, len(results),
                                                             system))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
