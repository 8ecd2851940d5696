#!/usr/bin/python3
"""End to end: the options that make a DXF read like the map in CAD.

Usage: cad_test.py KELVORIN_CONVERT SOURCE_DIR

Every sample sheet in modes 1, 2, 3 and 3 at 1:500, each with --linetypes,
--blocks, --join-annotations and --styled:
- ezdxf's audit is clean, GDAL reads every entity of the drawing, and
  LibreCAD (where installed) prints it;
- --blocks: the INSERTs equal the plain drawing's POINTs layer by layer, at
  the same places, each names the block of its code ("SYM-<code>"), and every
  block is defined exactly once in the drawing (the merged one too);
- --linetypes: the LTYPE table holds the line styles at the sheet's map
  scale (a footpath's dash of 1 mm is 2.5 m at 1:2500, 5 drawing units in a
  drawing at 1:500), the styled codes' layers name them, and their
  polylines name the linetype (BYLAYER with --styled) with the pattern
  running on across the vertices;
- --join-annotations: one TEXT per annotation along its line holding the
  DM's whole text, one TEXT per character of a vertical annotation, the
  characters one below the other;
- --styled: all of these with the code page declared, the texts in KST32B
  and every other entity BYLAYER; the report names each option, counts the
  INSERTs and follows its schema.
And the refusals: --blocks with --symbols strokes, --join-annotations with
--annotations strokes, these options with --format gpkg, --blocks without
the symbol library.

Exit status 0 on success, 1 on failure, 77 when a reader is not installed.
"""
import collections
import json
import multiprocessing
import os
import shutil
import subprocess
import sys
import tempfile

import e2e_checks
from e2e_checks import fail, failures

ezdxf = e2e_checks.require("ezdxf", "ezdxf", "python3-ezdxf")
ogr = e2e_checks.require("osgeo.ogr", "GDAL's Python bindings", "python3-gdal")
ogr.UseExceptions()
gdal = e2e_checks.require("osgeo.gdal", "GDAL's Python bindings", "python3-gdal")

CONVERT, SOURCE_DIR = sys.argv[1], sys.argv[2]
DM_DIR = os.path.join(SOURCE_DIR, "examples", "DM")
MODES = {"mode 1": ["--mode", "1"], "mode 2": ["--mode", "2"], "mode 3": ["--mode", "3"],
         "mode 3 at 1:500": ["--mode", "3", "--scale", "500"]}
OPTIONS = {"plain": [], "--linetypes": ["--linetypes"], "--blocks": ["--blocks"],
           "--join-annotations": ["--join-annotations"], "--styled": ["--styled"]}
SHEETS = sorted(n for n in os.listdir(DM_DIR) if n.upper().endswith(".SHI"))


def new_work(root, name, library=True):
    work = os.path.join(root, name)
    for folder in ("DM", "DXF", "Def"):
        os.makedirs(os.path.join(work, folder))
    for sheet in SHEETS:
        shutil.copy(os.path.join(DM_DIR, sheet), os.path.join(work, "DM"))
    for support in os.listdir(os.path.join(SOURCE_DIR, "data", "Def")):
        if library or not support.startswith("dm"):
            shutil.copy(os.path.join(SOURCE_DIR, "data", "Def", support), os.path.join(work, "Def"))
    return work


def convert(work, args):
    return subprocess.run([CONVERT, "-C", work, "--quiet"] + args, capture_output=True, timeout=120)


def outputs(work, mode):
    folder = os.path.join(work, "DXF")
    if mode == "mode 2":
        return {"DMmap1": os.path.join(folder, "DMmap1.dxf")}
    return {s[:-4]: os.path.join(folder, s[:-4] + ".DXF") for s in SHEETS}


def read_annotations(path):
    """The E7 elements of a DM file: (text, vertical) in file order."""
    records = open(path, "rb").read().split(b"\r\n")
    texts = []
    i = 0
    while i < len(records):
        record = records[i]
        i += 1
        if record[0:2] not in (b"E1", b"E2", b"E3", b"E4", b"E5", b"E6", b"E7", b"E8"):
            continue
        following = int(record[31:35].strip() or b"0")
        if record[0:2] == b"E7":
            count = int(record[27:31].strip() or b"0")
            twoByte = record[23:24] == b"1"
            parts = [records[i + k][20:84] for k in range(following)]
            raw = b"".join(parts)[: 2 * count if twoByte else count]
            text = bytes(b | 0x80 for b in raw).decode("euc_jp") if twoByte else raw.decode("ascii")
            texts.append((text, records[i][0:1] == b"1"))
        i += following
    return texts


def summarize(path):
    """What the checks need of one drawing, read in a worker process."""
    result = {"path": path}
    try:
        doc = ezdxf.readfile(path, encoding="cp932")
    except Exception as error:  # any read failure is a test failure
        result["error"] = "ezdxf cannot read it: %s" % error
        return result
    auditor = doc.audit()
    result["audit"] = [str(e.message) for e in auditor.errors[:5]]
    msp = doc.modelspace()
    result["entities"] = len(msp)
    result["points"] = sorted((e.dxf.layer, round(e.dxf.location[0], 3), round(e.dxf.location[1], 3))
                              for e in msp.query("POINT"))
    result["inserts"] = sorted((e.dxf.layer, round(e.dxf.insert[0], 3), round(e.dxf.insert[1], 3), e.dxf.name)
                               for e in msp.query("INSERT"))
    result["blocks"] = [b.name for b in doc.blocks if not b.name.startswith("*")]
    result["texts"] = [(e.dxf.text, e.dxf.insert[0], e.dxf.insert[1], e.dxf.rotation) for e in msp.query("TEXT")]
    result["codepage"] = doc.header.get("$DWGCODEPAGE", "")
    result["textStyles"] = sorted({e.dxf.style for e in msp.query("TEXT")})
    result["colours"] = sorted({e.dxf.color for e in msp if e.dxftype() != "TEXT"})
    result["layers"] = {layer.dxf.name: layer.dxf.linetype for layer in doc.layers}
    result["linetypes"] = {lt.dxf.name: [t.value for t in lt.pattern_tags.tags if t.code == 49]
                           for lt in doc.linetypes}
    result["polylines"] = collections.Counter((e.dxf.layer, e.dxf.linetype, e.dxf.flags & 128)
                                              for e in msp.query("POLYLINE"))
    # Every BLOCK the file defines, by name, as the bytes say (ezdxf would
    # keep one of two of the same name).
    names = collections.Counter()
    lines = open(path, "rb").read().split(b"\r\n")
    for k in range(0, len(lines) - 5):
        if lines[k] == b"  0" and lines[k + 1] == b"BLOCK":
            for j in range(k + 2, k + 12, 2):
                if lines[j] == b"  2":
                    names[lines[j + 1].decode("ascii")] += 1
                    break
    result["blockCounts"] = dict(names)
    # LibreCAD (where installed) prints it: a page with the drawing on it.
    result["librecad"] = None
    if shutil.which("librecad"):
        folder = tempfile.mkdtemp(prefix="kelvorin-lc-")
        try:
            copy = os.path.join(folder, "drawing.dxf")
            shutil.copy(path, copy)
            subprocess.run(["librecad", "dxf2pdf", "-a", "-p", "200x150", "drawing.dxf"], cwd=folder,
                           env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), capture_output=True, timeout=120)
            pdf = os.path.join(folder, "drawing.pdf")
            result["librecad"] = os.path.getsize(pdf) if os.path.exists(pdf) else 0
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    gdal.SetConfigOption("DXF_ENCODING", "CP932")
    dataset = ogr.Open(path)
    result["gdal"] = sum(dataset.GetLayer(i).GetFeatureCount() for i in range(dataset.GetLayerCount()))
    return result


def check_drawing(label, summary):
    name = label + " " + os.path.basename(summary["path"])
    if "error" in summary:
        fail("%s: %s" % (name, summary["error"]))
        return False
    if summary["audit"]:
        fail("%s: ezdxf audit: %s" % (name, "; ".join(summary["audit"])))
    if summary["librecad"] is not None and summary["librecad"] < 5000:
        fail("%s: LibreCAD prints a page of %d bytes" % (name, summary["librecad"]))
    if summary["gdal"] != summary["entities"]:
        fail("%s: GDAL reads %d features of %d entities" % (name, summary["gdal"], summary["entities"]))
    return True


def check_blocks(name, plain, blocks):
    inserts = blocks["inserts"]
    if [p for p in plain["points"]] != [(layer, x, y) for layer, x, y, _ in inserts]:
        fail("%s: the INSERTs (%d) are not the plain drawing's POINTs (%d)"
             % (name, len(inserts), len(plain["points"])))
    if blocks["points"]:
        fail("%s: %d POINTs are left beside the INSERTs" % (name, len(blocks["points"])))
    for layer, _, _, block in inserts:
        if block != "SYM-" + layer[2:].strip():
            fail("%s: an INSERT on %s names %s" % (name, layer, block))
            break
    used = {block for _, _, _, block in inserts}
    if set(blocks["blocks"]) != used:
        fail("%s: blocks defined %s, used %s" % (name, sorted(blocks["blocks"]), sorted(used)))
    twice = [b for b, n in blocks["blockCounts"].items() if n != 1]
    if twice:
        fail("%s: blocks defined more than once: %s" % (name, twice))


def check_linetypes(name, summary, unit, bylayer):
    styled = {"0-2103": ("DASHED", [1.0, -0.5]), "0-6301": ("DOT", [0.15, -0.5]),
              "0-1106": ("DASHDOT", [1.5, -0.5, 0.2, -0.5])}
    for layer, (linetype, pattern) in styled.items():
        if summary["layers"].get(layer) != linetype:
            fail("%s: layer %s names %s, not %s" % (name, layer, summary["layers"].get(layer), linetype))
        got = summary["linetypes"].get(linetype)
        want = [round(e * unit, 3) for e in pattern]
        if got is None or [round(v, 3) for v in got] != want:
            fail("%s: %s has the pattern %s, not %s" % (name, linetype, got, want))
    for (layer, linetype, continuous), _ in summary["polylines"].items():
        layer_linetype = summary["layers"].get(layer, "CONTINUOUS")
        if layer_linetype not in ("CONTINUOUS", "Continuous"):
            want = "BYLAYER" if bylayer else layer_linetype
            if linetype != want or not continuous:
                fail("%s: a polyline on %s draws %s (pattern flag %d), not %s" % (name, layer, linetype,
                                                                                   continuous, want))
        elif linetype != "CONTINUOUS" or continuous:
            fail("%s: a polyline on %s draws %s" % (name, layer, linetype))


def check_joined(name, summary, annotations):
    texts = summary["texts"]
    expected = collections.Counter()
    for text, vertical in annotations:
        if vertical:
            expected.update(c.replace("＝", "‖") for c in text)
        else:
            expected[text] += 1
    got = collections.Counter(t for t, _, _, _ in texts)
    if got != expected:
        fail("%s: the TEXTs are not the DM's annotations: %d missing, %d extra (%s)"
             % (name, sum((expected - got).values()), sum((got - expected).values()),
                list((expected - got).items())[:3]))
    # The characters of each vertical annotation stand one below the other.
    for text, vertical in annotations:
        if not vertical or len(text) < 2:
            continue
        first = [t for t in texts if t[0] == text[0]]
        second = [t for t in texts if t[0] == text[1]]
        if not any(abs(a[1] - b[1]) < 1e-6 and b[2] < a[2] for a in first for b in second):
            fail("%s: the vertical annotation %s does not run downward" % (name, text))
            break


def main():
    root = tempfile.mkdtemp(prefix="kelvorin-cad-")
    try:
        runs = {}
        for mode, mode_args in MODES.items():
            for option, option_args in OPTIONS.items():
                work = new_work(root, ("%s-%s" % (mode, option)).replace(" ", "_").replace(":", "_"))
                result = convert(work, mode_args + option_args)
                if result.returncode != 0:
                    fail("%s %s: exit status %d: %s" % (mode, option, result.returncode, result.stderr.decode()))
                    continue
                runs[mode, option] = outputs(work, mode)
        paths = [p for files in runs.values() for p in files.values()]
        with multiprocessing.Pool(4) as pool:
            summaries = dict(zip(paths, pool.map(summarize, paths)))

        annotations = {s[:-4]: read_annotations(os.path.join(DM_DIR, s)) for s in SHEETS}
        annotations["DMmap1"] = [a for s in SHEETS for a in annotations[s[:-4]]]
        for (mode, option), files in runs.items():
            for sheet, path in files.items():
                summary = summaries[path]
                name = "%s %s %s" % (mode, option, sheet)
                if not check_drawing("%s %s" % (mode, option), summary) or option == "plain":
                    continue
                plain = summaries.get(runs.get((mode, "plain"), {}).get(sheet))
                if option in ("--blocks", "--styled") and plain is not None:
                    check_blocks(name, plain, summary)
                if option in ("--linetypes", "--styled"):
                    unit = 2.5 * (2.0 if mode == "mode 3 at 1:500" else 1.0)
                    check_linetypes(name, summary, unit, option == "--styled")
                if option == "--styled" and (summary["codepage"] != "ANSI_932" or summary["textStyles"] != ["KST32B"]
                                             or summary["colours"] != [256]):
                    fail("%s: code page %s, text styles %s, colours %s" % (name, summary["codepage"],
                                                                        summary["textStyles"], summary["colours"]))
                if option in ("--join-annotations", "--styled"):
                    check_joined(name, summary, annotations[sheet])
                elif plain is not None and summary["texts"] != plain["texts"]:
                    fail("%s: the TEXTs changed without --join-annotations" % name)

        # The report names every option --styled turns on.
        work = new_work(root, "report")
        report = os.path.join(work, "report.json")
        convert(work, ["--styled", "--report", report])
        run_report = json.load(open(report, encoding="utf-8"))
        options = run_report["options"]
        try:
            import jsonschema
            schema = json.load(open(os.path.join(SOURCE_DIR, "docs", "run-report.schema.json"), encoding="utf-8"))
            jsonschema.validate(run_report, schema)
        except ImportError:
            pass
        except jsonschema.ValidationError as error:
            fail("the report of --styled does not follow its schema: %s" % error.message)
        if not any(s["entities"]["byType"].get("INSERT") for s in run_report["sheets"]):
            fail("the report of --styled counts no INSERT")
        turned = {k: options.get(k) for k in ("declareCodepage", "layerStyles", "linetypes", "blocks",
                                              "joinAnnotations")}
        if set(turned.values()) != {True}:
            fail("the report of --styled says %s" % turned)

        # Options that exclude each other, or need what is missing.
        work = new_work(root, "refusals", library=False)
        for args, words in ((["--blocks", "--symbols", "strokes"], "--symbols strokes"),
                            (["--join-annotations", "--annotations", "strokes"], "--annotations strokes"),
                            (["--styled", "--format", "gpkg"], "GeoPackage"),
                            (["--blocks"], "map-symbol library")):
            result = convert(work, args)
            if result.returncode != 2 or words not in result.stderr.decode():
                fail("%s: exit status %d, %s" % (" ".join(args), result.returncode, result.stderr.decode().strip()))
        if os.listdir(os.path.join(work, "DXF")):
            fail("a refused run wrote %s" % os.listdir(os.path.join(work, "DXF")))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("all CAD checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
