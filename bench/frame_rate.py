"""Frame rate: the whole visualizer animating a loaded table, against the plain scene
(bench_plain_scene: the same GL calls with no framework around them), one after the
other in alternating rounds; the waiting screen's rate; and the proof that the
visualizer's animated picture is the plain scene's, pixel for pixel.
"""
import math
import os
import subprocess
import time

import programs
from geometry import VISUALIZER_WINDOW

# Target of the issue the frame rate serves.
FRAME_RATE_RATIO_TARGET = 0.95

# The animated path: long enough that the sphere sweeps all of its volume.
PATH_ROWS = 2000
# A rate whose row interval is 0 ms: the visualizer moves on one row every frame, as the
# plain scene does, so both draw the same rows in the same order.
ONE_ROW_PER_FRAME_RATE = 1500.0
# Commands sent later than this before the first window closes could leave waiting
# frames in it; that run's first window is then skipped.
START_MARGIN_SECONDS = 0.5

# The pixel check draws a one-row table, so the row is pinned at 0, and saves the frame
# whose number is given, so the frame number of the cycle colour is pinned too. The
# first candidate frame is late enough for the Start command to have been handled; a
# later one is tried if the visualizer was still waiting then.
PIXEL_CHECK_FRAMES = (120, 480, 1920)
PIXEL_CHECK_RATE = 30.0
ONE_ROW_TABLE = "5,5,5"
# A pixel the waiting screen paints white and the scene leaves near black.
WAITING_PROBE = (500, 480)


def write_path(path):
    """A helix that climbs from the near floor to the back of the view (no final line
    feed, so that every line is a row)."""
    lines = []
    for row in range(PATH_ROWS):
        angle = row * 2 * math.pi / 400
        lines.append("%.4f,%.4f,%.4f" % (50 + 40 * math.cos(angle), 50 + 40 * math.sin(angle / 2),
                                         1 + 99 * row / (PATH_ROWS - 1)))
    programs.write_text(path, "\n".join(lines))


def figures(window):
    return {"fps": programs.rate(window), "cpu_per_frame": programs.cpu_per_frame(window)}


def visualizer_rate(settings, cwd, animated):
    launched = time.monotonic()
    program = programs.start_visualizer(settings, cwd, "pathorb-animated" if animated else "pathorb-waiting")
    try:
        windows_needed = 1
        if animated:
            programs.load_and_start(ONE_ROW_PER_FRAME_RATE)
            if time.monotonic() - launched > settings.warmup_seconds - START_MARGIN_SECONDS:
                windows_needed = 2
        windows = program.wait_for_windows(windows_needed, programs.window_timeout(settings, windows_needed))
        return figures(windows[windows_needed - 1])
    finally:
        program.stop()


def plain_rate(settings, cwd, path_file):
    program = programs.CountedProgram(settings, [settings.program("bench_plain_scene"), path_file], cwd, "plain")
    try:
        return figures(program.wait_for_windows(1, programs.window_timeout(settings, 1))[0])
    finally:
        program.stop()


def measure_rates(settings):
    cwd = settings.directory("frame_rate")
    path_file = os.path.join(cwd, "3dpoints.csv")
    write_path(path_file)
    rates = {"pathorb": [], "plain": [], "waiting": []}
    for round_number in range(settings.rounds):
        # Alternating order, so that a drift of the machine's speed hits both alike.
        order = ["pathorb", "plain"] if round_number % 2 == 0 else ["plain", "pathorb"]
        for kind in order + ["waiting"]:
            if kind == "plain":
                rates[kind].append(plain_rate(settings, cwd, path_file))
            else:
                rates[kind].append(visualizer_rate(settings, cwd, animated=(kind == "pathorb")))
    return rates


# ---- pixels ----

def read_pam(path):
    """(width, height, RGBA bytes) of a PAM image written by the frame counter."""
    with open(path, "rb") as f:
        data = f.read()
    header_end = data.index(b"ENDHDR\n") + len(b"ENDHDR\n")
    fields = dict(line.split(b" ", 1) for line in data[:header_end].splitlines()[1:-1])
    return int(fields[b"WIDTH"]), int(fields[b"HEIGHT"]), data[header_end:]


def wait_for_file(path, running, timeout):
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        if not running.alive():
            raise RuntimeError("program ended before saving its frame: " + running.stderr())
        if time.monotonic() > deadline:
            raise TimeoutError("frame not saved within %.0f s" % timeout)
        time.sleep(0.05)


def saved_frame(settings, cwd, kind, frame):
    picture = os.path.join(cwd, "%s-frame%d.pam" % (kind, frame))
    if os.path.exists(picture):
        os.remove(picture)
    env = {"BENCH_DUMP_FRAME": str(frame), "BENCH_DUMP_FILE": picture}
    if kind == "pathorb":
        program = programs.start_visualizer(settings, cwd, kind, env)
        programs.load_and_start(PIXEL_CHECK_RATE)
    else:
        args = [settings.program("bench_plain_scene"), os.path.join(cwd, "3dpoints.csv")]
        program = programs.CountedProgram(settings, args, cwd, kind, env)
    try:
        wait_for_file(picture, program.running, programs.START_TIMEOUT + frame)
    finally:
        program.stop()
    return picture


def compare(first, second):
    width, height, a = read_pam(first)
    other_width, other_height, b = read_pam(second)
    if (width, height) != (other_width, other_height):
        return {"size": (width, height), "other_size": (other_width, other_height), "differing": None}
    differing = 0
    largest = 0
    if a == b:
        return {"size": (width, height), "differing": 0, "largest_difference": 0}
    for offset in range(0, len(a), 4):
        if a[offset:offset + 4] != b[offset:offset + 4]:
            differing += 1
            largest = max(largest, max(abs(x - y) for x, y in zip(a[offset:offset + 4], b[offset:offset + 4])))
    return {"size": (width, height), "differing": differing, "largest_difference": largest}


def shows_waiting_screen(picture):
    width, _, rgba = read_pam(picture)
    x, y = WAITING_PROBE
    offset = (y * width + x) * 4
    return tuple(rgba[offset:offset + 3]) == (255, 255, 255)


def save_png(picture):
    """A PNG beside the PAM for people to look at; skipped without ImageMagick."""
    try:
        subprocess.run(["convert", picture, "-alpha", "off", picture[:-4] + ".png"], check=True,
                       capture_output=True)
    except (OSError, subprocess.CalledProcessError):
        pass


def check_pixels(settings):
    cwd = settings.directory("pixels")
    programs.write_text(os.path.join(cwd, "3dpoints.csv"), ONE_ROW_TABLE)
    for frame in PIXEL_CHECK_FRAMES:
        visualizer_picture = saved_frame(settings, cwd, "pathorb", frame)
        if shows_waiting_screen(visualizer_picture):
            continue
        plain_picture = saved_frame(settings, cwd, "plain", frame)
        save_png(visualizer_picture)
        save_png(plain_picture)
        result = compare(visualizer_picture, plain_picture)
        result["frame"] = frame
        result["pictures"] = (visualizer_picture, plain_picture)
        return result
    return {"frame": None, "differing": None}


def run(settings):
    rates = measure_rates(settings)
    pixels = check_pixels(settings)
    return {"rates": rates, "pixels": pixels}


def rows(table, result, settings):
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
        (shim, settings.program("pathorb"), PATH_ROWS, ONE_ROW_PER_FRAME_RATE))
    plain_command = table.command("%s %s 3dpoints.csv" % (shim, settings.program("bench_plain_scene")))
    waiting_command = table.command("%s %s (no command sent)" % (shim, settings.program("pathorb")))

    def rounds(values):
        return "rounds: " + ", ".join("%.1f" % value for value in values)

    def milliseconds(values):
        return "%.1f ms CPU a frame" % (programs.median(values) * 1000)

    table.add("Frame rate: pathorb animating, %d x %d, frames/s (median of %d)" %
              (VISUALIZER_WINDOW.width, VISUALIZER_WINDOW.height, len(fps["pathorb"])),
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
                                  "table (%s), compared byte for byte" % ONE_ROW_TABLE)
    table.add("Animated frame pixels, pathorb vs plain (row and frame number pinned)", figure, "identical",
              pixels["differing"] == 0, pixel_command, fault_unless_met=True)
