#!/usr/bin/python3
"""End to end: what CAD and GIS users see of the sample sheets.

Usage: gis_test.py KELVORIN_CONVERT SOURCE_DIR

- The tables template: ezdxf's audit of the merged drawing is clean, every
  layer an entity names whose code is in tools/codes/codes.tsv is in the
  LAYER table with a colour other than 7 (annotations excepted), and with
  --layer-styles the entities take that colour (BYLAYER) and TEXT the style
  KST32B, while the file differs from the plain one in nothing else.

- Heights (--heights): on sheet 09LD352 the contours carry their values as
  elevation (ezdxf: the polyline's elevation and every vertex's z; GDAL:
  2.5D line strings) and the spot heights and control points their z, the
  tenth of their value, as their labels say.
- GeoPackages (--format gpkg, GDAL's Python bindings): mode 1 and mode 2
  give the CRS of zone IX (EPSG:6677, 2451 with --datum jgd2000), features
  per code equal to the entities per code of the DXF run, the same
  coordinates, closed and valid polygons, Z on contours with --heights, the
  Japanese texts of the DXF, the report's counts those of the DXF run; mode
  3, strokes and mixed zones in mode 2 are refused. Each layer's spatial
  index passes SQLite's rtreecheck, holds one box per feature around its
  envelope, and GDAL's window queries through it find what a scan finds
  (the merged sample and the merged large sheet), and a row inserted
  afterwards is indexed and counted; GDAL's GeoPackage validator passes the
  merged sample. An earlier GeoPackage
  stays as it was when mode 2 converts no sheet and when SIGTERM interrupts
  a run in mode 1 or 2, and no temporary file is left; the run ends within
  half a second of the signal, also when it comes while the merged file is
  finished.
- The GIS map: one label per annotation (as many as the sheets' E7
  elements, compared with the DXF of --join-annotations), the stored style
  setting labels vertically from `vertical`, polygons only from closed E1
  elements (a table of small sheets), `elevation` on every contour and
  height point with and without --heights, no `angle` on E5 points, each
  point code with a library symbol drawn by its SVG marker turned by
  `angle`, the dashed codes dashed, the attributes and the Japanese
  descriptions of layers and fields.
- Shapefiles (--format shp): a folder per sheet (DMmap1 in mode 2) with
  .prj and a .cpg of UTF-8, read back by ogrinfo with the Japanese intact
  and the CRS of the .prj; a user's own file in the folder stays.

Exit status 0 on success, 1 on failure, 77 when a reader is not installed.
"""
import base64
import collections
import json
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

import e2e_checks
from e2e_checks import fail, failures
from large_sheet import write_large_sheet

ezdxf = e2e_checks.require("ezdxf", "ezdxf", "python3-ezdxf")
ogr = e2e_checks.require("osgeo.ogr", "GDAL's Python bindings", "python3-gdal")
ogr.UseExceptions()

CONVERT, SOURCE_DIR = sys.argv[1], sys.argv[2]
DM_DIR = os.path.join(SOURCE_DIR, "examples", "DM")


# How long a run may take to stop after a signal, and what a process needs on
# top of that to end and be reaped on a busy machine (a sanitizer build on two
# cores, the time measured from this side of the pipe).
HONOURED_WITHIN = 0.5
SLACK = 0.5


def read_codes():
    codes = {}
    with open(os.path.join(SOURCE_DIR, "tools", "codes", "codes.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                code, category, name, _ = line.rstrip("\n").split("\t")
                codes[int(code)] = (category, name)
    return codes


def new_work(workdirs, template=True):
    """A new working directory with DM, DXF and Def, the template in Def."""
    work = tempfile.mkdtemp(prefix="kelvorin-gis-")
    workdirs.append(work)
    for folder in ("DM", "DXF", "Def"):
        os.mkdir(os.path.join(work, folder))
    if template:
        shutil.copy(os.path.join(SOURCE_DIR, "data", "Def", "dxfhdr.txt"), os.path.join(work, "Def"))
    return work


def convert(args, workdirs, symbols=False, with_stderr=False):
    work = new_work(workdirs)
    if symbols:
        for name in ("dmstidx.bin", "dmhcode.bin", "dmstrok.bin"):
            shutil.copy(os.path.join(SOURCE_DIR, "data", "Def", name), os.path.join(work, "Def"))
    for sample in sorted(os.listdir(DM_DIR)):
        shutil.copy(os.path.join(DM_DIR, sample), os.path.join(work, "DM"))
    run = subprocess.run([CONVERT, "-C", work] + args, capture_output=True, text=True)
    if run.returncode != 0:
        fail("kelvorin-convert %s: exit %d: %s" % (" ".join(args), run.returncode, run.stderr.strip()))
    return (work, run.stdout, run.stderr) if with_stderr else (work, run.stdout)


def check_layer_styles(workdirs):
    codes = read_codes()
    plain, _ = convert(["--mode", "2", "--declare-codepage"], workdirs)
    styled, _ = convert(["--mode", "2", "--declare-codepage", "--layer-styles"], workdirs)
    path = os.path.join(styled, "DXF", "DMmap1.dxf")
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    if auditor.has_errors:
        fail("ezdxf audit: %s" % "; ".join(str(e.message) for e in auditor.errors[:5]))
    layers = {layer.dxf.name: layer.dxf.color for layer in doc.layers}
    for code, (category, _) in codes.items():
        name = "0-%4d" % code
        if name not in layers:
            fail("layer %s is not in the LAYER table" % name)
        elif category != "annotation" and layers[name] == 7:
            fail("layer %s keeps colour 7" % name)
    used = set()
    for entity in doc.modelspace():
        used.add(entity.dxf.layer)
        if entity.dxftype() == "TEXT":
            if entity.dxf.style != "KST32B":
                fail("a TEXT has the style %s" % entity.dxf.style)
        elif entity.dxf.color != 256:
            fail("a %s has the colour %d, not BYLAYER" % (entity.dxftype(), entity.dxf.color))
            break
    unknown = sorted(l for l in used if int(l[2:]) in codes and l not in layers)
    if unknown:
        fail("entities on layers missing from the table: %s" % unknown)

    styled_bytes = open(path, "rb").read()
    expected = open(os.path.join(plain, "DXF", "DMmap1.dxf"), "rb").read()
    # The entities only: the LAYER table keeps its colours 7.
    at = expected.index(b"  2\r\nENTITIES\r\n")
    expected = expected[:at] + expected[at:].replace(b" 62\r\n7\r\n", b" 62\r\n256\r\n")
    expected = re.sub(rb"(  0\r\nTEXT\r\n  8\r\n[^\r]*\r\n)", rb"\1  7\r\nKST32B\r\n", expected)
    if styled_bytes != expected:
        fail("--layer-styles changes more than the colour and text style groups")


def dxf_entities(path):
    """Entities of a DXF by code: kind, coordinates (x, y[, z]) and text."""
    doc = ezdxf.readfile(path, encoding="cp932")
    out = collections.defaultdict(list)
    for e in doc.modelspace():
        code = int(e.dxf.layer[2:])
        if e.dxftype() == "POLYLINE":
            out[code].append(("line", [tuple(v.dxf.location) for v in e.vertices], e.dxf.elevation[2]))
        elif e.dxftype() == "POINT":
            out[code].append(("point", [tuple(e.dxf.location)], None))
        elif e.dxftype() == "TEXT":
            out[code].append(("text", [tuple(e.dxf.insert)], e.dxf.text))
    return out


def check_heights(workdirs):
    work, _ = convert(["--mode", "1", "--heights", "09LD352.SHI"], workdirs)
    path = os.path.join(work, "DXF", "09LD352.DXF")
    doc = ezdxf.readfile(path, encoding="cp932")
    if doc.audit().has_errors:
        fail("--heights: ezdxf audit reports errors")
    contours = collections.Counter()
    for e in doc.modelspace().query("POLYLINE"):
        code = int(e.dxf.layer[2:])
        z = e.dxf.elevation[2]
        if 7101 <= code <= 7107:
            contours[z] += 1
            if any(abs(v.dxf.location[2] - z) > 1e-9 for v in e.vertices):
                fail("--heights: a contour's vertices are not at its elevation %s" % z)
        elif z != 0 or any(v.dxf.location[2] != 0 for v in e.vertices):
            fail("--heights: a polyline of %d has a height" % code)
    if not {40.0, 50.0} <= set(contours):
        fail("--heights: the hill's contours 40 and 50 are missing: %s" % sorted(contours))
    heights = {}
    for e in doc.modelspace().query("POINT"):
        code = int(e.dxf.layer[2:])
        if 7301 <= code <= 7312:
            heights[(round(e.dxf.location[0]), round(e.dxf.location[1]))] = e.dxf.location[2]
    labels = [float(t.dxf.text) for t in doc.modelspace().query("TEXT") if t.dxf.layer == "0-8173"]
    if not heights or any(z <= 0 for z in heights.values()):
        fail("--heights: spot heights without z: %s" % heights)
    # The elevation annotations label the spot heights and the contours.
    if not set(labels) - set(contours) <= set(heights.values()):
        fail("--heights: labels %s are not the points' heights %s" % (labels, sorted(heights.values())))
    # GDAL reads the same as 2.5D geometry.
    ds = ogr.Open(path)
    zs = set()
    for feature in ds.GetLayer(0):
        geometry = feature.GetGeometryRef()
        if feature.GetField("Layer") == "0-7101":
            if not geometry.Is3D():
                fail("--heights: GDAL reads an index contour without Z")
            zs.add(geometry.GetZ(0))
    if 40.0 not in zs:
        fail("--heights: GDAL does not read the index contour at 40: %s" % sorted(zs))
    # And ogr2ogr hands them on as 2.5D geometry.
    run = subprocess.run(["ogr2ogr", "-f", "GeoJSON", "/vsistdout/", path, "-where", "Layer = '0-7101'"],
                         capture_output=True, text=True)
    try:
        features = json.loads(run.stdout)["features"]
    except ValueError:
        features = []
    if not features or any(len(point) != 3 for f in features for point in f["geometry"]["coordinates"]) or \
            40.0 not in {f["geometry"]["coordinates"][0][2] for f in features}:
        fail("--heights: ogr2ogr does not hand on the index contours in 2.5D: %s" % run.stderr.strip()[:200])


def gpkg_features(path):
    ds = ogr.Open(path)
    out = collections.defaultdict(list)
    srs = set()
    for i in range(ds.GetLayerCount()):
        layer = ds.GetLayer(i)
        if layer.GetName() == "layer_styles":
            if layer.GetFeatureCount() != ds.GetLayerCount() - 1:
                fail("%s: layer_styles holds %d styles for %d layers" % (path, layer.GetFeatureCount(),
                                                                          ds.GetLayerCount() - 1))
            continue
        srs.add(layer.GetSpatialRef().GetAuthorityCode(None))
        for feature in layer:
            g = feature.GetGeometryRef()
            code = feature.GetField("code")
            if g.GetGeometryName() == "POLYGON":
                if not g.IsValid():
                    fail("%s: an invalid polygon of %d" % (path, code))
                ring = g.GetGeometryRef(0)
                points = [ring.GetPoint(j) for j in range(ring.GetPointCount())]
                if points[0] != points[-1]:
                    fail("%s: an open ring of %d" % (path, code))
                out[code].append(("line", points, None))
            elif g.GetGeometryName() == "LINESTRING":
                out[code].append(("line", [g.GetPoint(j) for j in range(g.GetPointCount())], None))
            elif layer.GetName().endswith("_labels"):
                out[code].append(("text", [g.GetPoint(0)], feature.GetField("text")))
            else:
                out[code].append(("point", [g.GetPoint(0)], None))
    return out, srs


def validate_geopackage(path):
    """GDAL's GeoPackage validator (python3-gdal's samples, where installed)
    finds nothing to report: the file, its spatial indexes and its schema
    extension (gpkg_data_columns)."""
    try:
        from osgeo_utils.samples import validate_gpkg
    except ImportError:
        print("GDAL's validate_gpkg is not installed; the GeoPackage's validation skipped")
        return
    try:
        errors = validate_gpkg.check(path, abort_at_first_error=False, log_msg=False, warning_msg=False)
    except Exception as error:  # the validator raises on what it cannot go on after
        errors = [str(error)]
    if errors:
        fail("%s: GDAL's GeoPackage validator: %s" % (path, errors[:3]))


def check_spatial_index(path):
    """Each layer's R*Tree: whole by SQLite's own check, one entry per feature
    whose box holds the feature's envelope, and a window query through it
    (GDAL's spatial filter) finds the features a scan finds meeting the
    window."""
    db = sqlite3.connect(path)
    ds = ogr.Open(path)
    for (table,) in db.execute("SELECT table_name FROM gpkg_geometry_columns").fetchall():
        index = "rtree_%s_geom" % table
        check = db.execute("SELECT rtreecheck(?)", (index,)).fetchone()[0]
        boxes = {i: box for i, *box in db.execute('SELECT id, minx, maxx, miny, maxy FROM "%s"' % index)}
        layer = ds.GetLayerByName(table)
        geometries = {f.GetFID(): f.GetGeometryRef().Clone() for f in layer}
        envelopes = {fid: g.GetEnvelope() for fid, g in geometries.items()}
        if check != "ok" or boxes.keys() != envelopes.keys():
            fail("%s %s: spatial index %s, %d entries for %d features" % (path, table, check, len(boxes),
                                                                           len(envelopes)))
            continue
        held = [fid for fid, e in envelopes.items()
                if not (boxes[fid][0] <= e[0] and boxes[fid][1] >= e[1] and boxes[fid][2] <= e[2] and
                        boxes[fid][3] >= e[3])]
        if held:
            fail("%s %s: %d index boxes do not hold their features" % (path, table, len(held)))
        x0, x1 = min(e[0] for e in envelopes.values()), max(e[1] for e in envelopes.values())
        y0, y1 = min(e[2] for e in envelopes.values()), max(e[3] for e in envelopes.values())
        # Windows with an area, also where the layer's extent has none.
        dx, dy = max(x1 - x0, 1.0), max(y1 - y0, 1.0)
        for fx, fy in ((0.0, 0.0), (0.3, 0.6), (0.7, 0.2)):
            w = (x0 + fx * dx, x0 + (fx + 0.3) * dx, y0 + fy * dy, y0 + (fy + 0.3) * dy)
            window = ogr.CreateGeometryFromWkt("POLYGON ((%r %r, %r %r, %r %r, %r %r, %r %r))" % (
                w[0], w[2], w[1], w[2], w[1], w[3], w[0], w[3], w[0], w[2]))
            scan = {fid for fid, g in geometries.items() if g.Intersects(window)}
            layer.SetSpatialFilterRect(w[0], w[2], w[1], w[3])
            found = {f.GetFID() for f in layer}
            layer.SetSpatialFilter(None)
            if scan != found:
                fail("%s %s: the spatial index finds %d features in a window, a scan %d (%d missed)" %
                     (path, table, len(found), len(scan), len(scan - found)))
    db.close()
    ds = None
    # Later edits keep the index and the count: a row inserted by SQL
    # through GDAL (whose connection has the functions the triggers call)
    # is in the R*Tree, and gpkg_ogr_contents counts it.
    edited = path + ".edited.gpkg"
    shutil.copy(path, edited)
    ds = ogr.Open(edited, update=1)
    tables = [ds.GetLayer(i).GetName() for i in range(ds.GetLayerCount()) if ds.GetLayer(i).GetName() != "layer_styles"]
    for table in tables:
        ds.ExecuteSQL('INSERT INTO "%s" (geom, code) SELECT geom, code FROM "%s" WHERE fid = 1' % (table, table))
    ds = None
    db = sqlite3.connect(edited)
    for table in tables:
        rows = db.execute('SELECT count(*) FROM "%s"' % table).fetchone()[0]
        entries = db.execute('SELECT count(*) FROM "rtree_%s_geom"' % table).fetchone()[0]
        counted = db.execute("SELECT feature_count FROM gpkg_ogr_contents WHERE table_name = ?", (table,)).fetchone()[0]
        if not rows == entries == counted:
            fail("%s %s after an insert: %d rows, %d index entries, a count of %s" % (path, table, rows, entries, counted))
    db.close()
    os.remove(edited)


def join_texts(name, dxf, gpkg):
    """The DXF writes an annotation of more than 40 bytes as two TEXTs, the
    GIS output as one label: each label stands where its first TEXT stands
    and holds that TEXT's text and the next one's. Returns the DXF entities
    with the pieces joined, to compare with the labels."""
    joined = {}
    for code, features in dxf.items():
        texts = [f for f in features if f[0] == "text"]
        out = [f for f in features if f[0] != "text"]
        labels = {(round(p[0][0], 3), round(p[0][1], 3)): t for k, p, t in gpkg.get(code, []) if k == "text"}
        i = 0
        while i < len(texts):
            kind, points, text = texts[i]
            label = labels.get((round(points[0][0], 3), round(points[0][1], 3)))
            if label is not None and label != text and i + 1 < len(texts) and label == text + texts[i + 1][2]:
                out.append((kind, points, label))
                i += 2
                continue
            out.append(texts[i])
            i += 1
        joined[code] = out
    return joined


def same_features(name, dxf, gpkg):
    dxf = join_texts(name, dxf, gpkg)
    if {c: len(v) for c, v in dxf.items()} != {c: len(v) for c, v in gpkg.items()}:
        diff = {c: (len(gpkg.get(c, [])), len(dxf.get(c, []))) for c in set(dxf) | set(gpkg)
                if len(dxf.get(c, [])) != len(gpkg.get(c, []))}
        fail("%s: features per code (gpkg, dxf) differ: %s" % (name, sorted(diff.items())[:8]))
        return
    for code in dxf:
        a = sorted((k, [p[:2] for p in pts], t if k == "text" else None) for k, pts, t in dxf[code])
        b = []
        for k, pts, t in gpkg[code]:
            pts = [p[:2] for p in pts]
            b.append((k, pts, t if k == "text" else None))
        b.sort()
        for x, y in zip(a, b):
            # A ring is closed exactly; the DXF lists its points as read.
            xs, ys = x[1], y[1]
            if len(ys) == len(xs) + 1:
                ys = ys[:-1]
            if x[0] != y[0] or x[2] != y[2] or len(xs) != len(ys) or \
                    any(abs(p[0] - q[0]) > 0.0015 or abs(p[1] - q[1]) > 0.0015 for p, q in zip(xs, ys)):
                fail("%s: code %d: features differ from the DXF: %s / %s" % (name, code, str(x)[:120], str(y)[:120]))
                break


def check_geopackage(workdirs):
    reports = tempfile.mkdtemp(prefix="kelvorin-gis-")
    workdirs.append(reports)
    dxf_report, gpkg_report = os.path.join(reports, "dxf.json"), os.path.join(reports, "gpkg.json")
    dxf_work, _ = convert(["--mode", "2", "--report", dxf_report], workdirs)
    dxf = dxf_entities(os.path.join(dxf_work, "DXF", "DMmap1.dxf"))
    work, stdout, stderr = convert(["--mode", "2", "--format", "gpkg", "--report", gpkg_report], workdirs, with_stderr=True)
    # The same report, but for the output, its coordinate system and format.
    a, b = json.load(open(dxf_report)), json.load(open(gpkg_report))
    if [s["entities"] for s in a["sheets"]] != [s["entities"] for s in b["sheets"]]:
        fail("mode 2 gpkg: the report's entity counts differ from the DXF run's")
    if [s["crs"] for s in b["sheets"]] != [6677] * 4 or b["options"]["format"] != "gpkg" or \
            b["mergedDrawing"] != {"path": os.path.join("DXF", "DMmap1.gpkg"), "written": True}:
        fail("mode 2 gpkg: the report does not name the GeoPackage and its CRS: %s" % b["mergedDrawing"])
    # A notice: standard output holds the result lines alone.
    if "EPSG:6677" not in stderr or "EPSG" in stdout:
        fail("mode 2 gpkg: the EPSG code is not a notice on standard error: %s" % stderr)
    if sorted(os.listdir(os.path.join(work, "DXF"))) != ["DMmap1.gpkg"]:
        fail("mode 2 gpkg left %s" % os.listdir(os.path.join(work, "DXF")))
    gpkg, srs = gpkg_features(os.path.join(work, "DXF", "DMmap1.gpkg"))
    if srs != {"6677"}:
        fail("mode 2 gpkg: CRS %s, expected EPSG:6677" % srs)
    same_features("DMmap1.gpkg", dxf, gpkg)
    check_spatial_index(os.path.join(work, "DXF", "DMmap1.gpkg"))
    validate_geopackage(os.path.join(work, "DXF", "DMmap1.gpkg"))
    texts = [t for feats in gpkg.values() for k, _, t in feats if k == "text"]
    if "緑ケ丘小学校" not in texts:
        fail("mode 2 gpkg: the Japanese texts are not intact: %s" % texts[:5])

    per_sheet, _ = convert(["--mode", "1", "--format", "gpkg", "--datum", "jgd2000"], workdirs)
    dxf1, _ = convert(["--mode", "1"], workdirs)
    for sheet in ("09LD351", "09LD354"):
        gpkg, srs = gpkg_features(os.path.join(per_sheet, "DXF", sheet + ".gpkg"))
        if srs != {"2451"}:
            fail("%s.gpkg: CRS %s, expected EPSG:2451 (JGD2000 zone IX)" % (sheet, srs))
        same_features(sheet + ".gpkg", dxf_entities(os.path.join(dxf1, "DXF", sheet + ".DXF")), gpkg)

    heights, _ = convert(["--mode", "1", "--format", "gpkg", "--heights", "09LD352.SHI"], workdirs)
    ds = ogr.Open(os.path.join(heights, "DXF", "09LD352.gpkg"))
    zs = {f.GetGeometryRef().GetZ(0) for f in ds.GetLayerByName("contour_lines")}
    if not {40.0, 50.0} <= zs:
        fail("gpkg --heights: contours without their heights: %s" % sorted(zs))
    if not ds.GetLayerByName("control_points").GetGeomType() & 0x80000000:
        fail("gpkg --heights: control points without Z")

    # A target that cannot be replaced (a folder) fails the run and leaves no
    # temporary file; a link at the target is replaced, not followed.
    blocked, _ = convert(["--mode", "2", "--format", "gpkg"], workdirs)
    os.remove(os.path.join(blocked, "DXF", "DMmap1.gpkg"))
    os.mkdir(os.path.join(blocked, "DXF", "DMmap1.gpkg"))
    run = subprocess.run([CONVERT, "-C", blocked, "--mode", "2", "--format", "gpkg"], capture_output=True, text=True)
    if run.returncode != 1 or "DMmap1.gpkg" not in run.stderr or \
            sorted(os.listdir(os.path.join(blocked, "DXF"))) != ["DMmap1.gpkg"]:
        fail("an unreplaceable GeoPackage is not reported or leaves files: %d %s %s" %
             (run.returncode, run.stderr.strip(), os.listdir(os.path.join(blocked, "DXF"))))
    victim = os.path.join(blocked, "victim.txt")
    open(victim, "w").write("keep")
    for name in os.listdir(os.path.join(blocked, "DXF")):
        os.rmdir(os.path.join(blocked, "DXF", name))
    os.symlink(victim, os.path.join(blocked, "DXF", "09LD351.gpkg"))
    subprocess.run([CONVERT, "-C", blocked, "--format", "gpkg", "09LD351.SHI"], capture_output=True, text=True)
    if open(victim).read() != "keep" or os.path.islink(os.path.join(blocked, "DXF", "09LD351.gpkg")):
        fail("a link at a GeoPackage's place was followed")

    refused = new_work(workdirs, template=False)
    for sample in ("09LD351.SHI", "09LD352.SHI"):
        data = open(os.path.join(DM_DIR, sample), "rb").read()
        if sample == "09LD352.SHI":
            data = data[:2] + b"10" + data[4:]
            sample = "10LD352.SHI"
        open(os.path.join(refused, "DM", sample), "wb").write(data)
    run = subprocess.run([CONVERT, "-C", refused, "--mode", "2", "--format", "gpkg"], capture_output=True, text=True)
    if run.returncode != 2 or "09LD351.SHI" not in run.stderr or "10LD352.SHI" not in run.stderr:
        fail("mixed zones in mode 2 are not refused by name: %d %s" % (run.returncode, run.stderr))
    if os.listdir(os.path.join(refused, "DXF")):
        fail("a refused run wrote %s" % os.listdir(os.path.join(refused, "DXF")))
    run = subprocess.run([CONVERT, "-C", refused, "--mode", "3", "--format", "gpkg"], capture_output=True, text=True)
    if run.returncode != 2 or "mode 3" not in run.stderr:
        fail("mode 3 gpkg is not refused: %d %s" % (run.returncode, run.stderr))
    run = subprocess.run([CONVERT, "-C", refused, "--format", "gpkg", "--annotations", "strokes"],
                         capture_output=True, text=True)
    if run.returncode != 2 or "strokes" not in run.stderr or os.listdir(os.path.join(refused, "DXF")):
        fail("strokes with gpkg are not refused: %d %s" % (run.returncode, run.stderr))

    # kelvorin-convert maps no GDAL library: the GeoPackage output is the
    # converter in its private folder, found from kelvorin-convert's own
    # place. A copy elsewhere finds none and says so; a DXF run still works.
    ldd = subprocess.run(["ldd", CONVERT], capture_output=True, text=True)
    if ldd.returncode == 0 and "libgdal" in ldd.stdout:
        fail("kelvorin-convert links GDAL itself")
    alone = tempfile.mkdtemp(prefix="kelvorin-gis-")
    workdirs.append(alone)
    lonely = os.path.join(alone, "kelvorin-convert")
    shutil.copy(CONVERT, lonely)
    run = subprocess.run([lonely, "-C", refused, "--format", "gpkg", "09LD351.SHI"], capture_output=True, text=True)
    if run.returncode != 2 or "GeoPackage converter" not in run.stderr or "missing" not in run.stderr or \
            os.listdir(os.path.join(refused, "DXF")):
        fail("a missing GeoPackage converter is not reported: %d %s" % (run.returncode, run.stderr))
    shutil.copy(os.path.join(SOURCE_DIR, "data", "Def", "dxfhdr.txt"), os.path.join(refused, "Def"))
    run = subprocess.run([lonely, "-C", refused, "--quiet", "09LD351.SHI"], capture_output=True, text=True)
    if run.returncode != 0 or os.listdir(os.path.join(refused, "DXF")) != ["09LD351.DXF"]:
        fail("a kelvorin-convert without its GeoPackage converter does not convert to DXF: %d %s" %
             (run.returncode, run.stderr))


def symbol_codes():
    codes = set()
    with open(os.path.join(SOURCE_DIR, "data", "symbols", "symbols.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("symbol "):
                codes.add(int(line.split()[1]))
    return codes


def styles_of(ds):
    styles = {}
    for f in ds.GetLayerByName("layer_styles"):
        styles[f.GetField("f_table_name")] = f.GetField("styleQML")
    return styles


def category_symbol(qml, code):
    """The symbol XML a style draws a code with."""
    match = re.search(r'<category render="true" symbol="(\d+)" value="%d"' % code, qml)
    if match is None:
        return None
    at = qml.index('<symbol type="', qml.index("<symbols>"))
    for _ in range(int(match.group(1))):
        at = qml.index('<symbol type="', qml.index("</symbol>", at))
    return qml[at:qml.index("</symbol>", at)]


def dm_sheet(elements):
    """A small sheet: the sample's header records and the given elements."""
    lines = open(os.path.join(DM_DIR, "09LD351.SHI"), "rb").read().split(b"\r\n")
    first = next(i for i, line in enumerate(lines) if line.startswith(b"H "))
    return b"\r\n".join(lines[:first + 1] + elements) + b"\r\n"


def line_element(tag, code, serial, points):
    """An E1/E2 element of 2-field points (y, x in DM units)."""
    head = b"%s%04d%06d" % (tag, code, serial) + b" " * 8 + b"2" + b" " * 6 + b"%4d%4d" % (
        len(points), (len(points) + 5) // 6)
    records = [head]
    for i in range(0, len(points), 6):
        records.append(b"".join(b"%7d%7d" % (y, x) for y, x in points[i:i + 6]))
    return records


def check_gis_map(workdirs):
    codes = read_codes()
    work, _ = convert(["--mode", "2", "--format", "gpkg"], workdirs, symbols=True)
    ds = ogr.Open(os.path.join(work, "DXF", "DMmap1.gpkg"))
    styles = styles_of(ds)

    # With the styles that draw the library's symbols as well.
    validate_geopackage(os.path.join(work, "DXF", "DMmap1.gpkg"))

    # One label per annotation: as many as the sheets' E7 elements.
    e7 = sum(open(os.path.join(DM_DIR, n), "rb").read().count(b"\r\nE7") for n in os.listdir(DM_DIR))
    labels = list(ds.GetLayerByName("annotation_labels"))
    if len(labels) != e7:
        fail("gpkg: %d labels for %d annotations" % (len(labels), e7))
    if not any(f.GetField("vertical") == 1 for f in labels):
        fail("gpkg: no vertical label in the sample")
    if "TextOrientation" not in styles["annotation_labels"] or \
            "&quot;vertical&quot; = 1 THEN 'vertical'" not in styles["annotation_labels"]:
        fail("gpkg: the labels' style does not set them vertically from `vertical`")

    # The attributes, on every feature; the Japanese descriptions.
    titles = {"09LD351": "緑ケ丘一丁目"}
    described = set()
    columns = ds.ExecuteSQL("SELECT table_name, column_name, description FROM gpkg_data_columns")
    for row in columns:
        if row.GetField("description"):
            described.add((row.GetField("table_name"), row.GetField("column_name")))
    ds.ReleaseResultSet(columns)
    contents = ds.ExecuteSQL("SELECT table_name, description FROM gpkg_contents")
    descriptions = {row.GetField("table_name"): row.GetField("description") for row in contents}
    ds.ReleaseResultSet(contents)
    symbols = symbol_codes()
    for i in range(ds.GetLayerCount()):
        layer = ds.GetLayer(i)
        name = layer.GetName()
        if name == "layer_styles":
            continue
        if not descriptions.get(name) or not re.search("[ぁ-んァ-ン一-龥]", descriptions[name]):
            fail("gpkg: layer %s has no Japanese description: %r" % (name, descriptions.get(name)))
        definition = layer.GetLayerDefn()
        fields = [definition.GetFieldDefn(j).GetName() for j in range(definition.GetFieldCount())]
        for field in fields:
            if (name, field) not in described:
                fail("gpkg: %s.%s is not described in gpkg_data_columns" % (name, field))
        for field in ("code", "code_name", "element", "serial", "sheet", "sheet_title"):
            if field not in fields:
                fail("gpkg: layer %s has no field %s" % (name, field))
        bad = []
        for f in layer:
            code = f.GetField("code")
            element = f.GetField("element")
            if element not in ("E1", "E2", "E3", "E4", "E5", "E6", "E7") or not f.GetField("serial") or \
                    (code in codes and f.GetField("code_name") != codes[code][1]) or \
                    f.GetField("sheet_title") != titles.get(f.GetField("sheet"), f.GetField("sheet_title")) or \
                    not f.GetField("sheet_title"):
                bad.append(f.items())
            if name.endswith("_polygons") and element != "E1":
                bad.append(("a polygon of", element))
            if name.endswith("_points"):
                # Points without an angle in the DM (E5) have none.
                if (element == "E5") != (f.GetField("angle") is None):
                    bad.append(("angle", element, f.GetField("angle")))
            if (name == "contour_lines" or (name == "control_points" and 7301 <= code <= 7312)) and \
                    f.GetField("elevation") is None:
                bad.append(("no elevation", code))
        if bad:
            fail("gpkg: layer %s: %d features with wrong attributes: %s" % (name, len(bad), bad[:2]))
        # Each point code with a library symbol draws it, turned by angle;
        # the others are dots.
        if name.endswith("_points"):
            for code in set(int(c) for c in re.findall(r'<category render="true" symbol="\d+" value="(\d+)"',
                                                         styles[name])):
                symbol = category_symbol(styles[name], code)
                if code in symbols:
                    svg = re.search(r'value="base64:([A-Za-z0-9+/=]+)"', symbol or "")
                    if svg is None or not base64.b64decode(svg.group(1)).startswith(b"<svg") or \
                            "-coalesce(&quot;angle&quot;, 0)" not in symbol:
                        fail("gpkg: the style of %s draws no turned symbol for %d" % (name, code))
                elif symbol is None or "SimpleMarker" not in symbol:
                    fail("gpkg: the style of %s draws no dot for %d" % (name, code))
    # Dash patterns by code.
    for layer, code, dashed in (("road_lines", 2103, True), ("road_lines", 2101, False),
                                ("vegetation_lines", 6301, True), ("boundary_lines", 1106, True),
                                ("contour_lines", 7103, True), ("contour_lines", 7101, False)):
        symbol = category_symbol(styles.get(layer, ""), code)
        if symbol is None:
            fail("gpkg: the sample has no %d in %s" % (code, layer))
        elif ('name="use_custom_dash" value="1"' in symbol) != dashed:
            fail("gpkg: %d is %s in the style" % (code, "solid" if dashed else "dashed"))

    # Elevation with --heights too: the field equals Z.
    heights, _ = convert(["--mode", "1", "--format", "gpkg", "--heights", "09LD352.SHI"], workdirs)
    hs = ogr.Open(os.path.join(heights, "DXF", "09LD352.gpkg"))
    for name in ("contour_lines", "control_points"):
        for f in hs.GetLayerByName(name):
            g = f.GetGeometryRef()
            if f.GetField("elevation") is not None and abs(g.GetZ(0) - f.GetField("elevation")) > 1e-9:
                fail("gpkg --heights: %s elevation %s, Z %s" % (name, f.GetField("elevation"), g.GetZ(0)))

    # A temporary file never takes the name of another sheet's output.
    pair = new_work(workdirs)
    for name in ("A.SHI", "A.partial.SHI"):
        shutil.copy(os.path.join(DM_DIR, "09LD351.SHI"), os.path.join(pair, "DM", name))
    run = subprocess.run([CONVERT, "-C", pair, "--format", "gpkg", "--quiet"], capture_output=True, text=True)
    outputs = sorted(os.listdir(os.path.join(pair, "DXF")))
    opened = [ogr.Open(os.path.join(pair, "DXF", n)) for n in outputs]
    if run.returncode != 0 or outputs != ["A.gpkg", "A.partial.gpkg"] or \
            any(ds.GetLayerByName("annotation_labels").GetFeatureCount() != 12 for ds in opened):
        fail("gpkg: sheets A and A.partial give %s (exit %d %s)" % (outputs, run.returncode, run.stderr.strip()))

    # Areas only where the DM says area.
    square = [(0, 0), (0, 1000), (1000, 1000), (1000, 0), (0, 0)]
    for case, element, expected in (
            ("closed E2", line_element(b"E2", 2101, 1, square), "LINESTRING"),
            ("open E1", line_element(b"E1", 3101, 1, square[:4]), "LINESTRING"),
            ("self-crossing E1", line_element(b"E1", 3101, 1, [(0, 0), (1000, 1000), (0, 1000), (1000, 0), (0, 0)]),
             "LINESTRING"),
            ("closed E1", line_element(b"E1", 3101, 1, square), "POLYGON")):
        small = new_work(workdirs, template=False)
        open(os.path.join(small, "DM", "S.SHI"), "wb").write(dm_sheet(element))
        run = subprocess.run([CONVERT, "-C", small, "--format", "gpkg", "--quiet"], capture_output=True, text=True)
        kinds = []
        if run.returncode == 0:
            out = ogr.Open(os.path.join(small, "DXF", "S.gpkg"))
            kinds = [f.GetGeometryRef().GetGeometryName() for i in range(out.GetLayerCount())
                     if out.GetLayer(i).GetName() != "layer_styles" for f in out.GetLayer(i)]
        if kinds != [expected]:
            fail("gpkg: a %s gives %s (exit %d %s), not one %s" % (case, kinds, run.returncode, run.stderr.strip(),
                                                                   expected))
        if re.search(r"^(Warning|ERROR) \d+:", run.stderr, re.M):
            fail("gpkg: a %s lets GDAL's own message through: %s" % (case, run.stderr.strip()))

    # A title character that code page 932 lacks (JIS row 15, Shift JIS
    # 0x8840) is kept as "\\x88", as the run report shows it, not dropped.
    small = new_work(workdirs, template=False)
    sheet = dm_sheet(line_element(b"E2", 2101, 1, square[:2]))
    open(os.path.join(small, "DM", "S.SHI"), "wb").write(sheet.replace(b"NP%15V", b"/!%15V", 1))
    run = subprocess.run([CONVERT, "-C", small, "--format", "gpkg", "--quiet"], capture_output=True, text=True)
    titles = []
    if run.returncode == 0:
        out = ogr.Open(os.path.join(small, "DXF", "S.gpkg"))
        titles = [f.GetField("sheet_title") for f in out.GetLayerByName("road_lines")]
    if titles != ["\\x88@ケ丘一丁目"]:
        fail("gpkg: an unmapped title character gives %s (exit %d %s)" % (titles, run.returncode,
                                                                          run.stderr.strip()))


def check_shapefiles(workdirs):
    work, stdout = convert(["--mode", "1", "--format", "shp", "09LD351.SHI"], workdirs)
    folder = os.path.join(work, "DXF", "09LD351")
    if "09LD351.SHI -> " + os.path.join("DXF", "09LD351") not in stdout:
        fail("shp: the result line does not name the folder: %s" % stdout.strip())
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    layers = sorted(n[:-4] for n in names if n.endswith(".shp"))
    if not layers or any(layer + ext not in names for layer in layers for ext in (".shx", ".dbf", ".prj", ".cpg")):
        fail("shp: a layer's files are missing: %s" % names)
    for layer in layers:
        if open(os.path.join(folder, layer + ".cpg")).read().strip() != "UTF-8":
            fail("shp: %s.cpg does not say UTF-8" % layer)
        ds = ogr.Open(os.path.join(folder, layer + ".shp"))
        srs = ds.GetLayer(0).GetSpatialRef()
        srs.AutoIdentifyEPSG()
        if srs.GetAuthorityCode(None) != "6677":
            fail("shp: %s's .prj is not EPSG:6677: %s" % (layer, srs.GetAuthorityCode(None)))
        definition = ds.GetLayer(0).GetLayerDefn()
        fields = [definition.GetFieldDefn(j).GetName() for j in range(definition.GetFieldCount())]
        if any(len(f) > 10 for f in fields) or "sheet_ttl" not in fields or "code_name" not in fields:
            fail("shp: %s has the fields %s" % (layer, fields))
    # ogrinfo reads the Japanese without options.
    run = subprocess.run(["ogrinfo", "-al", "-q", os.path.join(folder, "annotation_labels.shp")], capture_output=True)
    text = run.stdout.decode("utf-8", "replace")
    if "緑ケ丘小学校" not in text or "緑ケ丘一丁目" not in text:
        fail("shp: ogrinfo does not read the Japanese: %s" % text[:300])
    # A re-run keeps the user's own file in the folder and leaves nothing
    # else; a stale layer of this output goes.
    open(os.path.join(folder, "notes.txt"), "w").write("mine")
    open(os.path.join(folder, "railway_points.dbf"), "w").write("stale")
    run = subprocess.run([CONVERT, "-C", work, "--format", "shp", "--quiet", "09LD351.SHI"], capture_output=True,
                         text=True)
    again = sorted(os.listdir(folder))
    if run.returncode != 0 or "notes.txt" not in again or open(os.path.join(folder, "notes.txt")).read() != "mine" or \
            "railway_points.dbf" in again or sorted(set(again) - {"notes.txt"}) != names or \
            os.listdir(os.path.join(work, "DXF")) != ["09LD351"]:
        fail("shp: a re-run gives %s, DXF %s (exit %d %s)" % (again, os.listdir(os.path.join(work, "DXF")),
                                                            run.returncode, run.stderr.strip()))
    # A link at the folder's place is replaced, never followed.
    outside = tempfile.mkdtemp(prefix="kelvorin-gis-")
    workdirs.append(outside)
    open(os.path.join(outside, "boundary_lines.shp"), "w").write("not ours to touch")
    shutil.rmtree(folder)
    os.symlink(outside, folder)
    run = subprocess.run([CONVERT, "-C", work, "--format", "shp", "--quiet", "09LD351.SHI"], capture_output=True,
                         text=True)
    if run.returncode != 0 or os.path.islink(folder) or os.listdir(outside) != ["boundary_lines.shp"] or \
            open(os.path.join(outside, "boundary_lines.shp")).read() != "not ours to touch":
        fail("shp: a link at the folder's place was followed: exit %d, %s" % (run.returncode, os.listdir(outside)))
    # A file of the user's at the folder's place fails the sheet and stays.
    blocker = os.path.join(work, "DXF", "09LD352")
    open(blocker, "w").write("mine")
    run = subprocess.run([CONVERT, "-C", work, "--format", "shp", "--quiet", "09LD352.SHI"], capture_output=True,
                         text=True)
    if run.returncode != 1 or "09LD352" not in run.stderr or open(blocker).read() != "mine" or \
            any(n.startswith(".") for n in os.listdir(os.path.join(work, "DXF"))):
        fail("shp: a file at the folder's place: exit %d, %s: %s" % (run.returncode, os.listdir(os.path.join(
            work, "DXF")), run.stderr.strip()))
    merged, _ = convert(["--mode", "2", "--format", "shp"], workdirs)
    if os.listdir(os.path.join(merged, "DXF")) != ["DMmap1"]:
        fail("shp mode 2: DXF holds %s" % os.listdir(os.path.join(merged, "DXF")))
    else:
        ds = ogr.Open(os.path.join(merged, "DXF", "DMmap1", "annotation_labels.shp"))
        sheets = {f.GetField("sheet") for f in ds.GetLayer(0)}
        if sheets != {"09LD351", "09LD352", "09LD353", "09LD354"}:
            fail("shp mode 2: the labels come from %s" % sheets)


def check_geopackage_keeps_earlier(workdirs):
    """An earlier GeoPackage stays as it was when a run writes none."""
    earlier = b"an earlier GeoPackage\n"

    # Mode 2 with no sheet converted: nothing is written, and it says so.
    work = new_work(workdirs)
    open(os.path.join(work, "DM", "BAD.SHI"), "wb").write(b"not a DM file\r\n")
    open(os.path.join(work, "DXF", "DMmap1.gpkg"), "wb").write(earlier)
    run = subprocess.run([CONVERT, "-C", work, "--mode", "2", "--format", "gpkg"], capture_output=True, text=True)
    if run.returncode != 1 or "no sheet converted; DXF/DMmap1.gpkg not written" not in run.stderr or \
            "merged drawing 0" in run.stdout or open(os.path.join(work, "DXF", "DMmap1.gpkg"), "rb").read() != earlier:
        fail("mode 2 gpkg with no sheet converted: %d %s %s" % (run.returncode, run.stdout.strip(), run.stderr.strip()))

    # Interrupted while the large sheet goes in: neither the merged file nor
    # the sheet's own file is replaced, and no temporary file stays.
    for mode, target in (("2", "DMmap1.gpkg"), ("1", "BIG.gpkg")):
        partial = "." + target + "~kelvorin-"
        work = new_work(workdirs)
        shutil.copy(os.path.join(DM_DIR, "09LD351.SHI"), os.path.join(work, "DM"))
        write_large_sheet(os.path.join(DM_DIR, "09LD351.SHI"), os.path.join(work, "DM", "BIG.SHI"), 400)
        open(os.path.join(work, "DXF", target), "wb").write(earlier)
        process = subprocess.Popen([CONVERT, "-C", work, "--mode", mode, "--format", "gpkg", "--jobs", "1"],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        deadline = time.time() + 30
        while time.time() < deadline and process.poll() is None and \
                not any(n.startswith(partial) for n in os.listdir(os.path.join(work, "DXF"))):
            time.sleep(0.005)
        process.send_signal(signal.SIGTERM)
        signalled = time.time()
        try:
            out, err = process.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            fail("mode %s gpkg: the interrupted run did not end" % mode)
            continue
        if process.returncode == 0:
            print("mode %s gpkg: the run ended before the signal; interruption not checked" % mode)
            continue
        took = time.time() - signalled
        left = sorted(os.listdir(os.path.join(work, "DXF")))
        if process.returncode != 143 or "interrupted by SIGTERM" not in err or \
                open(os.path.join(work, "DXF", target), "rb").read() != earlier or \
                any(n.startswith(".") for n in left):
            fail("mode %s gpkg interrupted: %d, %s: %s" % (mode, process.returncode, left, err.strip()))
        if took > HONOURED_WITHIN + SLACK:
            fail("mode %s gpkg: the run ended %.2f s after SIGTERM" % (mode, took))

    # SIGTERM or SIGINT while DMmap1.gpkg is finished, after the last sheet
    # went in: the signal is honoured within half a second, the earlier file
    # stays and the run says what finished. The signal comes at points
    # spread over the last part of a run timed before.
    work = new_work(workdirs)
    write_large_sheet(os.path.join(DM_DIR, "09LD351.SHI"), os.path.join(work, "DM", "BIG.SHI"), 80)
    command = [CONVERT, "-C", work, "--mode", "2", "--format", "gpkg", "--jobs", "1", "--quiet"]
    started = time.time()
    subprocess.run(command, capture_output=True)
    whole = time.time() - started
    check_spatial_index(os.path.join(work, "DXF", "DMmap1.gpkg"))
    honoured = 0
    slowest = 0.0
    for fraction, sig in ((0.75, signal.SIGTERM), (0.85, signal.SIGINT), (0.92, signal.SIGTERM), (0.97, signal.SIGINT)):
        open(os.path.join(work, "DXF", "DMmap1.gpkg"), "wb").write(earlier)
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        time.sleep(whole * fraction)
        process.send_signal(sig)
        signalled = time.time()
        out, err = process.communicate(timeout=60)
        took = time.time() - signalled
        # A run that finished before its signal: it ends with 0, or killed by
        # the signal once its handler is gone, after the summary and with the
        # new file in place.
        finished = open(os.path.join(work, "DXF", "DMmap1.gpkg"), "rb").read() != earlier
        if process.returncode == 0 or (process.returncode == -sig and "summary:" in err and finished):
            continue
        honoured += 1
        slowest = max(slowest, took)
        name = "SIGTERM" if sig == signal.SIGTERM else "SIGINT"
        if process.returncode != 128 + sig or "interrupted by %s: " % name not in err or took > HONOURED_WITHIN + SLACK or \
                open(os.path.join(work, "DXF", "DMmap1.gpkg"), "rb").read() != earlier or \
                os.listdir(os.path.join(work, "DXF")) != ["DMmap1.gpkg"]:
            fail("mode 2 gpkg, %s at %d%% of the run: exit %d after %.2f s, %s: %s" %
                 (name, fraction * 100, process.returncode, took, os.listdir(os.path.join(work, "DXF")),
                  err.strip()[-200:]))
    print("mode 2 gpkg: %d of 4 runs interrupted near their end, the slowest ending %.2f s after its signal" %
          (honoured, slowest))


def main():
    workdirs = []
    print("layer styles: the template's colours and the Japanese text style")
    check_layer_styles(workdirs)
    print("heights on 09LD352")
    check_heights(workdirs)
    help_text = subprocess.run([CONVERT, "--help"], capture_output=True, text=True).stdout
    if "--format" in help_text and ogr is not None:
        print("GeoPackages")
        probe = subprocess.run([CONVERT, "--format", "gpkg", "--list", "-C", DM_DIR + "/.."], capture_output=True, text=True)
        if "without it" in probe.stderr:
            print("kelvorin-convert was built without GDAL; GeoPackage checks skipped")
        else:
            check_geopackage(workdirs)
            check_geopackage_keeps_earlier(workdirs)
            print("the GIS map")
            check_gis_map(workdirs)
            print("Shapefiles")
            check_shapefiles(workdirs)
    for work in workdirs:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
