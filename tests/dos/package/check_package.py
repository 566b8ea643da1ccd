#!/usr/bin/env python3
"""The DOS package as the build made it, checked on this side:
  check_package.py ZIP COMMAND SOURCE_DIR VERSION GIT
COMMAND is the file that holds the command which made ZIP, one argument a
line. The package holds what FreeDOS's package manager takes (one
APPINFO\\PARVANE.LSM, 8.3 names, stored or deflated entries) in FreeDOS's
layout; its description is filled in, of this version and dated as the
changelog's newest entry, as is every entry; the text files have DOS line
ends; BIN and DOC hold the very files the build named; SOURCES.ZIP is the
commit's source as git archives it; and the command run again, in another
time zone and with another umask, gives the same bytes.
"""

import email.utils
import os
import re
import subprocess
import sys
import tempfile
import zipfile

failures = []


def fail(text):
    failures.append(text)


def lines_end_with(data, ending):
    """Every line of DATA ends with ENDING, the last one too, and no other
    CR or LF stands in it."""
    if not data.endswith(ending):
        return False
    rest = data.replace(ending, b"")
    return b"\r" not in rest and b"\n" not in rest


def main():
    package, command_file, source, version, git = sys.argv[1:6]
    with open(command_file, encoding="utf-8") as f:
        command = f.read().splitlines()

    # The changelog's newest entry: its date.
    with open(os.path.join(source, "debian", "changelog"), encoding="utf-8") as f:
        signed = next(line for line in f if line.startswith(" -- "))
    released = email.utils.parsedate_to_datetime(signed.split(">  ", 1)[1].strip())

    z = zipfile.ZipFile(package)
    names = z.namelist()
    data = {name: z.read(name) for name in names}
    short = re.compile(r"[A-Z0-9_~!#$%&'()@^{}-]{1,8}(\.[A-Z0-9_~!#$%&'()@^{}-]{1,3})?")
    for info in z.infolist():
        if not all(short.fullmatch(part) for part in info.filename.split("/")):
            fail(f"{info.filename} is no 8.3 name")
        if not re.match(r"(APPINFO|BIN|DOC/PARVANE|SOURCE/PARVANE)/[^/]+$", info.filename):
            fail(f"{info.filename} is outside FreeDOS's layout")
        if info.compress_type not in (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED):
            fail(f"{info.filename} is neither stored nor deflated")
        if info.flag_bits & 1:
            fail(f"{info.filename} is encrypted")
        if info.date_time != released.timetuple()[:6]:
            fail(f"{info.filename} is dated {info.date_time}, not {released}")
    required = ["APPINFO/PARVANE.LSM", "BIN/PARVANE.EXE", "DOC/PARVANE/README.TXT",
                "DOC/PARVANE/LICENSE.TXT", "DOC/PARVANE/BIDS.TXT", "DOC/PARVANE/VORN.INI",
                "SOURCE/PARVANE/SOURCES.ZIP"]
    for name in required:
        if name not in names:
            fail(f"the package has no {name}")
    if [n for n in names if n.startswith("APPINFO/")] != ["APPINFO/PARVANE.LSM"]:
        fail("APPINFO holds more than PARVANE.LSM")
    if failures:
        return

    # The description: every field the LSM format has, filled in.
    lsm = data["APPINFO/PARVANE.LSM"]
    if not lines_end_with(lsm, b"\r\n"):
        fail("PARVANE.LSM: not every line ends with CR LF")
    lines = lsm.decode("ascii").splitlines()
    if lines[0] != "Begin3" or lines[-1] != "End":
        fail(f"PARVANE.LSM is not Begin3 ... End: {lines[0]!r} ... {lines[-1]!r}")
    fields = dict(line.split(":", 1) for line in lines[1:-1])
    fields = {key: value.strip() for key, value in fields.items()}
    for key in ("Title", "Version", "Entered-date", "Description", "Keywords", "Author",
                "Maintained-by", "Platforms", "Copying-policy"):
        if not fields.get(key) or "$" in fields[key]:
            fail(f"PARVANE.LSM: {key} is {fields.get(key)!r}")
    if fields.get("Version") != version:
        fail(f"PARVANE.LSM: the version is {fields.get('Version')}, not {version}")
    if fields.get("Entered-date") != released.strftime("%Y-%m-%d"):
        fail(f"PARVANE.LSM: Entered-date is {fields.get('Entered-date')}, not the changelog's")

    # DOS line ends; VORN.INI's as the program writes them.
    for name in ("README.TXT", "LICENSE.TXT", "BIDS.TXT"):
        if not lines_end_with(data["DOC/PARVANE/" + name], b"\r\n"):
            fail(f"{name}: not every line ends with CR LF")
    if not lines_end_with(data["DOC/PARVANE/VORN.INI"], b"\r\n\r"):
        fail("VORN.INI: not every line ends with CR LF CR")
    readme = data["DOC/PARVANE/README.TXT"].decode("ascii")
    if not readme.startswith(f"PARVANE {version} FOR DOS\r\n") or re.search("@[A-Z_]+@", readme):
        fail("README.TXT is not the DOS README of this version, filled in")

    # BIN and DOC: the files the build named, byte for byte, and no others.
    named = {}
    group = None
    for argument in command:
        if argument.startswith("--"):
            group = argument[2:]
        elif group in ("bin", "doc"):
            named[("BIN/" if group == "bin" else "DOC/PARVANE/") +
                  os.path.basename(argument)] = argument
    for name in names:
        if name.startswith(("BIN/", "DOC/")):
            if name not in named:
                fail(f"{name} is no file the build named")
            else:
                with open(named[name], "rb") as f:
                    if f.read() != data[name]:
                        fail(f"{name} is not {named[name]}")
    for name in named:
        if name not in names:
            fail(f"the package lacks {name}")

    # The source: the commit as git archives it, dated in UTC.
    archive = subprocess.run([git, "-C", source, "archive", "--format=zip",
                              f"--prefix=parvane-{version}/", "HEAD"],
                             check=True, capture_output=True,
                             env=dict(os.environ, TZ="UTC0")).stdout
    if data["SOURCE/PARVANE/SOURCES.ZIP"] != archive:
        fail("SOURCES.ZIP is not git archive of HEAD")
    inner = zipfile.ZipFile(z.open("SOURCE/PARVANE/SOURCES.ZIP")).namelist()
    for name in ("CMakeLists.txt", "packaging/dos/package.py", "debian/changelog"):
        if f"parvane-{version}/{name}" not in inner:
            fail(f"SOURCES.ZIP has no parvane-{version}/{name}")

    # The same bytes again, whatever the time zone and the umask.
    with tempfile.TemporaryDirectory() as work:
        again = os.path.join(work, "PARVANE.ZIP")
        env = dict(os.environ, TZ="Pacific/Kiritimati")
        old = os.umask(0o077)
        try:
            made = subprocess.run(command + ["--out", again], env=env, capture_output=True,
                                  text=True)
        finally:
            os.umask(old)
        if made.returncode != 0:
            fail(f"the package's command failed again: {made.stderr}")
        else:
            with open(again, "rb") as f, open(package, "rb") as g:
                if f.read() != g.read():
                    fail("the package made again is not the same bytes")


main()
for text in failures:
    print("FAIL:", text, file=sys.stderr)
sys.exit(1 if failures else 0)
