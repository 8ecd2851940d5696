#!/usr/bin/python3
"""Run reports of kelvorin-convert (--report FILE) validated against
docs/run-report.schema.json, for the sample sheets in every mode and with a
damaged sheet, a sheet that cannot be read and a name too long for the table
beside them; the report's counts are checked against the run itself.

Usage: report_test.py KELVORIN_CONVERT SOURCE_DIR

Exit status 0 on success, 1 on failure, 77 when python3-jsonschema is missing.
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

import e2e_checks
from e2e_checks import fail, failures

jsonschema = e2e_checks.require("jsonschema", "jsonschema", "python3-jsonschema")

CONVERT, SOURCE_DIR = sys.argv[1], sys.argv[2]
SAMPLES = sorted(glob.glob(os.path.join(SOURCE_DIR, "examples", "DM", "*.SHI")))
with open(os.path.join(SOURCE_DIR, "docs", "run-report.schema.json")) as f:
    SCHEMA = json.load(f)
VALIDATOR = jsonschema.Draft202012Validator(SCHEMA)

def working_dir(root):
    for folder in ("DM", "DXF", "Def"):
        os.makedirs(os.path.join(root, folder))
    for path in glob.glob(os.path.join(SOURCE_DIR, "data", "Def", "*")):
        shutil.copy(path, os.path.join(root, "Def"))
    for path in SAMPLES:
        shutil.copy(path, os.path.join(root, "DM"))


def run(work, args, report):
    result = subprocess.run([CONVERT, "-C", work, "--report", report] + args, capture_output=True)
    with open(report) as f:
        data = json.load(f)
    errors = sorted(VALIDATOR.iter_errors(data), key=lambda e: list(e.path))
    for error in errors:
        fail("%s: %s at %s" % (" ".join(args), error.message, "/".join(str(p) for p in error.path)))
    if data["exitStatus"] != result.returncode:
        fail("%s: report says exit status %d, the run ended with %d" % (args, data["exitStatus"], result.returncode))
    statuses = [s["status"] for s in data["sheets"]]
    summary = data["summary"]
    if (summary["converted"], summary["convertedWithWarnings"], summary["notConverted"]) != (
            statuses.count("converted"), statuses.count("converted-with-warnings"), statuses.count("not-converted")):
        fail("%s: summary %s does not count the sheets %s" % (args, summary, statuses))
    return data, result


with tempfile.TemporaryDirectory() as tmp:
    work = os.path.join(tmp, "work")
    working_dir(work)
    report = os.path.join(tmp, "report.json")

    # The samples alone: every sheet converts cleanly, in zone 9.
    for args in (["--mode", "1"], ["--mode", "2"], ["--mode", "3", "--scale", "500"],
                 ["--annotations", "strokes", "--symbols", "strokes"]):
        data, result = run(work, args, report)
        if result.returncode != 0:
            fail("%s: exit status %d: %s" % (args, result.returncode, result.stderr))
        for sheet in data["sheets"]:
            if sheet["status"] != "converted":
                fail("%s: %s is %s: %s" % (args, sheet["dm"], sheet["status"], sheet["warnings"]["byKind"]))
            if sheet["epsg"] != {"JGD2011": 6677, "JGD2000": 2451, "Tokyo": 30169}:
                fail("%s: %s zone %s has EPSG %s" % (args, sheet["dm"], sheet["zone"], sheet["epsg"]))
            if not sheet["entities"]["byType"] or sum(sheet["entities"]["byType"].values()) != sum(
                    sheet["entities"]["byLayer"].values()):
                fail("%s: %s entity counts %s" % (args, sheet["dm"], sheet["entities"]))
        if args[:2] == ["--mode", "2"] and data["mergedDrawing"] != {"path": os.path.join("DXF", "DMmap1.dxf"),
                                                                     "written": True}:
            fail("mode 2: merged drawing %s" % data["mergedDrawing"])

    # A damaged sheet, one without its second record, and a name too long for
    # the table.
    with open(SAMPLES[0], "rb") as f:
        sample = f.read()
    # A point whose tag was changed to E9: passed over, and reported.
    with open(os.path.join(work, "DM", "CUT.SHI"), "wb") as f:
        f.write(sample.replace(b"\nE5", b"\nE9", 1))
    with open(os.path.join(work, "DM", "BAD.SHI"), "wb") as f:
        f.write(sample[:sample.index(b"\n") + 1])
    long_name = "L" * 22 + ".SHI"
    shutil.copy(SAMPLES[0], os.path.join(work, "DM", long_name))
    data, result = run(work, ["--strict"], report)
    sheets = {s["dm"]: s for s in data["sheets"]}
    if result.returncode != 1:
        fail("damaged run: exit status %d" % result.returncode)
    if sheets.get("BAD.SHI", {}).get("status") != "not-converted" or not sheets["BAD.SHI"]["reason"]:
        fail("BAD.SHI: %s" % sheets.get("BAD.SHI"))
    cut = sheets.get("CUT.SHI", {})
    if cut.get("status") != "converted-with-warnings" or cut["warnings"]["byKind"][0]["kind"] != "unknown-tag":
        fail("CUT.SHI: %s" % cut)
    if data["leftOut"] != [{"dm": long_name, "reason": "name longer than 25 bytes"}]:
        fail("left out: %s" % data["leftOut"])

    # A Japanese file name (UTF-8 on Linux) and a Shift JIS sheet name come
    # out as UTF-8 text; a byte that is no Shift JIS stays escaped.
    japanese = os.path.join(tmp, "japanese")
    os.makedirs(os.path.join(japanese, "DM"))
    os.makedirs(os.path.join(japanese, "DXF"))
    shutil.copytree(os.path.join(work, "Def"), os.path.join(japanese, "Def"))
    renamed = sample[:2] + b"09" + "日本地".encode("cp932") + sample[10:]
    with open(os.path.join(japanese, "DM", "日本.SHI"), "wb") as f:
        f.write(renamed)
    with open(os.path.join(japanese, "DM", "LEAD.SHI"), "wb") as f:
        f.write(sample[:2] + b"0912345\x93" + sample[10:])
    data, result = run(japanese, [], report)
    sheets = {s["dm"]: s for s in data["sheets"]}
    named = sheets.get("日本.SHI")
    if result.returncode != 0 or named is None or named["sheetName"] != "09日本地" or named["output"] != os.path.join(
            "DXF", "日本.DXF") or named["status"] != "converted":
        fail("Japanese names: %d %s %s" % (result.returncode, list(sheets), named))
    if sheets.get("LEAD.SHI", {}).get("sheetName") != "0912345\\x93":
        fail("a lone lead byte in a sheet name: %s" % sheets.get("LEAD.SHI"))
    if not os.path.exists(os.path.join(japanese, "DXF", "日本.DXF")):
        fail("Japanese names: no DXF/日本.DXF")

    # A report path that is a link is refused before the run, and the link
    # left alone.
    link = os.path.join(tmp, "link.json")
    os.symlink(os.path.join(tmp, "elsewhere.json"), link)
    result = subprocess.run([CONVERT, "-C", work, "--report", link], capture_output=True, text=True)
    if result.returncode != 2 or "is a link" not in result.stderr or os.path.exists(
            os.path.join(tmp, "elsewhere.json")):
        fail("report through a link: %d %s" % (result.returncode, result.stderr))

if failures:
    print("%d failure(s)" % len(failures))
    sys.exit(1)
print("all reports valid")
