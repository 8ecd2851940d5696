#!/usr/bin/python3
"""End to end: what kelvorin-convert does to the files around a conversion,
with real processes, each under a timeout so that a hang fails instead of
stalling the suite.

Usage: files_test.py KELVORIN_CONVERT SOURCE_DIR

Planted links and FIFOs at every name the run writes or reads; a second run
started while the first holds the working directory; SIGTERM and SIGINT in
the middle of a large generated sheet; a full and a read-only DXF folder (a
small tmpfs, where the machine lets this process mount one); mode 2 outcomes;
output names equal but for case; wildcards in the extension; a working
directory removed under the run.

Exit status 0 on success, 1 on failure.
"""
import glob
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import e2e_checks
from e2e_checks import check, fail, failures, skips
from large_sheet import write_large_sheet

CONVERT, SOURCE_DIR = os.path.abspath(sys.argv[1]), sys.argv[2]
SAMPLES = sorted(glob.glob(os.path.join(SOURCE_DIR, "examples", "DM", "*.SHI")))
TEMPLATE = os.path.join(SOURCE_DIR, "data", "Def", "dxfhdr.txt")
TIMEOUT = 60
WORK_FILES = ["ZavTmp", "PntWrk.bin", "LinWrk.bin", "TfgWrk.bin"]


def make_work(root, name, sheets=SAMPLES):
    return e2e_checks.make_work(root, name, TEMPLATE, sheets)


def run(work, *args, cwd=None):
    """Runs kelvorin-convert on work; returns (status, stdout, stderr)."""
    command = [CONVERT] + (["-C", work] if work is not None else []) + list(args)
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=TIMEOUT, cwd=cwd)
    except subprocess.TimeoutExpired:
        fail("kelvorin-convert %s did not end within %d s" % (" ".join(args), TIMEOUT))
        return None, "", ""
    return done.returncode, done.stdout, done.stderr


def finish(process, what):
    """Waits for a started run; (stdout, stderr), or None after a hang."""
    try:
        return process.communicate(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        fail("%s did not end within %d s" % (what, TIMEOUT))
        return None


def read(path):
    with open(path, "rb") as f:
        return f.read()


def digest(path):
    return hashlib.sha256(read(path)).hexdigest()


def leftovers(work):
    """Temporary files of a run left in the working directory or DXF."""
    names = [n for n in WORK_FILES if os.path.lexists(os.path.join(work, n))]
    names += [os.path.basename(p) for p in glob.glob(os.path.join(work, "DXF", "*.tmp"))]
    names += [n for n in os.listdir(work) if n.startswith(".kelvorin-job") or n == "kelvorin.lock"]
    return names


def reference(root):
    """The outputs of a clean run in modes 1 and 2, by file name."""
    outputs = {}
    for mode in ("1", "2"):
        work = make_work(root, "reference-" + mode)
        status, _, err = run(work, "--mode", mode)
        check(status == 0, "reference run in mode %s: status %s: %s" % (mode, status, err))
        for path in glob.glob(os.path.join(work, "DXF", "*")):
            outputs[(mode, os.path.basename(path))] = read(path)
    return outputs


def test_planted_links_and_fifos(root, ref):
    sheet = os.path.splitext(os.path.basename(SAMPLES[0]))[0]
    names = {
        "1": WORK_FILES + [os.path.join("DXF", sheet + ".DXF")],
        "2": WORK_FILES + [os.path.join("DXF", sheet + ".dfTmp"), os.path.join("DXF", "DMmap1.dxf")],
    }
    for mode, planted in names.items():
        for kind in ("link", "dangling", "fifo"):
            work = make_work(root, "planted-%s-%s" % (mode, kind), SAMPLES[:1])
            outside = os.path.join(root, "outside-%s-%s" % (mode, kind))
            if kind == "link":
                with open(outside, "wb") as f:
                    f.write(b"precious\n")
            for i, name in enumerate(planted):
                path = os.path.join(work, name)
                if kind == "link":
                    os.symlink(outside, path)
                elif kind == "dangling":
                    os.symlink(outside + "-created-%d" % i, path)
                else:
                    os.mkfifo(path)
            status, _, err = run(work, "--mode", mode)
            what = "mode %s, %s at every name" % (mode, kind)
            check(status == 0, "%s: status %s: %s" % (what, status, err))
            if kind == "link":
                check(read(outside) == b"precious\n", "%s: the file elsewhere was written" % what)
            check(not glob.glob(outside + "-created-*"), "%s: a file was created elsewhere" % what)
            out = "DMmap1.dxf" if mode == "2" else sheet + ".DXF"
            path = os.path.join(work, "DXF", out)
            check(os.path.isfile(path) and not os.path.islink(path), "%s: %s is not a regular file" % (what, out))
            if mode == "1" and os.path.isfile(path):
                check(read(path) == ref[("1", out)], "%s: %s differs from a clean run's" % (what, out))
            check(not leftovers(work), "%s: left behind: %s" % (what, leftovers(work)))


def test_special_files_among_the_dm_files(root):
    work = make_work(root, "special-dm", SAMPLES[:1])
    os.mkfifo(os.path.join(work, "DM", "FIFO.SHI"))
    os.symlink("/dev/zero", os.path.join(work, "DM", "ZERO.SHI"))
    os.symlink("/dev/urandom", os.path.join(work, "DM", "RANDOM.SHI"))
    status, out, err = run(work)
    check(status == 1, "special DM files: status %s (expected 1): %s" % (status, err))
    for name in ("FIFO.SHI", "ZERO.SHI", "RANDOM.SHI"):
        check(name + ": " in err and "not a regular file" in err, "special DM files: %s not reported: %s" % (name, err))
    sheet = os.path.splitext(os.path.basename(SAMPLES[0]))[0]
    check(os.path.isfile(os.path.join(work, "DXF", sheet + ".DXF")), "special DM files: the regular sheet was not converted")


def large_sheet(path, copies):
    write_large_sheet(SAMPLES[0], path, copies)


def test_second_run_in_the_same_directory(root):
    work = make_work(root, "concurrent", [])
    large_sheet(os.path.join(work, "DM", "BIG.SHI"), 300)
    first = subprocess.Popen([CONVERT, "-C", work], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    deadline = time.time() + 10
    while not os.path.exists(os.path.join(work, "kelvorin.lock")) and time.time() < deadline:
        time.sleep(0.005)
    status, out, err = run(work)
    if status == 0 and first.poll() is not None:
        skips.append("second run: the first had ended before it started")
        finish(first, "the first run")
        return
    check(status == 2, "second run: status %s (expected 2)" % status)
    check("another conversion is running in this working directory" in err, "second run: message: %s" % err)
    ended = finish(first, "the first run")
    if ended is None:
        return
    first_err = ended[1]
    check(first.returncode == 0, "first run: status %s: %s" % (first.returncode, first_err))
    check(not leftovers(work), "concurrent runs: left behind: %s" % leftovers(work))
    # The first run's drawing is whole: the same as a run on its own.
    alone = make_work(root, "concurrent-alone", [])
    large_sheet(os.path.join(alone, "DM", "BIG.SHI"), 300)
    run(alone)
    check(read(os.path.join(work, "DXF", "BIG.DXF")) == read(os.path.join(alone, "DXF", "BIG.DXF")),
          "concurrent runs: the first run's drawing differs from a run on its own")


def test_interruption(root):
    for signum, expected in ((signal.SIGTERM, 143), (signal.SIGINT, 130)):
        work = make_work(root, "interrupted-%d" % signum, SAMPLES[:1])
        large_sheet(os.path.join(work, "DM", "BIG.SHI"), 400)
        earlier = b"an earlier, good drawing\r\n"
        with open(os.path.join(work, "DXF", "BIG.DXF"), "wb") as f:
            f.write(earlier)
        process = subprocess.Popen([CONVERT, "-C", work], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # Wait until the large sheet is being written.
        deadline = time.time() + 20
        while time.time() < deadline and process.poll() is None:
            if glob.glob(os.path.join(work, "DXF", "BIG.DXF.*.tmp")):
                break
            time.sleep(0.005)
        process.send_signal(signum)
        ended = finish(process, "the interrupted run")
        if ended is None:
            continue
        err = ended[1]
        what = "interrupted by %s" % signal.Signals(signum).name
        if process.returncode == 0:
            skips.append("%s: the run ended before the signal" % what)
            continue
        check(process.returncode == expected, "%s: status %s (expected %d): %s" % (what, process.returncode, expected, err))
        check("interrupted by %s" % signal.Signals(signum).name in err, "%s: no word of it: %s" % (what, err))
        check(read(os.path.join(work, "DXF", "BIG.DXF")) == earlier, "%s: the earlier drawing was touched" % what)
        check(not leftovers(work), "%s: left behind: %s" % (what, leftovers(work)))
        # The sheet finished before the signal stays, whole.
        sheet = os.path.splitext(os.path.basename(SAMPLES[0]))[0]
        finished = os.path.join(work, "DXF", sheet + ".DXF")
        if "1 of 2 file(s) finished" in err:
            check(os.path.isfile(finished) and read(finished).endswith(b"EOF\r\n"), "%s: the finished sheet is not whole" % what)


def test_mode_2_says_what_it_did(root):
    # Every selected sheet fails: the earlier merged drawing stays.
    work = make_work(root, "merged-none", [])
    for name in ("A.SHI", "B.SHI"):
        with open(os.path.join(work, "DM", name), "wb") as f:
            f.write(b"not a DM file\r\n")
    earlier = b"an earlier merged drawing\r\n"
    with open(os.path.join(work, "DXF", "DMmap1.dxf"), "wb") as f:
        f.write(earlier)
    status, out, err = run(work, "--mode", "2")
    check(status == 1, "mode 2, nothing converted: status %s (expected 1)" % status)
    check("no sheet converted; DXF/DMmap1.dxf not written" in err, "mode 2, nothing converted: message: %s" % err)
    check(read(os.path.join(work, "DXF", "DMmap1.dxf")) == earlier, "mode 2, nothing converted: DMmap1.dxf touched")
    check("merged drawing 0 sheet(s)" not in out, "mode 2, nothing converted: reported as written")

    # A stale piece of a sheet that fails now is never merged.
    work = make_work(root, "merged-stale", SAMPLES[:2])
    with open(os.path.join(work, "DM", "ZZ.SHI"), "wb") as f:
        f.write(b"not a DM file\r\n")
    with open(os.path.join(work, "DXF", "ZZ.dfTmp"), "wb") as f:
        f.write(b"  0\r\nLINE\r\n  8\r\nSTALE\r\n")
    status, out, err = run(work, "--mode", "2")
    merged = read(os.path.join(work, "DXF", "DMmap1.dxf"))
    check(b"STALE" not in merged, "mode 2: a stale piece was merged")
    check("merged drawing 2 sheet(s)" in out, "mode 2 with a stale piece: message: %s" % out)
    check(not os.path.exists(os.path.join(work, "DXF", "ZZ.dfTmp")), "mode 2: the stale piece stayed")


def test_outputs_equal_but_for_case(root, ref):
    sheet = os.path.basename(SAMPLES[0])
    base = os.path.splitext(sheet)[0]
    for mode, output in (("1", base + ".DXF"), ("2", base + ".dfTmp")):
        work = make_work(root, "case-" + mode, SAMPLES[:1])
        shutil.copy(SAMPLES[1], os.path.join(work, "DM", base + ".shi"))
        status, out, err = run(work, "--mode", mode)
        check(status == 1, "names equal but for case, mode %s: status %s (expected 1)" % (mode, status))
        expected = "%s.shi: not converted: its output DXF/%s belongs to %s\n" % (base, output, sheet)
        check(expected in err, "names equal but for case, mode %s: %r not in %s" % (mode, expected, err))
        if mode == "1":
            check(read(os.path.join(work, "DXF", output)) == ref[("1", output)],
                  "names equal but for case: the first entry's drawing was not kept")
        else:
            check("merged drawing 1 sheet(s)" in out, "names equal but for case, mode 2: %s" % out)


def test_usage_errors(root):
    work = make_work(root, "usage", SAMPLES[:1])
    for extension in ("*", "?", "S*I"):
        status, _, err = run(work, "--extension", extension)
        check(status == 2, "--extension %s: status %s (expected 2)" % (extension, status))
    check(not os.listdir(os.path.join(work, "DXF")), "--extension with a wildcard wrote outputs")

    # The working directory removed while the run starts in it.
    gone = os.path.join(root, "gone")
    os.mkdir(gone)
    try:
        done = subprocess.run(["/bin/sh", "-c", 'cd "$1" && rmdir "$1" && exec "$2"', "sh", gone, CONVERT],
                              capture_output=True, text=True, timeout=TIMEOUT)
        check(done.returncode == 2, "removed working directory: status %s (expected 2): %s" % (done.returncode, done.stderr))
        check("working directory" in done.stderr, "removed working directory: message: %s" % done.stderr)
    except subprocess.TimeoutExpired:
        fail("removed working directory: no end")


def in_small_filesystem(work, size, script, extra=None):
    """Runs a shell script with DXF of work on a tmpfs of its own (a private
    mount namespace); None when no tmpfs can be mounted here."""
    probe = subprocess.run(["unshare", "-m", "sh", "-c", "mount -t tmpfs -o size=64k none \"$1\"", "sh", work],
                           capture_output=True, timeout=TIMEOUT) if shutil.which("unshare") else None
    if probe is None or probe.returncode != 0:
        return None
    body = 'set -u; mount -t tmpfs -o size=%s none "$W/DXF" || exit 99; %s' % (size, script)
    done = subprocess.run(["unshare", "-m", "sh", "-c", body], capture_output=True, text=True, timeout=TIMEOUT,
                          env=dict(os.environ, W=work, C=CONVERT, **(extra or {})))
    return done


def test_full_and_read_only_dxf(root, ref):
    sheet = os.path.splitext(os.path.basename(SAMPLES[0]))[0]
    good = ref[("1", sheet + ".DXF")]
    work = make_work(root, "full", SAMPLES[:1])
    with open(os.path.join(root, "good.DXF"), "wb") as f:
        f.write(good)
    # A good drawing, then the disk filled: the re-run fails and keeps it.
    done = in_small_filesystem(work, "%dk" % (len(good) // 1024 + 64), (
        'cp "$G" "$W/DXF/%s.DXF"; dd if=/dev/zero of="$W/DXF/fill" bs=1k 2>/dev/null; '
        '"$C" -C "$W"; echo "status=$?"; sha256sum "$W/DXF/%s.DXF"; ls -A "$W/DXF"') % (sheet, sheet),
        {"G": os.path.join(root, "good.DXF")})
    if done is None:
        skips.append("full disk: a tmpfs cannot be mounted here")
        return
    out = done.stdout
    check("status=1" in out, "full disk: the re-run did not fail: %s %s" % (out, done.stderr))
    check(hashlib.sha256(good).hexdigest() in out, "full disk: the good drawing was lost: %s" % out)
    check(".tmp" not in out, "full disk: a temporary file was left: %s" % out)

    # Mode 2: the pieces fit, the merged drawing does not; the pieces stay.
    merged = ref[("2", "DMmap1.dxf")]
    work = make_work(root, "full-merged")
    done = in_small_filesystem(work, "%dk" % (len(merged) * 3 // 2 // 1024), (
        '"$C" -C "$W" --mode 2; echo "status=$?"; ls -A "$W/DXF"'))
    out = done.stdout + done.stderr
    check("status=1" in out, "merged drawing on a full disk: status: %s" % out)
    check("the pieces of the %d sheet(s) converted stay in DXF" % len(SAMPLES) in out or
          "cannot be created or written" in out, "merged drawing on a full disk: message: %s" % out)
    check(out.count(".dfTmp") == len(SAMPLES) or "not converted" in out,
          "merged drawing on a full disk: the pieces are not all there: %s" % out)
    check("DMmap1.dxf\n" not in done.stdout, "merged drawing on a full disk: a truncated DMmap1.dxf is left: %s" % out)

    # Mode 2 with a read-only DXF: no piece is written, and it says so.
    work = make_work(root, "read-only", SAMPLES[:1])
    done = in_small_filesystem(work, "64k", ('mount -o remount,ro "$W/DXF"; "$C" -C "$W" --mode 2; echo "status=$?"'))
    out = done.stdout + done.stderr
    check("status=1" in out, "read-only DXF: status: %s" % out)
    check("no sheet converted; DXF/DMmap1.dxf not written" in out, "read-only DXF: message: %s" % out)
    check("pieces stay" not in out, "read-only DXF: claims pieces stay: %s" % out)


def main():
    if not SAMPLES:
        print("no sample sheets in examples/DM; skipping")
        return 77
    root = tempfile.mkdtemp(prefix="kelvorin-files-")
    try:
        ref = reference(root)
        test_planted_links_and_fifos(root, ref)
        test_special_files_among_the_dm_files(root)
        test_second_run_in_the_same_directory(root)
        test_interruption(root)
        test_mode_2_says_what_it_did(root)
        test_outputs_equal_but_for_case(root, ref)
        test_usage_errors(root)
        test_full_and_read_only_dxf(root, ref)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for skip in skips:
        print("skipped:", skip)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("all file cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
