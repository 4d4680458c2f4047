"""OSC over TCP: the /pathorb/status round trip over a size-prefixed TCP stream beside the
same over UDP, in one run while the visualizer animates, the requests of the two taken in
turn at random phases of the frame; in frame periods measured by the frame counter in the
same run.
"""
import os
import random
import select
import socket
import struct
import time

import frame_rate
import player
import programs
from programs import harness

TCP_PORT = 12350
REQUESTS = 300  # over each transport
QUICK_REQUESTS = 30
PAUSE_SEED = 24680
CONNECT_TIMEOUT = 30.0


class StreamClient:
    """A peer on one TCP connection, OSC 1.0's size-prefixed framing."""

    def __init__(self, port):
        deadline = time.monotonic() + CONNECT_TIMEOUT
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=player.REPLY_TIMEOUT)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = b""

    def close(self):
        self.sock.close()

    def send(self, address, *args):
        packet = harness.osc_message(address, *args)
        self.sock.sendall(struct.pack(">i", len(packet)) + packet)

    def _packet(self, deadline):
        while True:
            if len(self.buffer) >= 4:
                size = struct.unpack(">i", self.buffer[:4])[0]
                if len(self.buffer) >= 4 + size:
                    packet, self.buffer = self.buffer[4:4 + size], self.buffer[4 + size:]
                    return packet
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([self.sock], [], [], remaining)[0]:
                return None
            data = self.sock.recv(65536)
            if not data:
                return None
            self.buffer += data

    def reply(self, wanted, timeout=player.REPLY_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            packet = self._packet(deadline)
            if packet is None:
                return None
            message = harness.parse_osc_message(packet)
            if message[0] == wanted:
                return message

    def drain(self):
        while select.select([self.sock], [], [], 0)[0]:
            data = self.sock.recv(65536)
            if not data:
                return
        self.buffer = b""


def round_trips(settings, cwd):
    program = programs.start_visualizer(settings, cwd, "tcp", args=("--tcp", str(TCP_PORT)))
    udp = player.Client()
    stream = None
    try:
        udp.ask("/pathorb/load", "path.csv", player.ONE_ROW_PER_FRAME_RATE)
        udp.ask("/pathorb/play")
        stream = StreamClient(TCP_PORT)
        first = program.wait_for_windows(1, programs.window_timeout(settings, 1))
        period_guess = 1.0 / programs.rate(first[-1])
        pauses = random.Random(PAUSE_SEED)
        times = {"udp": [], "tcp": []}
        lost = {"udp": 0, "tcp": 0}
        for _ in range(QUICK_REQUESTS if settings.quick else REQUESTS):
            for name, client in (("udp", udp), ("tcp", stream)):
                time.sleep(pauses.uniform(0, player.PAUSE_IN_FRAME_PERIODS * period_guess))
                client.drain()
                sent = time.monotonic()
                client.send("/pathorb/status")
                if client.reply("/pathorb/status") is None:
                    lost[name] += 1
                else:
                    times[name].append(time.monotonic() - sent)
        windows = program.windows()[len(first):] or first
    finally:
        if stream:
            stream.close()
        udp.close()
        program.stop()
    period = 1.0 / programs.median([programs.rate(window) for window in windows])
    return {"times": times, "lost": lost, "frame_period": period}


def run(settings):
    cwd = settings.directory("tcp")
    frame_rate.write_path(os.path.join(cwd, "path.csv"))
    return round_trips(settings, cwd)


def rows(table, result, settings):
    command = table.command("%s --tcp %d in a folder with a %d-row path.csv; /pathorb/load path.csv %g, /pathorb/play; "
                            "/pathorb/status over UDP and over TCP (size-prefixed) in turn" %
                            (settings.program("pathorb"), TCP_PORT, frame_rate.PATH_ROWS,
                             player.ONE_ROW_PER_FRAME_RATE))
    period = result["frame_period"]
    for name in ("tcp", "udp"):
        times = result["times"][name]
        lost = ", %d lost" % result["lost"][name] if result["lost"][name] else ""
        median, p99 = programs.median(times), programs.percentile(times, 0.99)
        table.add("/pathorb/status round trip over %s animating, median and 99th percentile (%d requests%s; frame "
                  "period %.2f ms)" % (name.upper(), len(times), lost, period * 1000),
                  "%.2f / %.2f frame periods (%.2f / %.2f ms)" % (median / period, p99 / period, median * 1000,
                                                                  p99 * 1000),
                  "<= %.1f / %.1f periods" % (player.LATENCY_MEDIAN_TARGET, player.LATENCY_P99_TARGET),
                  median / period <= player.LATENCY_MEDIAN_TARGET and p99 / period <= player.LATENCY_P99_TARGET,
                  command)
