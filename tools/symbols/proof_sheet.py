#!/usr/bin/python3
"""Draws every symbol of the compiled library into a proof sheet (PNG).

    /usr/bin/python3 tools/symbols/proof_sheet.py [--out docs/images/symbol-proof.png]

The strokes are read from data/Def/dmstidx.bin, dmhcode.bin and dmstrok.bin
exactly as the converter reads them (symbol count from the index size, codes
in order, records one after another; a negative point count is an empty
stroke); only the names come from the source data/symbols/symbols.txt. Each
cell's drawing area is 10 m square, drawn at the same scale; a grey cross marks the point's
true position, and a 2.5 m bar (1 mm at 1:2500) gives the scale. Needs
Debian's python3-matplotlib and the Noto CJK fonts for the names.
"""

import argparse
import os
import struct
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib import font_manager  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import compile_symbols  # noqa: E402


def read_library(folder):
    """[(code, [[(x, y), ...], ...])] as the converter loads the library."""
    with open(os.path.join(folder, "dmstidx.bin"), "rb") as f:
        count = len(f.read()) // 4
    with open(os.path.join(folder, "dmhcode.bin"), "rb") as f:
        codes = struct.unpack(f"<{count}h", f.read(2 * count))
    with open(os.path.join(folder, "dmstrok.bin"), "rb") as f:
        data = f.read()
    pos = 0
    symbols = []

    def take(fmt):
        nonlocal pos
        size = struct.calcsize(fmt)
        if pos + size > len(data):
            raise ValueError("dmstrok.bin ends inside a symbol")
        values = struct.unpack_from(fmt, data, pos)
        pos += size
        return values

    for code in codes:
        (stroke_count,) = take("<h")
        strokes = []
        for _ in range(max(0, stroke_count)):
            (point_count,) = take("<h")
            points = [take("<ff") for _ in range(max(0, point_count))]
            strokes.append(points)
        symbols.append((code, strokes))
    return symbols


def cjk_font():
    for font in font_manager.fontManager.ttflist:
        if font.name in ("Noto Sans CJK JP", "Noto Sans JP", "IPAexGothic", "IPAGothic"):
            return font_manager.FontProperties(fname=font.fname)
    return None


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--library", default=os.path.join(ROOT, "data", "Def"))
    parser.add_argument("--source", default=compile_symbols.DEFAULT_SOURCE)
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "images", "symbol-proof.png"))
    parser.add_argument("--columns", type=int, default=10)
    options = parser.parse_args(argv)

    names = {code: name for code, name, _ in compile_symbols.parse(options.source)}
    symbols = read_library(options.library)
    font = cjk_font()
    if font is not None:
        font.set_size(6.5)
    columns = options.columns
    rows = (len(symbols) + columns - 1) // columns
    cell = 10.0  # drawing area of a cell, metres
    label = 2.6  # room for the code and the name below it
    pitch = cell + label
    fig = plt.figure(figsize=(columns * 1.6, rows * 1.6 * pitch / cell + 0.5), dpi=120)
    ax = fig.add_axes([0.005, 0.005, 0.99, 0.99 - 0.5 / (rows * 1.6 * pitch / cell + 0.5)])
    ax.set_xlim(0, columns * cell)
    ax.set_ylim(-rows * pitch - 1.5, 0)
    ax.set_aspect("equal")
    ax.axis("off")
    fig.suptitle("Kelvorin map-symbol library: %d symbols; cells 10 m square, grey cross = true position, "
                 "bar 2.5 m = 1 mm at 1:2500" % len(symbols), fontsize=11, y=0.998)
    for i, (code, strokes) in enumerate(symbols):
        col, row = i % columns, i // columns
        left, top = col * cell, -row * pitch
        cx = left + cell / 2
        cy = top - cell * 0.58  # room above for symbols that stand on their point
        ax.add_patch(plt.Rectangle((left + 0.15, top - pitch + 0.15), cell - 0.3, pitch - 0.3, fill=False,
                                   edgecolor="#d8d8d8", linewidth=0.5))
        ax.plot([cx - 0.7, cx + 0.7], [cy, cy], color="#aaaaaa", linewidth=0.5)
        ax.plot([cx, cx], [cy - 0.7, cy + 0.7], color="#aaaaaa", linewidth=0.5)
        for stroke in strokes:
            if len(stroke) >= 2:
                ax.plot([cx + x for x, _ in stroke], [cy + y for _, y in stroke], color="black", linewidth=1.0,
                        solid_capstyle="round", solid_joinstyle="round")
        ax.text(cx, top - cell - 0.2, str(code), ha="center", va="center", fontsize=8, fontweight="bold")
        ax.text(cx, top - cell - 1.5, names.get(code, "?"), ha="center", va="center", fontproperties=font)
    bar_y = -rows * pitch - 0.8
    ax.plot([0.5, 3.0], [bar_y, bar_y], color="black", linewidth=1.5)
    os.makedirs(os.path.dirname(options.out), exist_ok=True)
    fig.savefig(options.out)
    print(f"proof_sheet: {len(symbols)} symbols drawn into {options.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
