"""Loading: the visualizer's loadPointTable against numpy.loadtxt and pandas.read_csv on
the same generated files, each load in a fresh process, timed around the load call
alone (the file in the page cache: the parse isolated), with its memory (VmRSS before,
VmHWM after). The named load (/pathorb/load's rules, time column asked for) and the file
command's rules on one thread run beside it, and as yardsticks of the machine at the
time two plain C++ readers and the mapping of a table's fresh memory alone (which a load
of a large file cannot go faster than).
"""
import json
import os
import random
import subprocess

import programs
import report

# Targets of the issue loading serves.
LOAD_SPEED_RATIO_TARGET = 1.0
LOAD_SPEED_RATIO_STRETCH = 2.0
# The largest file, split across the machine's cores, against numpy.loadtxt.
LARGE_LOAD_ROWS = 10_000_000
LARGE_LOAD_SPEED_RATIO_TARGET = 3.0
TABLE_BYTES_TARGET = 40
PEAK_GROWTH_BYTES_TARGET = 64
# The parse on all cores (2 here), both rules, in rows a second of wall time; and the
# peak memory growth of a named load (of a file without times: 32 bytes a row of table;
# with times 40).
PARSE_ROWS_PER_SECOND_TARGET = 25e6
NAMED_PEAK_GROWTH_BYTES_TARGET = 40

SIZES = (100_000, 1_000_000, 10_000_000)
# Rounds of the largest size at most: each takes tens of seconds.
LARGEST_SIZE_ROUNDS = 3
# Fixed, so that every run reads the same files.
SEED = 20261215
COORDINATE_RANGE = 1000.0
FEWEST_DECIMALS = 2
MOST_DECIMALS = 6

NATIVE = ("pathorb", "pathorb-named", "pathorb-parse-1", "getline-tokenizer-atof", "getline-count",
          "fresh-table-memory")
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


LOADER_NAMES = {
    "pathorb": "pathorb loadPointTable",
    "pathorb-named": "pathorb named load (/pathorb/load)",
    "pathorb-parse-1": "pathorb file command's rules, one thread",
    "numpy": "numpy.loadtxt(delimiter=',')",
    "pandas": "pandas.read_csv(header=None)",
    "getline-tokenizer-atof": "plain getline + tokenizer + atof",
    "getline-count": "getline, counting lines",
    "fresh-table-memory": "fresh table memory alone (32 B a row, all cores)",
}


def rows(table, result, settings):
    for rows, outcome in result.items():
        figures = outcome["figures"]
        for loader, figure in figures.items():
            memory = ""
            if loader not in ("getline-count", "fresh-table-memory"):
                memory = "; table %.1f B/row; peak +%.1f B/row" % (figure["table_bytes_per_row"],
                                                                   figure["peak_growth_bytes_per_row"])
            table.add("Load %s rows: %s" % (format(rows, ","), LOADER_NAMES[loader]),
                      "%s rows/s%s" % (report.millions(figure["rows_per_second"]), memory),
                      command=table.command(outcome["commands"][loader]))
        ours = figures["pathorb"]
        if "numpy" in figures:
            ratio = ours["rows_per_second"] / figures["numpy"]["rows_per_second"]
            cpu_ratio = ours["rows_per_cpu_second"] / figures["numpy"]["rows_per_cpu_second"]
            if rows >= LARGE_LOAD_ROWS:
                target, met = ">= %.1f" % LARGE_LOAD_SPEED_RATIO_TARGET, ratio >= LARGE_LOAD_SPEED_RATIO_TARGET
            else:
                target = ">= %.1f (reach for %.1f)" % (LOAD_SPEED_RATIO_TARGET, LOAD_SPEED_RATIO_STRETCH)
                met = ratio >= LOAD_SPEED_RATIO_TARGET
            table.add("Load %s rows: pathorb / numpy.loadtxt speed (wall time; CPU time)" % format(rows, ","),
                      "%.2f; %.2f" % (ratio, cpu_ratio), target, met)
        for loader in ("pathorb", "pathorb-named"):
            rate = figures[loader]["rows_per_second"]
            table.add("Load %s rows: %s rows/s (wall; CPU time)" % (format(rows, ","), LOADER_NAMES[loader]),
                      "%s; %s" % (report.millions(rate), report.millions(figures[loader]["rows_per_cpu_second"])),
                      ">= %s" % report.millions(PARSE_ROWS_PER_SECOND_TARGET), rate >= PARSE_ROWS_PER_SECOND_TARGET)
        named = figures["pathorb-named"]
        table.add("Load %s rows: named load peak memory growth a row" % format(rows, ","),
                  "%.1f" % named["peak_growth_bytes_per_row"], "<= %d" % NAMED_PEAK_GROWTH_BYTES_TARGET,
                  named["peak_growth_bytes_per_row"] <= NAMED_PEAK_GROWTH_BYTES_TARGET)
        table.add("Load %s rows: pathorb table bytes a row (capacity x sizeof(row))" % format(rows, ","),
                  "%.1f" % ours["table_bytes_per_row"], "<= %d" % TABLE_BYTES_TARGET,
                  ours["table_bytes_per_row"] <= TABLE_BYTES_TARGET)
        table.add("Load %s rows: pathorb peak memory growth a row (VmHWM after - VmRSS before)" % format(rows, ","),
                  "%.1f" % ours["peak_growth_bytes_per_row"], "<= %d" % PEAK_GROWTH_BYTES_TARGET,
                  ours["peak_growth_bytes_per_row"] <= PEAK_GROWTH_BYTES_TARGET)
