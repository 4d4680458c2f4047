"""Frames during a load: the visualizer animating a one-row table (so that the sphere's
drawing is warm: the renderer's first draw of it costs time of its own) while the file
command loads a large point file off the frame loop. Every frame's time is taken by
the measuring shim (its "swap" trace events); the longest gap between two frames while
the load runs (from the file command to its Done reply) is set against the median frame
period before it.
"""
import os
import time

import loading
import programs

LOAD_FRAME_GAP_TARGET = 3.0  # median frame periods

ROWS = 10_000_000
QUICK_ROWS = 300_000
ONE_ROW_TABLE = "5,5,5"
# Frames drawn before the load, for the median period.
WARMUP_SECONDS = 2.0
QUICK_WARMUP_SECONDS = 1.0
# A load of 10 M rows on a busy machine: only a guard against hanging.
DONE_TIMEOUT = 300.0


def read_times(path):
    """Times of the frames presented so far."""
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [float(seconds) for seconds, event in (line.split() for line in f if line.strip()) if event == "swap"]


def gaps(times):
    return [later - earlier for earlier, later in zip(times, times[1:])]


def wait_for_frames(path, seconds, program):
    deadline = time.monotonic() + programs.START_TIMEOUT + seconds
    while True:
        times = read_times(path)
        if times and times[-1] - times[0] >= seconds:
            return
        if not program.running.alive():
            raise RuntimeError("pathorb ended early: " + program.running.stderr())
        if time.monotonic() > deadline:
            raise TimeoutError("frames did not come")
        time.sleep(0.05)


def points_file(settings, rows):
    """The generated file of `rows` points that the loading section reads too, written
    once into the work folder (whole or not at all: a run stopped while writing it leaves
    no short file to be taken for it later)."""
    path = os.path.join(settings.directory("loading"), "points-%d.csv" % rows)
    if not os.path.exists(path):
        loading.write_points(path + ".part", rows)
        os.replace(path + ".part", path)
    return path


def point_file_link(cwd):
    """The point file the file command reads, in the visualizer's working directory."""
    return os.path.join(cwd, "3dpoints.csv")


def point_file_names(cwd, source):
    """Makes the file command's point file name `source`."""
    link = point_file_link(cwd)
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(source, link)


def one_row_point_file(cwd):
    """Makes the file command's point file a one-row table (removing a link first, so
    that the file it named is left alone)."""
    link = point_file_link(cwd)
    if os.path.lexists(link):
        os.remove(link)
    programs.write_text(link, ONE_ROW_TABLE)


def start_traced(settings, cwd, tag):
    """The visualizer started in cwd with every frame's time traced into tag.trace; gives
    the program and the trace's path."""
    times_file = os.path.join(cwd, tag + ".trace")
    if os.path.exists(times_file):
        os.remove(times_file)
    return programs.start_visualizer(settings, cwd, tag, {"BENCH_TRACE_FILE": times_file}), times_file


def wait_for_frames_after(path, count, program):
    """Waits until `count` more frames have been presented."""
    after = len(read_times(path)) + count
    deadline = time.monotonic() + programs.REPLY_TIMEOUT
    while len(read_times(path)) < after and program.running.alive():
        if time.monotonic() > deadline:
            raise TimeoutError("no frames after the load")
        time.sleep(0.02)


def frames_during(times, sent, done):
    """The frames while a load ran from `sent` to its reply at `done`: their longest gap, their
    count, and the median frame period before the load."""
    before = [t for t in times if t < sent]
    during = [t for t in times if sent <= t]
    # The gap into the first frame at or after the reply still belongs to the load.
    last = next((index for index, t in enumerate(during) if t >= done), len(during) - 1)
    load_frames = ([before[-1]] if before else []) + during[:last + 1]
    return {
        "load_seconds": done - sent,
        "frames_during_load": len(load_frames) - 1,
        "median_period": programs.median(gaps(before)),
        "longest_gap": max(gaps(load_frames)) if len(load_frames) > 1 else float("nan"),
    }


def frames_during_load(settings, cwd, tag, load):
    """Animates a one-row table in a fresh visualizer, then calls load(), which sends a
    load and waits for its reply, giving the (sent, done) moments; gives frames_during's
    figures and what load() returned."""
    one_row_point_file(cwd)
    program, times_file = start_traced(settings, cwd, tag)
    try:
        programs.load_and_start(30.0)
        wait_for_frames(times_file, QUICK_WARMUP_SECONDS if settings.quick else WARMUP_SECONDS, program)
        outcome = load()
        # A few frames after the reply, so that the frame which took it in is seen.
        wait_for_frames_after(times_file, 5, program)
    finally:
        program.stop()
    return frames_during(read_times(times_file), outcome[0], outcome[1]), outcome


def measure(settings, rows):
    cwd = settings.directory("load_frames")
    source = points_file(settings, rows)

    def load():
        point_file_names(cwd, source)
        return programs.file_command_to_done(30.0, DONE_TIMEOUT)

    figures, _ = frames_during_load(settings, cwd, "frames", load)
    figures.update({
        "rows": rows,
        "command": "%s (BENCH_TRACE_FILE; cwd: a one-row 3dpoints.csv, file command, Start; then a %d-row one, file command)" % (
            settings.program("pathorb"), rows),
    })
    return figures


def run(settings):
    return measure(settings, QUICK_ROWS if settings.quick else ROWS)


def rows(table, result, settings):
    ratio = result["longest_gap"] / result["median_period"]
    table.add("Frames during a %s-row load: longest gap / median frame period before it" % format(result["rows"], ","),
              "%.2f (longest %.1f ms, median %.1f ms; %d frames in the %.2f s load)" %
              (ratio, result["longest_gap"] * 1000, result["median_period"] * 1000, result["frames_during_load"],
               result["load_seconds"]),
              "<= %.1f" % LOAD_FRAME_GAP_TARGET, ratio <= LOAD_FRAME_GAP_TARGET, table.command(result["command"]))
