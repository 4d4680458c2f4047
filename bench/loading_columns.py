"""Loading a wide file as logs and exports hold it: a CSV of 10 M rows and 12 columns with a
header, of which /pathorb/load's rules choose x, y, z and the time (in milliseconds) by their
names, timed around the load call in a fresh process (the file in the page cache), against
numpy.loadtxt reading the same four columns (usecols, the header skipped); and the table's
memory a row (x, y, z and a time).
"""
import json
import os
import random
import subprocess

import loading
import programs
import report

ROWS = 10_000_000
QUICK_ROWS = 100_000
HEADER = "frame,time_ms,roll,x,pitch,y,yaw,z,vx,vy,vz,battery"
CHOSEN = (1, 3, 5, 7)  # time_ms, x, y, z: the columns numpy is asked for
SPEED_RATIO_TARGET = 4.0
TABLE_BYTES_TARGET = 40
SEED = 20270104


def write_wide(path, rows):
    generator = random.Random(SEED + rows)
    with open(path, "w") as f:
        f.write(HEADER + "\n")
        lines = []
        for row in range(rows):
            values = ["%.3f" % generator.uniform(-500, 500) for _ in range(9)]
            lines.append("%d,%d,%s,%s,%s,%s,%s,%s,%s,%s,%s,%.1f\n" % (row, row * 10, *values, 100 - row * 1e-6))
            if len(lines) >= 100_000:
                f.writelines(lines)
                lines = []
        f.writelines(lines)


def command(settings, loader, path):
    if loader == "pathorb-named":
        return [settings.program("bench_load_probe"), loader, path]
    return [settings.python, os.path.join(programs.BENCH_DIR, "load_reference.py"), "numpy-columns", path] + [
        str(column) for column in CHOSEN]


def run(settings):
    cwd = settings.directory("loading_columns")
    rows = QUICK_ROWS if settings.quick else ROWS
    path = os.path.join(cwd, "wide-%d.csv" % rows)
    if not os.path.exists(path):
        write_wide(path, rows)
    loaders = ["pathorb-named"] + (["numpy"] if settings.python else [])
    samples = {loader: [] for loader in loaders}
    for repetition in range(min(settings.rounds, loading.LARGEST_SIZE_ROUNDS)):
        for loader in loaders[repetition % len(loaders):] + loaders[:repetition % len(loaders)]:
            result = subprocess.run(command(settings, loader, path), check=True, capture_output=True, text=True)
            samples[loader].append(json.loads(result.stdout))
    return {"rows": rows, "figures": {loader: loading.summarise(samples[loader], rows) for loader in loaders},
            "commands": {loader: " ".join(command(settings, loader, path)) for loader in loaders}}


def rows(table, result, settings):
    rows = result["rows"]
    figures = result["figures"]
    ours = figures["pathorb-named"]
    label = "%s rows x 12 columns, 4 chosen by name" % format(rows, ",")
    table.add("Load a wide CSV, %s: pathorb named load (/pathorb/load)" % label,
              "%s rows/s; table %.1f B/row; peak +%.1f B/row" % (report.millions(ours["rows_per_second"]),
                                                               ours["table_bytes_per_row"],
                                                               ours["peak_growth_bytes_per_row"]),
              command=table.command(result["commands"]["pathorb-named"]))
    if "numpy" in figures:
        theirs = figures["numpy"]
        table.add("Load a wide CSV, %s: numpy.loadtxt(usecols=4 columns)" % label,
                  "%s rows/s" % report.millions(theirs["rows_per_second"]),
                  command=table.command(result["commands"]["numpy"]))
        ratio = ours["rows_per_second"] / theirs["rows_per_second"]
        table.add("Load a wide CSV, %s: pathorb / numpy.loadtxt speed (wall time; CPU time)" % label,
                  "%.2f; %.2f" % (ratio, ours["rows_per_cpu_second"] / theirs["rows_per_cpu_second"]),
                  ">= %.1f" % SPEED_RATIO_TARGET, ratio >= SPEED_RATIO_TARGET)
    table.add("Load a wide CSV, %s: table bytes a row (x, y, z and a time)" % label,
              "%.1f" % ours["table_bytes_per_row"], "<= %d" % TABLE_BYTES_TARGET,
              ours["table_bytes_per_row"] <= TABLE_BYTES_TARGET)
