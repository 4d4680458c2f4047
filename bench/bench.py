"""Runs the benchmarks and prints one table of figures with the targets they are held
against. Figures are reported, never judged by the exit status: it is non-zero only
when a benchmark could not run, or when the visualizer's animated picture is not the
plain scene's pixel for pixel (a fault, not a figure).

Usage (inside tests/support/isolated --display; bench/run.sh does all of this):
  bench.py --bin BUILD/bin --work DIR [--python PYTHON] [--quick] [--rounds N] [--only SECTION ...]
"""
import argparse
import os
import subprocess
import sys
import traceback

import append
import captures
import command_latency
import cues
import frame_rate
import load_frames
import load_waits
import loading
import loading_columns
import osc_layer
import oscquery
import paths
import player
import programs
import recording
import recording_memory
import report
import tcp
import show_outputs
import view_trail

# Each section measures (run) and writes its rows of the table (rows).
SECTIONS = {
    "frame_rate": frame_rate,
    "loading": loading,
    "loading_columns": loading_columns,
    "load_frames": load_frames,
    "load_waits": load_waits,
    "latency": command_latency,
    "osc": osc_layer,
    "player": player,
    "cues": cues,
    "oscquery": oscquery,
    "view_trail": view_trail,
    "append": append,
    "paths": paths,
    "captures": captures,
    "tcp": tcp,
    "recording": recording,
    "recording_memory": recording_memory,
    "show_outputs": show_outputs,
}


def reference_python(requested):
    """An interpreter that can import numpy and pandas, or None."""
    candidates = [requested] if requested else [sys.executable, "/usr/bin/python3"]
    for candidate in candidates:
        try:
            subprocess.run([candidate, "-c", "import numpy, pandas"], check=True, capture_output=True)
            return candidate
        except (OSError, subprocess.CalledProcessError):
            continue
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True, help="folder of the built programs")
    parser.add_argument("--work", required=True, help="folder for generated files and pictures")
    parser.add_argument("--python", help="interpreter with numpy and pandas for the reference loaders")
    parser.add_argument("--quick", action="store_true", help="short runs: checks that everything works")
    parser.add_argument("--only", nargs="+", choices=sorted(SECTIONS), help="run only these sections")
    parser.add_argument("--rounds", type=int, help="rounds (repetitions) of each measurement")
    options = parser.parse_args()

    os.makedirs(options.work, exist_ok=True)
    settings = programs.Settings(os.path.abspath(options.bin), os.path.abspath(options.work),
                                 reference_python(options.python), options.quick)
    if options.rounds:
        settings.rounds = options.rounds
    load_before = os.getloadavg()[0]
    table = report.Table()
    failed = []
    for name in options.only or SECTIONS:
        print("running %s ..." % name, file=sys.stderr, flush=True)
        try:
            section = SECTIONS[name]
            section.rows(table, section.run(settings), settings)
        except Exception:
            traceback.print_exc()
            failed.append(name)
            table.add("%s" % name, "FAILED to run (see standard error)")
    table.print(report.header(settings, load_before))

    return 1 if failed or table.faults else 0


if __name__ == "__main__":
    sys.exit(main())
