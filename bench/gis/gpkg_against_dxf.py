#!/usr/bin/env python3
"""The GeoPackage run against the DXF run of the same sheet, and the floor
under SQLite and GDAL, for generated sheets of the given sizes.

For each size it makes a working directory with one sheet of about that many
megabytes (tools/samples/make_sample_dm.py --large, once), times the DXF run
and the GeoPackage run of kelvorin-convert in alternating pairs (medians),
and measures two floors of a GeoPackage run: GDAL's start (the GeoPackage
converter's --version against kelvorin-convert's, whole processes: the
loading of GDAL's libraries) and SQLite inserting the rows of the run's own
GeoPackage from memory into a fresh file (bench_gpkg_insert_floor, its best
batch). Their sum over the DXF run is the least ratio any GeoPackage run
through GDAL and SQLite can have here, even with the DM read and every
geometry built for free.

    bench/gis/gpkg_against_dxf.py BUILD WORKDIR [--sizes 10 100] [--pairs 9]

BUILD is a build directory with kelvorin-convert, its GeoPackage converter
and bench_gpkg_insert_floor (KELVORIN_BUILD_BENCH=ON).
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "bench", "whole"))
import alternating_pairs  # noqa: E402  (the pairs' timing, shared with the whole-process benchmark)

GENERATOR = os.path.join(ROOT, "tools", "samples", "make_sample_dm.py")


def run(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def pairs(a, b, count):
    """Medians of a and b timed in alternating pairs, after one warm-up each."""
    times_a, times_b = alternating_pairs.alternate(lambda: run(a), lambda: run(b), count)
    return statistics.median(times_a), statistics.median(times_b)


def prepare(work, megabytes):
    folder = os.path.join(work, "W%d" % megabytes)
    dm = os.path.join(folder, "DM")
    sheet = os.path.join(dm, "LARGE%d.SHI" % megabytes)
    if not os.path.exists(sheet):
        subprocess.run([sys.executable, GENERATOR, "--quiet", "--large", str(megabytes), dm], check=True)
    os.makedirs(os.path.join(folder, "DXF"), exist_ok=True)
    shutil.copytree(os.path.join(ROOT, "data", "Def"), os.path.join(folder, "Def"), dirs_exist_ok=True)
    return folder


def insert_floor(program, gpkg, scratch):
    out = subprocess.run([program, gpkg, scratch], check=True, capture_output=True, text=True).stdout
    return min(float(s) for s in re.findall(r"rows per insert +\d+: ([0-9.]+) s", out))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("build", help="build directory")
    ap.add_argument("work", help="working directory (made when missing; sheets kept for the next run)")
    ap.add_argument("--sizes", type=int, nargs="+", default=[10, 100], help="sheet sizes in MB")
    ap.add_argument("--pairs", type=int, default=9, help="alternating pairs per figure")
    args = ap.parse_args()
    convert = os.path.join(args.build, "src", "cli", "kelvorin-convert")
    converter = os.path.join(args.build, "src", "libexec", "kelvorin", "kelvorin-convert-gpkg")
    floor = os.path.join(args.build, "bench", "gis", "bench_gpkg_insert_floor")
    for program in (convert, converter, floor):
        if not os.access(program, os.X_OK):
            sys.exit("%s is missing: build kelvorin-convert and bench_gpkg_insert_floor" % program)
    os.makedirs(args.work, exist_ok=True)
    plain, with_gdal = pairs([convert, "--version"], [converter, "--version"], max(args.pairs, 15))
    start = max(0.0, with_gdal - plain)
    print("GDAL's start: %.3f s (%.3f s against %.3f s)" % (start, with_gdal, plain))
    print("sheet   DXF run  GeoPackage run  ratio  SQLite's inserts  floor (inserts + start)  floor ratio")
    for megabytes in args.sizes:
        folder = prepare(args.work, megabytes)
        base = [convert, "-C", folder, "--jobs", "1", "--quiet"]
        dxf, gpkg = pairs(base, base + ["--format", "gpkg"], args.pairs)
        inserts = insert_floor(floor, os.path.join(folder, "DXF", "LARGE%d.gpkg" % megabytes),
                               os.path.join(args.work, "floor.db"))
        print("%3d MB  %7.3f s  %12.3f s  %4.2f×  %14.3f s  %21.3f s  %10.2f×" %
              (megabytes, dxf, gpkg, gpkg / dxf, inserts, inserts + start, (inserts + start) / dxf))
    return 0


if __name__ == "__main__":
    sys.exit(main())
