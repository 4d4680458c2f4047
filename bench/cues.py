"""Cues on time: how late after its time tag a cued command takes effect while the
visualizer animates, in periods of the frame the tag fell in.

Each cue is one bundle holding /pathorb/ping, tagged a little ahead (at every phase of
the frame); the visualizer's /pathorb/cued reply carries the tag and the time the frame
that ran it began. The preloaded shim timestamps every presented frame
(BENCH_TRACE_FILE): the frame a tag fell in is the one between the two presents around
it, and its period is their distance. The rule a cue keeps is: never before its tag,
at the latest in the frame after the one its tag fell in, so lateness is at most one
period.
"""
import bisect
import os
import random
import select
import socket
import struct
import time

import command_latency
import frame_rate
import player
import programs
from programs import harness

LATENESS_P99_TARGET = 1.0  # frame periods
CUES = 300
QUICK_CUES = 30
# Each cue's tag lies this far and a frame period ahead of its send (so that it has come
# before its tag), plus up to two frame periods drawn at random, so that tags fall at
# every phase of the frame.
AHEAD_SECONDS = 0.02
SPREAD_IN_FRAME_PERIODS = 2.0
SPREAD_SEED = 2468
NTP_TO_UNIX_SECONDS = 2208988800
TWO_32 = 4294967296.0
# Only keeps a lost reply from hanging the run.
REPLY_TIMEOUT = 5.0


def parse_cued(data):
    """(tag, applied) of a /pathorb/cued reply as NTP's 64-bit counts; None for anything else."""
    if not data.startswith(b"/pathorb/cued\0"):
        return None
    tags_at = 16  # "/pathorb/cued" padded
    if data[tags_at:tags_at + 4] != b",stt":
        raise ValueError("unexpected /pathorb/cued %r" % data)
    word_end = data.index(b"\0", tags_at + 8)
    offset = (word_end + 4) & ~3
    return struct.unpack_from(">QQ", data, offset)


def cue(sock, ahead):
    """Sends one cue tagged ahead seconds from now; its (tag, applied) in Unix seconds."""
    tag = int((time.time() + ahead + NTP_TO_UNIX_SECONDS) * TWO_32)
    sock.sendto(harness.osc_bundle(harness.osc_message("/pathorb/ping"), time_tag=tag),
                ("127.0.0.1", harness.COMMAND_PORT))
    deadline = time.monotonic() + REPLY_TIMEOUT
    while time.monotonic() < deadline:
        if not select.select([sock], [], [], max(deadline - time.monotonic(), 0))[0]:
            break
        cued = parse_cued(sock.recv(65536))
        if cued:
            return tuple(value / TWO_32 - NTP_TO_UNIX_SECONDS for value in cued)
    return None


def frame_of(swaps, moment):
    """The period of the frame moment fell in: the presents just before and after it."""
    index = bisect.bisect_right(swaps, moment)
    if index == 0 or index >= len(swaps):
        return None
    return swaps[index] - swaps[index - 1]


def run(settings):
    cwd = settings.directory("cues")
    trace_file = os.path.join(cwd, "cues.trace")
    if os.path.exists(trace_file):
        os.remove(trace_file)
    command = "/pathorb/ping in a bundle tagged %.0f ms + 1..%g frame periods ahead, while playing a row a frame" % (
        AHEAD_SECONDS * 1000, 1 + SPREAD_IN_FRAME_PERIODS)
    frame_rate.write_path(os.path.join(cwd, "path.csv"))
    program, client = player.start_playing(settings, cwd, "cues", {"BENCH_TRACE_FILE": trace_file})
    cues = []
    try:
        first = program.wait_for_windows(1, programs.window_timeout(settings, 1))
        period_guess = 1.0 / programs.rate(first[-1])
        spread = random.Random(SPREAD_SEED)
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.bind(("127.0.0.1", 0))
        # The trace counts the monotonic clock, tags the wall clock.
        wall_minus_monotonic = time.time() - time.monotonic()
        lost = 0
        for _ in range(QUICK_CUES if settings.quick else CUES):
            timing = cue(sock, AHEAD_SECONDS + period_guess * (1 + spread.uniform(0, SPREAD_IN_FRAME_PERIODS)))
            if timing is None:
                lost += 1
            else:
                cues.append(timing)
        sock.close()
    finally:
        client.close()
        program.stop()
    swaps = command_latency.read_trace(trace_file)["swap"]
    lateness, in_periods, early = [], [], 0
    for tag, applied in cues:
        late = applied - tag
        early += late < 0
        period = frame_of(swaps, tag - wall_minus_monotonic)
        if period:
            lateness.append(late)
            in_periods.append(late / period)
    return {"cues": len(cues) + lost, "lost": lost, "early": early, "measured": len(in_periods),
            "median": programs.median(lateness), "p99": programs.percentile(lateness, 0.99),
            "median_periods": programs.median(in_periods), "p99_periods": programs.percentile(in_periods, 0.99),
            "period_guess": period_guess, "command": command}


def rows(table, result, settings):
    command = table.command(result["command"])
    notes = "%d cues, %d measured" % (result["cues"], result["measured"])
    if result["lost"]:
        notes += ", %d lost" % result["lost"]
    table.add("Cue lateness after its time tag: median (%s; frame period about %.2f ms)" %
              (notes, result["period_guess"] * 1000),
              "%.3f ms = %.2f frame periods" % (result["median"] * 1000, result["median_periods"]), "", None,
              command)
    table.add("Cue lateness after its time tag: 99th percentile",
              "%.3f ms = %.2f frame periods" % (result["p99"] * 1000, result["p99_periods"]),
              "<= %.1f periods" % LATENESS_P99_TARGET, result["p99_periods"] <= LATENESS_P99_TARGET, command)
    table.add("Cues run before their time tag", "%d" % result["early"], "0", result["early"] == 0, command,
              fault_unless_met=True)
