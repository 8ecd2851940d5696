#!/usr/bin/python3
"""End to end on Windows: kelvorin-convert.exe, run under Wine, converts the
sample sheets into the same bytes as the Linux build's kelvorin-convert, in
every mode and option set, and converts a DM file named in Shift JIS under
the ANSI code page 932, also with a working directory named in it (-C).
Generated sheets (tools/samples/make_sample_dm.py with several seeds, each
also damaged in the ways real files are) give the same DXF bytes, the same
files left in the working directory, the same status and the same messages
in five option sets, the Windows build with three workers. A long report
name, and a run killed outright followed by one that removes what it left.
A run over earlier outputs replaces them in place.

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
import time

from e2e_checks import fail, failures
from large_sheet import write_large_sheet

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
    ["--mode", "1", "--styled"],
    ["--mode", "2", "--styled"],
    ["--mode", "3", "--scale", "500", "--styled"],
]
# A DM file and a working folder named outside ASCII: 東京 and 作業.
KANJI_SHEET = "東京.SHI"
KANJI_FOLDER = "作業"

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
    ["--mode", "2", "--styled", "--heights"],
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


def entries(work):
    """Every entry of the working directory and of DXF, below the working directory."""
    names = set(os.listdir(work))
    return names | {os.path.join("DXF", n) for n in os.listdir(os.path.join(work, "DXF"))}


def check_files(scratch):
    """The files around a run on Windows: a long report name still has a
    temporary name within the limits, and the next run removes what a run
    killed outright left, but no look-alike of the user's."""
    sheet = (SAMPLES[0], os.path.basename(SAMPLES[0]))
    work = make_work(scratch, "windows-long-report", [sheet])
    # A long name whose whole path stays within the 260 characters of the
    # narrow Windows calls.
    report = "r" * (250 - len("Z:" + work) - 6) + ".json"
    result = subprocess.run([WINE, EXE, "--report", report], cwd=work, env=wine_env(), capture_output=True)
    if result.returncode != 0 or not os.path.isfile(os.path.join(work, report)):
        fail(f"a report named with {len(report)} bytes: status {result.returncode}: {result.stderr!r}")

    work = make_work(scratch, "windows-killed", [])
    for k in range(3):
        write_large_sheet(SAMPLES[0], os.path.join(work, "DM", f"BIG{k}.SHI"), 200)
    look_alikes = [os.path.join("DXF", "BIG0.DXF.1234-0.tmp"), os.path.join("DXF", ".BIG0.DXF.tmp"),
                   os.path.join(".kelvorin-job0", "mine")]
    for name in look_alikes:
        os.makedirs(os.path.dirname(os.path.join(work, name)), exist_ok=True)
        with open(os.path.join(work, name), "wb") as f:
            f.write(b"the user's\r\n")
    before = entries(work)
    process = subprocess.Popen([WINE, EXE, "--jobs", "2"], cwd=work, env=wine_env(),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 60
    while time.time() < deadline and process.poll() is None:
        new = entries(work) - before - {"kelvorin.lock"}
        if any(n.startswith("DXF") for n in new) and any(not n.startswith("DXF") for n in new):
            break
        time.sleep(0.01)
    process.kill()
    process.wait()
    left = entries(work) - before - {"kelvorin.lock", "ZavTmp", "PntWrk.bin", "LinWrk.bin", "TfgWrk.bin"}
    if not left:
        print("killed run under Wine: it left nothing to remove; not checked")
        return
    for k in range(3):
        os.remove(os.path.join(work, "DM", f"BIG{k}.SHI"))
    shutil.copyfile(SAMPLES[0], os.path.join(work, "DM", os.path.basename(SAMPLES[0])))
    run([WINE, EXE, "--jobs", "1"], work, "the run after a killed one")
    stayed = entries(work) - before - {os.path.join("DXF", os.path.splitext(sheet[1])[0] + ".DXF")}
    if stayed:
        fail(f"the run after a killed one left {sorted(stayed)} of {sorted(left)}")
    for name in look_alikes:
        if open(os.path.join(work, name), "rb").read() != b"the user's\r\n":
            fail(f"the run after a killed one touched the user's {name}")


def check_replaced(scratch):
    """A re-conversion replaces the earlier outputs in place: a DXF and a
    report named without a folder take the new bytes and leave no temporary
    file; new outputs get the mode the umask gives. Whether a replaced file
    keeps its mode is printed: Wine's ReplaceFileW renames the replacement
    over the earlier file and hands on neither its Unix mode nor its
    attributes, which real Windows does with the security descriptor."""
    sheet = (SAMPLES[0], os.path.basename(SAMPLES[0]))
    work = make_work(scratch, "windows-replaced", [sheet])
    dxf = os.path.join(work, "DXF", os.path.splitext(sheet[1])[0] + ".DXF")
    report = os.path.join(work, "run.json")
    run([WINE, EXE, "--report", "run.json"], work, "a first run")
    umask = os.umask(0)
    os.umask(umask)
    for path in (dxf, report):
        mode = os.stat(path).st_mode & 0o777
        if mode != 0o666 & ~umask:
            fail(f"a new {os.path.basename(path)}: mode {mode:o}, expected {0o666 & ~umask:o}")
    first = open(dxf, "rb").read()
    for path in (dxf, report):
        os.chmod(path, 0o600)
        with open(path, "ab") as f:
            f.write(b"stale\r\n")
    run([WINE, EXE, "--report", "run.json"], work, "a run over earlier outputs")
    if open(dxf, "rb").read() != first:
        fail("a run over an earlier DXF: other bytes than the first run's")
    if b"stale" in open(report, "rb").read():
        fail("a run over an earlier report named without a folder: the report was not replaced")
    stayed = sorted(entries(work) - {"DM", "DXF", "Def", "run.json", "kelvorin.lock",
                                     os.path.join("DXF", os.path.basename(dxf))})
    if stayed:
        fail(f"a run over earlier outputs left {stayed}")
    modes = {os.path.basename(p): f"{os.stat(p).st_mode & 0o777:o}" for p in (dxf, report)}
    print(f"replaced outputs of mode 600 under Wine: {modes}")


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
        check_files(scratch)
        check_replaced(scratch)

    print(f"{len(OPTION_SETS)} option sets, the Shift JIS names and {generated} generated sheets in "
          f"{len(GENERATED_OPTION_SETS)} option sets compared: {'FAILED' if failures else 'byte-identical'}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
