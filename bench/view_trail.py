"""The trail's cost: the visualizer animating a long path with the whole path's trail
drawn (in its orange, and coloured by value) against the same path without a trail, in
rounds that turn the order about, and the memory the trail takes (VmRSS with the trail
drawn minus VmRSS without, a row of the table).
"""
import math
import os
import socket

import harness
import programs

SIZES = (1_000_000, 10_000_000)
QUICK_SIZES = (100_000,)
# One row a frame, as in the frame-rate section.
ONE_ROW_PER_FRAME_RATE = 1500.0
TURNS = 60
KIB = 1024
WHOLE_TRAIL = -1


def write_path(path, rows):
    """A helix of TURNS turns climbing to the back of the view, whole numbers (the loader's
    speed is not measured here), written once and kept for later runs."""
    if os.path.exists(path) and os.path.getsize(path) > 0:
        with open(path, "rb") as f:
            if sum(chunk.count(b"\n") for chunk in iter(lambda: f.read(1 << 20), b"")) == rows:
                return
    step = 2 * math.pi * TURNS / rows
    with open(path, "w") as f:
        for start in range(0, rows, 100_000):
            f.write("".join("%d,%d,%d\n" % (50000 + 40000 * math.cos(row * step), 50000 + 40000 * math.sin(row * step),
                                               1000 + 99000 * row // rows)
                            for row in range(start, min(rows, start + 100_000))))


def send_view_command(address, *args):
    """Sends a /pathorb/ command from a socket of its own and waits for its answer."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        sock.bind(("127.0.0.1", 0))
        sock.settimeout(programs.REPLY_TIMEOUT)
        sock.sendto(harness.osc_bundle(harness.osc_message(address, *args)), ("127.0.0.1", harness.COMMAND_PORT))
        reply = harness.parse_osc_message(sock.recv(65536))
    if reply[0] != "/pathorb/done":
        raise RuntimeError("%s answered %r" % (address, reply))


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


# What each kind of run asks for once the path plays.
KINDS = {
    "plain": [],
    "trail": [("/pathorb/view/trail", WHOLE_TRAIL)],
    "coloured": [("/pathorb/view/trail", WHOLE_TRAIL), ("/pathorb/view/colour-by", "row")],
}


def run_once(settings, cwd, rows, kind):
    program = programs.start_visualizer(settings, cwd, "trail-%d-%s" % (rows, kind))
    try:
        programs.load_and_start(ONE_ROW_PER_FRAME_RATE)
        before = resident_kib(program.running.process.pid)
        for command in KINDS[kind]:
            send_view_command(*command)
        # The first window opens after the warm-up counted from the first frame, long
        # before a large table is loaded: the window wanted is one after the commands.
        have = len(program.windows())
        windows = program.wait_for_windows(have + 2, programs.window_timeout(settings, have + 2))
        after = resident_kib(program.running.process.pid)
        frames, seconds, cpu = windows[-1]
        return {"fps": frames / seconds, "cpu_per_frame": cpu / frames, "rss_growth_kib": after - before}
    finally:
        program.stop()


def run(settings):
    results = {}
    for rows in QUICK_SIZES if settings.quick else SIZES:
        cwd = settings.directory("view_trail_%d" % rows)
        write_path(os.path.join(cwd, "3dpoints.csv"), rows)
        runs = {kind: [] for kind in KINDS}
        for round_number in range(settings.rounds):
            order = list(KINDS) if round_number % 2 == 0 else list(reversed(KINDS))
            for kind in order:
                runs[kind].append(run_once(settings, cwd, rows, kind))
        results[rows] = runs
    return results


FRAME_RATE_RATIO_TARGET = 0.9
BYTES_PER_ROW_TARGET = 16


LABELS = {
    "trail": "Trail, %s rows: frames/s with the whole trail / without",
    "coloured": "Trail coloured by row (/pathorb/view/colour-by row), %s rows: frames/s with the whole trail / without",
}


def frame_rate_row(table, kind, fps, cpu, rows_count, command):
    ratio = programs.median(fps[kind]) / programs.median(fps["plain"])
    paired = programs.median([ours / theirs for ours, theirs in zip(fps[kind], fps["plain"])])
    cpu_ratio = programs.median(cpu["plain"]) / programs.median(cpu[kind])
    table.add((LABELS[kind] + " (ratio of medians; median of the rounds' ratios; CPU time a frame without / with)") %
              format(rows_count, ","),
              "%.3f; %.3f; %.3f (%.1f against %.1f frames/s)" %
              (ratio, paired, cpu_ratio, programs.median(fps[kind]), programs.median(fps["plain"])),
              ">= %.1f" % FRAME_RATE_RATIO_TARGET, min(ratio, paired) >= FRAME_RATE_RATIO_TARGET, command)


def rows(table, result, settings):
    for rows_count, runs in result.items():
        fps = {kind: [run["fps"] for run in runs[kind]] for kind in runs}
        cpu = {kind: [run["cpu_per_frame"] for run in runs[kind]] for kind in runs}
        growth = {kind: programs.median([run["rss_growth_kib"] for run in runs[kind]]) for kind in runs}
        command = table.command("%s (cwd: a %s-row helix 3dpoints.csv; file command at %g rows/s, Done, Start, "
                                "then /pathorb/view/trail -1 and /pathorb/view/colour-by row, the first, or nothing)" %
                                (settings.program("pathorb"), format(rows_count, ","), ONE_ROW_PER_FRAME_RATE))
        for kind in LABELS:
            frame_rate_row(table, kind, fps, cpu, rows_count, command)
        trail_bytes = (growth["trail"] - growth["plain"]) * KIB / rows_count
        table.add("Trail, %s rows: memory a row (VmRSS growth with the trail minus without)" % format(rows_count, ","),
                  "%.1f B" % trail_bytes, "<= %d" % BYTES_PER_ROW_TARGET, trail_bytes <= BYTES_PER_ROW_TARGET,
                  command)
