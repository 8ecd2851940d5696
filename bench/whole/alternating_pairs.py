#!/usr/bin/env python3
"""Times two shell commands in alternating pairs (A B, B A, A B, ...) and
prints the medians and the spread of the pair ratios B/A.

Alternating keeps slow drifts of the machine (write-back of earlier runs'
dirty pages, other load) from falling on one side only.

    alternating_pairs.py "cat mode1-100.dxf > floor.dxf" "$K -C W/100 --jobs 1 --quiet" 15
"""
import statistics
import subprocess
import sys
import time


def run(command):
    start = time.perf_counter()
    subprocess.run(command, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def alternate(time_a, time_b, pairs):
    """The times of a and b in alternating pairs, after one warm-up each
    (page cache, and the outputs exist as in every timed run); time_a and
    time_b run their command once and return its seconds."""
    time_a()
    time_b()
    times_a, times_b = [], []
    for i in range(pairs):
        if i % 2 == 0:
            times_a.append(time_a())
            times_b.append(time_b())
        else:
            times_b.append(time_b())
            times_a.append(time_a())
    return times_a, times_b


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: alternating_pairs.py COMMAND_A COMMAND_B PAIRS")
    a, b, pairs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    times_a, times_b = alternate(lambda: run(a), lambda: run(b), pairs)
    ratios = sorted(tb / ta for ta, tb in zip(times_a, times_b))
    print(f"A median {statistics.median(times_a):.3f} s  B median {statistics.median(times_b):.3f} s  "
          f"median pair ratio B/A {statistics.median(ratios):.2f}  (range {ratios[0]:.2f} to {ratios[-1]:.2f})")


if __name__ == "__main__":
    main()
