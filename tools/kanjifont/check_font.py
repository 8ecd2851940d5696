#!/usr/bin/env python3
"""Checks the committed kanji stroke font: checksums against kstrok.sha256,
the index layout, every glyph record within kstrok.bin, and coverage.

Usage: tools/kanjifont/check_font.py [DIR]   (DIR defaults to data/Def)
Exits 0 when everything holds, 1 with a list of faults otherwise.
"""

import hashlib
import math
import os
import struct
import sys

FIRST, LAST = 0x2120, 0x7A20


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "Def")
    faults = []
    with open(os.path.join(folder, "kstidx.bin"), "rb") as f:
        index = f.read()
    with open(os.path.join(folder, "kstrok.bin"), "rb") as f:
        strokes = f.read()

    expected = {}
    with open(os.path.join(folder, "kstrok.sha256"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            digest, name = line.split()
            expected[name] = digest
    for name, data in (("kstidx.bin", index), ("kstrok.bin", strokes)):
        actual = hashlib.sha256(data).hexdigest()
        if expected.get(name) != actual:
            faults.append(f"{name}: sha256 {actual}, kstrok.sha256 says {expected.get(name)}")

    if len(index) != (LAST - FIRST + 1) * 4:
        faults.append(f"kstidx.bin holds {len(index)} bytes, not {(LAST - FIRST + 1) * 4}")
    rows = {}
    total_strokes = total_points = 0
    ends = set()
    for code in range(FIRST, LAST + 1):
        pos = (code - FIRST) * 4
        if pos + 4 > len(index):
            break
        (entry,) = struct.unpack_from("<i", index, pos)
        if entry < 0:
            continue
        row = (code >> 8) - 0x20
        rows[row] = rows.get(row, 0) + 1
        p = entry
        if p + 2 > len(strokes):
            faults.append(f"{code:04X}: offset {entry} past the end")
            continue
        (count,) = struct.unpack_from("<h", strokes, p)
        p += 2
        if count <= 0 and code != 0x2121:
            faults.append(f"{code:04X}: {count} strokes")
        for _ in range(max(count, 0)):
            if p + 2 > len(strokes):
                faults.append(f"{code:04X}: stroke header past the end")
                break
            (n,) = struct.unpack_from("<h", strokes, p)
            p += 2
            if n < 2 or n > 256:
                faults.append(f"{code:04X}: stroke of {n} points")
            if n < 0 or p + 2 * n > len(strokes):
                faults.append(f"{code:04X}: points past the end")
                break
            pts = [tuple(strokes[p + 2 * i:p + 2 * i + 2]) for i in range(n)]
            if any(math.dist(pts[i], pts[i + 1]) == 0 for i in range(n - 1)):
                faults.append(f"{code:04X}: repeated point")
            p += 2 * n
            total_strokes += 1
            total_points += n
        ends.add(p)

    verticals = sum(1 for c in range(0x2321, 0x232D) if struct.unpack_from("<i", index, (c - FIRST) * 4)[0] >= 0)
    jis = sum(v for r, v in rows.items() if 1 <= r <= 8 or 16 <= r <= 84) - verticals
    print(f"kstidx.bin {len(index)} bytes, kstrok.bin {len(strokes)} bytes")
    print(f"glyphs {sum(rows.values())}: JIS X 0208 rows 1-8 and 16-84 {jis}, row 13 {rows.get(13, 0)}, "
          f"row 89 {rows.get(89, 0)}, vertical forms in row 3 {verticals}")
    print(f"strokes {total_strokes}, points {total_points}")
    if jis != 6879:
        faults.append(f"{jis} glyphs in rows 1-8 and 16-84, not 6879")
    if max(ends, default=0) != len(strokes):
        faults.append("kstrok.bin holds bytes after its last glyph")
    for fault in faults:
        print("FAULT:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
