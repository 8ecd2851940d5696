#!/usr/bin/python3
"""End to end on Windows: kelvorin-convert.exe, run under Wine, converts the
sample sheets into the same bytes as the Linux build's kelvorin-convert, in
every mode and option set, and converts a DM file named in Shift JIS under
the ANSI code page 932, also with a working directory named in it (-C).
Generated sheets (tools/samples/make_sample_dm.py with several seeds, each
also damaged in the ways real files are) give the same DXF bytes, the same
files left in the working directory, the same status and the same messages
in four option sets, the Windows build with three workers.

Usage: windows_test.py WINE KELVORIN_CONVERT_EXE LINUX_KELVORIN_CONVERT SOURCE_DIR

Wine takes code page 932 from LANG=ja_JP.UTF-8, which needs that locale
(localedef -i ja_JP -f UTF-8 ja_JP.UTF-8; scripts/install-deps.sh makes it).
Exit status 0 on success, 1 on failure.
"""
import glob
import os
import random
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


def wine_env():
    """The environment of a run: code page 932 under Wine, and the same
    locale for the Linux build."""
    env = dict(os.environ, LANG="ja_JP.UTF-8")
    env.pop("LC_ALL", None)
    return env


def run(command, cwd, label):
    result = subprocess.run(command, cwd=cwd, env=wine_env(), capture_output=True)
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


# Generated sheets: every seed gives four valid sheets, and each gets a
# damaged copy as well; both builds convert all of them in one run per option
# set, the Windows build with several workers.
SEEDS = range(1, 9)
GENERATED_OPTION_SETS = [
    ["--mode", "1"],
    ["--mode", "2"],
    ["--mode", "3", "--scale", "500", "--annotations", "strokes", "--symbols", "strokes"],
    ["--mode", "1", "--kanji", "sjis", "--heights"],
]


def damage(data, rng):
    """The sheet with one to three faults of the kinds real files have."""
    for _ in range(rng.randint(1, 3)):
        kind = rng.randrange(6)
        if kind == 0 and len(data) > 2:  # cut short
            data = data[:rng.randrange(1, len(data))]
        elif kind == 1:  # characters overwritten, numbers and controls among them
            data = bytearray(data)
            for _ in range(rng.randint(1, 40)):
                if data:
                    data[rng.randrange(len(data))] = rng.choice(b" 0123456789+-.eE\x00\rABZ\x82\xa0")
            data = bytes(data)
        elif kind == 2:  # an overlong line
            at = data.find(b"\r\n", rng.randrange(len(data) + 1))
            at = len(data) if at < 0 else at + 2
            data = data[:at] + bytes(rng.choice(b"0123456789 ") for _ in range(rng.randint(80, 3000))) + b"\r\n" + data[at:]
        elif kind == 3:  # a line lost or doubled
            lines = data.split(b"\r\n")
            i = rng.randrange(len(lines))
            lines[i:i + 1] = [] if rng.random() < 0.5 else [lines[i], lines[i]]
            data = b"\r\n".join(lines)
        elif kind == 4:  # line ends of other systems
            data = data.replace(b"\r\n", rng.choice([b"\n", b"\r", b"\r\r\n"]), rng.randint(1, 50))
        else:  # Shift JIS bytes where digits belong
            data = bytearray(data)
            at = rng.randrange(len(data) + 1)
            data[at:at] = rng.choice([b"\x93\x8c\x8b\x9e", b"\x82", b"\x81\x40", b"\xff\xfe"])
            data = bytes(data)
    return data


def generated_sheets(scratch):
    generator = os.path.join(SOURCE_DIR, "tools", "samples", "make_sample_dm.py")
    sheets = []
    for seed in SEEDS:
        folder = os.path.join(scratch, f"seed{seed}")
        subprocess.run([sys.executable, generator, "--seed", str(seed), "--quiet", folder], check=True)
        for i, name in enumerate(sorted(os.listdir(folder))):
            path = os.path.join(folder, name)
            sheets.append((path, f"G{seed:02d}{i}.SHI"))
            damaged = os.path.join(folder, "damaged-" + name)
            with open(path, "rb") as f, open(damaged, "wb") as out:
                out.write(damage(f.read(), random.Random(seed * 100 + i)))
            sheets.append((damaged, f"D{seed:02d}{i}.SHI"))
    # A last sheet that the DM reader fails on part-way: its intermediate file
    # stays in the working directory.
    last = os.path.join(scratch, "last.SHI")
    with open(sheets[0][0], "rb") as f, open(last, "wb") as out:
        out.write(f.read()[:3000])
    sheets.append((last, "ZLAST.SHI"))
    return sheets


def run_anyhow(command, cwd):
    """Runs a conversion that may fail: its status and its messages, with
    the path separators of one system."""
    result = subprocess.run(command, cwd=cwd, env=wine_env(), capture_output=True)
    said = (result.stdout + result.stderr).replace(b"\\", b"/").replace(b"\r\n", b"\n")
    return result.returncode, sorted(said.decode("utf-8", errors="replace").splitlines())


def left_in(work):
    """The files of the working directory itself, with their bytes."""
    return {name: open(os.path.join(work, name), "rb").read() for name in sorted(os.listdir(work))
            if os.path.isfile(os.path.join(work, name))}


def compare_generated(scratch):
    sheets = generated_sheets(scratch)
    for i, options in enumerate(GENERATED_OPTION_SETS):
        label = "generated " + " ".join(options)
        linux = make_work(scratch, f"linux-generated{i}", sheets)
        windows = make_work(scratch, f"windows-generated{i}", sheets)
        linux_said = run_anyhow([LINUX, "--jobs", "1"] + options, linux)
        windows_said = run_anyhow([WINE, EXE, "--jobs", "3"] + options, windows)
        if linux_said != windows_said:
            fail(f"{label}: status and messages differ:\nlinux {linux_said}\nwindows {windows_said}")
        compare(linux, windows, label)
        if left_in(linux) != left_in(windows):
            fail(f"{label}: the working directory holds {sorted(left_in(windows))}, "
                 f"expected {sorted(left_in(linux))}, or their bytes differ")
    return len(sheets)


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

        # Japanese names merge in one order and meet one limit on both
        # systems: by their Shift JIS bytes, 25 of them at most. 𠮷 is outside
        # code page 932 and left out by both.
        japanese = ["正門.SHI", "空港.SHI", "壊.SHI", "途中.SHI", "東京都千代田区１.SHI"]
        named = [(SAMPLES[i % len(SAMPLES)], name) for i, name in enumerate(japanese + ["𠮷田.SHI"])] if SAMPLES else []
        linux = make_work(scratch, "linux-japanese", named)
        windows = make_work(scratch, "windows-japanese", named)
        linux_status, linux_said = run_anyhow([LINUX, "--mode", "2"], linux)
        windows_status, windows_said = run_anyhow([WINE, EXE, "--mode", "2"], windows)
        if linux_status != 1 or windows_status != 1:
            fail(f"Japanese names: status {linux_status} on Linux, {windows_status} on Windows (expected 1: "
                 f"a name left out)\n{linux_said}\n{windows_said}")
        for label, said in (("Linux", linux_said), ("Windows", windows_said)):
            if not any(line.startswith("summary: 5 converted") and "1 left out" in line for line in said):
                fail(f"Japanese names on {label}: {said}")
        compare(linux, windows, "Japanese names in mode 2")

        generated = compare_generated(scratch)

    print(f"{len(OPTION_SETS)} option sets, the Shift JIS names and {generated} generated sheets in "
          f"{len(GENERATED_OPTION_SETS)} option sets compared: {'FAILED' if failures else 'byte-identical'}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
