"""The benchmarks' report: one table of measures, figures and the targets they are held
against, with the commands that produced them listed under it, and a header naming the
machine. Each section writes its own rows (its rows() beside its run()).
"""
import datetime
import os
import platform

import programs

SOURCE_ROOT = os.path.dirname(programs.BENCH_DIR)


class Table:
    def __init__(self):
        self.rows = []
        self.commands = []
        self.faults = []

    def command(self, text):
        """Number of the command in the list under the table."""
        if text not in self.commands:
            self.commands.append(text)
        return "[%d]" % (self.commands.index(text) + 1)

    def add(self, measure, figure, target="", met=None, command="", fault_unless_met=False):
        """A row; with fault_unless_met, a target not met is a fault of the programs, not a
        figure, and fails the run."""
        verdict = "" if met is None else ("met" if met else "MISSED")
        self.rows.append((measure, figure, target, verdict, command))
        if fault_unless_met and not met:
            self.faults.append(measure)

    def print(self, header_lines):
        for line in header_lines:
            print(line)
        print()
        titles = ("Measure", "Figure", "Target", "Verdict", "Command")
        print("| " + " | ".join(titles) + " |")
        print("|" + "|".join("---" for _ in titles) + "|")
        for row in self.rows:
            print("| " + " | ".join(row) + " |")
        print()
        print("Commands (inside tests/support/isolated --display, from bench/run.sh; paths from the sources' root):")
        for number, text in enumerate(self.commands, 1):
            print("  [%d] %s" % (number, text.replace(SOURCE_ROOT + os.sep, "")))


def millions(value):
    return "%.2f M" % (value / 1e6)


def cpu_model():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return platform.processor()


def header(settings, load_before):
    renderer = "unknown"
    if os.path.exists(settings.renderer_file()):
        with open(settings.renderer_file()) as f:
            renderer = f.read().strip()
    kind = os.environ.get("BENCH_MACHINE_KIND", "")
    return [
        "Benchmarks of pathorb, %s%s" % (datetime.date.today().isoformat(), " (quick run)" if settings.quick else ""),
        "Machine: %s%d cores (%s), %s, renderer %s" % (kind + ", " if kind else "", os.cpu_count(), cpu_model(),
                                                        platform.platform(), renderer),
        "Load average (1 min) before / after: %.2f / %.2f" % (load_before, os.getloadavg()[0]),
        "Reference loaders run with: %s" % (settings.python or "none found (numpy, pandas missing)"),
    ]
