#!/usr/bin/python3
"""End to end on Windows: kelvorin-convert.exe --format gpkg, run under Wine,
hands the run to the GeoPackage converter in its GIS folder, and the
GeoPackages it writes for the sample sheets, in modes 1 and 2, hold the same
layers, coordinate systems, fields and features as the Linux build's
(ogrinfo's summary, and every layer dumped by ogr2ogr as CSV with the
geometry as WKT, its rows sorted). A sheet
named in Shift JIS, in a working folder whose name has a blank and kanji
(given with -C), gives the same GeoPackage too; a converter missing from the
GIS folder is reported, with the status for bad usage. With
--stop-when-input-closes, the end of standard input reaches the converter
through the hand-over and stops the run as SIGINT does.

Usage: windows_gpkg_test.py WINE KELVORIN_CONVERT_EXE LINUX_KELVORIN_CONVERT SOURCE_DIR

Needs GDAL's ogrinfo and ogr2ogr (Debian: gdal-bin); exit status 77 when
they are missing, 0 on success, 1 on failure.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

# The same arguments as windows_test.py, whose working folders and failure
# list this test shares.
from large_sheet import write_large_sheet
from windows_test import KANJI_SHEET, SAMPLES, WINE, EXE, LINUX, fail, failures, make_work, run_anyhow, wine_env

OPTION_SETS = [
    ["--mode", "1"],
    ["--mode", "2"],
    ["--mode", "1", "--heights", "--datum", "tokyo"],
]
KANJI_FOLDER = "作業 フォルダ"
EXIT_USAGE = 2

for program in ("ogr2ogr", "ogrinfo"):
    if shutil.which(program) is None:
        print(f"SKIP: {program} (gdal-bin) is not installed")
        sys.exit(77)


def dump(gpkg, scratch):
    """A GeoPackage as GDAL reads it: ogrinfo's summary of every layer
    (geometry type, coordinate system, extent, fields), then each layer's
    rows as ogr2ogr writes them to CSV (geometry as WKT), sorted."""
    summary = subprocess.run(["ogrinfo", "-ro", "-so", "-al", gpkg], check=True, capture_output=True,
                             timeout=120).stdout.decode("utf-8", errors="replace").splitlines()
    layers = {"(summary)": [line for line in summary if gpkg not in line]}
    folder = os.path.join(tempfile.mkdtemp(dir=scratch), "csv")  # ogr2ogr makes the folder
    subprocess.run(["ogr2ogr", "-f", "CSV", folder, gpkg, "-lco", "GEOMETRY=AS_WKT"], check=True,
                   capture_output=True, timeout=120)
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            lines = f.read().splitlines()
        layers[os.path.splitext(name)[0]] = lines[:1] + sorted(lines[1:])
    return layers


def geopackages(work, scratch):
    folder = os.path.join(work, "DXF")
    return {name: dump(os.path.join(folder, name), scratch) for name in sorted(os.listdir(folder))
            if name.endswith(".gpkg")}


def compare(linux, windows, scratch, label):
    expected, got = geopackages(linux, scratch), geopackages(windows, scratch)
    if not expected:
        fail(f"{label}: the Linux build wrote no GeoPackage")
    if sorted(expected) != sorted(got):
        fail(f"{label}: GeoPackages {sorted(got)}, expected {sorted(expected)}")
        return
    for name, layers in expected.items():
        if sorted(layers) != sorted(got[name]):
            fail(f"{label}: {name} has the layers {sorted(got[name])}, expected {sorted(layers)}")
            continue
        for layer, rows in layers.items():
            if rows != got[name][layer]:
                first = next((i for i, (a, b) in enumerate(zip(rows, got[name][layer])) if a != b),
                             min(len(rows), len(got[name][layer])))
                fail(f"{label}: {name} layer {layer} differs ({len(got[name][layer])} rows, expected "
                     f"{len(rows)}); first difference:\n  linux   {rows[first] if first < len(rows) else None}\n"
                     f"  windows {got[name][layer][first] if first < len(got[name][layer]) else None}")


def check_input_closes(scratch, sheets):
    """Standard input, a pipe, closed while a large sheet is being written:
    the converter behind the hand-over discards that sheet, keeps and names
    the finished ones, and ends as interrupted by SIGINT."""
    work = make_work(scratch, "input-closes", sheets)
    write_large_sheet(SAMPLES[0], os.path.join(work, "DM", "ZBIG.SHI"), 3000)
    reading, writing = os.pipe()
    process = subprocess.Popen([WINE, EXE, "--format", "gpkg", "--stop-when-input-closes"], cwd=work, env=wine_env(),
                               stdin=reading, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    os.close(reading)
    deadline = time.monotonic() + 120
    while process.poll() is None and time.monotonic() < deadline and not any(
            name.startswith(".ZBIG") for name in os.listdir(os.path.join(work, "DXF"))):
        time.sleep(0.005)
    os.close(writing)
    try:
        out, err = process.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        fail("input closes: no end within 120 s of it")
        return
    out, err = out.decode("utf-8", errors="replace"), err.decode("utf-8", errors="replace")
    outputs = sorted(os.listdir(os.path.join(work, "DXF")))
    finished = [line for line in out.splitlines() if " -> " in line]
    if process.returncode != 130 or "interrupted by SIGINT" not in err:
        fail(f"input closes: exit status {process.returncode}, expected 130, said {err!r}")
    if "ZBIG.gpkg" in outputs or len(finished) != len(outputs) or len(outputs) != len(sheets):
        fail(f"input closes: result lines {finished} for the outputs {outputs}")
    left = [name for name in os.listdir(work) if name not in ("DM", "DXF", "Def")]
    if left or any(name.startswith(".") for name in outputs):
        fail(f"input closes: left behind {left + outputs}")


def main():
    if not SAMPLES:
        fail("no sample sheets in examples/DM")
    with tempfile.TemporaryDirectory(prefix="kelvorin-windows-gpkg-") as scratch:
        sheets = [(path, os.path.basename(path)) for path in SAMPLES]
        for i, options in enumerate(OPTION_SETS):
            label = " ".join(options)
            linux = make_work(scratch, f"linux{i}", sheets)
            windows = make_work(scratch, f"windows{i}", sheets)
            linux_said = run_anyhow([LINUX, "--format", "gpkg"] + options, linux)
            windows_said = run_anyhow([WINE, EXE, "--format", "gpkg"] + options, windows)
            if linux_said[0] != 0:
                fail(f"linux {label}: exit status {linux_said[0]}\n{linux_said[1]}")
            if windows_said != linux_said:
                fail(f"{label}: status and messages differ:\nlinux   {linux_said}\nwindows {windows_said}")
            compare(linux, windows, scratch, label)

        # Names outside ASCII, and a folder name with a blank on the command
        # line that the hand-over passes on.
        kanji = [(SAMPLES[0], KANJI_SHEET)] if SAMPLES else []
        linux = make_work(scratch, "linux-kanji", kanji)
        parent = os.path.join(scratch, "windows-kanji")
        os.makedirs(parent)
        windows = make_work(parent, KANJI_FOLDER, kanji)
        status, said = run_anyhow([LINUX, "--format", "gpkg", "--mode", "1"], linux)
        if status != 0:
            fail(f"linux kanji names: exit status {status}\n{said}")
        status, said = run_anyhow([WINE, EXE, "-C", KANJI_FOLDER, "--format", "gpkg", "--mode", "1", KANJI_SHEET], parent)
        if status != 0:
            fail(f"windows kanji names: exit status {status}\n{said}")
        compare(linux, windows, scratch, "Shift JIS names")
        if "東京.gpkg" not in os.listdir(os.path.join(windows, "DXF")):
            fail(f"Shift JIS names: no 東京.gpkg in {os.listdir(os.path.join(windows, 'DXF'))}")

        check_input_closes(scratch, sheets)

        # kelvorin-convert.exe copied away from its GIS folder: the run says
        # which converter is missing and writes nothing.
        alone = os.path.join(scratch, "alone")
        os.makedirs(alone)
        shutil.copy(EXE, alone)
        work = make_work(scratch, "missing", sheets[:1])
        status, said = run_anyhow([WINE, os.path.join(alone, os.path.basename(EXE)), "--format", "gpkg"], work)
        said = "\n".join(said)
        if status != EXIT_USAGE or "kelvorin-convert-gpkg.exe" not in said or "missing" not in said:
            fail(f"missing converter: exit status {status}, expected {EXIT_USAGE}, said {said!r}")
        if os.listdir(os.path.join(work, "DXF")):
            fail(f"missing converter: wrote {os.listdir(os.path.join(work, 'DXF'))}")

    print(f"{len(OPTION_SETS)} option sets and the Shift JIS names compared: "
          f"{'FAILED' if failures else 'the same features'}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
