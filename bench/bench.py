"""Runs the benchmarks and prints one table of figures with the targets they are held
against. Figures are reported, never judged by the exit status: it is non-zero only
when a benchmark could not run, or when the visualizer's animated picture is not the
plain scene's pixel for pixel (a fault, not a figure).

Usage (inside tests/support/isolated --display; bench/run.sh does all of this):
  bench.py --bin BUILD/bin --work DIR [--python PYTHON] [--quick] [--rounds N] [--only SECTION ...]
"""
import argparse
import datetime
import os
import platform
import subprocess
import sys
import traceback

import command_latency
import frame_rate
import loading
import osc_layer
import player
import programs
import recording
import view_trail

SECTIONS = {
    "frame_rate": frame_rate.run,
    "loading": loading.run,
    "latency": command_latency.run,
    "osc": osc_layer.run,
    "view_trail": view_trail.run,
    "player": player.run,
    "recording": recording.run,
}

# Targets of the issue the benchmarks serve.
FRAME_RATE_RATIO_TARGET = 0.95
LOAD_SPEED_RATIO_TARGET = 1.0
LOAD_SPEED_RATIO_STRETCH = 2.0
TABLE_BYTES_TARGET = 40
PEAK_GROWTH_BYTES_TARGET = 64
LATENCY_MEDIAN_TARGET = 0.6  # frame periods
LATENCY_P99_TARGET = 1.1  # frame periods
TRAIL_FRAME_RATE_RATIO_TARGET = 0.9
TRAIL_BYTES_PER_ROW_TARGET = 16
KIB = 1024
SUBSCRIBED_FRAME_RATE_RATIO_TARGET = 0.98
OFFSCREEN_FRAME_RATE_RATIO_TARGET = 1.0
ENCODING_FRAME_RATE_RATIO_TARGET = 0.9

CATALOG = ("file", "Start", "Goto", "fps", "Done")
SOURCE_ROOT = os.path.dirname(programs.BENCH_DIR)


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


class Table:
    def __init__(self):
        self.rows = []
        self.commands = []

    def command(self, text):
        """Number of the command in the list under the table."""
        if text not in self.commands:
            self.commands.append(text)
        return "[%d]" % (self.commands.index(text) + 1)

    def add(self, measure, figure, target="", met=None, command=""):
        verdict = "" if met is None else ("met" if met else "MISSED")
        self.rows.append((measure, figure, target, verdict, command))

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


def frame_rate_rows(table, result, settings):
    runs = result["rates"]
    fps = {kind: [run["fps"] for run in runs[kind]] for kind in runs}
    cpu = {kind: [run["cpu_per_frame"] for run in runs[kind]] for kind in runs}
    visualizer = programs.median(fps["pathorb"])
    plain = programs.median(fps["plain"])
    # Each round runs both programs back to back, so its ratio is the least disturbed by
    # the machine's other work drifting over the run.
    paired = programs.median([ours / theirs for ours, theirs in zip(fps["pathorb"], fps["plain"])])
    cpu_ratio = programs.median(cpu["plain"]) / programs.median(cpu["pathorb"])
    shim = "LD_PRELOAD=%s BENCH_FPS_FILE=... BENCH_FPS_WARMUP=%g BENCH_FPS_WINDOW=%g" % (
        settings.shim(), settings.warmup_seconds, settings.window_seconds)
    pathorb_command = table.command(
        "%s %s (cwd: a %d-row 3dpoints.csv; then file command at %g rows/s, Done, Start)" %
        (shim, settings.program("pathorb"), frame_rate.PATH_ROWS, frame_rate.ONE_ROW_PER_FRAME_RATE))
    plain_command = table.command("%s %s 3dpoints.csv" % (shim, settings.program("bench_plain_scene")))
    waiting_command = table.command("%s %s (no command sent)" % (shim, settings.program("pathorb")))

    def rounds(values):
        return "rounds: " + ", ".join("%.1f" % value for value in values)

    def milliseconds(values):
        return "%.1f ms CPU a frame" % (programs.median(values) * 1000)

    table.add("Frame rate: pathorb animating, 1000 x 960, frames/s (median of %d)" % len(fps["pathorb"]),
              "%.1f (%s); %s" % (visualizer, rounds(fps["pathorb"]), milliseconds(cpu["pathorb"])),
              command=pathorb_command)
    table.add("Frame rate: plain GLUT scene, same GL calls, frames/s",
              "%.1f (%s); %s" % (plain, rounds(fps["plain"]), milliseconds(cpu["plain"])), command=plain_command)
    table.add("Frame rate: pathorb / plain (ratio of medians; median of the rounds' ratios)",
              "%.3f; %.3f" % (visualizer / plain, paired), ">= %.2f" % FRAME_RATE_RATIO_TARGET,
              min(visualizer / plain, paired) >= FRAME_RATE_RATIO_TARGET)
    table.add("Frame rate: CPU time a frame, plain / pathorb (the same ratio, little disturbed by other load)",
              "%.3f" % cpu_ratio, ">= %.2f" % FRAME_RATE_RATIO_TARGET, cpu_ratio >= FRAME_RATE_RATIO_TARGET)
    table.add("Frame rate: pathorb waiting screen, frames/s",
              "%.1f (%s); %s" % (programs.median(fps["waiting"]), rounds(fps["waiting"]), milliseconds(cpu["waiting"])),
              command=waiting_command)

    pixels = result["pixels"]
    if pixels["frame"] is None:
        figure = "not compared: the visualizer was still waiting at every candidate frame"
    elif pixels["differing"] is None:
        figure = "sizes differ: %s against %s" % (pixels["size"], pixels["other_size"])
    elif pixels["differing"] == 0:
        figure = "identical, %d x %d RGBA, frame %d" % (pixels["size"] + (pixels["frame"],))
    else:
        figure = "%d pixels differ (largest channel difference %d), frame %d" % (
            pixels["differing"], pixels["largest_difference"], pixels["frame"])
    pixel_command = table.command("BENCH_DUMP_FRAME=N BENCH_DUMP_FILE=... with the same programs on a one-row "
                                  "table (%s), compared byte for byte" % frame_rate.ONE_ROW_TABLE)
    table.add("Animated frame pixels, pathorb vs plain (row and frame number pinned)", figure, "identical",
              pixels["differing"] == 0, pixel_command)


LOADER_NAMES = {
    "pathorb": "pathorb loadPointTable",
    "numpy": "numpy.loadtxt(delimiter=',')",
    "pandas": "pandas.read_csv(header=None)",
    "getline-tokenizer-atof": "plain getline + tokenizer + atof",
    "getline-count": "getline, counting lines",
}


def loading_rows(table, result, settings):
    for rows, outcome in result.items():
        figures = outcome["figures"]
        for loader, figure in figures.items():
            memory = ""
            if loader != "getline-count":
                memory = "; table %.1f B/row; peak +%.1f B/row" % (figure["table_bytes_per_row"],
                                                                   figure["peak_growth_bytes_per_row"])
            table.add("Load %s rows: %s" % (format(rows, ","), LOADER_NAMES[loader]),
                      "%s rows/s%s" % (millions(figure["rows_per_second"]), memory),
                      command=table.command(outcome["commands"][loader]))
        ours = figures["pathorb"]
        if "numpy" in figures:
            ratio = ours["rows_per_second"] / figures["numpy"]["rows_per_second"]
            cpu_ratio = ours["rows_per_cpu_second"] / figures["numpy"]["rows_per_cpu_second"]
            table.add("Load %s rows: pathorb / numpy.loadtxt speed (wall time; CPU time)" % format(rows, ","),
                      "%.2f; %.2f" % (ratio, cpu_ratio),
                      ">= %.1f (reach for %.1f)" % (LOAD_SPEED_RATIO_TARGET, LOAD_SPEED_RATIO_STRETCH),
                      ratio >= LOAD_SPEED_RATIO_TARGET)
        table.add("Load %s rows: pathorb table bytes a row (capacity x sizeof(row))" % format(rows, ","),
                  "%.1f" % ours["table_bytes_per_row"], "<= %d" % TABLE_BYTES_TARGET,
                  ours["table_bytes_per_row"] <= TABLE_BYTES_TARGET)
        table.add("Load %s rows: pathorb peak memory growth a row (VmHWM after - VmRSS before)" % format(rows, ","),
                  "%.1f" % ours["peak_growth_bytes_per_row"], "<= %d" % PEAK_GROWTH_BYTES_TARGET,
                  ours["peak_growth_bytes_per_row"] <= PEAK_GROWTH_BYTES_TARGET)


def latency_rows(table, result, settings):
    for state, figure in result.items():
        period = figure["frame_period"]
        command = table.command("%s   (pathorb %s, one-row 3dpoints.csv)" % (figure["command"], state))
        lost = ", %d lost" % figure["lost"] if figure["lost"] else ""
        table.add("Command latency %s: median (%d requests%s; frame period %.2f ms)" %
                  (state, figure["requests"], lost, period * 1000),
                  "%.2f ms = %.2f frame periods" % (figure["median"] * 1000, figure["median"] / period),
                  "<= %.1f periods" % LATENCY_MEDIAN_TARGET, figure["median"] / period <= LATENCY_MEDIAN_TARGET,
                  command)
        table.add("Command latency %s: 99th percentile" % state,
                  "%.2f ms = %.2f frame periods" % (figure["p99"] * 1000, figure["p99"] / period),
                  "<= %.1f periods" % LATENCY_P99_TARGET, figure["p99"] / period <= LATENCY_P99_TARGET, command)
        trace = figure["profile"]
        phases = "; ".join("%s %.2f / %.2f" % (name.replace("_", " "), trace[name][0] * 1000, trace[name][1] * 1000)
                           for name in command_latency.PHASES)
        table.add("Command latency %s: where the time goes, ms (median / p99 of %d traced)" % (state, trace["traced"]),
                  "%s; queued after an update hook it arrived in time for: %d; frame time median / p99 / max "
                  "%.2f / %.2f / %.2f; wait for update from these frames alone %.2f / %.2f" %
                  ((phases, trace["missed_update"]) + tuple(t * 1000 for t in trace["frame_time"]) +
                   tuple(t * 1000 for t in trace["wait_from_frames"])),
                  command=command)


def osc_rows(table, result, settings):
    codec = result["codec"]
    command = table.command(codec["command"])
    for operation in ("encode", "decode"):
        figures = ", ".join("%s %.0f" % (name, codec["nanoseconds"]["%s/%s" % (operation, name)]) for name in CATALOG)
        table.add("OSC %s of each catalog message, ns (CPU time)" % operation, figures, command=command)
    for receiver, runs in result["floods"].items():
        received = programs.median([run["received_per_second"] for run in runs])
        offered = programs.median([run["offered_per_second"] for run in runs])
        drops = sum(run["kernel_drops"] for run in runs)
        lost = sum(run["lost_by_receiver"] for run in runs)
        sent = sum(run["sent"] for run in runs)
        peaks = [run["peak_queue"] for run in runs if run["peak_queue"] is not None]
        queue = "; longest queue %d messages" % max(peaks) if peaks else ""
        table.add("OSC flood into %s, messages/s (median of %d)" % (receiver, len(runs)),
                  "%s received of %s offered; kernel drops %d of %d sent; lost by the receiver %d%s" %
                  (millions(received), millions(offered), drops, sent, lost, queue),
                  command=table.command(runs[0]["command"]))


def view_trail_rows(table, result, settings):
    for rows, runs in result.items():
        fps = {kind: [run["fps"] for run in runs[kind]] for kind in runs}
        cpu = {kind: [run["cpu_per_frame"] for run in runs[kind]] for kind in runs}
        growth = {kind: programs.median([run["rss_growth_kib"] for run in runs[kind]]) for kind in runs}
        command = table.command("%s (cwd: a %s-row helix 3dpoints.csv; file command at %g rows/s, Done, Start, "
                                "then /pathorb/view/trail -1 or nothing)" %
                                (settings.program("pathorb"), format(rows, ","), view_trail.ONE_ROW_PER_FRAME_RATE))
        paired = programs.median([ours / theirs for ours, theirs in zip(fps["trail"], fps["plain"])])
        ratio = programs.median(fps["trail"]) / programs.median(fps["plain"])
        cpu_ratio = programs.median(cpu["plain"]) / programs.median(cpu["trail"])
        table.add("Trail, %s rows: frames/s with the whole trail / without (ratio of medians; median of the rounds' "
                  "ratios; CPU time a frame without / with)" % format(rows, ","),
                  "%.3f; %.3f; %.3f (%.1f against %.1f frames/s)" % (ratio, paired, cpu_ratio,
                                                                     programs.median(fps["trail"]),
                                                                     programs.median(fps["plain"])),
                  ">= %.1f" % TRAIL_FRAME_RATE_RATIO_TARGET, min(ratio, paired) >= TRAIL_FRAME_RATE_RATIO_TARGET,
                  command)
        trail_bytes = (growth["trail"] - growth["plain"]) * KIB / rows
        table.add("Trail, %s rows: memory a row (VmRSS growth with the trail minus without)" % format(rows, ","),
                  "%.1f B" % trail_bytes, "<= %d" % TRAIL_BYTES_PER_ROW_TARGET,
                  trail_bytes <= TRAIL_BYTES_PER_ROW_TARGET, command)


def player_rows(table, result, settings):
    command = table.command(result["command"])
    status = result["status"]
    period = status["frame_period"]
    lost = ", %d lost" % status["lost"] if status["lost"] else ""
    table.add("/pathorb/status round trip animating: median (%d requests%s; frame period %.2f ms)" %
              (status["requests"], lost, period * 1000),
              "%.2f ms = %.2f frame periods" % (status["median"] * 1000, status["median"] / period),
              "<= %.1f periods" % LATENCY_MEDIAN_TARGET, status["median"] / period <= LATENCY_MEDIAN_TARGET, command)
    table.add("/pathorb/status round trip animating: 99th percentile",
              "%.2f ms = %.2f frame periods" % (status["p99"] * 1000, status["p99"] / period),
              "<= %.1f periods" % LATENCY_P99_TARGET, status["p99"] / period <= LATENCY_P99_TARGET, command)
    runs = result["rates"]
    subscribed = [run["fps"] for run in runs["subscribed"]]
    alone = [run["fps"] for run in runs["unsubscribed"]]
    pushes = [run["pushes"] / (settings.warmup_seconds + settings.window_seconds) for run in runs["subscribed"]]
    paired = programs.median([ours / theirs for ours, theirs in zip(subscribed, alone)])
    ratio = programs.median(subscribed) / programs.median(alone)
    table.add("Frame rate playing a row a frame: one subscriber / none, frames/s (rounds: %s against %s)" %
              (", ".join("%.1f" % fps for fps in subscribed), ", ".join("%.1f" % fps for fps in alone)),
              "%.3f; %.3f (ratio of medians; median of the rounds' ratios); about %.1f pushes/s received" %
              (ratio, paired, programs.median(pushes)),
              ">= %.2f" % SUBSCRIBED_FRAME_RATE_RATIO_TARGET,
              min(ratio, paired) >= SUBSCRIBED_FRAME_RATE_RATIO_TARGET, command)


def recording_rows(table, result, settings):
    runs = result["runs"]
    fps = {kind: [run["fps"] for run in runs[kind]] for kind in runs}
    offscreen_command = table.command("DISPLAY= %s none|read|mp4 %d path.csv clip.mp4 (a %d-row path, a row a frame)" %
                                      (settings.program("bench_offscreen_frames"), result["frames"],
                                       recording.PATH_ROWS))
    window_command = table.command("LD_PRELOAD=%s ... %s --play path.csv" % (settings.shim(),
                                                                               settings.program("pathorb")))

    def rounds(values):
        return ", ".join("%.1f" % value for value in values)

    def compare(measure, ours, theirs, target):
        ratio = programs.median(fps[ours]) / programs.median(fps[theirs])
        paired = programs.median([a / b for a, b in zip(fps[ours], fps[theirs])])
        table.add("%s (ratio of medians; median of the rounds' ratios; rounds %s against %s)" %
                  (measure, rounds(fps[ours]), rounds(fps[theirs])), "%.3f; %.3f" % (ratio, paired),
                  ">= %.1f" % target, min(ratio, paired) >= target, offscreen_command)

    table.add("Recording: frames/s in a window, 1000 x 960", "%.1f (rounds %s)" % (programs.median(fps["window"]),
                                                                                 rounds(fps["window"])),
              command=window_command)
    compare("Recording: off-screen frames/s / windowed", "offscreen", "window", OFFSCREEN_FRAME_RATE_RATIO_TARGET)
    compare("Recording: off-screen frames/s with MP4 encoding / without", "mp4", "offscreen",
            ENCODING_FRAME_RATE_RATIO_TARGET)
    compare("Recording: off-screen frames/s reading every frame back / without (no encoding)", "read", "offscreen",
            ENCODING_FRAME_RATE_RATIO_TARGET)
    cpu = {kind: programs.median([run["cpu_per_frame"] for run in runs[kind]]) for kind in runs}
    table.add("Recording: CPU time a frame, window / off screen / off screen reading back / off screen with MP4 "
              "(the process's own threads; ffmpeg's CPU is not in it)",
              " / ".join("%.1f ms" % (cpu[kind] * 1000) for kind in ("window", "offscreen", "read", "mp4")),
              command=offscreen_command)
    table.add("Recording: time ffmpeg needs after the last frame to finish the MP4 (median)",
              "%.2f s" % programs.median([run["finish_seconds"] for run in runs["mp4"]]), command=offscreen_command)


ROW_WRITERS = {
    "frame_rate": frame_rate_rows,
    "loading": loading_rows,
    "latency": latency_rows,
    "osc": osc_rows,
    "view_trail": view_trail_rows,
    "player": player_rows,
    "recording": recording_rows,
}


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
    table = Table()
    failed = []
    for name in options.only or SECTIONS:
        print("running %s ..." % name, file=sys.stderr, flush=True)
        try:
            ROW_WRITERS[name](table, SECTIONS[name](settings), settings)
        except Exception:
            traceback.print_exc()
            failed.append(name)
            table.add("%s" % name, "FAILED to run (see standard error)")
    table.print(header(settings, load_before))

    pixel_rows = [row for row in table.rows if row[0].startswith("Animated frame pixels")]
    if failed or any(row[3] != "met" for row in pixel_rows):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
