#!/usr/bin/env python3
"""Prints the range tables of platform/messages/messages.cpp from the
Unicode Character Database, for pasting over the old ones when Unicode
grows (Debian's unicode-data package has the files in /usr/share/unicode):

  Hidden       the C1 controls, the format characters (Cf), the line and
               paragraph separators (Zl, Zp) and every Default_Ignorable_Code_Point
  Spaces       the space separators (Zs) beyond ASCII
  MarksPlane0  the combining marks (Mn, Mc, Me) that are not Hidden, of the
  MarksPlane1  first plane and of the second (low 16 bits); no other plane
               has any that are not Hidden

usage: tools/unicode-ranges.py [UCD_DIR]
"""
import os
import sys


def load(path, wanted):
    """The code points whose value in the file's second field is wanted."""
    points = set()
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            fields = line.split("#")[0].split(";")
            if len(fields) < 2 or fields[1].strip() not in wanted:
                continue
            first, _, last = fields[0].strip().partition("..")
            points.update(range(int(first, 16), int(last or first, 16) + 1))
    return points


def ranges(points):
    out = []
    for point in sorted(points):
        if out and out[-1][1] == point - 1:
            out[-1][1] = point
        else:
            out.append([point, point])
    return out


def table(name, kind, spans, low16=False):
    cells = ["{0x%04X, 0x%04X}," % ((a & 0xFFFF, b & 0xFFFF) if low16 else (a, b))
             for a, b in spans]
    print("const %s %s[] = {" % (kind, name))
    for at in range(0, len(cells), 4):
        print("    " + " ".join(cells[at:at + 4]))
    print("};")


def main():
    ucd = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
    categories = os.path.join(ucd, "extracted", "DerivedGeneralCategory.txt")
    core = os.path.join(ucd, "DerivedCoreProperties.txt")
    with open(core, encoding="utf-8") as header:
        print("// " + header.readline().strip("# \n"))
    hidden = set(range(0x80, 0xA0)) | load(categories, {"Cf", "Zl", "Zp"})
    hidden |= load(core, {"Default_Ignorable_Code_Point"})
    marks = load(categories, {"Mn", "Mc", "Me"}) - hidden
    if any(point > 0x1FFFF for point in marks):
        sys.exit("marks beyond the second plane: the tables need another plane")
    table("Hidden", "Range", ranges(hidden))
    table("Spaces", "Range", ranges(load(categories, {"Zs"}) - {0x20}))
    table("MarksPlane0", "PlaneRange", ranges(p for p in marks if p <= 0xFFFF), True)
    table("MarksPlane1", "PlaneRange", ranges(p for p in marks if p > 0xFFFF), True)


if __name__ == "__main__":
    main()
