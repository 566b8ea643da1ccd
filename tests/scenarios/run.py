#!/usr/bin/env python3
"""Runs the table of scenarios against one build of the program.

usage: run.py posix   TABLE WORK PROGRAM COMPILER
       run.py windows TABLE WORK PROGRAM COMPILER WINE_RUNNER
       run.py dos     TABLE WORK PROGRAM COMPILER DOSBOX_RUNNER
       (add --only NAME... to run some scenarios only)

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
byte for byte. Ends with 0 when every scenario agrees with the table.
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys

TIMEOUT = 60

# Files the runner itself puts into a scenario's folder.
RUNNER_FILES = {"KEYS.TXT", "LOG.TXT", "ERR.TXT", "RUN.BAT"}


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

    def expected_output(self):
        return self.before_text + "".join("\f" + screen for screen in self.screens)


def read_table(path):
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

    defines, sets, scenarios = {}, {}, []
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


def run_each(scenarios, work, compiler, command, environment):
    def one(scenario):
        folder = os.path.join(work, scenario.name)
        set_up(scenario, folder, compiler)
        status = run_native(command + scenario.args, folder, environment)
        return scenario, folder, status

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        return list(pool.map(one, scenarios))


def run_posix(scenarios, work, program, compiler, _runner):
    environment = dict(os.environ)
    environment.pop("TERM", None)
    for name in ("LANG", "LC_CTYPE"):
        environment.pop(name, None)
    environment["LC_ALL"] = "C.UTF-8"
    return run_each(scenarios, work, compiler, [program], environment)


def run_windows(scenarios, work, program, compiler, runner):
    return run_each(scenarios, work, compiler, [runner, program], dict(os.environ))


def run_dos(scenarios, work, program, compiler, runner):
    """All scenarios in one DOSBox start: C:\\ holds the program and a folder
    per scenario, S001 and on (8.3 names, none a command's)."""
    shutil.rmtree(work, ignore_errors=True)
    drive = os.path.join(work, "C")
    os.makedirs(drive)
    shutil.copy(program, os.path.join(drive, "PARVANE.EXE"))
    runs, lines = [], []
    for number, scenario in enumerate(scenarios, 1):
        name = "S%03d" % number
        folder = os.path.join(drive, name)
        set_up(scenario, folder, compiler)
        command = " ".join(["..\\PARVANE.EXE"] + scenario.args) + " < KEYS.TXT > LOG.TXT"
        with open(os.path.join(folder, "RUN.BAT"), "wb") as batch:
            batch.write(("@echo off\r\ncd \\%s\r\n%s\r\n" % (name, command)).encode("ascii"))
        lines.append("call %s\\RUN.BAT" % name)
        runs.append((scenario, folder))
    listing = os.path.join(work, "LIST.TXT")
    statuses = os.path.join(work, "STATUS.TXT")
    with open(listing, "w") as out:
        out.write("\n".join(lines) + "\n")
    subprocess.run([runner, "-C", drive, "-l", listing, "-s", statuses, "-t", "240"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    got = open(statuses).read().split() if os.path.exists(statuses) else []
    results = []
    for i, (scenario, folder) in enumerate(runs):
        status = int(got[i]) if i < len(got) and got[i].isdigit() else "none (DOSBox gave none)"
        results.append((scenario, folder, status))
    return results


SYSTEMS = {"posix": run_posix, "windows": run_windows, "dos": run_dos}


def main(argv):
    only = []
    if "--only" in argv:
        at = argv.index("--only")
        only, argv = argv[at + 1:], argv[:at]
    if len(argv) < 5 or argv[0] not in SYSTEMS or (argv[0] != "posix" and len(argv) < 6):
        sys.stderr.write(__doc__)
        return 2
    system, table, work, program, compiler = argv[:5]
    runner = os.path.abspath(argv[5]) if len(argv) > 5 else None
    try:
        scenarios = read_table(table)
    except TableError as error:
        print("the table: %s" % error)
        return 2
    if only:
        scenarios = [s for s in scenarios if s.name in only]
    work = os.path.abspath(work)
    os.makedirs(work, exist_ok=True)
    results = SYSTEMS[system](scenarios, work, os.path.abspath(program),
                              os.path.abspath(compiler), runner)
    failed = 0
    for scenario, folder, status in results:
        problems = check(system, scenario, folder, status)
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
