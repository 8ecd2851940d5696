#!/usr/bin/python3
"""Writes the damaged DM sheets of the warning table, one per warning kind,
into this folder. Each sheet is the five header lines below and a few
element records; the comments say which record carries the damage (records
are counted as lines of the file from 1)."""
import os

HEADER = [
    "M 09LD1234",
    " -50000  -8000 -49700  -7600                500",
    "H record three",
    "X1second header",
    "H end of header",
]


def element(tag, code, dim=2, points=0, records=0, kind=" ", pos=None, value=None):
    """An element record: tag 1-2, code 3-6, dimension 21, kind 24, point count
    28-31, record count 32-35, position 36-49, value 50-56."""
    line = list(" " * 56)

    def put(first, text):
        line[first - 1:first - 1 + len(text)] = text

    put(1, tag)
    put(3, "%4d" % code)
    put(21, str(dim))
    put(24, kind)
    put(28, "%4d" % points)
    put(32, "%4d" % records)
    if pos is not None:
        put(36, "%7s%7s" % pos)
    if value is not None:
        put(50, "%7d" % value)
    return "".join(line).rstrip()


def coords(*values):
    return "".join("%7s" % v for v in values)


def text_record(text, size=20, spacing=2, vertical=0, angle="0.0"):
    return "%1d%7s%5d%5d%2d" % (vertical, angle, size, spacing, 0) + text


LINE = [element("E1", 2101, points=2, records=1), coords(10, 20, 30, 40)]

SHEETS = {
    # 7: the second coordinate record of the E1 is an E5 record: its count is too large.
    "element-cut-short": [element("E1", 2101, points=12, records=2), coords(*range(1, 13)),
                          element("E5", 7301, pos=(300, 400)), *LINE],
    # 6: a point count of -999; 8: point and record counts of 0.
    "count-not-positive": [element("E1", 2101, points=-999, records=1), coords(1, 2, 3, 4),
                           element("E1", 2102, points=0, records=0), *LINE],
    # 7: a field that holds no number; 9: a record cut short of its second point.
    "number-missing": [element("E1", 2101, points=2, records=1), coords(10, 20, "XXXX", 40),
                       element("E1", 2102, points=2, records=1), coords(10, 20)],
    # 7: a coordinate that reads as infinite.
    "number-infinite": [element("E1", 2101, points=2, records=1), coords(10, 20, "1e99999", 40), *LINE],
    # 6: an element record of 150 characters, read as two records.
    "line-too-long": [element("E1", 2101, points=2, records=1).ljust(150, "-"), coords(10, 20, 30, 40)],
    # 6: a tag E9 (passed over, its coordinate record with it).
    "unknown-tag": [element("E9", 2101, points=2, records=1), *LINE],
    # 6: a line of a single point (a polyline needs two).
    "line-single-point": [element("E1", 2101, points=1, records=1), coords(10, 20), *LINE],
    # 6: a circle through three points on one straight line.
    "arc-failed": [element("E3", 2110, points=3, records=1), coords(0, 0, 10, 10, 20, 20), *LINE],
    # 6: direction marks of five points, the fifth without a partner.
    "direction-unpaired": [element("E6", 6301, points=5, records=1), coords(0, 0, 0, 10, 20, 20, 10, 20, 40, 40)],
    # 6: a text of 10 characters whose record holds 16.
    "text-cut": [element("E7", 7101, points=10, records=1, kind="2", pos=(100, 200)),
                 text_record("ABCDEFGHIJKLMNOP")],
    # 6: a text whose record ends before its character count: its line feed is in the text.
    "text-char-replaced": [element("E7", 7101, points=10, records=1, kind="2", pos=(100, 200)),
                           text_record("ABCDE")],
    # 6: a two-byte text declared JIS whose bytes are Shift JIS.
    "kanji-code-suspect": [element("E7", 7101, points=2, records=1, kind="1", pos=(100, 200)),
                           text_record("\x82\xa0\x82\xa2")],
    # 6: a kind-2 text of 100 characters: its second entry holds 60 bytes, its record field 47.
    "entry-string-cut": [element("E7", 7101, points=100, records=2, kind="2", pos=(100, 200)),
                         text_record("A" * 64), " " * 20 + "B" * 36],
    # 6: 10 points declared, one record of 6: the intermediate entry is malformed.
    "entry-malformed": [element("E1", 2101, points=10, records=1), coords(*range(1, 13))],
    # 6: a two-byte text declared Shift JIS (converted with --kanji sjis) whose bytes are JIS.
    "kanji-code-declared-sjis": [element("E7", 7101, points=2, records=1, kind="1", pos=(100, 200)),
                                 text_record("\x30\x21\x30\x22")],
    # 6: a JIS text whose second character (row 15) has no glyph in the font.
    "glyph-missing": [element("E7", 7101, points=2, records=1, kind="1", pos=(100, 200)),
                      text_record("\x30\x21\x2f\x21")],
    # 6: a symbol of a code the library does not hold.
    "symbol-missing": [element("E5", 1111, pos=(300, 400))],
    # 6: the layer header record states 3 elements; the file ends after the first.
    "sheet-truncated": ["H 21     3", *LINE],
    # 6: the layer states 3 elements; the file ends inside the second one's
    # last record (11), before its last point and without a line end.
    "sheet-truncated-in-element": ["H 21     3", *LINE, element("E1", 2101, points=8, records=2),
                                   coords(*range(1, 13)), coords(13, 14, 15)],
}

# The header search ends at the first "H " record among the searched ones;
# here there is none, and the element among them is not converted.
SHEETS["no-header-record"] = None

here = os.path.dirname(os.path.abspath(__file__))
for name, body in SHEETS.items():
    if body is None:
        lines = HEADER[:2] + ["X record three", *LINE, "X4", "X5", "X6", *LINE]
    else:
        lines = HEADER + body
    data = "".join(line + "\r\n" for line in lines)
    if name == "sheet-truncated-in-element":
        data = data[:-2]  # cut: the last record has no line end
    data = data.encode("latin-1")
    with open(os.path.join(here, name + ".dm"), "wb") as f:
        f.write(data)
# 2: a corner field of record 2 that holds no number.
with open(os.path.join(here, "corner-missing.dm"), "wb") as f:
    f.write("".join(line + "\r\n" for line in [HEADER[0], HEADER[1].replace(" -8000", "   XXX")] + HEADER[2:] + LINE)
            .encode("latin-1"))
# A file without any line end.
with open(os.path.join(here, "no-line-ends.dm"), "wb") as f:
    f.write("".join(line.ljust(100) for line in HEADER[:2] + ["H", *LINE]).encode("latin-1"))
