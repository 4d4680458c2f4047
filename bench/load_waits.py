"""What the user waits for during loads, each against numpy.loadtxt on the same file in
the same run (its load call alone, in a fresh process: see loading.py):
- the file command to its Done reply for a 1 M-row file, on the waiting screen and
  while playing (a few rounds in one visualizer each);
- /pathorb/load of a 10 M-row file while playing, to its done reply, with the longest
  gap between frames during it in median frame periods (a fresh visualizer each round,
  animating a one-row table first, as load_frames.py does).
The visualizer reports its table's rows and state after every load, so a round that
loaded the wrong file, or none, fails the section instead of giving a figure.
"""
import os
import socket
import time

import load_frames
import loading
import programs

harness = programs.harness

# numpy.loadtxt's time / ours.
FILE_COMMAND_SPEED_TARGET = 2.0
NAMED_LOAD_SPEED_TARGET = 4.0

FILE_COMMAND_ROWS = 1_000_000
QUICK_FILE_COMMAND_ROWS = loading.SIZES[0]
NAMED_LOAD_ROWS = load_frames.ROWS
QUICK_NAMED_LOAD_ROWS = load_frames.QUICK_ROWS
PLAYBACK_RATE = 30.0


def player_request(address, *args, timeout=programs.REPLY_TIMEOUT):
    """Sends a /pathorb/ message from a socket of its own and waits for the bare reply,
    which comes back to that socket; gives (sent, done, reply address, reply values)."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        sock.bind(("127.0.0.1", 0))
        sock.settimeout(timeout)
        sent = time.monotonic()
        sock.sendto(harness.osc_message(address, *args), ("127.0.0.1", harness.COMMAND_PORT))
        data = sock.recv(65536)
        done = time.monotonic()
    reply_address, values = harness.parse_osc_message(data)
    return sent, done, reply_address, values


def check_table(rows, state):
    """Fails unless the visualizer holds `rows` rows and is in `state`."""
    _, _, address, values = player_request("/pathorb/status")
    status = dict(zip(values[::2], values[1::2])) if address == "/pathorb/status" else {}
    if status.get("rows") != rows or status.get("state") != state:
        raise RuntimeError("expected %d rows, %s; the status reply was %s %r" % (rows, state, address, values))


def numpy_seconds(settings, path, rows, rounds):
    """Times of numpy.loadtxt's load call on path; none without an interpreter that has numpy."""
    if not settings.python:
        return []
    seconds = []
    for _ in range(rounds):
        sample = loading.load_once(settings, "numpy", path)
        if sample["rows"] != rows:
            raise RuntimeError("numpy.loadtxt read %d rows of %s" % (sample["rows"], path))
        seconds.append(sample["seconds"])
    return seconds


def file_command_rounds(settings, source, rows, state):
    """Send-to-Done times of the file command reading `source`, round after round in one
    visualizer on the waiting screen ("waiting") or animating after Start ("playing")."""
    cwd = settings.directory("load_waits")
    load_frames.one_row_point_file(cwd)
    program, times_file = load_frames.start_traced(settings, cwd, "file-command-" + state)
    try:
        if state == "playing":
            programs.load_and_start(PLAYBACK_RATE)
        load_frames.point_file_names(cwd, source)
        load_frames.wait_for_frames(times_file, settings.warmup_seconds, program)
        seconds = []
        for _ in range(settings.rounds):
            sent, done = programs.file_command_to_done(PLAYBACK_RATE, load_frames.DONE_TIMEOUT)
            seconds.append(done - sent)
            check_table(rows, state)
    finally:
        program.stop()
    return seconds


def named_load_rounds(settings, source, rows, rounds):
    """frames_during's figures of /pathorb/load reading `source` while playing, one fresh
    visualizer a round."""
    cwd = settings.directory("load_waits")

    def load():
        sent, done, address, values = player_request("/pathorb/load", source, timeout=load_frames.DONE_TIMEOUT)
        if address != "/pathorb/done" or values != ["load", rows, 0]:
            raise RuntimeError("expected /pathorb/done load %d 0, got %s %r" % (rows, address, values))
        check_table(rows, "playing")
        return sent, done

    return [load_frames.frames_during_load(settings, cwd, "named-load", load)[0] for _ in range(rounds)]


def run(settings):
    file_rows = QUICK_FILE_COMMAND_ROWS if settings.quick else FILE_COMMAND_ROWS
    named_rows = QUICK_NAMED_LOAD_ROWS if settings.quick else NAMED_LOAD_ROWS
    named_rounds = min(settings.rounds, loading.LARGEST_SIZE_ROUNDS)
    file_source = load_frames.points_file(settings, file_rows)
    named_source = load_frames.points_file(settings, named_rows)
    pathorb = settings.program("pathorb")
    return {
        "file_command": {
            "rows": file_rows,
            "numpy": numpy_seconds(settings, file_source, file_rows, settings.rounds),
            "waiting": file_command_rounds(settings, file_source, file_rows, "waiting"),
            "playing": file_command_rounds(settings, file_source, file_rows, "playing"),
            "commands": {
                "waiting": "%s (cwd: 3dpoints.csv a link to %s; file command to Done, %d rounds)" % (
                    pathorb, file_source, settings.rounds),
                "playing": "%s (cwd: a one-row 3dpoints.csv, file command, Start; then 3dpoints.csv a link to %s; "
                           "file command to Done, %d rounds)" % (pathorb, file_source, settings.rounds),
                "numpy": " ".join(loading.command(settings, "numpy", file_source)),
            },
        },
        "named_load": {
            "rows": named_rows,
            "numpy": numpy_seconds(settings, named_source, named_rows, named_rounds),
            "rounds": named_load_rounds(settings, named_source, named_rows, named_rounds),
            "commands": {
                "playing": "%s (BENCH_TRACE_FILE; cwd: a one-row 3dpoints.csv, file command, Start; then "
                           "/pathorb/load %s to done; a fresh pathorb each of %d rounds)" % (
                               pathorb, named_source, named_rounds),
                "numpy": " ".join(loading.command(settings, "numpy", named_source)),
            },
        },
    }


def spread(seconds):
    """Median and range of a few times, e.g. "1.23 s (1.20-1.31, 5 rounds)"."""
    return "%.3f s (%.3f-%.3f, %d rounds)" % (programs.median(seconds), min(seconds), max(seconds), len(seconds))


def size_label(rows, full_rows, settings):
    label = "%s rows" % format(rows, ",")
    return label + (" (quick run; %s in a full one)" % format(full_rows, ",") if settings.quick else "")


def speed_row(table, measure, ours, numpy, target, commands):
    """numpy.loadtxt's median time / ours, with both spreads."""
    if not numpy:
        table.add(measure, "ours %s; numpy.loadtxt not run (no interpreter with numpy)" % spread(ours),
                  ">= %.1f" % target, command=table.command(commands[0]))
        return
    ratio = programs.median(numpy) / programs.median(ours)
    table.add(measure, "%.2f (ours %s; numpy.loadtxt %s)" % (ratio, spread(ours), spread(numpy)),
              ">= %.1f" % target, ratio >= target, " ".join(table.command(command) for command in commands))


def rows(table, result, settings):
    file_command = result["file_command"]
    size = size_label(file_command["rows"], FILE_COMMAND_ROWS, settings)
    commands = file_command["commands"]
    for state, screen in (("waiting", "on the waiting screen"), ("playing", "while playing")):
        speed_row(table, "File command to Done, %s, %s: numpy.loadtxt's time / ours (medians)" % (size, screen),
                  file_command[state], file_command["numpy"], FILE_COMMAND_SPEED_TARGET,
                  (commands[state], commands["numpy"]))

    named = result["named_load"]
    size = size_label(named["rows"], NAMED_LOAD_ROWS, settings)
    commands = named["commands"]
    rounds = named["rounds"]
    speed_row(table, "/pathorb/load to done, %s, while playing: numpy.loadtxt's time / ours (medians)" % size,
              [figure["load_seconds"] for figure in rounds], named["numpy"], NAMED_LOAD_SPEED_TARGET,
              (commands["playing"], commands["numpy"]))
    ratios = [figure["longest_gap"] / figure["median_period"] for figure in rounds]
    worst = max(range(len(rounds)), key=lambda index: ratios[index])
    table.add("/pathorb/load, %s, while playing: longest frame gap / median frame period before it "
              "(worst of %d rounds)" % (size, len(rounds)),
              "%.2f (longest %.1f ms, median period %.1f ms, %d frames in that load; all rounds: %s)" % (
                  ratios[worst], rounds[worst]["longest_gap"] * 1000, rounds[worst]["median_period"] * 1000,
                  rounds[worst]["frames_during_load"], ", ".join("%.2f" % ratio for ratio in ratios)),
              "<= %.1f" % load_frames.LOAD_FRAME_GAP_TARGET, ratios[worst] <= load_frames.LOAD_FRAME_GAP_TARGET,
              table.command(commands["playing"]))
