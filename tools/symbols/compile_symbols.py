#!/usr/bin/env python3
"""Compiles the map-symbol source (data/symbols/symbols.txt) into the three
library files the converter reads: dmstidx.bin, dmhcode.bin and dmstrok.bin.

    python3 tools/symbols/compile_symbols.py            # writes data/Def/
    python3 tools/symbols/compile_symbols.py --check    # compares instead

Source format (UTF-8, '#' starts a comment, coordinates in metres at symbol
scale 1, x to the right and y up, relative to the point's position):

    symbol <code> <name>       starts a symbol; the name is free text
      line   x y x y ...         open polyline (at least two points)
      loop   x y x y ...         closed polyline (the first point is repeated)
      rect   x0 y0 x1 y1         rectangle
      circle cx cy r [n]         circle of n segments
      arc    cx cy r a0 a1 [n]   arc from angle a0 to a1 (degrees, either way)
      ellipse cx cy rx ry [n]    axis-parallel ellipse
      ngon   cx cy r k [rot]     regular k-gon, first corner at rot degrees
                                 (default 90: pointing up)
      gear   cx cy r0 r1 k       gear wheel outline with k teeth between radii
      dot    cx cy r             filled dot: concentric rings down to the centre
      shift  dx dy [s]           later primitives of this symbol are scaled by
                                 s about the origin, then moved by (dx, dy)
    end

Every primitive becomes one or more strokes of the compiled symbol; numbers
are rounded to 32-bit floats there, and the output depends on nothing but the
source, so the same source always gives the same bytes.
"""

import argparse
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DEFAULT_SOURCE = os.path.join(ROOT, "data", "symbols", "symbols.txt")
DEFAULT_OUT = os.path.join(ROOT, "data", "Def")
OUTPUT_NAMES = ("dmstidx.bin", "dmhcode.bin", "dmstrok.bin")
FALLBACK_CODE = 8199
MAX_COUNT = 32767


class SourceError(Exception):
    pass


def default_segments(r):
    if r < 0.5:
        return 12
    if r < 1.5:
        return 24
    return 36


def circle_points(cx, cy, rx, ry, n):
    pts = [(cx + rx * math.cos(2 * math.pi * i / n), cy + ry * math.sin(2 * math.pi * i / n)) for i in range(n)]
    return pts + [pts[0]]


def expand(op, args, where):
    """Strokes (lists of (x, y)) of one primitive."""

    def need(count, optional=0):
        if not (count <= len(args) <= count + optional):
            raise SourceError(f"{where}: '{op}' takes {count}" + (f" to {count + optional}" if optional else "")
                              + f" numbers, got {len(args)}")

    if op in ("line", "loop"):
        if len(args) % 2 or len(args) < 4:
            raise SourceError(f"{where}: '{op}' needs pairs of numbers, at least two points")
        pts = [(args[i], args[i + 1]) for i in range(0, len(args), 2)]
        if op == "loop":
            pts.append(pts[0])
        return [pts]
    if op == "rect":
        need(4)
        x0, y0, x1, y1 = args
        return [[(x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0)]]
    if op == "circle":
        need(3, 1)
        cx, cy, r = args[:3]
        n = int(args[3]) if len(args) > 3 else default_segments(r)
        return [circle_points(cx, cy, r, r, n)]
    if op == "ellipse":
        need(4, 1)
        cx, cy, rx, ry = args[:4]
        n = int(args[4]) if len(args) > 4 else default_segments(max(rx, ry))
        return [circle_points(cx, cy, rx, ry, n)]
    if op == "arc":
        need(5, 1)
        cx, cy, r, a0, a1 = args[:5]
        full = default_segments(r)
        n = int(args[5]) if len(args) > 5 else max(2, math.ceil(full * abs(a1 - a0) / 360))
        pts = []
        for i in range(n + 1):
            a = math.radians(a0 + (a1 - a0) * i / n)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        return [pts]
    if op == "ngon":
        need(4, 1)
        cx, cy, r, k = args[:4]
        rot = args[4] if len(args) > 4 else 90.0
        k = int(k)
        pts = [(cx + r * math.cos(math.radians(rot + 360 * i / k)), cy + r * math.sin(math.radians(rot + 360 * i / k)))
               for i in range(k)]
        return [pts + [pts[0]]]
    if op == "gear":
        need(5)
        cx, cy, r0, r1, k = args
        k = int(k)
        pts = []
        for i in range(k):
            base = 360 * i / k
            step = 360 / k
            for frac, r in ((0.0, r0), (0.2, r1), (0.5, r1), (0.7, r0)):
                a = math.radians(base + frac * step)
                pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        return [pts + [pts[0]]]
    if op == "dot":
        need(3)
        cx, cy, r = args
        strokes = []
        ring = r
        while ring > 0.06:
            strokes.append(circle_points(cx, cy, ring, ring, 12))
            ring -= 0.1
        strokes.append([(cx - 0.05, cy), (cx + 0.05, cy)])
        return strokes
    raise SourceError(f"{where}: unknown primitive '{op}'")


def parse(path):
    """[(code, name, strokes)] in source order."""
    symbols = []
    current = None
    transform = (0.0, 0.0, 1.0)
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            where = f"{os.path.basename(path)}:{number}"
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            op = words[0]
            if op == "symbol":
                if current is not None:
                    raise SourceError(f"{where}: 'symbol' inside symbol {current[0]} (missing 'end')")
                if len(words) < 3:
                    raise SourceError(f"{where}: 'symbol' needs a code and a name")
                try:
                    code = int(words[1])
                except ValueError:
                    raise SourceError(f"{where}: code '{words[1]}' is not a number") from None
                if not -32768 <= code <= 32767:
                    raise SourceError(f"{where}: code {code} does not fit 16 bits")
                current = (code, " ".join(words[2:]), [])
                transform = (0.0, 0.0, 1.0)
                continue
            if current is None:
                raise SourceError(f"{where}: '{op}' outside a symbol")
            if op == "end":
                if not current[2]:
                    raise SourceError(f"{where}: symbol {current[0]} draws nothing")
                symbols.append(current)
                current = None
                continue
            try:
                args = [float(w) for w in words[1:]]
            except ValueError:
                raise SourceError(f"{where}: '{line}' holds something that is not a number") from None
            if op == "shift":
                if len(args) not in (2, 3):
                    raise SourceError(f"{where}: 'shift' takes dx dy [scale]")
                transform = (args[0], args[1], args[2] if len(args) == 3 else 1.0)
                continue
            dx, dy, s = transform
            for stroke in expand(op, args, where):
                current[2].append([(dx + s * x, dy + s * y) for x, y in stroke])
    if current is not None:
        raise SourceError(f"{path}: symbol {current[0]} has no 'end'")
    seen = set()
    for code, _, strokes in symbols:
        if code in seen:
            raise SourceError(f"{path}: code {code} defined twice")
        seen.add(code)
        if len(strokes) > MAX_COUNT or any(len(s) > MAX_COUNT for s in strokes):
            raise SourceError(f"{path}: symbol {code} is too large")
    if FALLBACK_CODE not in seen:
        raise SourceError(f"{path}: the fallback symbol {FALLBACK_CODE} is missing")
    return symbols


def compile_library(symbols):
    """The bytes of dmstidx.bin, dmhcode.bin and dmstrok.bin."""
    index, codes, strokes = bytearray(), bytearray(), bytearray()
    for code, _, shape in symbols:
        index += struct.pack("<i", len(strokes))
        codes += struct.pack("<h", code)
        strokes += struct.pack("<h", len(shape))
        for stroke in shape:
            strokes += struct.pack("<h", len(stroke))
            for x, y in stroke:
                strokes += struct.pack("<ff", x, y)
    return bytes(index), bytes(codes), bytes(strokes)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", default=DEFAULT_SOURCE, help="symbol source (default: %(default)s)")
    parser.add_argument("--out", default=DEFAULT_OUT, help="folder for the library files (default: %(default)s)")
    parser.add_argument("--check", action="store_true", help="compare with the files in --out, write nothing")
    parser.add_argument("--list", action="store_true", help="print code, name and stroke count of every symbol")
    options = parser.parse_args(argv)
    try:
        symbols = parse(options.source)
    except (OSError, SourceError) as error:
        print(f"compile_symbols: {error}", file=sys.stderr)
        return 2
    if options.list:
        for code, name, shape in symbols:
            print(f"{code}\t{name}\t{len(shape)}")
        return 0
    outputs = dict(zip(OUTPUT_NAMES, compile_library(symbols)))
    if options.check:
        stale = []
        for name, data in outputs.items():
            try:
                with open(os.path.join(options.out, name), "rb") as f:
                    if f.read() != data:
                        stale.append(name)
            except OSError:
                stale.append(name)
        if stale:
            print("compile_symbols: out of date with the source: " + ", ".join(stale), file=sys.stderr)
            return 1
        print(f"compile_symbols: {len(symbols)} symbols, library files up to date")
        return 0
    os.makedirs(options.out, exist_ok=True)
    for name, data in outputs.items():
        with open(os.path.join(options.out, name), "wb") as f:
            f.write(data)
    print(f"compile_symbols: {len(symbols)} symbols, {len(outputs['dmstrok.bin'])} bytes of strokes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
