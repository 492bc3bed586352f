#!/usr/bin/python3
"""Opening a 4096 x 17 grid sheet's CSV file: the grid's figure beside Python's csv module
and pandas (when installed), reading the same file in the same run.

Usage: bench/app/windows/grid_csv_peers.py [build/bin/app_windows_GridFilesBench] [runs]

The benchmark writes the sheet's file (HARLUNE_BENCH_GRID_CSV) and times opening it into a
new sheet; the peers then read that file into numbers: csv.reader with float() for every
field that is not quoted, and pandas.read_csv. Each figure is the median of the runs, with
the lowest and highest; the ratios are taken run by run, so a machine loaded by other work
disturbs them less. Processor time (the grid's cpu_time, Python's process_time; both read on
one thread) is printed beside wall time: on a machine shared with other work it moves far less.

Warm against warm: the grid's figure is its steady state, in a process that opened the sheet
before and keeps the memory of closed grids for the next (0 page faults per open). Each peer
reads in a process of its own, once to warm up and then five times, with Python's own
allocator for its objects (PYTHONMALLOC=pymalloc, Python's default, set so that the caller's
environment cannot change it) and the C allocator told to keep freed memory (GLIBC_TUNABLES),
so that its later reads, like the grid's, take no fresh pages from the system (0 page faults
per warm read; with Python's objects taken from the C allocator instead, PYTHONMALLOC=malloc,
each takes one). The peers' first read in that process (cold: about a thousand
page faults) is printed beside it, for a reader comparing cold starts.

It runs on the system's Python, where scripts/setup-deps installs pandas (python3-pandas): a
python3 found first on PATH (pyenv, a virtual environment) often lacks it.
"""
import csv
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

WARM_READS = 5
# Freed memory stays with the process (the thresholds are glibc's largest), as the grid keeps
# the memory of closed grids.
KEEP_FREED_MEMORY = ("glibc.malloc.trim_threshold=4294967295:"
                     "glibc.malloc.mmap_threshold=33554432")


def grid_open_ms(binary, path):
    env = dict(os.environ, HARLUNE_BENCH_GRID_CSV=path)
    out = subprocess.run(
        [binary, "--benchmark_filter=BM_OpenSheetIntoNew", "--benchmark_format=json"],
        env=env, check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    return {"wall": runs[0]["real_time"], "cpu": runs[0]["cpu_time"]}  # milliseconds


def read_with_csv_module(path):
    with open(path, newline="") as f:
        return [record for record in csv.reader(f, quoting=csv.QUOTE_NONNUMERIC)]


def timed_reads(read, path):
    """The first (cold) read and the median of the warm ones after it: wall and processor
    time in ms, and page faults."""
    walls, cpus, faults = [], [], []
    for _ in range(1 + WARM_READS):
        before = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
        start, start_cpu = time.perf_counter(), time.process_time()
        read(path)
        cpus.append((time.process_time() - start_cpu) * 1000.0)
        walls.append((time.perf_counter() - start) * 1000.0)
        faults.append(resource.getrusage(resource.RUSAGE_SELF).ru_minflt - before)
    return {"cold": {"wall": walls[0], "cpu": cpus[0]}, "cold_faults": faults[0],
            "warm": {"wall": statistics.median(walls[1:]), "cpu": statistics.median(cpus[1:])},
            "warm_faults": statistics.median(faults[1:])}


def peer(name, path):
    """Runs in the peer's own process: prints its reads as JSON."""
    if name == "csv":
        result = timed_reads(read_with_csv_module, path)
    else:
        import pandas
        result = timed_reads(lambda p: pandas.read_csv(p, index_col=0), path)
        result["version"] = pandas.__version__
    print(json.dumps(result))


def run_peer(name, path):
    env = dict(os.environ, GLIBC_TUNABLES=KEEP_FREED_MEMORY, PYTHONMALLOC="pymalloc")
    out = subprocess.run([sys.executable, os.path.abspath(__file__), "--peer", name, path],
                         env=env, check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def have_pandas():
    try:
        import pandas  # noqa: F401
        return True
    except ImportError:
        return False


def spread(values, digits=1):
    return (f"{statistics.median(values):.{digits}f} "
            f"({min(values):.{digits}f}-{max(values):.{digits}f})")


def summary(label, runs, ours):
    for kind, name in (("cpu", "processor time"), ("wall", "wall time")):
        warm = [r["warm"][kind] for r in runs]
        cold = [r["cold"][kind] for r in runs]
        ratios = [w / o[kind] for w, o in zip(warm, ours)]
        faster = sum(1 for ratio in ratios if ratio > 1.0)
        print(f"{label}, {name}: warm {spread(warm)} ms, {spread(ratios, 2)} times ours "
              f"(the grid faster in {faster} of {len(ratios)} runs); "
              f"cold (first read in its process) {spread(cold)} ms")
    print(f"{label}, page faults per read: warm "
          f"{statistics.median(r['warm_faults'] for r in runs):.0f}, cold "
          f"{statistics.median(r['cold_faults'] for r in runs):.0f}")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--peer":
        peer(sys.argv[2], sys.argv[3])
        return
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/bin/app_windows_GridFilesBench"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    pandas = have_pandas()
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "sheet.csv")
        ours, python_csv, with_pandas = [], [], []
        for _ in range(runs):
            ours.append(grid_open_ms(binary, path))
            python_csv.append(run_peer("csv", path))
            if pandas:
                with_pandas.append(run_peer("pandas", path))
    print(f"Python: {sys.executable} {sys.version.split()[0]}"
          + (f", pandas {with_pandas[0]['version']}" if pandas else ""))
    print(f"grid open, steady state, median of {runs} (lowest-highest): processor time "
          f"{spread([o['cpu'] for o in ours])} ms, wall time {spread([o['wall'] for o in ours])} ms")
    summary("Python csv module", python_csv, ours)
    if pandas:
        summary("pandas.read_csv", with_pandas, ours)
    else:
        print(f"pandas.read_csv: pandas is not installed for {sys.executable} "
              "(scripts/setup-deps installs python3-pandas)")


if __name__ == "__main__":
    main()
