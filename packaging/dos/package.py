#!/usr/bin/env python3
"""Makes the DOS package, a ZIP laid out as FreeDOS's package manager
installs it under %DOSDIR%:

  APPINFO\\PARVANE.LSM        the package's description, from the template
  BIN\\...                    the program and what it needs to run
  DOC\\PARVANE\\...            the documents and the sample
  SOURCE\\PARVANE\\SOURCES.ZIP the commit's source, as git archive gives it

package.py --out ZIP --source DIR --git GIT --changelog FILE --version V
           --lsm TEMPLATE --description TEXT --platforms TEXT
           --bin FILE... --doc FILE...

Every name is 8.3. The same commit and build give the same bytes: the
entries come in the order given, each dated with the changelog's newest
entry (the release's date, also the LSM's Entered-date), with DOS's
archive attribute and nothing of the machine that made them. The ZIP is
written beside its place and renamed into it.
"""

import argparse
import email.utils
import os
import re
import string
import subprocess
import sys
import zipfile

# A DOS name: up to eight characters, a dot and up to three, in capitals.
SHORT_NAME = re.compile(r"[A-Z0-9_~!#$%&'()@^{}-]{1,8}(\.[A-Z0-9_~!#$%&'()@^{}-]{1,3})?")
ARCHIVE_ATTRIBUTE = 0x20


def fail(text):
    sys.exit("package.py: " + text)


def release(changelog, version):
    """The changelog's newest entry: its date and time, checked to be the
    entry of VERSION."""
    with open(changelog, encoding="utf-8") as f:
        lines = f.read().splitlines()
    first = re.match(r"\S+ \(([^)]+)\)", lines[0] if lines else "")
    if not first or first.group(1) != version:
        fail(f"{changelog}: the newest entry is not version {version}")
    for line in lines:
        signed = re.match(r" -- .*>  (.*)$", line)
        if signed:
            return email.utils.parsedate_to_datetime(signed.group(1))
    fail(f"{changelog}: the newest entry has no date")


def crlf(text):
    return "".join(line + "\r\n" for line in text.splitlines()).encode("ascii")


def source_archive(git, source, version):
    """The commit's source as git archives it, in a folder parvane-VERSION,
    its entries dated in UTC (git writes the commit's time in the local time
    zone)."""
    try:
        return subprocess.run([git, "-C", source, "archive", "--format=zip",
                               f"--prefix=parvane-{version}/", "HEAD"],
                              check=True, capture_output=True,
                              env=dict(os.environ, TZ="UTC0")).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        fail(f"the source archive needs git and a git checkout in {source}: {e}")


def warn_if_changed(git, source):
    """The archive holds the commit: say so when the working tree differs
    (examples/, which the program's menus edit, aside)."""
    changed = subprocess.run([git, "-C", source, "status", "--porcelain", "--untracked-files=no",
                              "--", ".", ":(exclude)examples"],
                             capture_output=True, text=True).stdout
    if changed:
        print("package.py: note: the working tree has changes that "
              "SOURCE\\PARVANE\\SOURCES.ZIP, the commit's source, lacks", file=sys.stderr)


def entry(name, when):
    for part in name.split("/"):
        if not SHORT_NAME.fullmatch(part):
            fail(f"{name}: {part} is no 8.3 name")
    info = zipfile.ZipInfo(name, date_time=when.timetuple()[:6])
    info.create_system = 0  # MS-DOS: the attributes are DOS's
    info.external_attr = ARCHIVE_ATTRIBUTE
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    for option in ("out", "source", "git", "changelog", "version", "lsm", "description",
                   "platforms"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--bin", nargs="+", required=True)
    parser.add_argument("--doc", nargs="+", required=True)
    args = parser.parse_args()

    when = release(args.changelog, args.version)
    with open(args.lsm, encoding="ascii") as f:
        lsm = string.Template(f.read()).substitute(
            version=args.version, date=when.strftime("%Y-%m-%d"),
            description=args.description[:1].upper() + args.description[1:],
            platforms=args.platforms)
    files = [("APPINFO/PARVANE.LSM", crlf(lsm))]
    files += [("BIN/" + os.path.basename(path), read(path)) for path in args.bin]
    files += [("DOC/PARVANE/" + os.path.basename(path), read(path)) for path in args.doc]
    files.append(("SOURCE/PARVANE/SOURCES.ZIP",
                  source_archive(args.git, args.source, args.version)))
    warn_if_changed(args.git, args.source)
    names = [name for name, _ in files]
    if len(set(names)) != len(names):
        fail(f"a name comes twice: {names}")
    entries = [(entry(name, when), data) for name, data in files]

    new = args.out + ".new"
    try:
        with open(new, "wb") as f:
            with zipfile.ZipFile(f, "w", compresslevel=9) as package:
                for info, data in entries:
                    package.writestr(info, data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(new, args.out)
    except OSError as e:
        try:
            os.remove(new)
        except OSError:
            pass
        fail(f"{args.out}: {e}")


if __name__ == "__main__":
    main()
