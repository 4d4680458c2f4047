"""Named paths (/pathorb/path/*) beside the main path: the frame rate with 16 paths of
1 M rows, with 64 paths of 10 k rows and with a drone show (500 drones of 2 k rows each
from one long-form file with times and two value columns, in the fixed and in the fit
camera), each drawing its whole trail while the clock plays, against the main path alone
(no trail, no named path, in the same camera) in the same run, a fresh visualizer a
scene in rotating order; the memory a row of the drone show; the memory a row of the 16 paths (VmRSS right after
their loads and once the scene has been drawn, less VmRSS before the loads; the peak),
and of paths with a time column; and the 16 files loaded at once against numpy.loadtxt
reading them one after another in one process.
"""
import functools
import json
import math
import os
import select
import subprocess
import time

import frame_rate
import load_waits
import player
import programs
import report
import view_trail
from programs import harness

FRAME_RATE_RATIO_TARGET = 0.9
BYTES_PER_ROW_TARGET = 40
LOAD_SPEED_TARGET = 2.0  # numpy.loadtxt's time / ours

# The scenes: the main path alone, or with (count, rows) named paths beside it.
MAIN_ALONE = "main"
LONG_PATHS = "long"
SHORT_PATHS = "short"
DRONES = "drones"
MAIN_ALONE_FIT = "main-fit"
DRONES_FIT = "drones-fit"
SIZES = {LONG_PATHS: (16, 1_000_000), SHORT_PATHS: (64, 10_000), DRONES: (500, 2_000)}
QUICK_SIZES = {LONG_PATHS: (16, 20_000), SHORT_PATHS: (64, 1_000), DRONES: (500, 100)}
# The scenes of a camera other than the fixed one, and the scene each is of.
FIT_SCENES = {MAIN_ALONE_FIT: MAIN_ALONE, DRONES_FIT: DRONES}
# Paths of the long scene's length loaded again with a time column, for its memory alone.
TIMED_PATHS = 4
WHOLE_TRAIL = -1

# Turns of every helix whatever its rows, as in the trail section: a path's trail costs
# what its length on screen does, so short and long paths draw alike.
TURNS = view_trail.TURNS
ROWS_A_SECOND = 100  # of the time column
# Frames drawn before the memory is read, so that what drawing the main path takes is in
# the reading the named paths' growth is counted from.
FRAMES_BEFORE_MEMORY = 10
# A load of 16 M rows on a busy machine: only a guard against hanging.
LOAD_TIMEOUT = 300.0
KIB = 1024

# The reference: the same files read one after another in one process, the import left
# out of the time as load_reference.py leaves it out.
NUMPY_ONE_AFTER_ANOTHER = """
import json, sys, time
import numpy
start = time.perf_counter()
rows = [len(numpy.loadtxt(path, delimiter=",")) for path in sys.argv[1:]]
print(json.dumps({"seconds": time.perf_counter() - start, "rows": rows}))
"""


# ---- files ----

@functools.lru_cache(maxsize=2)
def climb(rows):
    """The depth column: from the front of the view to its back."""
    return ["%.4f" % (1 + 99 * row / max(rows - 1, 1)) for row in range(rows)]


@functools.lru_cache(maxsize=1)
def seconds_column(rows):
    return ["%.2f" % (row / ROWS_A_SECOND) for row in range(rows)]


def helix_text(count, rows, index, timed):
    """Helix `index` of `count` nested ones, each at a radius and phase of its own within the
    main path's box (frame_rate.write_path's), four decimals as there. A turn's circle
    repeats exactly, so its numbers are formatted once and the lines joined from them:
    formatting every number of 16 M rows would take minutes."""
    per_turn = max(rows // TURNS, 1)
    radius = 40.0 * (index + 1) / count
    phase = 2 * math.pi * index / count
    angles = [phase + 2 * math.pi * step / per_turn for step in range(per_turn)]
    turns = rows // per_turn + 1
    xs = (["%.4f" % (50 + radius * math.cos(angle)) for angle in angles] * turns)[:rows]
    ys = (["%.4f" % (50 + radius * math.sin(angle)) for angle in angles] * turns)[:rows]
    columns = [xs, ys, climb(rows)] + ([seconds_column(rows)] if timed else [])
    return "\n".join(map(",".join, zip(*columns))) + "\n"


def helix_file(settings, count, rows, index, timed=False):
    """The file, written once into the work folder and kept (whole or not at all: a run
    stopped while writing leaves no short file to be taken for it later)."""
    name = "helix-%dx%d-%02d%s.csv" % (count, rows, index, "-t" if timed else "")
    path = os.path.join(settings.directory("paths"), name)
    if not os.path.exists(path):
        with open(path + ".part", "w") as f:
            f.write(helix_text(count, rows, index, timed))
        os.replace(path + ".part", path)
    return path


def drone_show_text(drones, rows):
    """A drone show as a show designer exports it: one long-form table, a drone a row at a
    time, with the time and two readings (battery, signal) beside the position. Each drone
    circles at a radius of its own, rising."""
    lines = ["drone,t,x,y,z,battery,rssi"]
    for row in range(rows):
        t = "%.2f" % (row / ROWS_A_SECOND)
        z = 1 + 99 * row / max(rows - 1, 1)
        for drone in range(drones):
            radius = 5 + 40.0 * drone / drones
            angle = 2 * math.pi * (row / 200.0 + drone / drones)
            lines.append("d%03d,%s,%.3f,%.3f,%.3f,%.1f,%d" % (drone, t, 50 + radius * math.cos(angle),
                                                             50 + radius * math.sin(angle), z,
                                                             100 - 50 * row / max(rows, 1), -40 - drone % 30))
    return "\n".join(lines) + "\n"


def drone_show_file(settings, drones, rows):
    name = "drones-%dx%d.csv" % (drones, rows)
    path = os.path.join(settings.directory("paths"), name)
    if not os.path.exists(path):
        with open(path + ".part", "w") as f:
            f.write(drone_show_text(drones, rows))
        os.replace(path + ".part", path)
    return path


# ---- commands ----

def ask_all(client, messages, timeout=programs.REPLY_TIMEOUT):
    """Sends every message at once from the client's socket (those of one frame are all
    handled in it), then waits for all their answers (done, or the status reply); gives
    the seconds from the first send to the last answer and the answers, (address, values)
    each. A fail ends the run: the figures would be of another scene."""
    start = time.monotonic()
    for message in messages:
        client.send(*message)
    answers = []
    deadline = start + timeout
    while len(answers) < len(messages):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([client.sock], [], [], remaining)[0]:
            raise TimeoutError("%d of %d answers to %s" % (len(answers), len(messages), messages[0][0]))
        address, values = harness.parse_osc_message(client.sock.recv(65536))
        if address == "/pathorb/fail":
            raise RuntimeError("%s failed: %r" % (messages[0][0], values))
        if address in ("/pathorb/done", "/pathorb/status"):
            answers.append((address, values))
    return time.monotonic() - start, answers


def load_paths(client, ids, files, rows):
    """Loads every file as the path of its id, all sent at once; gives the seconds from the
    first send to the last done."""
    seconds, answers = ask_all(client, [("/pathorb/path/load", i, f) for i, f in zip(ids, files)], LOAD_TIMEOUT)
    if sorted(values for _, values in answers) != sorted(["path/load", i, rows] for i in ids):
        raise RuntimeError("expected path/load <id> %d for %s, got %r" % (rows, ids, answers))
    return seconds


def load_drone_show(client, path, drones, rows):
    """The show's one long-form file: a path a drone."""
    seconds, answers = ask_all(client, [("/pathorb/path/load-long", path)], LOAD_TIMEOUT)
    if answers[0][1] != ["path/load-long", drones, drones * rows]:
        raise RuntimeError("expected path/load-long %d %d, got %r" % (drones, drones * rows, answers))
    return seconds


def status(client):
    """The status pairs; the bound is generous, as a frame with many paths may take seconds."""
    return dict(pairs(ask_all(client, [("/pathorb/status",)])[1][0][1]))


def pairs(values):
    return zip(values[::2], values[1::2])


def trails_on(client, ids):
    """Turns on every path's whole trail, in one frame with the checks that the visualizer
    holds exactly these named paths and plays (each request waits for a frame, and frames
    with many paths may be slow)."""
    messages = [("/pathorb/path/trail", i, WHOLE_TRAIL) for i in ids] + [("/pathorb/path/list",), ("/pathorb/status",)]
    answers = ask_all(client, messages)[1]
    listed = next(values[1:] for address, values in answers if values[:1] == ["path/list"])
    state = dict(next(pairs(values) for address, values in answers if address == "/pathorb/status"))
    if sorted(listed) != sorted(ids) or state.get("paths") != len(ids) or state.get("state") != "playing":
        raise RuntimeError("expected %d named paths, playing; list %r, status %r" % (len(ids), listed, state))


def draw_frames(client, count):
    """Waits for `count` frames: a status request is answered in the next frame's update."""
    for _ in range(count):
        status(client)


def status_kib(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError("no %s" % field)


# ---- scenes ----

def load_with_memory(client, pid, ids, files, rows):
    """The long scene's loads, with the memory before them (drawing the main path has
    taken what it takes) and right after them."""
    draw_frames(client, FRAMES_BEFORE_MEMORY)
    figures = {"rss_before": status_kib(pid, "VmRSS")}
    figures["load_seconds"] = load_paths(client, ids, files, rows)
    figures["rss_loaded"] = status_kib(pid, "VmRSS")
    return figures


def memory_once_drawn(client, pid, rows, timed_files):
    """The memory once the scene has been drawn (the renderer's share for the paths'
    spheres and trails in it), its peak so far; then that of further paths with a time
    column, right after their loads, measured as the long scene's loads were."""
    figures = {"rss_drawn": status_kib(pid, "VmRSS"), "hwm_drawn": status_kib(pid, "VmHWM")}
    load_paths(client, ["t%02d" % index for index in range(len(timed_files))], timed_files, rows)
    figures["rss_timed"] = status_kib(pid, "VmRSS")
    return figures


def window_after_set_up(program, settings, launched):
    """The scene's frame-rate window: the first if the set-up ended well before it opened
    (its warm-up counts from the first frame, after the launch), else the second to close
    from now (the one under way may hold the set-up's frames, a trail's building among
    them)."""
    if time.monotonic() - launched <= settings.warmup_seconds - frame_rate.START_MARGIN_SECONDS:
        return program.wait_for_windows(1, programs.window_timeout(settings, 1))[0]
    have = len(program.windows())
    return program.wait_for_windows(have + 2, programs.window_timeout(settings, have + 2))[-1]


def run_scene(settings, cwd, scene, files, rows, timed_files):
    """A fresh visualizer playing the main path (player.start_playing: path.csv a row a
    frame), with the scene's named paths and their whole trails; gives its window and,
    for the long scene and the drone show, its memory and load time."""
    launched = time.monotonic()
    program, client = player.start_playing(settings, cwd, "paths-" + scene)
    try:
        figures = {}
        pid = program.running.process.pid
        ids = ["p%02d" % index for index in range(len(files))]
        if scene in FIT_SCENES:
            ask_all(client, [("/pathorb/view/camera", "fit")])
        if scene == LONG_PATHS:
            figures = load_with_memory(client, pid, ids, files, rows)
        elif FIT_SCENES.get(scene, scene) == DRONES:
            drones = settings_sizes(settings)[DRONES][0]
            ids = ["d%03d" % drone for drone in range(drones)]
            draw_frames(client, FRAMES_BEFORE_MEMORY)
            figures = {"rss_before": status_kib(pid, "VmRSS")}
            figures["load_seconds"] = load_drone_show(client, files[0], drones, rows)
            figures["rss_loaded"] = status_kib(pid, "VmRSS")
        elif files:
            load_paths(client, ids, files, rows)
        trails_on(client, ids)
        figures["window"] = window_after_set_up(program, settings, launched)
        if scene == LONG_PATHS:
            figures.update(memory_once_drawn(client, pid, rows, timed_files))
        if FIT_SCENES.get(scene, scene) == DRONES:
            figures["rss_drawn"] = status_kib(pid, "VmRSS")
        return figures
    finally:
        client.close()
        program.stop()


def numpy_seconds(settings, files, rows):
    """numpy.loadtxt's time for the files one after another, or None without numpy."""
    if not settings.python:
        return None
    result = subprocess.run([settings.python, "-c", NUMPY_ONE_AFTER_ANOTHER] + files, check=True,
                            capture_output=True, text=True)
    figures = json.loads(result.stdout)
    if figures["rows"] != [rows] * len(files):
        raise RuntimeError("numpy.loadtxt read %r rows" % figures["rows"])
    return figures["seconds"]


def settings_sizes(settings):
    return QUICK_SIZES if settings.quick else SIZES


def run(settings):
    sizes = settings_sizes(settings)
    cwd = settings.directory("paths")
    frame_rate.write_path(os.path.join(cwd, "path.csv"))
    files = {scene: [helix_file(settings, count, rows, index) for index in range(count)]
             for scene, (count, rows) in sizes.items() if scene != DRONES}
    files[DRONES] = files[DRONES_FIT] = [drone_show_file(settings, *sizes[DRONES])]
    files[MAIN_ALONE] = files[MAIN_ALONE_FIT] = []
    count, long_rows = sizes[LONG_PATHS]
    timed_files = [helix_file(settings, count, long_rows, index, timed=True) for index in range(TIMED_PATHS)]
    scenes = [MAIN_ALONE, LONG_PATHS, SHORT_PATHS, DRONES, MAIN_ALONE_FIT, DRONES_FIT]
    results = {scene: [] for scene in scenes}
    results["numpy"] = []
    for round_number in range(settings.rounds):
        # Rotating order, so that a drift of the machine's speed hits every scene alike.
        shift = round_number % len(scenes)
        for scene in scenes[shift:] + scenes[:shift]:
            sized = FIT_SCENES.get(scene, scene)
            rows = sizes[sized][1] if sized in sizes else 0
            results[scene].append(run_scene(settings, cwd, scene, files[scene], rows, timed_files))
        seconds = numpy_seconds(settings, files[LONG_PATHS], long_rows)
        if seconds is not None:
            results["numpy"].append(seconds)
    results["sizes"] = sizes
    results["files"] = files[LONG_PATHS]
    return results


# ---- report ----

def size_label(scene, result, settings):
    count, rows = result["sizes"][scene]
    label = "%d x %s rows" % (count, format(rows, ","))
    if settings.quick:
        label += " (quick run; %d x %s in a full one)" % (SIZES[scene][0], format(SIZES[scene][1], ","))
    return label


def frame_rate_rows(table, result, settings, main_command):
    median = programs.median
    for scene, baseline in ((LONG_PATHS, MAIN_ALONE), (SHORT_PATHS, MAIN_ALONE), (DRONES, MAIN_ALONE),
                            (DRONES_FIT, MAIN_ALONE_FIT)):
        alone = [programs.rate(r["window"]) for r in result[baseline]]
        alone_cpu = [programs.cpu_per_frame(r["window"]) for r in result[baseline]]
        count, rows = result["sizes"][FIT_SCENES.get(scene, scene)]
        fps = [programs.rate(r["window"]) for r in result[scene]]
        cpu = [programs.cpu_per_frame(r["window"]) for r in result[scene]]
        ratio = median(fps) / median(alone)
        paired = median([ours / theirs for ours, theirs in zip(fps, alone)])
        cpu_ratio = median(alone_cpu) / median(cpu)
        if FIT_SCENES.get(scene, scene) == DRONES:
            camera = "fit" if scene == DRONES_FIT else "fixed"
            command = table.command("%s%s, then /pathorb/path/load-long drones-%dx%d.csv (drone,t,x,y,z,battery,rssi) "
                                    "and /pathorb/path/trail dNNN %d each" %
                                    (main_command, ", /pathorb/view/camera fit" if camera == "fit" else "", count, rows,
                                     WHOLE_TRAIL))
            label = "a drone show, %s, the %s camera" % (size_label(DRONES, result, settings), camera)
        else:
            command = table.command("%s, then %d x /pathorb/path/load pNN helix-%dx%d-NN.csv sent at once and "
                                    "/pathorb/path/trail pNN %d each" % (main_command, count, count, rows, WHOLE_TRAIL))
            label = size_label(scene, result, settings)
        table.add("Named paths, %s, whole trails, playing: frames/s / the main path alone (ratio of medians; "
                  "median of the rounds' ratios; CPU time a frame alone / with)" % label,
                  "%.3f; %.3f; %.3f (%.1f against %.1f frames/s)" % (ratio, paired, cpu_ratio, median(fps),
                                                                     median(alone)),
                  ">= %.1f" % FRAME_RATE_RATIO_TARGET, min(ratio, paired) >= FRAME_RATE_RATIO_TARGET, command)


def memory_rows(table, result, settings, main_command):
    count, rows = result["sizes"][LONG_PATHS]
    loads = result[LONG_PATHS]

    def per_row(high, low, path_count):
        return programs.median([(r[high] - r[low]) * KIB / (path_count * rows) for r in loads])

    command = table.command("%s, %d frames drawn, VmRSS; then %d x /pathorb/path/load at once, VmRSS; whole trails "
                            "and a frame-rate window, VmRSS and VmHWM; then %d files with a time column loaded as "
                            "further paths at once, VmRSS" % (main_command, FRAMES_BEFORE_MEMORY, count, TIMED_PATHS))
    drawn = per_row("rss_drawn", "rss_before", count)
    loaded = per_row("rss_loaded", "rss_before", count)
    table.add("Named paths, %s (x,y,z): memory a row over VmRSS before the loads (only the main path's %s rows "
              "loaded then): resident once drawn with whole trails; right after the loads; peak (VmHWM once drawn)" %
              (size_label(LONG_PATHS, result, settings), format(frame_rate.PATH_ROWS, ",")),
              "%.1f B; %.1f B; peak %.1f B" % (drawn, loaded, per_row("hwm_drawn", "rss_before", count)),
              "<= %d" % BYTES_PER_ROW_TARGET, max(drawn, loaded) <= BYTES_PER_ROW_TARGET, command)
    table.add("Named paths, %d x %s rows with a time column (x,y,z,t): resident memory a row right after their loads "
              "(as the x,y,z figure right after the loads)" % (TIMED_PATHS, format(rows, ",")),
              "%.1f B" % per_row("rss_timed", "rss_drawn", TIMED_PATHS), command=command)
    drones, drone_rows = result["sizes"][DRONES]
    shows = result[DRONES]

    def show_per_row(high, low):
        return programs.median([(r[high] - r[low]) * KIB / (drones * drone_rows) for r in shows])

    show_drawn = show_per_row("rss_drawn", "rss_before")
    show_loaded = show_per_row("rss_loaded", "rss_before")
    table.add("Named paths, a drone show, %s (x,y,z, a time and two value columns): memory a row over VmRSS before "
              "the load: resident once drawn with whole trails; right after the load" %
              size_label(DRONES, result, settings),
              "%.1f B; %.1f B" % (show_drawn, show_loaded), "<= %d" % BYTES_PER_ROW_TARGET,
              max(show_drawn, show_loaded) <= BYTES_PER_ROW_TARGET,
              table.command("%s, %d frames drawn, VmRSS; /pathorb/path/load-long of the show, VmRSS; whole trails "
                            "and a frame-rate window, VmRSS" % (main_command, FRAMES_BEFORE_MEMORY)))


def load_rows(table, result, settings, main_command):
    count, rows = result["sizes"][LONG_PATHS]
    ours = [r["load_seconds"] for r in result[LONG_PATHS]]
    commands = ("%s, then %d x /pathorb/path/load sent at once, first send to last done" % (main_command, count),
                "%s -c '<numpy.loadtxt(file, delimiter=\",\") for each file, timed together>' %s ... %s" %
                (settings.python, result["files"][0], os.path.basename(result["files"][-1])))
    measure = ("Named paths, %s files: numpy.loadtxt one after another in one process / all loaded at once while "
               "playing (medians; ours %s rows/s)" % (size_label(LONG_PATHS, result, settings),
                                                      report.millions(count * rows / programs.median(ours))))
    load_waits.speed_row(table, measure, ours, result["numpy"], LOAD_SPEED_TARGET, commands)


def rows(table, result, settings):
    main_command = "%s (cwd: a %s-row path.csv; /pathorb/load path.csv %g, /pathorb/play)" % (
        settings.program("pathorb"), format(frame_rate.PATH_ROWS, ","), player.ONE_ROW_PER_FRAME_RATE)
    frame_rate_rows(table, result, settings, main_command)
    memory_rows(table, result, settings, main_command)
    load_rows(table, result, settings, main_command)
