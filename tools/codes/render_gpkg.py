#!/usr/bin/python3
"""Renders a GeoPackage of kelvorin-convert into a PNG with matplotlib, each
feature in the colour of its code's DXF layer (red, green, blue read from
src/dxf/ClassificationCodeTable.inc), labels in IPAGothic.

    /usr/bin/python3 tools/codes/render_gpkg.py DMmap1.gpkg OUT.png

Needs Debian's python3-gdal and python3-matplotlib.
"""
import os
import re
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from osgeo import ogr  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def colours():
    table = open(os.path.join(ROOT, "src", "dxf", "ClassificationCodeTable.inc"), encoding="utf-8").read()
    out = {}
    for m in re.finditer(r"\{(\d+), CodeCategory::k\w+, (\d+), (\d+), (\d+), (\d+),", table):
        aci, r, g, b = map(int, m.groups()[1:])
        out[int(m.group(1))] = (0, 0, 0) if aci == 7 else (r / 255, g / 255, b / 255)
    return out


def main(source, target):
    rgb = colours()
    ds = ogr.Open(source)
    fig = plt.figure(figsize=(10, 7.8))
    ax = fig.add_axes([0.01, 0.01, 0.98, 0.94])
    ax.set_aspect("equal")
    ax.axis("off")
    for i in range(ds.GetLayerCount()):
        layer = ds.GetLayer(i)
        if layer.GetName() == "layer_styles":
            continue
        for f in layer:
            g = f.GetGeometryRef()
            c = rgb.get(f.GetField("code"), (0.4, 0.4, 0.4))
            kind = g.GetGeometryName()
            if kind == "POLYGON":
                ring = g.GetGeometryRef(0)
                xs = [ring.GetX(j) for j in range(ring.GetPointCount())]
                ys = [ring.GetY(j) for j in range(ring.GetPointCount())]
                ax.fill(xs, ys, facecolor=c + (0.25,), edgecolor=c, linewidth=0.4)
            elif kind == "LINESTRING":
                ax.plot([g.GetX(j) for j in range(g.GetPointCount())],
                        [g.GetY(j) for j in range(g.GetPointCount())], color=c, linewidth=0.5)
            elif layer.GetName().endswith("_labels"):
                ax.text(g.GetX(), g.GetY(), f.GetField("text"), fontsize=4, fontfamily="IPAGothic",
                        rotation=f.GetField("angle"), color="black")
            else:
                ax.plot([g.GetX()], [g.GetY()], marker=".", markersize=1.5, color=c)
    srs = ds.GetLayer(0).GetSpatialRef()
    fig.suptitle("%s in EPSG:%s (%s)" % (os.path.basename(source), srs.GetAuthorityCode(None), srs.GetName()),
                 fontsize=11)
    fig.savefig(target, dpi=110, facecolor="white")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
