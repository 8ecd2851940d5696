#!/usr/bin/python3
"""End to end: DM sheets with annotations, one JIS-coded and one Shift JIS,
converted by kelvorin-convert and read back by ezdxf.

Usage: annotations_test.py KELVORIN_CONVERT SOURCE_DIR
Exit status 0 on success, 1 on failure, 77 when ezdxf is not installed.
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

import e2e_checks

ezdxf = e2e_checks.require("ezdxf", "ezdxf", "python3-ezdxf")

CONVERT, SOURCE_DIR = sys.argv[1], sys.argv[2]

# Sheet corners (plane coordinates) and the annotations of both sheets:
# code, character kind, text, DM position (y, x), angle, size, spacing.
LOWER_LEFT_X, LOWER_LEFT_Y = -8000.0, -40000.0
LONG_NAME = "東京都千代田区霞が関一丁目三番地国土交通省本庁舎前"  # 25 characters
ANNOTATIONS = [
    (8110, 1, "東京都", (150.0, 200.0), 0.0, 30, 0),
    (8115, 1, "一丁目", (100.0, 50.0), 0.0, 20, 5),
    (8131, 1, LONG_NAME, (10.0, 20.0), 0.0, 10, 2),
    (7311, 2, "43.8", (60.0, 70.0), 0.0, 12, 0),
]


def jis(text):
    # JIS X 0208 code points as two 7-bit bytes: EUC-JP without the high bits.
    return bytes(b & 0x7F for b in text.encode("euc-jp"))


def dm_sheet(name, encode):
    records = [
        b"  " + name.encode(),
        b"%7s%7s%7s%7s" % (b"-40000", b"-8000", b"-39700", b"-7600"),
        b"00",
        b"H ",
    ]
    for code, kind, text, (y, x), angle, size, spacing in ANNOTATIONS:
        data = encode(text) if kind == 1 else text.encode("ascii")
        count = len(data) // 2 if kind == 1 else len(data)
        element = bytearray(b" " * 56)
        element[0:2] = b"E7"
        element[2:6] = b"%4d" % code
        element[23:24] = b"%d" % kind
        element[27:35] = b"%4d%4d" % (count, 1)
        element[35:49] = b"%7.1f%7.1f" % (y, x)
        records.append(bytes(element))
        text_record = b"0%7.1f%5d%5d%2d" % (angle, size, spacing, 0) + data
        records.append(text_record + b" " * (84 - len(text_record)))
    return b"".join(r + b"\r\n" for r in records)


def expected_texts():
    """(layer, text, x, y) of every TEXT entity, in order."""
    result = []
    for code, kind, text, (y, x), angle, size, spacing in ANNOTATIONS:
        layer = "0-%4d" % (8173 if 7301 <= code <= 7319 else code)
        px, py = x + LOWER_LEFT_X, y + LOWER_LEFT_Y
        data = text.encode("cp932")
        if len(data) <= 40:
            result.append((layer, text, px, py))
            continue
        # The rest of a long text stands where its first character falls:
        # 20 two-byte characters at (size + spacing) / 4 each along the angle.
        d = 20.0 * (size + spacing) * 0.25
        a = math.radians(angle)
        result.append((layer, data[:40].decode("cp932"), px, py))
        result.append((layer, data[40:].decode("cp932"), px + d * math.cos(a), py + d * math.sin(a)))
    return result


def main():
    failures = []
    work = tempfile.mkdtemp(prefix="kelvorin-e2e-")
    try:
        for folder in ("DM", "DXF", "Def"):
            os.mkdir(os.path.join(work, folder))
        shutil.copy(os.path.join(SOURCE_DIR, "data", "Def", "dxfhdr.txt"), os.path.join(work, "Def"))
        sheets = [("09LD9001", "jis", jis), ("09LD9002", "sjis", lambda t: t.encode("cp932"))]
        for name, kanji, encode in sheets:
            with open(os.path.join(work, "DM", name + ".SHI"), "wb") as f:
                f.write(dm_sheet(name, encode))
            run = subprocess.run([CONVERT, "-C", work, "--kanji", kanji, name + ".SHI"],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                failures.append("%s: kelvorin-convert exit %d: %s%s" %
                                (name, run.returncode, run.stdout, run.stderr))
                continue
            path = os.path.join(work, "DXF", name + ".DXF")
            with open(path, "rb") as f:
                raw = f.read()
            for word in ("東京都", "一丁目"):
                if b"\r\n" + word.encode("cp932") + b"\r\n" not in raw:
                    failures.append("%s: the Shift JIS bytes of %s are not a DXF value line" % (name, word))

            doc = ezdxf.readfile(path, encoding="cp932")
            found = [(e.dxf.layer, e.dxf.text, e.dxf.insert.x, e.dxf.insert.y)
                     for e in doc.modelspace().query("TEXT")]
            expected = expected_texts()
            if len(found) != len(expected):
                failures.append("%s: %d TEXT entities, expected %d: %r" % (name, len(found), len(expected), found))
                continue
            for got, want in zip(found, expected):
                if got[:2] != want[:2] or abs(got[2] - want[2]) > 1e-6 or abs(got[3] - want[3]) > 1e-6:
                    failures.append("%s: TEXT %r, expected %r" % (name, got, want))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for failure in failures:
        print("FAIL", failure)
    if failures:
        return 1
    print("annotations read back from both sheets:", ", ".join(t for _, t, _, _ in expected_texts()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
