#!/usr/bin/python3
"""Renders a GeoPackage of kelvorin-convert with QGIS, every layer in the
default style that the GeoPackage's layer_styles table gives it: the
overview and, with --window, a detail below it.

    QT_QPA_PLATFORM=offscreen /usr/bin/python3 tools/codes/render_qgis.py DMmap1.gpkg OUT.png \
        [--window X0 Y0 X1 Y1]

Prints each layer's style as QGIS loaded it. Needs Debian's python3-qgis and
qgis-providers (not needed by the tests).
"""
import argparse
import os
import sys

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
from osgeo import ogr  # noqa: E402
from qgis.core import (QgsApplication, QgsMapRendererParallelJob, QgsMapSettings,  # noqa: E402
                       QgsRectangle, QgsVectorLayer)
from qgis.PyQt.QtCore import QSize  # noqa: E402
from qgis.PyQt.QtGui import QColor, QImage, QPainter  # noqa: E402


def render(layers, extent, size):
    settings = QgsMapSettings()
    settings.setLayers(list(reversed(layers)))
    settings.setDestinationCrs(layers[0].crs())
    settings.setExtent(extent)
    settings.setOutputSize(size)
    settings.setBackgroundColor(QColor("white"))
    job = QgsMapRendererParallelJob(settings)
    job.start()
    job.waitForFinished()
    return job.renderedImage()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("gpkg")
    parser.add_argument("out")
    parser.add_argument("--window", type=float, nargs=4, metavar=("X0", "Y0", "X1", "Y1"))
    options = parser.parse_args(argv)
    app = QgsApplication([], False)
    app.initQgis()
    ds = ogr.Open(options.gpkg)
    names = [ds.GetLayer(i).GetName() for i in range(ds.GetLayerCount())]
    layers = []
    for name in names:
        if name == "layer_styles":
            continue
        layer = QgsVectorLayer(options.gpkg + "|layername=" + name, name, "ogr")
        message, loaded = layer.loadDefaultStyle()
        renderer = layer.renderer()
        categories = len(renderer.categories()) if renderer.type() == "categorizedSymbol" else 0
        print("%-20s style %s: %s, %d codes%s" % (name, "loaded" if loaded else "NOT loaded (" + message + ")",
                                                  renderer.type(), categories,
                                                  ", labelled" if layer.labelsEnabled() else ""))
        layers.append(layer)
    extent = QgsRectangle(layers[0].extent())
    for layer in layers[1:]:
        extent.combineExtentWith(layer.extent())
    width = 1100
    overview = render(layers, extent, QSize(width, int(width * extent.height() / extent.width())))
    images = [overview]
    if options.window:
        x0, y0, x1, y1 = options.window
        images.append(render(layers, QgsRectangle(x0, y0, x1, y1), QSize(width, int(width * (y1 - y0) / (x1 - x0)))))
    out = QImage(width, sum(i.height() for i in images) + 10 * (len(images) - 1), QImage.Format_RGB32)
    out.fill(QColor("white"))
    painter = QPainter(out)
    top = 0
    for image in images:
        painter.drawImage(0, top, image)
        top += image.height() + 10
    painter.end()
    out.save(options.out)
    app.exitQgis()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
