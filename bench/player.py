"""The player's namespace: the /pathorb/status round trip while the visualizer animates,
in frame periods measured by the frame counter in the same run; and the frame rate
while a subscriber receives /pathorb/row pushes against the same run with none, in
alternating rounds.

The requests are timed from Python (send, then select on the reply): its own cost, some
tens of microseconds, is inside the figures.
"""
import os
import random
import select
import socket
import threading
import time

import frame_rate
import programs
from programs import harness

# Targets the player's figures are held against: a status request answered within the
# frame it arrives in, like a command's Done; pushes must not cost the frame rate.
LATENCY_MEDIAN_TARGET = 0.6  # frame periods
LATENCY_P99_TARGET = 1.1  # frame periods
SUBSCRIBED_FRAME_RATE_RATIO_TARGET = 0.98

REQUESTS = 300
QUICK_REQUESTS = 30
# Pauses before each request are drawn from 0 to this many frame periods, so that the
# requests fall at every phase of the frame.
PAUSE_IN_FRAME_PERIODS = 2.0
PAUSE_SEED = 12345
# A row every frame, so that the row changes on every frame and pushes are due at
# their most (30 a second).
ONE_ROW_PER_FRAME_RATE = frame_rate.ONE_ROW_PER_FRAME_RATE
# Only keeps a lost reply from hanging the run.
REPLY_TIMEOUT = 5.0


class Client:
    """A peer with a socket of its own: commands to the command port, replies back here."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.port = self.sock.getsockname()[1]

    def close(self):
        self.sock.close()

    def send(self, address, *args):
        self.sock.sendto(harness.osc_message(address, *args), ("127.0.0.1", harness.COMMAND_PORT))

    def reply(self, wanted, timeout=REPLY_TIMEOUT):
        """The first message to address wanted, or None after timeout."""
        deadline = time.monotonic() + timeout
        while True:
            remaining = deadline - time.monotonic()
            ready, _, _ = select.select([self.sock], [], [], max(remaining, 0))
            if not ready:
                return None
            message = harness.parse_osc_message(self.sock.recv(65536))
            if message[0] == wanted:
                return message

    def ask(self, address, *args):
        self.send(address, *args)
        reply = self.reply("/pathorb/done")
        if reply is None:
            raise RuntimeError("no done reply to %s" % address)
        return reply

    def drain(self):
        while select.select([self.sock], [], [], 0)[0]:
            self.sock.recv(65536)


def start_playing(settings, cwd, tag, extra_env=None):
    program = programs.start_visualizer(settings, cwd, tag, extra_env)
    client = Client()
    client.ask("/pathorb/load", "path.csv", ONE_ROW_PER_FRAME_RATE)
    client.ask("/pathorb/play")
    return program, client


def status_round_trips(settings, cwd):
    program, client = start_playing(settings, cwd, "status")
    try:
        first = program.wait_for_windows(1, programs.window_timeout(settings, 1))
        period_guess = 1.0 / programs.rate(first[-1])
        pauses = random.Random(PAUSE_SEED)
        round_trips = []
        lost = 0
        for _ in range(QUICK_REQUESTS if settings.quick else REQUESTS):
            time.sleep(pauses.uniform(0, PAUSE_IN_FRAME_PERIODS * period_guess))
            client.drain()
            sent = time.monotonic()
            client.send("/pathorb/status")
            if client.reply("/pathorb/status") is None:
                lost += 1
            else:
                round_trips.append(time.monotonic() - sent)
        windows = program.windows()[len(first):] or first
    finally:
        client.close()
        program.stop()
    period = 1.0 / programs.median([programs.rate(window) for window in windows])
    return {"requests": len(round_trips) + lost, "lost": lost, "median": programs.median(round_trips),
            "p99": programs.percentile(round_trips, 0.99), "frame_period": period}


class Subscriber:
    """Takes pushes as they come, on a thread of its own, and counts them."""

    def __init__(self):
        self.client = Client()
        self.rows = 0
        self.stopping = False
        self.thread = threading.Thread(target=self.receive)

    def receive(self):
        while not self.stopping:
            if select.select([self.client.sock], [], [], 0.1)[0]:
                if harness.parse_osc_message(self.client.sock.recv(65536))[0] == "/pathorb/row":
                    self.rows += 1

    def start(self):
        self.client.ask("/pathorb/subscribe")
        self.thread.start()

    def stop(self):
        self.stopping = True
        self.thread.join()
        self.client.close()


def rate_with_subscribers(settings, cwd, subscribed):
    program, client = start_playing(settings, cwd, "subscribed" if subscribed else "unsubscribed")
    subscriber = Subscriber() if subscribed else None
    try:
        if subscriber:
            subscriber.start()
        window = program.wait_for_windows(1, programs.window_timeout(settings, 1))[0]
        pushes = subscriber.rows if subscriber else 0
    finally:
        if subscriber:
            subscriber.stop()
        client.close()
        program.stop()
    return {"fps": programs.rate(window), "pushes": pushes}


def run(settings):
    cwd = settings.directory("player")
    frame_rate.write_path(os.path.join(cwd, "path.csv"))
    rates = {"subscribed": [], "unsubscribed": []}
    for round_number in range(settings.rounds):
        # Alternating order, so that a drift of the machine's speed hits both alike.
        order = [True, False] if round_number % 2 == 0 else [False, True]
        for subscribed in order:
            rates["subscribed" if subscribed else "unsubscribed"].append(
                rate_with_subscribers(settings, cwd, subscribed))
    return {"status": status_round_trips(settings, cwd), "rates": rates,
            "command": "pathorb in a folder with a %d-row path.csv; /pathorb/load path.csv %g, /pathorb/play" %
                       (frame_rate.PATH_ROWS, ONE_ROW_PER_FRAME_RATE)}


def rows(table, result, settings):
    command = table.command(result["command"])
    status = result["status"]
    period = status["frame_period"]
    lost = ", %d lost" % status["lost"] if status["lost"] else ""
    table.add("/pathorb/status round trip animating: median (%d requests%s; frame period %.2f ms)" %
              (status["requests"], lost, period * 1000),
              "%.2f ms = %.2f frame periods" % (status["median"] * 1000, status["median"] / period),
              "<= %.1f periods" % LATENCY_MEDIAN_TARGET, status["median"] / period <= LATENCY_MEDIAN_TARGET, command)
    table.add("/pathorb/status round trip animating: 99th percentile",
              "%.2f ms = %.2f frame periods" % (status["p99"] * 1000, status["p99"] / period),
              "<= %.1f periods" % LATENCY_P99_TARGET, status["p99"] / period <= LATENCY_P99_TARGET, command)
    runs = result["rates"]
    subscribed = [run["fps"] for run in runs["subscribed"]]
    alone = [run["fps"] for run in runs["unsubscribed"]]
    pushes = [run["pushes"] / (settings.warmup_seconds + settings.window_seconds) for run in runs["subscribed"]]
    paired = programs.median([ours / theirs for ours, theirs in zip(subscribed, alone)])
    ratio = programs.median(subscribed) / programs.median(alone)
    table.add("Frame rate playing a row a frame: one subscriber / none, frames/s (rounds: %s against %s)" %
              (", ".join("%.1f" % fps for fps in subscribed), ", ".join("%.1f" % fps for fps in alone)),
              "%.3f; %.3f (ratio of medians; median of the rounds' ratios); about %.1f pushes/s received" %
              (ratio, paired, programs.median(pushes)),
              ">= %.2f" % SUBSCRIBED_FRAME_RATE_RATIO_TARGET,
              min(ratio, paired) >= SUBSCRIBED_FRAME_RATE_RATIO_TARGET, command)
