#!/usr/bin/python3
"""End to end: how a kelvorin-convert run is started, stopped and told, with
real processes, each under a timeout.

Usage: run_control_test.py KELVORIN_CONVERT SOURCE_DIR

The report path checked before anything converts; the report on standard
output; SIGTERM, SIGINT and SIGHUP at random points of runs over a large
generated sheet in every mode and with one or several workers, and during
mode 2's merge, each honoured within half a second; with
--stop-when-input-closes the end of standard input, closed by the parent or
by the system when the parent is killed, honoured as SIGINT; a closed output
pipe;
worker threads refused by a process limit; a FIFO or a folder among the DM
files beside a sheet whose output name it would take; file names with control
characters.

Set KELVORIN_SEED to repeat the random points of a failed run.
Exit status 0 on success, 1 on failure, 77 when the samples are missing.
"""
import glob
import json
import os
import random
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
# How long a run may take to stop after a signal, and what a process needs on
# top of that to end and be reaped on a busy machine.
HONOURED_WITHIN = 0.5
SLACK = 0.25
WORK_FILES = ["ZavTmp", "PntWrk.bin", "LinWrk.bin", "TfgWrk.bin", "kelvorin.lock"]
SEED = int(os.environ.get("KELVORIN_SEED", str(int(time.time()))))


def make_work(root, name, sheets=SAMPLES):
    return e2e_checks.make_work(root, name, TEMPLATE, sheets)


def run(work, *args, env=None, prefix=()):
    """Runs kelvorin-convert on work; (status, stdout, stderr)."""
    command = list(prefix) + [CONVERT, "-C", work] + list(args)
    try:
        done = subprocess.run(command, capture_output=True, timeout=TIMEOUT, env=env)
    except subprocess.TimeoutExpired:
        fail("kelvorin-convert %s did not end within %d s" % (" ".join(args), TIMEOUT))
        return None, "", ""
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def read(path):
    """The bytes of a file; None when it cannot be read."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def leftovers(work):
    """What a run left in the working directory and DXF that is not an output."""
    names = [n for n in os.listdir(work) if n in WORK_FILES or n.startswith(".kelvorin") or n.endswith(".tmp")]
    names += ["DXF/" + n for n in os.listdir(os.path.join(work, "DXF")) if n.endswith(".tmp") or n.startswith(".")]
    return names


def large_sheet(path, copies):
    write_large_sheet(SAMPLES[0], path, copies)


def test_report_checked_before_the_run(root):
    """A report path that is a link, a folder, a FIFO, in a missing folder, or
    a file of the run is refused with status 2 before anything converts."""
    sheet = os.path.basename(SAMPLES[0])
    base = os.path.splitext(sheet)[0]

    def link(work):
        os.symlink(os.path.join(work, "elsewhere.json"), os.path.join(work, "link.json"))
        return os.path.join(work, "link.json")

    def fifo(work):
        os.mkfifo(os.path.join(work, "fifo.json"))
        return os.path.join(work, "fifo.json")

    def hard_link(work):
        os.link(os.path.join(work, "DM", sheet), os.path.join(work, "other.json"))
        return os.path.join(work, "other.json")

    def output(work):
        with open(os.path.join(work, "DXF", base + ".DXF"), "wb") as f:
            f.write(b"an earlier drawing\r\n")
        return os.path.join(work, "DXF", base + ".DXF")

    cases = [
        ("the DM file", lambda work: os.path.join(work, "DM", sheet), "file of the run"),
        ("the DM file by another spelling", lambda work: os.path.join(work, "DXF", "..", "DM", sheet), "file of the run"),
        ("the lock", lambda work: os.path.join(work, "kelvorin.lock"), "file of the run"),
        ("the intermediate file", lambda work: os.path.join(work, "ZavTmp"), "file of the run"),
        ("an output", output, "file of the run"),
        ("the template", lambda work: os.path.join(work, "Def", "dxfhdr.txt"), "file of the run"),
        ("a hard link to the DM file", hard_link, "file of the run"),
        ("a link", link, "is a link"),
        ("a folder", lambda work: os.path.join(work, "DXF"), "is a folder"),
        ("a FIFO", fifo, "not a regular file"),
        ("a missing folder", lambda work: os.path.join(work, "missing", "report.json"), "does not exist"),
    ]
    for what, make, says in cases:
        work = make_work(root, "report-" + what.replace(" ", "-"), SAMPLES[:1])
        path = make(work)
        before = {p: read(p) for p in glob.glob(os.path.join(work, "*", "*")) if os.path.isfile(p)}
        status, _, err = run(work, "--report", path)
        check(status == 2, "report at %s: status %s (expected 2): %s" % (what, status, err))
        check(says in err, "report at %s: message: %s" % (what, err))
        after = {p: read(p) for p in glob.glob(os.path.join(work, "*", "*")) if os.path.isfile(p)}
        check(after == before, "report at %s: files of the run changed" % what)
        check(not os.path.lexists(os.path.join(work, "elsewhere.json")), "report at %s: the link was followed" % what)
        check(not leftovers(work), "report at %s: left behind: %s" % (what, leftovers(work)))


def test_report_on_standard_output(root):
    work = make_work(root, "report-stdout")
    status, out, err = run(work, "--report", "-")
    check(status == 0, "--report -: status %s: %s" % (status, err))
    try:
        report = json.loads(out)
        check(len(report["sheets"]) == len(SAMPLES) and report["exitStatus"] == 0 and report["interrupted"] is None,
              "--report -: the report does not tell the run: %s" % out[:200])
    except ValueError:
        fail("--report -: standard output is not the JSON report alone: %s" % out[:200])
    for sample in SAMPLES:
        base = os.path.splitext(os.path.basename(sample))[0]
        check("%s -> %s" % (os.path.basename(sample), os.path.join("DXF", base + ".DXF")) in err,
              "--report -: the result line of %s is not on standard error" % base)


def reference_outputs(root, sheets, big_copies):
    """The outputs of an uninterrupted run in each mode, and how long it took."""
    outputs, durations = {}, {}
    for mode in ("1", "2", "3"):
        work = make_work(root, "reference-%s" % mode, sheets)
        large_sheet(os.path.join(work, "DM", "BIG.SHI"), big_copies)
        started = time.monotonic()
        status, _, err = run(work, "--mode", mode, "--jobs", "1")
        durations[mode] = time.monotonic() - started
        check(status == 0, "reference run, mode %s: status %s: %s" % (mode, status, err))
        for path in glob.glob(os.path.join(work, "DXF", "*")):
            outputs[(mode, os.path.basename(path))] = read(path)
    return outputs, durations


def stopped_run(command, args, wait, stop, how, **popen):
    """Starts a run, calls stop(process) once wait() says so; (status,
    stdout, stderr, seconds from the stop to the end), or None after a hang."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **popen)
    wait(process)
    stopped = time.monotonic()
    stop(process)
    try:
        out, err = process.communicate(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        fail("%s: no end within %d s of %s" % (" ".join(args), TIMEOUT, how))
        return None
    return process.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace"), time.monotonic() - stopped


def interrupt(work, args, signum, wait, report=None):
    """Starts a run, sends signum once wait() says so; as stopped_run."""
    command = [CONVERT, "-C", work] + args + (["--report", report] if report else [])

    def send(process):
        if process.poll() is None:
            process.send_signal(signum)

    return stopped_run(command, args, wait, send, signal.Signals(signum).name)


def started_then(work, delay):
    """Waits until the run holds its working directory (its signal handlers
    are in place by then), then for delay seconds."""
    def wait(process):
        deadline = time.monotonic() + TIMEOUT
        lock = os.path.join(work, "kelvorin.lock")
        while process.poll() is None and not os.path.exists(lock) and time.monotonic() < deadline:
            time.sleep(0.001)
        time.sleep(delay)
    return wait


def check_interrupted(what, work, ref, mode, signum, result, report, earlier):
    """What an interrupted run must leave and say."""
    status, out, err, latency = result
    name = signal.Signals(signum).name
    if status == 0:
        skips.append("%s: the run ended before the signal" % what)
        return
    check(status == 128 + signum, "%s: status %s (expected %d): %s" % (what, status, 128 + signum, err))
    check(latency <= HONOURED_WITHIN + SLACK, "%s: ended %.2f s after the signal" % (what, latency))
    check("interrupted by %s" % name in err, "%s: no word of the interruption: %s" % (what, err))
    check(not leftovers(work), "%s: left behind: %s" % (what, leftovers(work)))
    try:
        data = json.load(open(report))
        check(data["exitStatus"] == status and data["interrupted"] == name,
              "%s: the report says %s, %s" % (what, data["exitStatus"], data["interrupted"]))
    except (OSError, ValueError) as e:
        fail("%s: no report: %s" % (what, e))
    # Every output is an earlier one, or whole and the same as an
    # uninterrupted run's.
    for path in glob.glob(os.path.join(work, "DXF", "*")):
        out_name = os.path.basename(path)
        data = read(path)
        if data == earlier.get(out_name):
            continue
        if mode == "2" and out_name.endswith(".dfTmp"):
            continue  # a finished sheet's piece stays for the next run
        check(data == ref.get((mode, out_name)), "%s: %s is neither the earlier file nor a whole one" % (what, out_name))


# The sheets of the interrupted runs: two samples and a large one.
INTERRUPTED_SHEETS = SAMPLES[:2]
BIG_COPIES = 800
EARLIER = {"BIG.DXF": b"an earlier drawing\r\n", "DMmap1.dxf": b"an earlier merged drawing\r\n"}


def interrupted_work(root, name):
    """A working directory of the interrupted runs, earlier outputs in DXF."""
    work = make_work(root, name, INTERRUPTED_SHEETS)
    large_sheet(os.path.join(work, "DM", "BIG.SHI"), BIG_COPIES)
    for out_name, data in EARLIER.items():
        with open(os.path.join(work, "DXF", out_name), "wb") as f:
            f.write(data)
    return work


def test_interruptions(root, rng, ref, durations):
    sheets = INTERRUPTED_SHEETS
    big_copies = BIG_COPIES
    earlier = EARLIER
    signals = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
    runs = [(mode, jobs) for mode in ("1", "2", "3") for jobs in ("1", "3")]
    cases = [(mode, jobs, signals[k % len(signals)]) for k, (mode, jobs) in enumerate(runs)]
    for k, (mode, jobs, signum) in enumerate(cases):
        work = interrupted_work(root, "interrupted-%d" % k)
        delay = rng.uniform(0.0, durations[mode])
        what = "mode %s, --jobs %s, %s after %.3f s" % (mode, jobs, signal.Signals(signum).name, delay)
        report = os.path.join(work, "report.json")
        result = interrupt(work, ["--mode", mode, "--jobs", jobs], signum, started_then(work, delay), report)
        if result is not None:
            check_interrupted(what, work, ref, mode, signum, result, report, earlier)

    # During mode 2's merge: the earlier merged drawing stays, the pieces too.
    for signum in (signal.SIGTERM, signal.SIGINT):
        work = make_work(root, "merge-%d" % signum, sheets)
        for copy in range(3):
            large_sheet(os.path.join(work, "DM", "BIG%d.SHI" % copy), big_copies)
        with open(os.path.join(work, "DXF", "DMmap1.dxf"), "wb") as f:
            f.write(earlier["DMmap1.dxf"])

        def merging(process, work=work):
            deadline = time.monotonic() + TIMEOUT
            while process.poll() is None and time.monotonic() < deadline:
                if [n for n in os.listdir(os.path.join(work, "DXF")) if "DMmap1" in n and n.endswith(".tmp")]:
                    return
                time.sleep(0.002)

        what = "mode 2, %s during the merge" % signal.Signals(signum).name
        report = os.path.join(work, "report.json")
        result = interrupt(work, ["--mode", "2"], signum, merging, report)
        if result is None:
            continue
        status, _, err, _ = result
        check_interrupted(what, work, {}, "2", signum, result, report, earlier)
        if status != 0:
            check(read(os.path.join(work, "DXF", "DMmap1.dxf")) == earlier["DMmap1.dxf"],
                  "%s: the earlier merged drawing was touched" % what)
            check("%d of %d file(s) finished" % (len(sheets) + 3, len(sheets) + 3) in err,
                  "%s: does not say every sheet finished: %s" % (what, err))


# Run by the parent that is killed: starts kelvorin-convert with standard
# input a pipe that only this parent holds, says its process id and waits.
HOLDER = """
import subprocess, sys, time
out, err = open(sys.argv[1], "wb"), open(sys.argv[2], "wb")
child = subprocess.Popen(sys.argv[3:], stdin=subprocess.PIPE, stdout=out, stderr=err)
print(child.pid, flush=True)
time.sleep(600)
"""


def become_subreaper():
    """Makes this process the one that reaps orphaned descendants, so that a
    run whose parent was killed can be waited for; False where it cannot."""
    try:
        import ctypes
        return ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0) == 0  # PR_SET_CHILD_SUBREAPER
    except (OSError, AttributeError):
        return False


def wait_for_orphan(pid, timeout):
    """The exit status of a descendant of this subreaper; None after timeout."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            return os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status)
        time.sleep(0.001)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    return None


def stop_by_closing(work, args, wait, report):
    """A run with --stop-when-input-closes whose standard input is closed by
    the process that started it."""
    command = [CONVERT, "-C", work, "--stop-when-input-closes", "--report", report] + args
    reading, writing = os.pipe()
    try:
        return stopped_run(command, args, wait, lambda process: os.close(writing), "its input's end", stdin=reading)
    finally:
        os.close(reading)


def stop_by_killing_the_parent(work, args, wait, report):
    """A run with --stop-when-input-closes whose parent, holding the write end
    of its standard input, is killed."""
    out_path, err_path = work + "-out.txt", work + "-err.txt"
    command = [CONVERT, "-C", work, "--stop-when-input-closes", "--report", report] + args
    holder = subprocess.Popen([sys.executable, "-c", HOLDER, out_path, err_path] + command, stdout=subprocess.PIPE)
    pid = int(holder.stdout.readline())

    class Run:
        """The run as started_then looks at it: running until it has ended."""
        def poll(self):
            stat = read("/proc/%d/stat" % pid)
            return None if stat and stat.rsplit(b")", 1)[1].split()[0] != b"Z" else 0

    wait(Run())
    killed = time.monotonic()
    holder.kill()
    holder.wait()
    holder.stdout.close()
    status = wait_for_orphan(pid, TIMEOUT)
    if status is None:
        fail("%s: no end within %d s of its parent's death" % (" ".join(args), TIMEOUT))
        return None
    latency = time.monotonic() - killed
    return status, read(out_path).decode("utf-8", "replace"), read(err_path).decode("utf-8", "replace"), latency


def test_input_closes(root, rng, ref, durations):
    """--stop-when-input-closes: the end of standard input, closed by the
    parent or by the system when the parent is killed, interrupts the run as
    SIGINT does; without the option standard input is not read."""
    cases = [("input closed", stop_by_closing, "1", "3"), ("input closed", stop_by_closing, "2", "1")]
    if become_subreaper():
        cases += [("parent killed", stop_by_killing_the_parent, "1", "1"),
                  ("parent killed", stop_by_killing_the_parent, "2", "3")]
    else:
        skips.append("input closes: a killed parent's run cannot be waited for here (no subreaper)")
    for k, (how, stop, mode, jobs) in enumerate(cases):
        work = interrupted_work(root, "input-%d" % k)
        delay = rng.uniform(0.0, durations[mode])
        what = "mode %s, --jobs %s, %s after %.3f s" % (mode, jobs, how, delay)
        report = os.path.join(work, "report.json")
        result = stop(work, ["--mode", mode, "--jobs", jobs], started_then(work, delay), report)
        if result is not None:
            check_interrupted(what, work, ref, mode, signal.SIGINT, result, report, EARLIER)

    # A run without the option, its input at an end from the start, converts.
    work = make_work(root, "input-unread")
    process = subprocess.run([CONVERT, "-C", work], stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
    check(process.returncode == 0 and len(process.stdout.splitlines()) == len(SAMPLES),
          "without --stop-when-input-closes: status %s: %s" % (process.returncode, process.stderr[-300:]))


def test_closed_output_pipe(root):
    """The reader of the result lines goes away: the run ends as SIGPIPE
    says, without leftovers."""
    work = make_work(root, "pipe")
    for copy in range(3):
        large_sheet(os.path.join(work, "DM", "ZBIG%d.SHI" % copy), 150)
    process = subprocess.Popen([CONVERT, "-C", work, "--jobs", "1"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    process.stdout.readline()
    process.stdout.close()
    try:
        err = process.communicate(timeout=TIMEOUT)[1].decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        fail("closed pipe: no end")
        return
    check(process.returncode == 141, "closed pipe: status %s (expected 141): %s" % (process.returncode, err))
    check("interrupted by SIGPIPE" in err, "closed pipe: no word of it: %s" % err)
    check(not leftovers(work), "closed pipe: left behind: %s" % leftovers(work))


def test_thread_limit(root, ref_dir):
    """Worker threads that the system refuses reduce the workers, down to a
    serial run; the outputs are those of a run with one worker."""
    if not shutil.which("prlimit"):
        skips.append("thread limit: no prlimit")
        return
    prefix = []
    if os.geteuid() == 0:
        # The superuser is not held to a process limit: the run is another user's.
        if not shutil.which("setpriv"):
            skips.append("thread limit: no setpriv")
            return
        prefix = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
    # Enough sheets that the first workers cannot finish them all before
    # the limit refuses a thread.
    sheets = SAMPLES * 15
    for limit, says in ((12, "worker thread(s) could be started; the run goes on"), (1, "one after the other")):
        work = make_work(root, "nproc-%d" % limit, [])
        for k, sheet in enumerate(sheets):
            shutil.copy(sheet, os.path.join(work, "DM", "S%02d.SHI" % k))
        for folder, _, files in os.walk(work):
            os.chmod(folder, 0o777)
            for name in files:
                os.chmod(os.path.join(folder, name), 0o666)
        # A sanitizer build's leak check needs a thread of its own at the end.
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        status, out, err = run(work, "--jobs", "60", env=env, prefix=prefix + ["prlimit", "--nproc=%d" % limit])
        what = "--jobs 60 under --nproc=%d" % limit
        if status is None:
            continue
        if prefix and "Operation not permitted" in err:
            skips.append("thread limit: setpriv is not allowed here")
            return
        check(status == 0, "%s: status %s: %s" % (what, status, err))
        check(says in err, "%s: no notice: %s" % (what, err))
        check(not leftovers(work), "%s: left behind: %s" % (what, leftovers(work)))
        for k, sheet in enumerate(sheets):
            expected = read(os.path.join(ref_dir, "DXF", os.path.splitext(os.path.basename(sheet))[0] + ".DXF"))
            check(read(os.path.join(work, "DXF", "S%02d.DXF" % k)) == expected, "%s: S%02d.DXF differs" % (what, k))


def test_special_entry_claims_no_name(root, ref_dir):
    sheet = os.path.basename(SAMPLES[1])
    lower = sheet.lower()
    for kind in ("FIFO", "folder"):
        work = make_work(root, "special-" + kind, [])
        shutil.copy(SAMPLES[1], os.path.join(work, "DM", lower))
        if kind == "FIFO":
            os.mkfifo(os.path.join(work, "DM", sheet))
        else:
            os.mkdir(os.path.join(work, "DM", sheet))
        status, out, err = run(work)
        what = "a %s %s beside %s" % (kind, sheet, lower)
        check(status == 1, "%s: status %s (expected 1)" % (what, status))
        check("%s: left out: not a regular file" % sheet in err, "%s: not left out: %s" % (what, err))
        check("belongs to" not in err, "%s: it claimed the output name: %s" % (what, err))
        output = os.path.join(work, "DXF", os.path.splitext(lower)[0] + ".DXF")
        expected = os.path.join(ref_dir, "DXF", os.path.splitext(sheet)[0] + ".DXF")
        check(os.path.isfile(output) and read(output) == read(expected), "%s: %s not converted" % (what, lower))


def test_control_characters_in_names(root):
    names = ["LINE\nFEED.SHI", "ESC\x1b[2J.SHI", "TAB\tX.SHI"]
    work = make_work(root, "control", [])
    for name in names:
        shutil.copy(SAMPLES[0], os.path.join(work, "DM", name))
    report = os.path.join(work, "report.json")
    status, out, err = run(work, "--report", report)
    check(status == 0, "control characters: status %s: %s" % (status, err))
    for stream, text in (("standard output", out), ("standard error", err)):
        check("\x1b" not in text and "\t" not in text, "control characters: raw on %s: %r" % (stream, text))
    lines = out.splitlines()
    check(len(lines) == len(names), "control characters: %d result lines for %d sheets: %r" % (len(lines), len(names), out))
    for shown in ("LINE\\x0AFEED.SHI", "ESC\\x1B[2J.SHI", "TAB\\x09X.SHI"):
        check(any(line.startswith(shown + " -> ") for line in lines), "control characters: %s not shown: %r" % (shown, out))
    status, listed, _ = run(work, "--list")
    check(len(listed.splitlines()) == len(names), "control characters: --list splits a name: %r" % listed)
    try:
        check(sorted(s["dm"] for s in json.load(open(report))["sheets"]) == sorted(names),
              "control characters: the report does not keep the names exact")
    except (OSError, ValueError) as e:
        fail("control characters: no report: %s" % e)


def main():
    if not SAMPLES:
        print("no sample sheets in examples/DM; skipping")
        return 77
    print("seed", SEED)
    rng = random.Random(SEED)
    root = tempfile.mkdtemp(prefix="kelvorin-run-")
    os.chmod(root, 0o755)
    try:
        ref_dir = make_work(root, "reference")
        status, _, err = run(ref_dir)
        check(status == 0, "reference run: status %s: %s" % (status, err))
        test_report_checked_before_the_run(root)
        test_report_on_standard_output(root)
        test_special_entry_claims_no_name(root, ref_dir)
        test_control_characters_in_names(root)
        test_thread_limit(root, ref_dir)
        test_closed_output_pipe(root)
        ref, durations = reference_outputs(root, INTERRUPTED_SHEETS, BIG_COPIES)
        print("uninterrupted runs: %s" % ", ".join("mode %s %.2f s" % item for item in sorted(durations.items())))
        test_interruptions(root, rng, ref, durations)
        test_input_closes(root, rng, ref, durations)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for skip in skips:
        print("skipped:", skip)
    if failures:
        print("%d failure(s) (seed %d)" % (len(failures), SEED))
        return 1
    print("all run-control cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
