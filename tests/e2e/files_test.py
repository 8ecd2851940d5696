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
directory removed under the run. Temporary names that no output can take;
replaced outputs keeping their mode, owner and group; the sync before each
rename (strace); what a run killed by SIGKILL leaves, removed by the next;
a lock file of another user (root and setpriv).

Exit status 0 on success, 1 on failure.
"""
import glob
import hashlib
import json
import os
import re
import shutil
import signal
import stat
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


# The run's temporary names: "." + final name + "~kelvorin-<pid>-<n>-<check>.tmp",
# ".gpkg" after it for a GeoPackage, SQLite's journal endings after that.
TEMPORARY = re.compile(r"^\..*~kelvorin-[0-9]+-[0-9]+-[0-9a-f]{8}\.tmp(\.gpkg)?(-journal|-wal|-shm)?$")


def temporaries(folder):
    return sorted(n for n in os.listdir(folder) if TEMPORARY.match(n))


def leftovers(work):
    """Temporary files of a run left in the working directory or DXF."""
    names = [n for n in WORK_FILES if os.path.lexists(os.path.join(work, n))]
    names += temporaries(os.path.join(work, "DXF")) + temporaries(work)
    names += [n for n in os.listdir(work) if n == "kelvorin.lock"]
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
            if glob.glob(os.path.join(work, "DXF", ".BIG.DXF~kelvorin-*.tmp")):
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


def gpkg_available(root):
    probe = run(make_work(root, "gpkg-probe", []), "--format", "gpkg", "--list")
    return probe[0] == 0


def test_temporary_names_are_no_outputs(root, gpkg):
    """No temporary file takes an output's name, however the sheets are
    named, and a long output name still has a temporary name."""
    if gpkg:
        work = make_work(root, "names-gpkg", [])
        shutil.copy(SAMPLES[0], os.path.join(work, "DM", "A.SHI"))
        shutil.copy(SAMPLES[1], os.path.join(work, "DM", "A.partial.SHI"))
        status, _, err = run(work, "--format", "gpkg", "--jobs", "1")
        check(status == 0, "sheets A and A.partial as GeoPackages: status %s: %s" % (status, err))
        other = os.path.join(work, "DXF", "A.partial.gpkg")
        if check(os.path.isfile(os.path.join(work, "DXF", "A.gpkg")) and os.path.isfile(other),
                 "sheets A and A.partial: not both GeoPackages exist: %s" % os.listdir(os.path.join(work, "DXF"))):
            kept = digest(other)
            os.remove(os.path.join(work, "DM", "A.partial.SHI"))
            status, _, err = run(work, "--format", "gpkg", "--jobs", "1")
            check(status == 0 and os.path.isfile(other) and digest(other) == kept,
                  "converting A alone touched A.partial.gpkg: status %s: %s" % (status, err))
        check(not leftovers(work), "sheets A and A.partial: left behind: %s" % leftovers(work))
    else:
        skips.append("GeoPackage names: kelvorin-convert has no GeoPackage output here")

    # A report name of 250 bytes, the longest most file systems take but five.
    work = make_work(root, "names-report", SAMPLES[:1])
    report = os.path.join(work, "r" * 245 + ".json")
    status, _, err = run(work, "--report", report)
    check(status == 0, "a report named with 250 bytes: status %s: %s" % (status, err))
    if check(os.path.isfile(report), "a report named with 250 bytes was not written"):
        check(json.loads(read(report))["exitStatus"] == 0, "a report named with 250 bytes: its content")
    check(not leftovers(work), "a report named with 250 bytes: left behind: %s" % leftovers(work))


def output_cases(gpkg):
    """(what, extra arguments, the output they replace) for each kind of output."""
    sheet = os.path.splitext(os.path.basename(SAMPLES[0]))[0]
    cases = [("drawing", [], os.path.join("DXF", sheet + ".DXF")),
             ("merged drawing", ["--mode", "2"], os.path.join("DXF", "DMmap1.dxf")),
             ("report", ["--report", "report.json"], "report.json")]
    if gpkg:
        cases.append(("GeoPackage", ["--format", "gpkg"], os.path.join("DXF", sheet + ".gpkg")))
    return cases


def test_replaced_outputs_keep_their_access(root, gpkg):
    """A replaced output keeps its permission bits, and as far as the process
    may set them its owner and group; a new one takes the umask's."""
    as_root = os.geteuid() == 0
    earlier = b"an earlier, private output\r\n"
    for what, args, target in output_cases(gpkg):
        work = make_work(root, "access-" + what.replace(" ", "-"), SAMPLES[:1])
        path = os.path.join(work, target)
        args = [a if a != "report.json" else path for a in args]
        with open(path, "wb") as f:
            f.write(earlier)
        os.chmod(path, 0o640)
        if as_root:
            os.chown(path, 54321, 54322)
        status, _, err = run(work, *args)
        check(status == 0, "%s over a private one: status %s: %s" % (what, status, err))
        info = os.stat(path)
        check(read(path) != earlier, "%s over a private one: not replaced" % what)
        check(stat.S_IMODE(info.st_mode) == 0o640,
              "%s over a file of mode 640: mode %o" % (what, stat.S_IMODE(info.st_mode)))
        if as_root:
            check((info.st_uid, info.st_gid) == (54321, 54322),
                  "%s over a file of 54321:54322: %d:%d" % (what, info.st_uid, info.st_gid))
        # A new output: the umask's permissions.
        os.remove(path)
        old = os.umask(0o027)
        try:
            status, _, err = run(work, *args)
        finally:
            os.umask(old)
        info = os.stat(path)
        check(status == 0 and stat.S_IMODE(info.st_mode) == 0o640,
              "new %s under umask 027: status %s, mode %o" % (what, status, stat.S_IMODE(info.st_mode)))
        if as_root:
            check((info.st_uid, info.st_gid) == (0, os.getgid()), "new %s: owner %d:%d" % (what, info.st_uid, info.st_gid))


SYSCALL = re.compile(r'^(\d+) +(\w+)\((.*)\) += (-?\d+)')


def test_outputs_reach_the_disk_before_their_name(root, gpkg):
    """Each output's temporary file is synced before the rename, and its
    folder after it (seen through strace: a power cut cannot be staged)."""
    if not shutil.which("strace"):
        skips.append("sync before rename: strace is not installed")
        return
    for what, args, target in output_cases(gpkg):
        work = make_work(root, "sync-" + what.replace(" ", "-"), SAMPLES[:1])
        path = os.path.join(work, target)
        args = [a if a != "report.json" else path for a in args]
        trace = os.path.join(root, "trace-" + what.replace(" ", "-"))
        done = subprocess.run(["strace", "-f", "-qq", "-o", trace, "-e", "trace=openat,fsync,fdatasync,rename,renameat,renameat2",
                               CONVERT, "-C", work] + args, capture_output=True, text=True, timeout=TIMEOUT,
                              # LeakSanitizer cannot run under ptrace.
                              env=dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"))
        check(done.returncode == 0, "%s under strace: status %s: %s" % (what, done.returncode, done.stderr))
        opened = {}      # (pid, fd) -> path
        synced = set()   # paths synced so far
        renamed_at = None
        folder_synced = False
        with open(trace) as f:
            for line in f:
                m = SYSCALL.match(line)
                if not m:
                    continue
                pid, call, arguments, result = m.group(1), m.group(2), m.group(3), int(m.group(4))
                names = re.findall(r'"([^"]*)"', arguments)
                if call == "openat" and result >= 0 and names:
                    opened[(pid, result)] = names[0]
                elif call in ("fsync", "fdatasync") and result == 0:
                    synced.add(opened.get((pid, int(arguments.split(",")[0])), "?"))
                elif call.startswith("rename") and result == 0 and names and names[-1] == path:
                    renamed_at = len(synced), set(synced), names[0]
                    synced = set()
        if not check(renamed_at is not None, "%s: no rename onto %s in the trace" % (what, target)):
            continue
        _, before, temporary = renamed_at
        check(temporary in before, "%s: %s not synced before its rename (synced: %s)" % (what, temporary, sorted(before)))
        check(os.path.dirname(path) in synced, "%s: the folder not synced after the rename (synced: %s)" % (what, sorted(synced)))


def listing(work):
    """Every entry of the working directory and of DXF, below the working directory."""
    names = {n for n in os.listdir(work)}
    names |= {os.path.join("DXF", n) for n in os.listdir(os.path.join(work, "DXF"))}
    return names


def test_the_next_run_removes_what_a_killed_run_left(root, gpkg):
    """SIGKILL leaves temporary outputs, job folders and GeoPackages (with
    SQLite's journal when it comes while GDAL makes the file's tables); the
    next run in the directory removes them, and nothing that only looks like
    them."""
    look_alikes = [os.path.join("DXF", "BIG.DXF.1234-0.tmp"), os.path.join("DXF", "BIG.partial.gpkg"),
                   os.path.join("DXF", ".BIG.DXF.tmp"), os.path.join("DXF", ".BIG.DXF~kelvorin-1-2-00000000.tmp"),
                   os.path.join(".kelvorin-job0", "mine"), ".kelvorin-job1"]
    variants = [("drawing", ["--jobs", "1"], 1), ("job folders", ["--jobs", "3"], 4)]
    if gpkg:
        variants.append(("GeoPackage", ["--format", "gpkg", "--jobs", "1"], 1))
    sheet = os.path.splitext(os.path.basename(SAMPLES[0]))[0]
    for what, args, sheets in variants:
        work = make_work(root, "killed-" + what.replace(" ", "-"), [])
        for k in range(sheets):
            large_sheet(os.path.join(work, "DM", "BIG%s.SHI" % ("" if k == 0 else k)), 300)
        for name in look_alikes:
            os.makedirs(os.path.dirname(os.path.join(work, name)) or work, exist_ok=True)
            with open(os.path.join(work, name), "wb") as f:
                f.write(b"the user's\r\n")
        before = listing(work)
        process = subprocess.Popen([CONVERT, "-C", work] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 20
        while time.time() < deadline and process.poll() is None:
            new = listing(work) - before - {"kelvorin.lock"}
            dxf = [n for n in new if n.startswith("DXF")]
            if dxf and (sheets == 1 or len(new) > len(dxf)) and \
                    (what != "GeoPackage" or any(n.endswith(".tmp.gpkg") for n in dxf)):
                break
            time.sleep(0.005)
        process.kill()
        process.wait()
        # SQLite keeps a journal only while GDAL makes the tables, too short a
        # time to kill the run in: a journal as such a kill leaves it.
        for name in listing(work) - before:
            if what == "GeoPackage" and name.endswith(".tmp.gpkg") and not os.path.exists(os.path.join(work, name + "-journal")):
                with open(os.path.join(work, name + "-journal"), "wb") as f:
                    f.write(b"journal")
        left = listing(work) - before - {"kelvorin.lock"} - set(WORK_FILES)
        if not left:
            skips.append("killed run (%s): it left nothing to remove" % what)
            continue
        for k in range(sheets):
            os.remove(os.path.join(work, "DM", "BIG%s.SHI" % ("" if k == 0 else k)))
        shutil.copy(SAMPLES[0], os.path.join(work, "DM"))
        again = ["--jobs", "1"] + (["--format", "gpkg"] if what == "GeoPackage" else [])
        status, _, err = run(work, *again)
        check(status == 0, "the run after a killed one (%s): status %s: %s" % (what, status, err))
        output = os.path.join("DXF", sheet + (".gpkg" if what == "GeoPackage" else ".DXF"))
        stayed = listing(work) - before - {output}
        check(not stayed, "the run after a killed one (%s) left %s of %s" % (what, sorted(stayed), sorted(left)))
        for name in look_alikes:
            check(os.path.isfile(os.path.join(work, name)) and read(os.path.join(work, name)) == b"the user's\r\n",
                  "the run after a killed one (%s): the user's %s was touched" % (what, name))


def test_a_lock_file_of_another_user(root):
    """A lock file that a run as root left in a user's folder does not keep
    that user out; a live run of root keeps them out with the usual words."""
    if os.geteuid() != 0 or not shutil.which("setpriv"):
        skips.append("lock of another user: needs root and setpriv")
        return
    uid = gid = 54323
    as_user = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid, "--clear-groups"]
    os.chmod(root, 0o755)
    work = make_work(root, "other-user", [])
    large_sheet(os.path.join(work, "DM", "BIG.SHI"), 400)
    for folder, _, files in os.walk(work):
        os.chown(folder, uid, gid)
        for name in files:
            os.chown(os.path.join(folder, name), uid, gid)
    lock = os.path.join(work, "kelvorin.lock")

    def root_run():
        """A run of root over the large sheet, under umask 077, once it holds the lock."""
        process = subprocess.Popen([CONVERT, "-C", work, "--jobs", "1"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, preexec_fn=lambda: os.umask(0o077))
        deadline = time.time() + 10
        while not os.path.exists(lock) and time.time() < deadline and process.poll() is None:
            time.sleep(0.005)
        return process

    # A live run of root: the user is told that another run holds the folder.
    process = root_run()
    try:
        done = subprocess.run(as_user + [CONVERT, "-C", work, "--jobs", "1"], capture_output=True, text=True, timeout=TIMEOUT)
        if process.poll() is None:
            check(done.returncode == 2 and "another conversion is running in this working directory" in done.stderr,
                  "the user during root's run: status %s: %s" % (done.returncode, done.stderr))
        else:
            skips.append("lock of another user: root's run ended before the user's started")
    except subprocess.TimeoutExpired:
        fail("the user's run during root's did not end")
    # Root's run killed: its lock file stays, owned by root.
    process.kill()
    process.wait()
    if not check(os.path.exists(lock) and os.stat(lock).st_uid == 0, "root's killed run left no lock file"):
        return
    os.remove(os.path.join(work, "DM", "BIG.SHI"))
    shutil.copy(SAMPLES[0], os.path.join(work, "DM"))
    try:
        done = subprocess.run(as_user + [CONVERT, "-C", work, "--jobs", "1"], capture_output=True, text=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        fail("the user's run after root's killed one did not end")
        return
    check(done.returncode == 0, "the user after root's killed run: status %s: %s" % (done.returncode, done.stderr))
    sheet = os.path.splitext(os.path.basename(SAMPLES[0]))[0]
    out = os.path.join(work, "DXF", sheet + ".DXF")
    check(os.path.isfile(out) and os.stat(out).st_uid == uid, "the user after root's killed run: no drawing of theirs")
    check(not leftovers(work), "the user after root's killed run: left behind: %s" % leftovers(work))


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
        gpkg = gpkg_available(root)
        test_temporary_names_are_no_outputs(root, gpkg)
        test_replaced_outputs_keep_their_access(root, gpkg)
        test_outputs_reach_the_disk_before_their_name(root, gpkg)
        test_the_next_run_removes_what_a_killed_run_left(root, gpkg)
        test_a_lock_file_of_another_user(root)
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
