#!/usr/bin/python3
"""Writes the tables that follow from the classification codes.

Usage: make_code_tables.py [--check]

From tools/codes/codes.tsv (code, category, Japanese name, English gloss)
and the category colours below it writes
- data/Def/dxfhdr.txt: the DXF tables template, with one LAYER entry per
  code (named as the entity writers name layers, "0-%4d"), its category's
  colour and the linetype its entities use;
- src/dxf/ClassificationCodeTable.inc: the same codes with category, colour
  and names for the C++ code (the GeoPackage attributes and styles).
With --check nothing is written; the exit status is 1 when a file differs
from what would be written. Python 3 standard library only.
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLE = os.path.join(ROOT, "tools", "codes", "codes.tsv")
TEMPLATE = os.path.join(ROOT, "data", "Def", "dxfhdr.txt")
CPP_TABLE = os.path.join(ROOT, "src", "dxf", "ClassificationCodeTable.inc")

# Category colours as AutoCAD colour indices, chosen from the mid-tones of
# the palette: each has a contrast ratio of at least 3 against both a white
# and a black background (annotations keep 7, which CAD programs draw black
# on white and white on black). The RGB values are the palette's.
CATEGORIES = [
    # name, ACI, RGB, what it holds
    ("boundary", 200, (191, 0, 255), "administrative boundaries (11xx)"),
    ("road", 1, (255, 0, 0), "roads and road facilities (21xx, 22xx)"),
    ("railway", 8, (128, 128, 128), "railways (23xx)"),
    ("building", 213, (165, 82, 165), "buildings and their symbols (30xx, 35xx)"),
    ("object", 134, (0, 127, 127), "small objects, slopes, fences, land use (41xx, 42xx, 61xx, 62xx)"),
    ("water", 150, (0, 127, 255), "water (51xx, 52xx)"),
    ("vegetation", 94, (0, 127, 0), "vegetation (63xx)"),
    ("contour", 42, (165, 124, 0), "contours (71xx); index contours stronger"),
    ("terrain", 23, (165, 103, 82), "cliffs, rocks, caves (72xx)"),
    ("control", 230, (255, 0, 127), "control points and spot heights (73xx)"),
    ("annotation", 7, (255, 255, 255), "annotations and indicator points (8xxx)"),
]
# Index contours are drawn stronger than the other contours.
CODE_COLOURS = {7101: (32, (165, 82, 0))}
# The replay draws every polyline CONTINUOUS, so every layer uses it.
LINETYPE = "CONTINUOUS"

LTYPES = """\
  0
TABLE
  2
LTYPE
 70
5
  0
LTYPE
  2
CONTINUOUS
 70
0
  3
Solid line
 72
65
 73
0
 40
0.000
  0
LTYPE
  2
CENTER1
 70
0
  3
Center ____ _ ____ _ ____
 72
65
 73
4
 40
7.000
 49
4.000
 49
-1.000
 49
1.000
 49
-1.000
  0
LTYPE
  2
PHANTOM1
 70
0
  3
Phantom ____ _ _ ____ _ _ ____
 72
65
 73
6
 40
9.000
 49
4.000
 49
-1.000
 49
1.000
 49
-1.000
 49
1.000
 49
-1.000
  0
LTYPE
  2
DASHED3
 70
0
  3
Dashed ___ ___ ___ ___
 72
65
 73
2
 40
4.000
 49
3.000
 49
-1.000
  0
LTYPE
  2
DASHED1
 70
0
  3
Dashed _ _ _ _ _ _ _ _
 72
65
 73
2
 40
2.000
 49
1.000
 49
-1.000
  0
ENDTAB
"""

# Two text styles. STANDARD, which TEXT entities use when they name no style,
# is the SHX pair that CAD programs with SHX big fonts know: txt for single-
# byte and bigfont.shx for two-byte characters. KST32B, which TEXT entities
# name with the converter's --layer-styles, is for the other readers:
# LibreCAD takes the font of an R12 text from the style's name (its own
# Japanese stroke font kst32b.lff), ezdxf's drawing add-on from the font
# name (the family IPAGothic of the IPA fonts), and SHX programs, which take
# a name without extension as an SHX file, replace the missing IPAGothic.shx
# by their alternate font and still draw two-byte characters from
# bigfont.shx.
STYLES = """\
  0
TABLE
  2
STYLE
 70
2
  0
STYLE
  2
STANDARD
 70
0
 40
0.000
 41
1.000
 50
0.000
 71
0
 42
2.500
  3
txt
  4
bigfont.shx
  0
STYLE
  2
KST32B
 70
0
 40
0.000
 41
1.000
 50
0.000
 71
0
 42
2.500
  3
IPAGothic
  4
bigfont.shx
  0
ENDTAB
"""

TAIL = """\
  0
ENDSEC
  0
SECTION
  2
ENTITIES
# Tables template of the DXF output, written by tools/codes/make_code_tables.py from tools/codes/codes.tsv. Everything up to this line is copied after the TABLES section head; this line and all below it never are.
"""


def read_table():
    names = {c[0] for c in CATEGORIES}
    rows = []
    with open(TABLE, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 4 or not fields[0].isdigit() or fields[1] not in names:
                sys.exit("%s:%d: expected code, category, name, gloss" % (TABLE, number))
            rows.append((int(fields[0]), fields[1], fields[2], fields[3]))
    codes = [r[0] for r in rows]
    if codes != sorted(set(codes)):
        sys.exit("%s: codes must be unique and in ascending order" % TABLE)
    return rows


def colour(code, category):
    if code in CODE_COLOURS:
        return CODE_COLOURS[code]
    for name, aci, rgb, _ in CATEGORIES:
        if name == category:
            return aci, rgb
    raise KeyError(category)


def template(rows):
    layers = ["  0", "TABLE", "  2", "LAYER", " 70", str(len(rows) + 1),
              "  0", "LAYER", "  2", "0", " 70", "0", " 62", "7", "  6", LINETYPE]
    for code, category, _, _ in rows:
        aci, _ = colour(code, category)
        layers += ["  0", "LAYER", "  2", "0-%4d" % code, " 70", "0", " 62", str(aci), "  6", LINETYPE]
    layers += ["  0", "ENDTAB"]
    text = LTYPES + "\n".join(layers) + "\n" + STYLES + TAIL
    return text.replace("\n", "\r\n").encode("ascii")


def cpp_table(rows):
    out = ["// Written by tools/codes/make_code_tables.py from tools/codes/codes.tsv; do not edit.",
           "// code, category, colour index, red, green, blue, Japanese name (UTF-8), English gloss"]
    for code, category, name, gloss in rows:
        aci, (r, g, b) = colour(code, category)
        out.append('{%d, CodeCategory::k%s, %d, %d, %d, %d, "%s", "%s"},' %
                   (code, category.capitalize(), aci, r, g, b, name, gloss.replace('"', '\\"')))
    return ("\n".join(out) + "\n").encode("utf-8")


def main():
    check = sys.argv[1:] == ["--check"]
    rows = read_table()
    stale = []
    for path, data in ((TEMPLATE, template(rows)), (CPP_TABLE, cpp_table(rows))):
        old = open(path, "rb").read() if os.path.exists(path) else None
        if old == data:
            continue
        if check:
            stale.append(os.path.relpath(path, ROOT))
        else:
            with open(path + ".new", "wb") as f:
                f.write(data)
            os.replace(path + ".new", path)
    if stale:
        print("out of date (run tools/codes/make_code_tables.py): " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
