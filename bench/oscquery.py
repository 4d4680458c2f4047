"""The OSCQuery server: the frame rate while 50 WebSocket clients LISTEN to the row and
the state, against the same program with none, in alternating rounds; and the round trip
of an HTTP query of a value (GET /pathorb/row?VALUE on a kept-alive connection) while
the visualizer animates, in frame periods of the same run.

Both programs run with --oscquery; the clients are node's ws package, one process for
all 50. The HTTP requests are timed from Python: its own cost is inside the figures.
"""
import http.client
import json
import os
import random
import subprocess
import time

import frame_rate
import player
import programs
from programs import harness

LISTENER_FRAME_RATE_RATIO_TARGET = 0.95
HTTP_LATENCY_MEDIAN_TARGET = 1.0  # frame periods
LISTENERS = 50
QUERY_PORT = 12347
REQUESTS = 300
QUICK_REQUESTS = 30
PAUSE_SEED = 2468
PAUSE_IN_FRAME_PERIODS = 2.0


def start_playing(settings, cwd, tag):
    program = programs.CountedProgram(settings, [settings.program("pathorb"), "--oscquery"], cwd, tag)
    program.running.wait_for_output("oscquery on http://", timeout=programs.START_TIMEOUT)
    client = player.Client()
    client.ask("/pathorb/load", "path.csv", player.ONE_ROW_PER_FRAME_RATE)
    client.ask("/pathorb/play")
    return program, client


class Listeners:
    """node's clients, started before the program (they connect once it listens)."""

    def __init__(self, count):
        self.process = subprocess.Popen(["node", os.path.join(programs.BENCH_DIR, "oscquery_listeners.mjs"),
                                         "ws://127.0.0.1:%d/" % QUERY_PORT, str(count)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if "started" not in json.loads(self.process.stdout.readline()):
            raise RuntimeError("the listeners did not start")

    def wait_until_open(self):
        if "open" not in json.loads(self.process.stdout.readline()):
            raise RuntimeError("the listeners did not connect")

    def stop(self):
        self.process.stdin.close()
        values = json.loads(self.process.stdout.readline())["values"]
        self.process.wait(timeout=30)
        return values


def rate_with_listeners(settings, cwd, listening):
    listeners = Listeners(LISTENERS) if listening else None
    program, client = start_playing(settings, cwd, "listened" if listening else "unlistened")
    try:
        if listeners:
            listeners.wait_until_open()
        window = program.wait_for_windows(1, programs.window_timeout(settings, 1))[0]
        values = listeners.stop() if listeners else 0
        listeners = None
    finally:
        if listeners:
            listeners.stop()
        client.close()
        program.stop()
    return {"fps": programs.rate(window), "values": values}


def query_round_trips(settings, cwd):
    program, client = start_playing(settings, cwd, "queried")
    try:
        first = program.wait_for_windows(1, programs.window_timeout(settings, 1))
        period_guess = 1.0 / programs.rate(first[-1])
        pauses = random.Random(PAUSE_SEED)
        connection = http.client.HTTPConnection("127.0.0.1", QUERY_PORT, timeout=programs.REPLY_TIMEOUT)
        round_trips = []
        for _ in range(QUICK_REQUESTS if settings.quick else REQUESTS):
            time.sleep(pauses.uniform(0, PAUSE_IN_FRAME_PERIODS * period_guess))
            sent = time.monotonic()
            connection.request("GET", "/pathorb/row?VALUE")
            response = connection.getresponse()
            body = response.read()
            round_trips.append(time.monotonic() - sent)
            if response.status != 200 or "VALUE" not in json.loads(body):
                raise RuntimeError("unexpected answer %d %r" % (response.status, body))
        connection.close()
        windows = program.windows()[len(first):] or first
    finally:
        client.close()
        program.stop()
    period = 1.0 / programs.median([programs.rate(window) for window in windows])
    return {"requests": len(round_trips), "median": programs.median(round_trips),
            "p99": programs.percentile(round_trips, 0.99), "frame_period": period}


def run(settings):
    cwd = settings.directory("oscquery")
    frame_rate.write_path(os.path.join(cwd, "path.csv"))
    rates = {"listened": [], "unlistened": []}
    for round_number in range(settings.rounds):
        # Alternating order, so that a drift of the machine's speed hits both alike.
        order = [True, False] if round_number % 2 == 0 else [False, True]
        for listening in order:
            rates["listened" if listening else "unlistened"].append(rate_with_listeners(settings, cwd, listening))
    return {"queries": query_round_trips(settings, cwd), "rates": rates,
            "command": "pathorb --oscquery in a folder with a %d-row path.csv; /pathorb/load path.csv %g, "
                       "/pathorb/play" % (frame_rate.PATH_ROWS, player.ONE_ROW_PER_FRAME_RATE)}


def rows(table, result, settings):
    command = table.command(result["command"])
    queries = result["queries"]
    period = queries["frame_period"]
    table.add("OSCQuery GET /pathorb/row?VALUE round trip animating: median (%d requests; frame period %.2f ms)" %
              (queries["requests"], period * 1000),
              "%.2f ms = %.2f frame periods (99th percentile %.2f ms)" %
              (queries["median"] * 1000, queries["median"] / period, queries["p99"] * 1000),
              "< %.1f period" % HTTP_LATENCY_MEDIAN_TARGET, queries["median"] / period < HTTP_LATENCY_MEDIAN_TARGET,
              command)
    runs = result["rates"]
    listened = [run["fps"] for run in runs["listened"]]
    alone = [run["fps"] for run in runs["unlistened"]]
    seconds = settings.warmup_seconds + settings.window_seconds
    values = [run["values"] / seconds / LISTENERS for run in runs["listened"]]
    paired = programs.median([ours / theirs for ours, theirs in zip(listened, alone)])
    ratio = programs.median(listened) / programs.median(alone)
    table.add("Frame rate playing a row a frame: %d LISTEN clients / none, frames/s (rounds: %s against %s)" %
              (LISTENERS, ", ".join("%.1f" % fps for fps in listened), ", ".join("%.1f" % fps for fps in alone)),
              "%.3f; %.3f (ratio of medians; median of the rounds' ratios); about %.1f values/s a client" %
              (ratio, paired, programs.median(values)),
              ">= %.2f" % LISTENER_FRAME_RATE_RATIO_TARGET,
              min(ratio, paired) >= LISTENER_FRAME_RATE_RATIO_TARGET, command)
