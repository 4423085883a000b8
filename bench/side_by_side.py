#!/usr/bin/env python3
"""kaldo's benchmark sessions and the numpy script for the same work, run side
by side, each as a whole process in a fresh empty directory, alternately, so
that both see the same machine load.

    python3 bench/side_by_side.py [--kaldo build/kaldo] [--runs 9]
    python3 bench/side_by_side.py --view [--kaldo-view build/kaldo-view]
        [--baseline OTHER/kaldo-view] [--runs 3]

Prints, for each run of the 32761-element design session (bench/sessions/
design_32761.kb) and of bench/numpy_session.py, the wall time; then the
medians, kaldo's share of the numpy time and the peak memory (maximum resident
set) of each; then the 16384-element Chebyshev line against the uniform line.
With --view it runs instead kaldo-view's three timed tasks on the 181 x 181
half-wavelength grid of bench/bench_view.cpp (two cuts at 0.05 degree, the
256 x 256 map, the directivity) against bench/numpy_view.py doing the same
sums, and against another build of kaldo-view (--baseline) when one is given.
Peak memory is measured with GNU time (Debian: time) when it is installed.
The python that runs this script runs the numpy script too (it needs numpy;
on Debian: apt-get install python3-numpy, then use /usr/bin/python3).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SESSIONS = os.path.join(HERE, "sessions")


def find_gnu_time():
    path = shutil.which("time")
    if not path:
        return None
    probe = subprocess.run([path, "-f", "%M", "true"], capture_output=True, text=True)
    return path if probe.returncode == 0 and probe.stderr.strip().isdigit() else None


GNU_TIME = find_gnu_time()


def run_once(argv, stdin_path, workdir):
    """Wall seconds and peak resident set (KiB, None when unknown) of one whole
    process.  The peak is taken by GNU time when it is there: a child of this
    python would otherwise inherit the python's own resident set as its peak."""
    measured = argv
    report = os.path.join(workdir, ".peak-kib")
    if GNU_TIME:
        measured = [GNU_TIME, "-f", "%M", "-o", report] + argv
    with open(stdin_path, "rb") if stdin_path else open(os.devnull, "rb") as stdin, \
            open(os.devnull, "wb") as devnull:
        start = time.perf_counter()
        status = subprocess.call(measured, stdin=stdin, stdout=devnull, cwd=workdir)
        wall = time.perf_counter() - start
    if status != 0:
        sys.exit("%s failed with status %d" % (argv[0], status))
    peak = None
    if GNU_TIME:
        with open(report) as f:
            peak = int(f.read().split()[-1])
    return wall, peak


def fresh(base, name):
    d = os.path.join(base, name)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    return d


def compare(base, runs, first, second):
    """Runs the two (label, argv, stdin) alternately; returns their figures."""
    figures = {first[0]: [], second[0]: []}
    for i in range(runs):
        order = (first, second) if i % 2 == 0 else (second, first)
        for label, argv, stdin in order:
            wall, rss = run_once(argv, stdin, fresh(base, label))
            figures[label].append((wall, rss))
        print("  run %d: %s %.3f s, %s %.3f s" % (i + 1, first[0], figures[first[0]][-1][0],
                                                 second[0], figures[second[0]][-1][0]))
    return figures


def summary(figures, label):
    walls = [w for w, _ in figures[label]]
    peaks = [r for _, r in figures[label] if r is not None]
    return statistics.median(walls), min(walls), max(peaks) if peaks else None


def mib(kib):
    return "%.1f MiB" % (kib / 1024) if kib is not None else "unknown (no GNU time)"


def planar_grid(path, side=181):
    """The 181 x 181 grid of bench/bench_view.cpp: half a wavelength apart,
    a cosine-on-a-pedestal taper both ways, every element pointing along +z."""
    import math
    import struct
    out = [struct.pack("<hh", side * side, 0) + struct.pack("<f", 10.0) + bytes(60)]
    mid = (side - 1) // 2
    for j in range(side):
        for i in range(side):
            u, v = (i - mid) / mid, (j - mid) / mid
            a = (0.3 + 0.7 * math.cos(0.5 * math.pi * u)) * (0.3 + 0.7 * math.cos(0.5 * math.pi * v))
            out.append(struct.pack("<17f", (i - mid) * math.pi, (j - mid) * math.pi, 0, a, 0, 0, 0, 0,
                                   1, 0, 0, 0, 1, 0, 0, 0, 1))
    with open(path, "wb") as f:
        f.write(b"".join(out))


def view_tasks(base, args):
    view = os.path.abspath(args.kaldo_view)
    grid = os.path.join(base, "planar.kel")
    planar_grid(grid)
    tasks = [
        ("two cuts at 0.05 deg", ["pattern", grid, "--phi", "0,90", "--step", "0.05", "--json",
                                  "--no-directivity"], "cuts"),
        ("256 x 256 u-v map", ["map", grid, "--size", "256", "-o", os.path.join(base, "map.svg")], "map"),
        ("directivity", ["pattern", grid, "--phi", "0"], "directivity"),
    ]
    for name, view_args, task in tasks:
        print("%s, %d runs each:" % (name, args.runs))
        runners = [("kaldo-view", [view] + view_args, None)]
        if args.baseline:
            runners.append(("baseline", [os.path.abspath(args.baseline)] + view_args, None))
        runners.append(("numpy", [sys.executable, os.path.join(HERE, "numpy_view.py"), grid, task], None))
        figures = {label: [] for label, _, _ in runners}
        for i in range(args.runs):
            order = runners if i % 2 == 0 else list(reversed(runners))
            for label, argv, stdin in order:
                figures[label].append(run_once(argv, stdin, fresh(base, label.replace(" ", "_"))))
        medians = {label: summary(figures, label) for label in figures}
        for label in figures:
            m, best, rss = medians[label]
            print("  %-10s median %.3f s (best %.3f s), peak memory %s" % (label, m, best, mib(rss)))
        print("  kaldo-view / numpy = %.4f" % (medians["kaldo-view"][0] / medians["numpy"][0]))
        if args.baseline:
            print("  baseline / kaldo-view = %.1f" % (medians["baseline"][0] / medians["kaldo-view"][0]))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--kaldo", default=os.path.join(HERE, "..", "build", "kaldo"))
    ap.add_argument("--runs", type=int, default=None)
    ap.add_argument("--view", action="store_true", help="kaldo-view's pattern tasks against numpy")
    ap.add_argument("--kaldo-view", default=os.path.join(HERE, "..", "build", "kaldo-view"))
    ap.add_argument("--baseline", default=None, help="another kaldo-view build to time beside it")
    args = ap.parse_args()
    if args.view:
        try:
            import numpy  # noqa: F401
        except ImportError:
            sys.exit("this python has no numpy: run the script with a python3 that has it")
        args.runs = args.runs or 3
        base = tempfile.mkdtemp(prefix="kaldo-side-by-side-")
        try:
            view_tasks(base, args)
        finally:
            shutil.rmtree(base, ignore_errors=True)
        return
    args.runs = args.runs or 9
    kaldo = os.path.abspath(args.kaldo)
    try:
        import numpy  # noqa: F401
    except ImportError:
        sys.exit("this python has no numpy: run the script with a python3 that has it")

    base = tempfile.mkdtemp(prefix="kaldo-side-by-side-")
    try:
        print("32761-element session (181 x 181 Taylor grid, rotated, translated, tilted, merged,")
        print("listed into kaldo.out, BSC receiver deck), %d runs each:" % args.runs)
        f = compare(base, args.runs,
                    ("kaldo", [kaldo], os.path.join(SESSIONS, "design_32761.kb")),
                    ("numpy", [sys.executable, os.path.join(HERE, "numpy_session.py")], None))
        km, kmin, krss = summary(f, "kaldo")
        nm, nmin, nrss = summary(f, "numpy")
        print("  kaldo  median %.3f s (best %.3f s), peak memory %s" % (km, kmin, mib(krss)))
        print("  numpy  median %.3f s (best %.3f s), peak memory %s" % (nm, nmin, mib(nrss)))
        print("  kaldo / numpy = %.3f (medians), %.3f (best runs)" % (km / nm, kmin / nmin))

        print("16384-element line along X, Chebyshev (30 dB) against uniform amplitude, %d runs each:"
              % args.runs)
        f = compare(base, args.runs,
                    ("chebyshev", [kaldo], os.path.join(SESSIONS, "chebyshev_line_16384.kb")),
                    ("uniform", [kaldo], os.path.join(SESSIONS, "uniform_line_16384.kb")))
        cm, cmin, crss = summary(f, "chebyshev")
        um, umin, urss = summary(f, "uniform")
        print("  chebyshev median %.3f s, peak memory %s" % (cm, mib(crss)))
        print("  uniform   median %.3f s, peak memory %s" % (um, mib(urss)))
        print("  chebyshev / uniform = %.2f (medians)" % (cm / um))
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
