#!/usr/bin/python3
"""End to end: what CAD and GIS users see of the sample sheets.

Usage: gis_test.py KELVORIN_CONVERT SOURCE_DIR

- The tables template: ezdxf's audit of the merged drawing is clean, every
  layer an entity names whose code is in tools/codes/codes.tsv is in the
  LAYER table with a colour other than 7 (annotations excepted), and with
  --layer-styles the entities take that colour (BYLAYER) and TEXT the style
  KST32B, while the file differs from the plain one in nothing else.

Exit status 0 on success, 1 on failure, 77 when a reader is not installed.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    import ezdxf
except ImportError:
    print("ezdxf is not installed (Debian: python3-ezdxf); skipping")
    sys.exit(77)

CONVERT, SOURCE_DIR = sys.argv[1], sys.argv[2]
DM_DIR = os.path.join(SOURCE_DIR, "examples", "DM")
failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def read_codes():
    codes = {}
    with open(os.path.join(SOURCE_DIR, "tools", "codes", "codes.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                code, category, name, _ = line.rstrip("\n").split("\t")
                codes[int(code)] = (category, name)
    return codes


def convert(args, workdirs):
    work = tempfile.mkdtemp(prefix="kelvorin-gis-")
    workdirs.append(work)
    for folder in ("DM", "DXF", "Def"):
        os.mkdir(os.path.join(work, folder))
    for sample in sorted(os.listdir(DM_DIR)):
        shutil.copy(os.path.join(DM_DIR, sample), os.path.join(work, "DM"))
    shutil.copy(os.path.join(SOURCE_DIR, "data", "Def", "dxfhdr.txt"), os.path.join(work, "Def"))
    run = subprocess.run([CONVERT, "-C", work] + args, capture_output=True, text=True)
    if run.returncode != 0:
        fail("kelvorin-convert %s: exit %d: %s" % (" ".join(args), run.returncode, run.stderr.strip()))
    return work, run.stdout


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


def main():
    workdirs = []
    print("layer styles: the template's colours and the Japanese text style")
    check_layer_styles(workdirs)
    for work in workdirs:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
