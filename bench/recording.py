"""Recording's cost: the visualizer's frames a second off screen (as --record draws them,
timed inside bench_offscreen_frames) against the same scene in a window (counted by the
frame-counter shim), and off screen with every frame encoded to MP4 by ffmpeg through
the recorder's writer thread against off screen with nothing done to the frames; also
with every frame only read back, which shows what the read costs apart from encoding.
Rounds alternate the kinds. All play the same path a row a frame.
"""
import math
import os
import subprocess

import programs

# Off screen must be no slower than the window, and encoding must not stall rendering.
OFFSCREEN_FRAME_RATE_RATIO_TARGET = 1.0
ENCODING_FRAME_RATE_RATIO_TARGET = 0.9

PATH_ROWS = 400
# Frames timed in each off-screen run (after its warm-up).
FRAMES = 150
QUICK_FRAMES = 30


def write_path(path):
    lines = ["%.3f,%.3f,%.3f" % (50 + 40 * math.cos(row / 20), 50 + 40 * math.sin(row / 30), 1 + 99 * row / PATH_ROWS)
             for row in range(PATH_ROWS)]
    programs.write_text(path, "\n".join(lines) + "\n")


def offscreen(settings, cwd, mode, frames):
    out = subprocess.run(programs.wrapper() + [settings.program("bench_offscreen_frames"), mode, str(frames),
                                               "path.csv", os.path.join(cwd, "clip.mp4")],
                         cwd=cwd, capture_output=True, text=True, check=True, timeout=1800,
                         env={k: v for k, v in os.environ.items() if k != "DISPLAY"}).stdout.split()[-4:]
    frames, seconds, finish, cpu = int(out[0]), float(out[1]), float(out[2]), float(out[3])
    return {"fps": frames / seconds, "finish_seconds": finish, "cpu_per_frame": cpu / frames}


def windowed(settings, cwd):
    program = programs.CountedProgram(settings, [settings.program("pathorb"), "--play", "path.csv"], cwd,
                                      "recording-window")
    try:
        frames, seconds, cpu = program.wait_for_windows(1, programs.window_timeout(settings, 1))[0]
        return {"fps": frames / seconds, "cpu_per_frame": cpu / frames}
    finally:
        program.stop()


def run(settings):
    cwd = settings.directory("recording")
    write_path(os.path.join(cwd, "path.csv"))
    frames = QUICK_FRAMES if settings.quick else FRAMES
    kinds = ["window", "offscreen", "read", "mp4"]
    runs = {kind: [] for kind in kinds}
    for round_number in range(settings.rounds):
        order = kinds if round_number % 2 == 0 else list(reversed(kinds))
        for kind in order:
            if kind == "window":
                runs[kind].append(windowed(settings, cwd))
            else:
                runs[kind].append(offscreen(settings, cwd, "none" if kind == "offscreen" else kind, frames))
    return {"runs": runs, "frames": frames}


def rows(table, result, settings):
    runs = result["runs"]
    fps = {kind: [run["fps"] for run in runs[kind]] for kind in runs}
    offscreen_command = table.command("DISPLAY= %s none|read|mp4 %d path.csv clip.mp4 (a %d-row path, a row a frame)" %
                                      (settings.program("bench_offscreen_frames"), result["frames"],
                                       PATH_ROWS))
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
