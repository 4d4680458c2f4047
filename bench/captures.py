"""Motion captures: /pathorb/path/load-long of a C3D file of 100 markers x 100 k frames
(Intel integers, the form capture systems write most) while the main path plays, from the
first send to its done, against reading the same bytes with cat to /dev/null (both from
the page cache); and the memory a row it takes (VmRSS after the load less before, over
the markers' rows: x, y, z, a time and the residual a row). A fresh visualizer a round.
"""
import os
import subprocess
import sys
import time

import numpy

import frame_rate
import paths
import player
import programs
import report

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "paths"))
import c3d_writer  # noqa: E402

MARKERS = 100
FRAMES = 100_000
QUICK_FRAMES = 2_000
CAT_RATIO_TARGET = 3.0  # our load within 3 x cat's read of the file
BYTES_PER_ROW_TARGET = 40
SCALE = 0.1


def write_capture(path, frames):
    """Markers circling at their own radius and height, as 16-bit words times SCALE, with
    a residual and one camera's bit; no analog channels."""
    labels = ["M%03d" % marker for marker in range(MARKERS)]
    head = c3d_writer.header_and_parameters("intel", labels, frames, False, SCALE, 0, rate=100.0)
    frame = numpy.arange(frames, dtype=numpy.float64)[:, None]
    marker = numpy.arange(MARKERS, dtype=numpy.float64)[None, :]
    angle = frame * 0.01 + marker
    radius = 10 * (marker + 1)
    words = numpy.empty((frames, MARKERS, 4), dtype="<i2")
    words[:, :, 0] = numpy.round(radius * numpy.cos(angle) / SCALE)
    words[:, :, 1] = numpy.round(radius * numpy.sin(angle) / SCALE)
    words[:, :, 2] = numpy.round((marker * 10 + (frame % 200)) / SCALE)
    words[:, :, 3] = 0x0100 | ((frame + marker) % 20).astype(numpy.int16)
    with open(path, "wb") as f:
        f.write(head)
        f.write(words.tobytes())


def cat_seconds(path):
    start = time.perf_counter()
    with open(os.devnull, "wb") as sink:
        subprocess.run(["cat", path], stdout=sink, check=True)
    return time.perf_counter() - start


def one_load(settings, cwd, path, frames):
    program, client = player.start_playing(settings, cwd, "captures")
    try:
        pid = program.running.process.pid
        paths.draw_frames(client, paths.FRAMES_BEFORE_MEMORY)
        before = paths.status_kib(pid, "VmRSS")
        seconds, answers = paths.ask_all(client, [("/pathorb/path/load-long", os.path.basename(path))],
                                         paths.LOAD_TIMEOUT)
        if answers[0][1] != ["path/load-long", MARKERS, MARKERS * frames]:
            raise RuntimeError("expected path/load-long %d %d, got %r" % (MARKERS, MARKERS * frames, answers))
        after = paths.status_kib(pid, "VmRSS")
        return {"seconds": seconds, "bytes_per_row": (after - before) * 1024 / (MARKERS * frames)}
    finally:
        client.close()
        program.stop()


def run(settings):
    frames = QUICK_FRAMES if settings.quick else FRAMES
    cwd = settings.directory("captures")
    frame_rate.write_path(os.path.join(cwd, "path.csv"))
    path = os.path.join(cwd, "capture.c3d")
    write_capture(path, frames)
    cat_seconds(path)  # into the page cache
    loads, cats = [], []
    for _ in range(settings.rounds):
        cats.append(cat_seconds(path))
        loads.append(one_load(settings, cwd, path, frames))
    return {"frames": frames, "path": path, "bytes": os.path.getsize(path), "cat": cats, "loads": loads}


def rows(table, result, settings):
    ours = programs.median([load["seconds"] for load in result["loads"]])
    cat = programs.median(result["cat"])
    label = "%d markers x %s frames (%s MB)" % (MARKERS, format(result["frames"], ","), result["bytes"] // 10**6)
    command = table.command("%s (cwd: path.csv playing), /pathorb/path/load-long capture.c3d, first send to done; "
                            "cat capture.c3d > /dev/null" % settings.program("pathorb"))
    ratio = ours / cat
    table.add("Motion capture, C3D of %s: load time / cat's read of the file (medians; ours %.3f s, cat %.3f s)" %
              (label, ours, cat), "%.2f x" % ratio, "<= %.0f x" % CAT_RATIO_TARGET, ratio <= CAT_RATIO_TARGET,
              command)
    per_row = programs.median([load["bytes_per_row"] for load in result["loads"]])
    table.add("Motion capture, C3D of %s: memory a row (x, y, z, a time, the residual) over VmRSS before the load" %
              label, "%.1f B" % per_row, "<= %d B" % BYTES_PER_ROW_TARGET, per_row <= BYTES_PER_ROW_TARGET, command)
