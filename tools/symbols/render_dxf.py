#!/usr/bin/python3
"""Renders a DXF drawing into a PNG with ezdxf's drawing add-on.

    /usr/bin/python3 tools/symbols/render_dxf.py DRAWING.DXF OUT.png [--size 12]
        [--window X0 Y0 X1 Y1 ...]

With --window (repeatable), the whole drawing is shown on top and each
window, in drawing coordinates, as a detail panel below it (framed on the
overview), so that symbols and text strokes can be read.

Meant for looking at drawings converted with line shapes (annotations and
symbols as LINE entities): everything is drawn black on white. Needs Debian's
python3-ezdxf and python3-matplotlib. The drawing's text is read as Shift JIS.
"""

import argparse
import sys

import ezdxf
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from ezdxf.addons.drawing import Frontend, RenderContext  # noqa: E402
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend  # noqa: E402
from ezdxf.addons.drawing.properties import LayoutProperties  # noqa: E402


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("drawing")
    parser.add_argument("out")
    parser.add_argument("--size", type=float, default=12.0, help="figure size in inches (default %(default)s)")
    parser.add_argument("--dpi", type=int, default=200)
    parser.add_argument("--title", default="")
    parser.add_argument("--window", type=float, nargs=4, action="append", default=[],
                        metavar=("X0", "Y0", "X1", "Y1"), help="detail panel in drawing coordinates")
    options = parser.parse_args(argv)

    doc = ezdxf.readfile(options.drawing, encoding="cp932")
    msp = doc.modelspace()
    windows = options.window
    panels = len(windows)
    height = options.size * (1.0 + (0.45 if panels else 0.0))
    fig = plt.figure(figsize=(options.size, height))
    top = 0.93 if options.title else 0.97
    overview_bottom = 0.33 if panels else 0.02
    overview = fig.add_axes([0.02, overview_bottom, 0.96, top - overview_bottom])
    axes = [overview]
    for i in range(panels):
        width = 0.96 / panels
        axes.append(fig.add_axes([0.02 + i * width + 0.005, 0.02, width - 0.01, 0.29]))
    for ax in axes:
        ax.set_aspect("equal")
        context = RenderContext(doc)
        layout = LayoutProperties.from_layout(msp)
        layout.set_colors("#ffffff", "#000000")
        Frontend(context, MatplotlibBackend(ax, adjust_figure=False)).draw_layout(msp, finalize=True,
                                                                                  layout_properties=layout)
    for i, (x0, y0, x1, y1) in enumerate(windows):
        ax = axes[i + 1]
        ax.set_xlim(x0, x1)
        ax.set_ylim(y0, y1)
        ax.axis("on")
        ax.set_xticks([])
        ax.set_yticks([])
        ax.set_title(f"detail {i + 1}: {x1 - x0:.0f} m x {y1 - y0:.0f} m", fontsize=9)
        overview.add_patch(plt.Rectangle((x0, y0), x1 - x0, y1 - y0, fill=False, edgecolor="red", linewidth=1.0))
        overview.text(x0, y1, f" {i + 1}", color="red", fontsize=9, va="bottom")
    if options.title:
        fig.suptitle(options.title, fontsize=12)
    fig.savefig(options.out, dpi=options.dpi, facecolor="white")
    counts = {}
    for entity in msp:
        counts[entity.dxftype()] = counts.get(entity.dxftype(), 0) + 1
    print("render_dxf: " + ", ".join(f"{n} {t}" for t, n in sorted(counts.items())) + f" -> {options.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
