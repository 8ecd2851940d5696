#!/usr/bin/python3
"""Renders the same spots of the merged sample drawing without and with
--styled, in ezdxf's drawing add-on and in LibreCAD, into docs/images.

    /usr/bin/python3 tools/codes/render_styled.py [BUILD_DIR]

BUILD_DIR holds src/cli/kelvorin-convert (default build/release). "Without"
is the best drawing before --styled: --declare-codepage --layer-styles.
Writes docs/images/styled-ezdxf.png and docs/images/styled-librecad.png (a
row per spot: without on the left, with on the right) and
docs/images/styled-librecad-overview.png (the whole merged drawing with
--styled as LibreCAD prints it).

Needs python3-ezdxf, python3-matplotlib, python3-pil, librecad (its
dxf2pdf, run offscreen), poppler-utils (pdftoppm) and fonts-ipafont-gothic.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import ezdxf
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from ezdxf.addons.drawing import Frontend, RenderContext  # noqa: E402
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend  # noqa: E402
from ezdxf.addons.drawing.properties import LayoutProperties  # noqa: E402
from PIL import Image, ImageChops, ImageDraw  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Spots in plane coordinates (x0, y0, x1, y1): a temple and a cemetery among
# the supplementary contours, with the temple's vertical name; rice fields
# with their vegetation boundaries and footpaths; the long name of the
# development area.
SPOTS = [(-17080, -39600, -16760, -39380), (-19560, -41920, -19240, -41700), (-18740, -41300, -18420, -41080)]
VARIANTS = [("without --styled", ["--declare-codepage", "--layer-styles"]), ("with --styled", ["--styled"])]


def convert(build, work, args):
    for folder in ("DM", "DXF", "Def"):
        os.makedirs(os.path.join(work, folder), exist_ok=True)
    for name in os.listdir(os.path.join(ROOT, "examples", "DM")):
        shutil.copy(os.path.join(ROOT, "examples", "DM", name), os.path.join(work, "DM"))
    for name in os.listdir(os.path.join(ROOT, "data", "Def")):
        shutil.copy(os.path.join(ROOT, "data", "Def", name), os.path.join(work, "Def"))
    subprocess.run([os.path.join(build, "src", "cli", "kelvorin-convert"), "-C", work, "--mode", "2", "--quiet"]
                   + args, check=True)
    return os.path.join(work, "DXF", "DMmap1.dxf")


def ezdxf_panel(path, spot, out):
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    x0, y0, x1, y1 = spot
    fig = plt.figure(figsize=(6, 6 * (y1 - y0) / (x1 - x0)))
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_aspect("equal")
    context = RenderContext(doc)
    # ezdxf 0.18 resolves the layers before it reads the linetypes, so a
    # BYLAYER linetype draws solid; resolving them again gives the patterns.
    context.set_current_layout(msp)
    layout = LayoutProperties.from_layout(msp)
    layout.set_colors("#ffffff", "#000000")
    Frontend(context, MatplotlibBackend(ax, adjust_figure=False)).draw_layout(msp, finalize=True,
                                                                              layout_properties=layout)
    ax.set_xlim(x0, x1)
    ax.set_ylim(y0, y1)
    fig.savefig(out, dpi=120)
    plt.close(fig)


def librecad_panel(path, spot, work, out):
    """LibreCAD prints whole drawings: a copy keeps what lies in the spot."""
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    x0, y0, x1, y1 = spot

    def inside(p):
        return x0 <= p[0] <= x1 and y0 <= p[1] <= y1

    for e in list(msp):
        kind = e.dxftype()
        if kind == "POLYLINE":
            xs = [v.dxf.location[0] for v in e.vertices]
            ys = [v.dxf.location[1] for v in e.vertices]
            keep = bool(xs) and min(xs) <= x1 and max(xs) >= x0 and min(ys) <= y1 and max(ys) >= y0
        elif kind in ("TEXT", "INSERT"):
            keep = inside(e.dxf.insert)
        elif kind == "POINT":
            keep = inside(e.dxf.location)
        else:
            keep = inside(e.dxf.start)
        if not keep:
            msp.delete_entity(e)
    # A frame of the spot, so that every panel shows the same area.
    msp.add_polyline2d([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True, dxfattribs={"layer": "0"})
    doc.header["$EXTMIN"] = (x0, y0, 0)
    doc.header["$EXTMAX"] = (x1, y1, 0)
    crop = os.path.join(work, "spot.dxf")
    doc.saveas(crop)
    pdf_page(crop, work, out, "320x220", 220)
    # Lines that cross the spot are kept whole: the picture is cut to the
    # frame, the only black lines outside the spot's texts.
    page = Image.open(out).convert("RGB")
    channels = [c.point(lambda v: 255 if v < 70 else 0) for c in page.split()]
    dark = ImageChops.multiply(ImageChops.multiply(channels[0], channels[1]), channels[2])
    frame = page.crop(dark.getbbox())
    frame = frame.resize((720, round(720 * frame.height / frame.width)), Image.LANCZOS)
    frame.save(out)


def pdf_page(dxf, work, out, paper, resolution):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    subprocess.run(["librecad", "dxf2pdf", "-a", "-p", paper, os.path.basename(dxf)], cwd=os.path.dirname(dxf),
                   env=env, check=True, capture_output=True)
    pdf = dxf[:-4] + ".pdf"
    subprocess.run(["pdftoppm", "-r", str(resolution), "-singlefile", "-png", pdf, out[:-4]], check=True)


def grid(rows, titles, out):
    """Panels in rows, each row's panels side by side, with titles above."""
    images = [[Image.open(p).convert("RGB") for p in row] for row in rows]
    width = max(sum(im.width for im in row) + 10 * (len(row) - 1) for row in images)
    height = sum(max(im.height for im in row) for row in images) + 10 * (len(images) - 1) + 24
    sheet = Image.new("RGB", (width, height), "white")
    draw = ImageDraw.Draw(sheet)
    x = 0
    for title, im in zip(titles, images[0]):
        draw.text((x + 6, 5), title, fill="black")
        x += im.width + 10
    y = 24
    for row in images:
        x = 0
        for im in row:
            sheet.paste(im, (x, y))
            x += im.width + 10
        y += max(im.height for im in row) + 10
    sheet.save(out, optimize=True)


def main(argv):
    build = argv[0] if argv else os.path.join(ROOT, "build", "release")
    images = os.path.join(ROOT, "docs", "images")
    work = tempfile.mkdtemp(prefix="kelvorin-render-")
    try:
        drawings = [convert(build, os.path.join(work, str(i)), args) for i, (_, args) in enumerate(VARIANTS)]
        titles = [title for title, _ in VARIANTS]
        ez_rows, lc_rows = [], []
        for s, spot in enumerate(SPOTS):
            ez_row, lc_row = [], []
            for v, drawing in enumerate(drawings):
                ez = os.path.join(work, "ez-%d-%d.png" % (s, v))
                ezdxf_panel(drawing, spot, ez)
                ez_row.append(ez)
                lc_work = os.path.join(work, "lc-%d-%d" % (s, v))
                os.makedirs(lc_work)
                lc = os.path.join(work, "lc-%d-%d.png" % (s, v))
                librecad_panel(drawing, spot, lc_work, lc)
                lc_row.append(lc)
            ez_rows.append(ez_row)
            lc_rows.append(lc_row)
        grid(ez_rows, ["ezdxf, " + t for t in titles], os.path.join(images, "styled-ezdxf.png"))
        grid(lc_rows, ["LibreCAD, " + t for t in titles], os.path.join(images, "styled-librecad.png"))
        overview = os.path.join(work, "overview.png")
        pdf_page(drawings[1], os.path.dirname(drawings[1]), overview, "400x300", 90)
        shutil.copy(overview, os.path.join(images, "styled-librecad-overview.png"))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("docs/images/styled-ezdxf.png, styled-librecad.png, styled-librecad-overview.png")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
