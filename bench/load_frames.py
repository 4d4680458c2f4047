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


def measure(settings, rows):
    cwd = settings.directory("load_frames")
    source = os.path.join(settings.directory("loading"), "points-%d.csv" % rows)
    if not os.path.exists(source):
        loading.write_points(source, rows)
    link = os.path.join(cwd, "3dpoints.csv")
    if os.path.lexists(link):
        os.remove(link)
    programs.write_text(link, ONE_ROW_TABLE)
    times_file = os.path.join(cwd, "frames.trace")
    if os.path.exists(times_file):
        os.remove(times_file)

    program = programs.start_visualizer(settings, cwd, "load-frames", {"BENCH_TRACE_FILE": times_file})
    try:
        programs.load_and_start(30.0)
        os.remove(link)
        os.symlink(source, link)
        wait_for_frames(times_file, QUICK_WARMUP_SECONDS if settings.quick else WARMUP_SECONDS, program)
        with programs.harness.udp_listener(programs.harness.REPLY_PORT) as replies:
            sent = time.monotonic()
            programs.harness.send_datagram(programs.file_command(30.0))
            replies.settimeout(DONE_TIMEOUT)
            replies.recv(65536)
            done = time.monotonic()
        # A few frames after the Done reply, so that the frame which took it in is seen.
        after = len(read_times(times_file)) + 5
        while len(read_times(times_file)) < after and program.running.alive():
            time.sleep(0.02)
    finally:
        program.stop()

    times = read_times(times_file)
    before = [t for t in times if t < sent]
    during = [t for t in times if sent <= t]
    # The gap into the first frame at or after the Done reply still belongs to the load.
    last = next((index for index, t in enumerate(during) if t >= done), len(during) - 1)
    load_frames = ([before[-1]] if before else []) + during[:last + 1]
    median_period = programs.median(gaps(before))
    longest = max(gaps(load_frames)) if len(load_frames) > 1 else float("nan")
    return {
        "rows": rows,
        "load_seconds": done - sent,
        "frames_during_load": len(load_frames) - 1,
        "median_period": median_period,
        "longest_gap": longest,
        "command": "%s (BENCH_TRACE_FILE; cwd: a one-row 3dpoints.csv, file command, Start; then a %d-row one, file command)" % (
            settings.program("pathorb"), rows),
    }


def run(settings):
    return measure(settings, QUICK_ROWS if settings.quick else ROWS)


def rows(table, result, settings):
    ratio = result["longest_gap"] / result["median_period"]
    table.add("Frames during a %s-row load: longest gap / median frame period before it" % format(result["rows"], ","),
              "%.2f (longest %.1f ms, median %.1f ms; %d frames in the %.2f s load)" %
              (ratio, result["longest_gap"] * 1000, result["median_period"] * 1000, result["frames_during_load"],
               result["load_seconds"]),
              "<= %.1f" % LOAD_FRAME_GAP_TARGET, ratio <= LOAD_FRAME_GAP_TARGET, table.command(result["command"]))
