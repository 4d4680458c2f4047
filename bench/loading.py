"""Loading: the visualizer's loadPointTable against numpy.loadtxt and pandas.read_csv on
the same generated files, each load in a fresh process, timed around the load call
alone, with its memory (VmRSS before, VmHWM after). Two plain C++ readers run beside
them as yardsticks of the machine's speed at the time.
"""
import json
import os
import random
import subprocess

import programs

SIZES = (100_000, 1_000_000, 10_000_000)
# Rounds of the largest size at most: each takes tens of seconds.
LARGEST_SIZE_ROUNDS = 3
# Fixed, so that every run reads the same files.
SEED = 20261215
COORDINATE_RANGE = 1000.0
FEWEST_DECIMALS = 2
MOST_DECIMALS = 6

NATIVE = ("pathorb", "getline-tokenizer-atof", "getline-count")
REFERENCE = ("numpy", "pandas")
LOADERS = NATIVE + REFERENCE
KIB = 1024


def write_points(path, rows):
    """rows lines "x,y,z", each coordinate with 2 to 6 decimals, each line ended by a
    line feed as spreadsheets write them."""
    generator = random.Random(SEED + rows)

    def coordinate():
        return "%.*f" % (generator.randint(FEWEST_DECIMALS, MOST_DECIMALS),
                         generator.uniform(-COORDINATE_RANGE, COORDINATE_RANGE))

    with open(path, "w") as f:
        for _ in range(rows):
            f.write("%s,%s,%s\n" % (coordinate(), coordinate(), coordinate()))


def command(settings, loader, path):
    if loader in NATIVE:
        return [settings.program("bench_load_probe"), loader, path]
    return [settings.python, os.path.join(programs.BENCH_DIR, "load_reference.py"), loader, path]


def load_once(settings, loader, path):
    result = subprocess.run(command(settings, loader, path), check=True, capture_output=True, text=True)
    return json.loads(result.stdout)


def summarise(samples, rows):
    """Medians over the repetitions: rows per second (of wall time and of the process's
    CPU time), table bytes a row, growth of the peak resident memory during the load in
    bytes a row."""
    return {
        "rows_per_second": programs.median([rows / s["seconds"] for s in samples]),
        "rows_per_cpu_second": programs.median([rows / s["cpu_seconds"] for s in samples]),
        "table_bytes_per_row": programs.median([s["table_bytes"] / rows for s in samples]),
        "peak_growth_bytes_per_row": programs.median(
            [(s["hwm_after_kib"] - s["rss_before_kib"]) * KIB / rows for s in samples]),
        "rows_loaded": samples[0]["rows"],
    }


def run(settings):
    cwd = settings.directory("loading")
    # Without an interpreter that has numpy and pandas only the C++ readers run.
    loaders = LOADERS if settings.python else NATIVE
    results = {}
    for rows in SIZES[:1] if settings.quick else SIZES:
        path = os.path.join(cwd, "points-%d.csv" % rows)
        write_points(path, rows)
        samples = {loader: [] for loader in loaders}
        rounds = min(settings.rounds, LARGEST_SIZE_ROUNDS) if rows == SIZES[-1] else settings.rounds
        for repetition in range(rounds):
            # Rotating order, so that no loader always runs first or last.
            shift = repetition % len(loaders)
            for loader in loaders[shift:] + loaders[:shift]:
                samples[loader].append(load_once(settings, loader, path))
        results[rows] = {
            "figures": {loader: summarise(samples[loader], rows) for loader in loaders},
            "commands": {loader: " ".join(command(settings, loader, path)) for loader in loaders},
        }
    return results
