#!/usr/bin/env python3
"""Speed-up of kelvorin-convert --jobs N over --jobs 1 on 64 sheets of about
2 MB each (generated once with tools/samples/make_sample_dm.py), as whole
processes, each figure the best of three runs. Checks that every run writes
the same DXF files, byte for byte, times two floors of 8 jobs: 8 processes of
--jobs 1 over 8 working directories (8 sheets each), and the disk's: the
run's drawings, already in memory, written durably by 8 threads as a run
must write them (temporary name, sync, rename, the folder synced), with
nothing to convert. With --plot it writes a PNG of the scaling (needs
matplotlib).

    bench/jobs/jobs_scaling.py BUILD/src/cli/kelvorin-convert WORKDIR [--plot FILE.png]
"""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GENERATOR = os.path.join(ROOT, "tools", "samples", "make_sample_dm.py")
SHEETS = 64
MEGABYTES = 2
REPEATS = 3


def prepare(work):
    """The working directory with DM, DXF and Def; sheets made once."""
    dm = os.path.join(work, "DM")
    os.makedirs(dm, exist_ok=True)
    os.makedirs(os.path.join(work, "DXF"), exist_ok=True)
    shutil.copytree(os.path.join(ROOT, "data", "Def"), os.path.join(work, "Def"), dirs_exist_ok=True)
    scratch = os.path.join(work, "gen")
    for i in range(SHEETS):
        target = os.path.join(dm, "S%03d.SHI" % i)
        if os.path.exists(target):
            continue
        subprocess.run([sys.executable, GENERATOR, "--quiet", "--large", str(MEGABYTES), "--seed", str(1000 + i),
                        scratch], check=True)
        os.replace(os.path.join(scratch, "LARGE%d.SHI" % MEGABYTES), target)
    shutil.rmtree(scratch, ignore_errors=True)


def digest(folder):
    h = hashlib.sha256()
    for name in sorted(os.listdir(folder)):
        h.update(name.encode())
        with open(os.path.join(folder, name), "rb") as f:
            h.update(f.read())
    return h.hexdigest()


def run(convert, work, jobs):
    dxf = os.path.join(work, "DXF")
    best = None
    for _ in range(REPEATS):
        shutil.rmtree(dxf)
        os.makedirs(dxf)
        start = time.perf_counter()
        subprocess.run([convert, "-C", work, "--quiet", "--jobs", str(jobs)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
    return best, digest(dxf)


def processes(convert, work, count):
    """The floor of --jobs count: the sheets split over count working
    directories, converted by count --jobs 1 processes at once."""
    sheets = sorted(os.listdir(os.path.join(work, "DM")))
    parts = []
    for k in range(count):
        part = os.path.join(work, "split%d" % k)
        shutil.rmtree(part, ignore_errors=True)
        os.makedirs(os.path.join(part, "DM"))
        os.makedirs(os.path.join(part, "DXF"))
        os.symlink(os.path.join(work, "Def"), os.path.join(part, "Def"))
        for name in sheets[k::count]:
            shutil.copyfile(os.path.join(work, "DM", name), os.path.join(part, "DM", name))
        parts.append(part)
    best = None
    for _ in range(REPEATS):
        start = time.perf_counter()
        running = [subprocess.Popen([convert, "-C", part, "--quiet", "--jobs", "1"], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL) for part in parts]
        for p in running:
            p.wait()
        seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
    for part in parts:
        shutil.rmtree(part)
    return best


def durable_writes(work, writers):
    """The disk's floor of a run with `writers` jobs: the DXF files of the
    last run written again from memory, each under a temporary name, synced
    and renamed, by `writers` threads, and the folder synced at the end."""
    source = os.path.join(work, "DXF")
    drawings = []
    for name in sorted(os.listdir(source)):
        with open(os.path.join(source, name), "rb") as f:
            drawings.append((name, f.read()))
    target = os.path.join(work, "floor")

    def write(part):
        for name, data in part:
            temporary = os.path.join(target, "." + name + ".tmp")
            fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            try:
                view = memoryview(data)
                while view:
                    view = view[os.write(fd, view):]
                os.fsync(fd)
            finally:
                os.close(fd)
            os.replace(temporary, os.path.join(target, name))

    best = None
    for _ in range(REPEATS):
        shutil.rmtree(target, ignore_errors=True)
        os.makedirs(target)
        os.sync()  # no earlier run's dirty pages in this one's time
        start = time.perf_counter()
        threads = [threading.Thread(target=write, args=(drawings[k::writers],)) for k in range(writers)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        fd = os.open(target, os.O_RDONLY)
        try:
            os.fsync(fd)
        finally:
            os.close(fd)
        seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
    shutil.rmtree(target)
    return best, sum(len(data) for _, data in drawings)


def plot(path, rows, floor_speedup):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    jobs = [r[0] for r in rows]
    speedups = [r[2] for r in rows]
    fig, ax = plt.subplots(figsize=(6, 4), dpi=100)
    ax.plot(jobs, jobs, "--", color="0.6", label="ideal")
    ax.plot(jobs, speedups, "o-", color="tab:blue", label="kelvorin-convert --jobs N")
    ax.plot([8], [floor_speedup], "s", color="tab:orange", label="8 processes of --jobs 1 (floor of 8 jobs)")
    for j, s in zip(jobs, speedups):
        ax.annotate("%.1f×" % s, (j, s), textcoords="offset points", xytext=(6, -12))
    ax.set_xlabel("jobs")
    ax.set_ylabel("speed-up over --jobs 1")
    ax.set_title("%d sheets of %d MB, mode 1, whole processes" % (SHEETS, MEGABYTES))
    ax.set_xticks(jobs)
    ax.grid(True, alpha=0.3)
    ax.legend(loc="upper left")
    fig.tight_layout()
    fig.savefig(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("convert", help="the kelvorin-convert program")
    ap.add_argument("work", help="working directory (made when missing, sheets kept for the next run)")
    ap.add_argument("--plot", help="write a PNG of the scaling here")
    args = ap.parse_args()
    prepare(args.work)
    cores = os.cpu_count() or 1
    counts = sorted({1, 2, 4, 8, cores})
    rows = []
    reference = None
    print("jobs  seconds  speed-up")
    for jobs in counts:
        seconds, tree = run(os.path.abspath(args.convert), args.work, jobs)
        if reference is None:
            reference = (seconds, tree)
        if tree != reference[1]:
            print("--jobs %d wrote other DXF files than --jobs 1" % jobs, file=sys.stderr)
            return 1
        rows.append((jobs, seconds, reference[0] / seconds))
        print("%4d  %7.3f  %8.2f" % rows[-1])
    floor = processes(os.path.abspath(args.convert), args.work, 8)
    print("8 processes of --jobs 1 in 8 working directories: %.3f s, %.2f times --jobs 1" %
          (floor, reference[0] / floor))
    disk, size = durable_writes(args.work, 8)
    print("the %d drawings (%.0f MB) written durably by 8 threads, nothing converted: %.3f s; "
          "--jobs 8 can reach at most %.2f times --jobs 1 on this disk" %
          (SHEETS, size / 1e6, disk, reference[0] / disk))
    if args.plot:
        plot(args.plot, rows, reference[0] / floor)
    return 0


if __name__ == "__main__":
    sys.exit(main())
