#!/usr/bin/python3
"""The Windows program's GeoPackage runs under Wine, read with the host's GDAL.

Runs the two GIS tests of the Windows program's end-to-end suite under Wine
(a GeoPackage of a sample sheet with heights and layer styles chosen in the
dialogs; Cancel in the middle of a GeoPackage batch), which keep their
outputs in a folder of this script's, since a test under Wine cannot start
the host's ogrinfo. Then checks them with ogrinfo: the sample sheet's
GeoPackage has features in every layer, its contours have Z, and
layer_styles holds one style per layer; every GeoPackage the cancelled batch
finished holds the whole sheet.

Usage: wine_gis_check.py WINE APP_END_TO_END_TESTS_EXE SOURCE_DIR

Exit status 77 when ogrinfo (gdal-bin) is missing, 0 on success, 1 on
failure.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

WINE, TESTS, SOURCE = sys.argv[1:4]
TESTS_RUN = ["AGeoPackageChosenInTheDialogs", "CancelStopsTheGisConverter"]
LARGE_SHEET_LINES = 30000  # the lines of each large sheet of the Cancel test

if shutil.which("ogrinfo") is None:
    print("SKIP: ogrinfo (gdal-bin) is not installed")
    sys.exit(77)

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def layers(gpkg):
    """Each layer of a GeoPackage by name: its geometry type and feature
    count, from ogrinfo's summary."""
    text = subprocess.run(["ogrinfo", "-ro", "-so", "-al", gpkg], check=True, capture_output=True,
                          timeout=120).stdout.decode("utf-8", errors="replace")
    found = {}
    current = None
    for line in text.splitlines():
        if m := re.match(r"Layer name: (.*)", line):
            current = m.group(1)
            found[current] = {"geometry": "", "features": -1}
        elif current and (m := re.match(r"Geometry: (.*)", line)):
            found[current]["geometry"] = m.group(1)
        elif current and (m := re.match(r"Feature Count: (\d+)", line)):
            found[current]["features"] = int(m.group(1))
    return found


with tempfile.TemporaryDirectory() as keep:
    env = dict(os.environ, KELVORIN_DIALOGS="win32", KELVORIN_SOURCE_DIR=SOURCE,
               KELVORIN_TEST_GIS_OUTPUT="Z:" + keep)
    run = subprocess.run([WINE, TESTS, "--gtest_filter=" + ":".join("EndToEndTest." + t for t in TESTS_RUN)],
                         env=env, capture_output=True, timeout=240)
    said = run.stdout.decode("utf-8", errors="replace")
    if run.returncode != 0:
        fail("the program's GIS tests failed under Wine:\n" + said + run.stderr.decode("utf-8", errors="replace"))

    folder = os.path.join(keep, "AGeoPackageChosenInTheDialogs")
    kept = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    if len(kept) != 1 or not kept[0].endswith(".gpkg"):
        fail(f"one GeoPackage expected of the dialogs' run, found {kept}")
    else:
        found = layers(os.path.join(folder, kept[0]))
        spatial = {name: layer for name, layer in found.items() if name != "layer_styles"}
        if "layer_styles" not in found:
            fail("no layer_styles table")
        elif found["layer_styles"]["features"] != len(spatial):
            fail(f"{found['layer_styles']['features']} stored styles for {len(spatial)} layers")
        if sum(layer["features"] for layer in spatial.values()) <= 100:
            fail(f"too few features: {spatial}")
        for name, layer in spatial.items():
            if layer["features"] <= 0:
                fail(f"layer {name} is empty")
        if "3D" not in spatial.get("contour_lines", {}).get("geometry", ""):
            fail(f"contours without Z: {spatial.get('contour_lines')}")

    folder = os.path.join(keep, "CancelStopsTheGisConverter")
    kept = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    if not kept:
        fail("the cancelled batch kept no finished GeoPackage")
    for name in kept:
        if not name.endswith(".gpkg") or name.startswith("."):
            fail(f"the cancelled batch left {name}")
            continue
        roads = layers(os.path.join(folder, name)).get("road_lines", {}).get("features")
        if roads != LARGE_SHEET_LINES:
            fail(f"{name}: {roads} lines of {LARGE_SHEET_LINES}")

if failures:
    sys.exit(1)
print(f"the program's GeoPackages under Wine read back with the host's GDAL ({', '.join(TESTS_RUN)})")
