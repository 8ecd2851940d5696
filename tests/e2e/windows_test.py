#!/usr/bin/python3
"""End to end on Windows: kelvorin-convert.exe, run under Wine, converts the
sample sheets into the same bytes as the Linux build's kelvorin-convert, in
every mode and option set, and converts a DM file named in Shift JIS under
the ANSI code page 932, also with a working directory named in it (-C).

Usage: windows_test.py WINE KELVORIN_CONVERT_EXE LINUX_KELVORIN_CONVERT SOURCE_DIR

Wine takes code page 932 from LANG=ja_JP.UTF-8, which needs that locale
(localedef -i ja_JP -f UTF-8 ja_JP.UTF-8; scripts/install-deps.sh makes it).
Exit status 0 on success, 1 on failure.
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

WINE, EXE, LINUX, SOURCE_DIR = sys.argv[1:5]
SAMPLES = sorted(glob.glob(os.path.join(SOURCE_DIR, "examples", "DM", "*.SHI")))
DEF_FILES = ["dxfhdr.txt", "kstidx.bin", "kstrok.bin", "dmstidx.bin", "dmhcode.bin", "dmstrok.bin"]
OPTION_SETS = [
    ["--mode", "1"],
    ["--mode", "2"],
    ["--mode", "3"],
    ["--mode", "3", "--scale", "500"],
    ["--mode", "1", "--annotations", "strokes", "--symbols", "strokes"],
    ["--mode", "2", "--annotations", "strokes", "--symbols", "strokes"],
    ["--mode", "3", "--scale", "1000", "--annotations", "strokes", "--symbols", "strokes"],
    ["--mode", "1", "--declare-codepage"],
    ["--mode", "2", "--declare-codepage", "--annotations", "strokes"],
]
# A DM file and a working folder named outside ASCII: 東京 and 作業.
KANJI_SHEET = "東京.SHI"
KANJI_FOLDER = "作業"

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def make_work(parent, name, sheets):
    work = os.path.join(parent, name)
    for sub in ("DM", "DXF", "Def"):
        os.makedirs(os.path.join(work, sub))
    for source, target in sheets:
        shutil.copyfile(source, os.path.join(work, "DM", target))
    for name in DEF_FILES:
        shutil.copyfile(os.path.join(SOURCE_DIR, "data", "Def", name), os.path.join(work, "Def", name))
    return work


def outputs(work):
    folder = os.path.join(work, "DXF")
    return {name: open(os.path.join(folder, name), "rb").read() for name in sorted(os.listdir(folder))}


def run(command, cwd, label):
    env = dict(os.environ, LANG="ja_JP.UTF-8")
    env.pop("LC_ALL", None)
    result = subprocess.run(command, cwd=cwd, env=env, capture_output=True)
    if result.returncode != 0:
        fail(f"{label}: exit status {result.returncode}\n{result.stdout.decode(errors='replace')}"
             f"{result.stderr.decode(errors='replace')}")
    return result


def compare(linux_work, windows_work, label):
    expected, got = outputs(linux_work), outputs(windows_work)
    if not expected:
        fail(f"{label}: the Linux build wrote nothing")
    if sorted(expected) != sorted(got):
        fail(f"{label}: DXF files {sorted(got)}, expected {sorted(expected)}")
        return
    for name in expected:
        if expected[name] != got[name]:
            fail(f"{label}: {name} differs from the Linux build's ({len(got[name])} bytes, "
                 f"expected {len(expected[name])})")


def main():
    if not SAMPLES:
        fail("no sample sheets in examples/DM")
    with tempfile.TemporaryDirectory(prefix="kelvorin-windows-") as scratch:
        sheets = [(path, os.path.basename(path)) for path in SAMPLES]
        for i, options in enumerate(OPTION_SETS):
            label = " ".join(options)
            linux = make_work(scratch, f"linux{i}", sheets)
            windows = make_work(scratch, f"windows{i}", sheets)
            run([LINUX] + options, linux, f"linux {label}")
            run([WINE, EXE] + options, windows, f"windows {label}")
            compare(linux, windows, label)

        # A Shift JIS file name, in a working folder named in Shift JIS that
        # is given with -C; the listing shows the name as it is.
        kanji = [(SAMPLES[0], KANJI_SHEET)] if SAMPLES else []
        linux = make_work(scratch, "linux-kanji", kanji)
        parent = os.path.join(scratch, "windows-kanji")
        os.makedirs(parent)
        windows = make_work(parent, KANJI_FOLDER, kanji)
        listed = run([WINE, EXE, "-C", KANJI_FOLDER, "--list"], parent, "windows --list")
        if KANJI_SHEET.encode("utf-8") not in listed.stdout and KANJI_SHEET.encode("cp932") not in listed.stdout:
            fail(f"windows --list: {KANJI_SHEET} not listed: {listed.stdout!r}")
        run([LINUX, "--mode", "1"], linux, "linux kanji name")
        run([WINE, EXE, "-C", KANJI_FOLDER, "--mode", "1", KANJI_SHEET], parent, "windows kanji name")
        compare(linux, windows, "Shift JIS names")
        if "東京.DXF" not in outputs(windows):
            fail(f"Shift JIS names: no 東京.DXF in {sorted(outputs(windows))}")

    print(f"{len(OPTION_SETS)} option sets and the Shift JIS names compared: "
          f"{'FAILED' if failures else 'byte-identical'}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
