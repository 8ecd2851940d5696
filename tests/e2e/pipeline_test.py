#!/usr/bin/python3
"""End to end: the sample sheets converted by kelvorin-convert in every mode,
then read back by two real DXF readers, ezdxf and GDAL's ogrinfo.

Usage: pipeline_test.py KELVORIN_CONVERT SOURCE_DIR

For every DXF file written: ezdxf reads it as cp932 and its audit reports no
error; every linetype an entity names is in the LTYPE table; ogrinfo reads
every entity with its layer; the entities by type and layer are what the DM
files hold, counted here from the DM records themselves; the header extents
are the sheet's corners (the union of all sheets for the merged drawing,
the corner-relative frame in mode 3) and every vertex lies inside them.
With --declare-codepage both readers find the Shift JIS text unaided and the
file differs from the plain one only by the two header variables.

Exit status 0 on success, 1 on failure, 77 when a reader is not installed.
"""
import collections
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import e2e_checks
from e2e_checks import fail, failures

ezdxf = e2e_checks.require("ezdxf", "ezdxf", "python3-ezdxf")
OGRINFO = e2e_checks.require_program("ogrinfo", "gdal-bin")

CONVERT, SOURCE_DIR = sys.argv[1], sys.argv[2]
SAMPLES = sorted(glob.glob(os.path.join(SOURCE_DIR, "examples", "DM", "*.SHI")))
TEMPLATE = os.path.join(SOURCE_DIR, "data", "Def", "dxfhdr.txt")
STROKE_FILES = ["kstidx.bin", "kstrok.bin", "dmstidx.bin", "dmhcode.bin", "dmstrok.bin"]
# Vertices are written with three decimals.
TOLERANCE = 0.0015

def layer(code):
    return "0-%4d" % code


def number(field):
    field = field.strip()
    return int(field) if field else 0


def read_dm(path):
    """Entities a DM file should give, by (type, layer), and its extents
    (min x, min y, max x, max y) with x the easting and y the northing."""
    records = open(path, "rb").read().split(b"\r\n")
    second = records[1]
    extents = (number(second[7:14]), number(second[0:7]), number(second[21:28]), number(second[14:21]))
    counts = collections.Counter()
    i = 0
    while i < len(records):
        record = records[i]
        i += 1
        tag = record[0:2]
        if tag not in (b"E1", b"E2", b"E3", b"E4", b"E5", b"E6", b"E7", b"E8"):
            continue
        code = number(record[2:6])
        points = number(record[27:31])
        i += number(record[31:35])
        if tag in (b"E1", b"E2"):
            if points >= 2:
                counts["POLYLINE", layer(code)] += 1
        elif tag in (b"E3", b"E4"):
            counts["POLYLINE", layer(code)] += 1
        elif tag == b"E5":
            counts["POINT", layer(code)] += 1
        elif tag == b"E6":
            counts["POINT", layer(code)] += min(points, 512) // 2
        elif tag == b"E7":
            size = 2 * points if record[23:24] == b"1" else points
            if 7301 <= code <= 7319:
                code = 8173
            # A text of more than 40 bytes is written in two pieces.
            counts["TEXT", layer(code)] += 1 if size <= 40 else 2
    return counts, extents


def union(extents):
    return (min(e[0] for e in extents), min(e[1] for e in extents),
            max(e[2] for e in extents), max(e[3] for e in extents))


def ezdxf_check(path, expected_counts, expected_extents, strokes=False):
    name = os.path.basename(path)
    try:
        doc = ezdxf.readfile(path, encoding="cp932")
    except Exception as error:  # any read failure is a test failure
        fail("%s: ezdxf cannot read it: %s" % (name, error))
        return
    auditor = doc.audit()
    if auditor.has_errors:
        fail("%s: ezdxf audit: %s" % (name, "; ".join(str(e.message) for e in auditor.errors[:5])))

    counts = collections.Counter()
    linetypes = {lt.dxf.name.upper() for lt in doc.linetypes}
    xs, ys = [], []
    for entity in doc.modelspace():
        kind = entity.dxftype()
        counts[kind, entity.dxf.layer] += 1
        if entity.dxf.hasattr("linetype") and entity.dxf.linetype.upper() not in linetypes | {"BYLAYER", "BYBLOCK"}:
            fail("%s: %s names the linetype %s, which the LTYPE table lacks" % (name, kind, entity.dxf.linetype))
        if kind == "POLYLINE":
            for vertex in entity.vertices:
                xs.append(vertex.dxf.location.x)
                ys.append(vertex.dxf.location.y)
        elif kind == "TEXT":
            if "\ufffd" in entity.dxf.text:
                fail("%s: a TEXT is not valid Shift JIS: %r" % (name, entity.dxf.text))
        elif kind == "POINT":
            xs.append(entity.dxf.location.x)
            ys.append(entity.dxf.location.y)

    if strokes:
        # Annotations and symbols become LINE strokes on the layers of the
        # texts and points; polylines are unchanged.
        stroke_layers = {l for (k, l) in counts if k == "LINE"}
        allowed = {l for (k, l) in expected_counts if k in ("TEXT", "POINT")}
        if counts["LINE", layer(8110)] == 0 and counts["LINE", layer(8115)] == 0:
            fail("%s: no annotation strokes" % name)
        if not stroke_layers <= allowed:
            fail("%s: strokes on unexpected layers %s" % (name, sorted(stroke_layers - allowed)))
        expected_counts = collections.Counter({k: v for k, v in expected_counts.items() if k[0] == "POLYLINE"})
        counts = collections.Counter({k: v for k, v in counts.items() if k[0] != "LINE"})
    if counts != expected_counts:
        diff = {k: (counts[k], expected_counts[k]) for k in set(counts) | set(expected_counts)
                if counts[k] != expected_counts[k]}
        fail("%s: ezdxf entities (found, expected) differ: %s" % (name, sorted(diff.items())[:8]))

    low, high = doc.header["$EXTMIN"], doc.header["$EXTMAX"]
    found = (low[0], low[1], high[0], high[1])
    if any(abs(a - b) > TOLERANCE for a, b in zip(found, expected_extents)):
        fail("%s: extents %s, expected %s" % (name, found, expected_extents))
    if xs and (min(xs) < found[0] - TOLERANCE or max(xs) > found[2] + TOLERANCE or
               min(ys) < found[1] - TOLERANCE or max(ys) > found[3] + TOLERANCE):
        fail("%s: vertices beyond the extents: %s" % (name, (min(xs), min(ys), max(xs), max(ys))))


def ogrinfo_check(path, expected_counts, strokes=False):
    name = os.path.basename(path)
    run = subprocess.run([OGRINFO, "--config", "DXF_ENCODING", "CP932", "-ro", "-al", "-q", path],
                         capture_output=True, text=True, encoding="utf-8", errors="replace")
    if run.returncode != 0 or "ERROR" in run.stderr:
        fail("%s: ogrinfo failed: %s" % (name, run.stderr.strip()[:300]))
        return
    counts = collections.Counter()
    feature = None

    def finish():
        if feature is None:
            return
        if feature["layer"] is None:
            fail("%s: ogrinfo feature without layer" % name)
        counts[feature["kind"], feature["layer"]] += 1

    for line in run.stdout.splitlines():
        if line.startswith("OGRFeature("):
            finish()
            feature = {"layer": None, "kind": None}
        elif feature is None:
            continue
        elif line.startswith("  Layer (String) = "):
            feature["layer"] = line[len("  Layer (String) = "):]
        elif line.startswith("  Text (String) = "):
            feature["kind"] = "TEXT"
        elif feature["kind"] is None and line.startswith("  POINT"):
            feature["kind"] = "POINT"
        elif feature["kind"] is None and line.startswith(("  LINESTRING", "  POLYGON")):
            feature["kind"] = "LINEAR"
    finish()

    expected = collections.Counter()
    for (kind, layer_name), count in expected_counts.items():
        if strokes and kind != "POLYLINE":
            continue
        expected["LINEAR" if kind == "POLYLINE" else kind, layer_name] += count
    if strokes:
        # LINE strokes are linear features too; compare the polylines' layers only.
        counts = collections.Counter({k: v for k, v in counts.items() if k in expected})
        if any(counts[k] < v for k, v in expected.items()):
            fail("%s: ogrinfo finds fewer linear features than polylines" % name)
        return
    if counts != expected:
        diff = {k: (counts[k], expected[k]) for k in set(counts) | set(expected) if counts[k] != expected[k]}
        fail("%s: ogrinfo features (found, expected) differ: %s" % (name, sorted(diff.items())[:8]))


def ezdxf_texts(path, encoding=None):
    doc = ezdxf.readfile(path, encoding=encoding) if encoding else ezdxf.readfile(path)
    return doc.encoding, [t.dxf.text for t in doc.modelspace().query("TEXT")]


def ogrinfo_texts(path, declare_encoding):
    config = ["--config", "DXF_ENCODING", "CP932"] if declare_encoding else []
    run = subprocess.run([OGRINFO] + config + ["-ro", "-al", "-q", path],
                         capture_output=True, text=True, encoding="utf-8", errors="replace")
    return [line.split(" = ", 1)[1] for line in run.stdout.splitlines() if line.startswith("  Text (String) = ")]


def convert(args, strokes=False):
    """Runs kelvorin-convert in a fresh working directory; returns it."""
    work = tempfile.mkdtemp(prefix="kelvorin-e2e-")
    for folder in ("DM", "DXF", "Def"):
        os.mkdir(os.path.join(work, folder))
    for sample in SAMPLES:
        shutil.copy(sample, os.path.join(work, "DM"))
    shutil.copy(TEMPLATE, os.path.join(work, "Def"))
    if strokes:
        for stroke_file in STROKE_FILES:
            shutil.copy(os.path.join(SOURCE_DIR, "data", "Def", stroke_file), os.path.join(work, "Def"))
    run = subprocess.run([CONVERT, "-C", work] + args, capture_output=True, text=True)
    if run.returncode != 0:
        fail("kelvorin-convert %s: exit %d: %s" % (" ".join(args), run.returncode, run.stderr.strip()))
    left = sorted(set(os.listdir(work)) - {"DM", "DXF", "Def"})
    if left:
        fail("kelvorin-convert %s left %s behind" % (" ".join(args), left))
    return work


def base(sample):
    return os.path.splitext(os.path.basename(sample))[0]


def main():
    if not SAMPLES:
        print("no sample sheets in examples/DM")
        return 1
    sheets = {base(s): read_dm(s) for s in SAMPLES}
    workdirs = []

    print("mode 1: one DXF per sheet")
    work = convert(["--mode", "1"])
    workdirs.append(work)
    for sheet, (counts, extents) in sheets.items():
        path = os.path.join(work, "DXF", sheet + ".DXF")
        ezdxf_check(path, counts, extents)
        ogrinfo_check(path, counts)

    print("mode 1 with the code page declared: readers decode the text unaided")
    declared = convert(["--mode", "1", "--declare-codepage"])
    workdirs.append(declared)
    for sheet, (counts, extents) in sheets.items():
        plain_path = os.path.join(work, "DXF", sheet + ".DXF")
        path = os.path.join(declared, "DXF", sheet + ".DXF")
        ezdxf_check(path, counts, extents)
        encoding, texts = ezdxf_texts(path)
        if encoding != "cp932" or texts != ezdxf_texts(plain_path, "cp932")[1]:
            fail("%s: ezdxf without an encoding reads %s and other texts" % (sheet, encoding))
        if ogrinfo_texts(path, False) != ogrinfo_texts(plain_path, True):
            fail("%s: ogrinfo without DXF_ENCODING reads other texts" % sheet)
        with open(path, "rb") as declared_file, open(plain_path, "rb") as plain_file:
            head = b"  0\r\nSECTION\r\n  2\r\nHEADER\r\n"
            codepage = b"  9\r\n$ACADVER\r\n  1\r\nAC1009\r\n  9\r\n$DWGCODEPAGE\r\n  3\r\nANSI_932\r\n"
            plain = plain_file.read()
            if declared_file.read() != head + codepage + plain[len(head):]:
                fail("%s: declaring the code page changes more than the two header variables" % sheet)

    print("mode 2: all sheets in DMmap1.dxf")
    work = convert(["--mode", "2"])
    workdirs.append(work)
    merged = sum((counts for counts, _ in sheets.values()), collections.Counter())
    path = os.path.join(work, "DXF", "DMmap1.dxf")
    ezdxf_check(path, merged, union([extents for _, extents in sheets.values()]))
    ogrinfo_check(path, merged)
    if os.listdir(os.path.join(work, "DXF")) != ["DMmap1.dxf"]:
        fail("mode 2 left more than DMmap1.dxf: %s" % os.listdir(os.path.join(work, "DXF")))

    for scale in (None, 500):
        print("mode 3: relative to the lower-left corner" + (" at 1:%d" % scale if scale else ""))
        work = convert(["--mode", "3"] + (["--scale", str(scale)] if scale else []))
        workdirs.append(work)
        factor = 1000.0 / scale if scale else 1.0
        for sheet, (counts, (x0, y0, x1, y1)) in sheets.items():
            path = os.path.join(work, "DXF", sheet + ".DXF")
            ezdxf_check(path, counts, (0.0, 0.0, (x1 - x0) * factor, (y1 - y0) * factor))
            ogrinfo_check(path, counts)

    print("mode 1 with annotations and symbols as strokes")
    work = convert(["--mode", "1", "--annotations", "strokes", "--symbols", "strokes"], strokes=True)
    workdirs.append(work)
    for sheet, (counts, extents) in sheets.items():
        path = os.path.join(work, "DXF", sheet + ".DXF")
        ezdxf_check(path, counts, extents, strokes=True)
        ogrinfo_check(path, counts, strokes=True)

    for work in workdirs:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("all checks passed for %d sheets" % len(sheets))
    return 0


if __name__ == "__main__":
    sys.exit(main())
