"""Rows appended while the visualizer plays (a live stream): the frame rate while a
sender appends 1,000 rows a second one a message, and 1,000,000 rows a second in bulk
messages, against the rate without appending, in the same run; and the frame time once
10,000,000 rows are in the table against the frame time at 1,000 rows (neither while
appending); and, with --max-rows 1,000,000, the memory after 10,000,000 rows sent in
bulk against the memory after 2,000,000. The visualizer draws the last 200 rows'
trail, the live latency 100 rows.
"""
import math
import select
import socket
import struct
import threading
import time

import programs  # first: it puts the tests' harness on the path
import harness  # noqa: E402  isort: skip

SINGLE_RATE = 1_000
BULK_RATE = 1_000_000
ROWS_PER_BULK = 4_000  # 12,000 floats: within a datagram's 65,507 bytes
BIG_TABLE = 10_000_000
QUICK_BIG_TABLE = 1_000_000
CAPPED_ROWS = 1_000_000
QUICK_CAPPED_ROWS = 100_000
CAPPED_FIRST_SENT = 2  # caps' worth of rows
CAPPED_LAST_SENT = 10
SMALL_TABLE = 1_000
TRAIL_ROWS = 200
LATENCY_ROWS = 100
FILL_TIMEOUT = 600.0
# Messages unanswered at most: more than a frame's worth at the rates wanted (replies
# come once a frame, after the frame's messages). pathorb's listener thread takes
# datagrams off the socket as they come, so they wait in its queue, not in the socket's
# receive buffer (about 200 KiB, a few bulk messages).
IN_FLIGHT_SINGLE = 256
IN_FLIGHT_BULK = 16


def point(row):
    """A circle drawn over and over, climbing slowly: rows stay within one box."""
    angle = row * 0.01
    return (50.0 + 40.0 * math.cos(angle), 50.0 + 40.0 * math.sin(angle),
            1.0 + (row % 100_000) / 1000.0)


def single_message(row):
    return harness.osc_message("/pathorb/append", *point(row))


def bulk_message(first_row):
    """Rows as a live source holding them in an array sends them: one blob of
    little-endian floats."""
    values = [value for row in range(first_row, first_row + ROWS_PER_BULK) for value in point(row)]
    data = struct.pack("<%df" % len(values), *values)
    return (harness.osc_string("/pathorb/append/blob") + harness.osc_string(",ib") + struct.pack(">i", 3) +
            struct.pack(">i", len(data)) + data)


class Stream:
    """Sends rows at a rate from a thread of its own until stopped or `total` rows are sent,
    with at most a few messages unanswered: a stream faster than pathorb takes it is
    slowed to what it takes (a sender that floods would keep its frames from ending, as
    every message waiting is handled before the frame is drawn). Bulk messages are made
    once and sent over and over (the rows repeat every few messages)."""

    def __init__(self, rate, bulk, total=None):
        self.rate, self.bulk, self.total = rate, bulk, total
        self.sent = 0
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.send, daemon=True)

    def send(self):
        rows_a_message = ROWS_PER_BULK if self.bulk else 1
        made = [bulk_message(n * ROWS_PER_BULK) for n in range(8)] if self.bulk else None
        messages = answered = 0
        in_flight = IN_FLIGHT_BULK if self.bulk else IN_FLIGHT_SINGLE
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
            sock.bind(("127.0.0.1", 0))
            start = time.monotonic()
            while not self.stopping.is_set() and (self.total is None or self.sent < self.total):
                while select.select([sock], [], [], 0 if messages - answered < in_flight else 1.0)[0]:
                    sock.recv(65536)
                    answered += 1
                if messages - answered >= in_flight:
                    answered = messages  # lost on the way: go on
                    continue
                wait = start + self.sent / self.rate - time.monotonic()
                if wait > 0:
                    time.sleep(wait)
                data = made[(self.sent // rows_a_message) % len(made)] if self.bulk else single_message(self.sent)
                sock.sendto(data, ("127.0.0.1", harness.COMMAND_PORT))
                messages += 1
                self.sent += rows_a_message
        self.seconds = time.monotonic() - start

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        # A stream of so many rows ends when they are sent; an endless one when told.
        if self.total is None or exc[0] is not None:
            self.stopping.set()
        self.thread.join()


def command(address, *args):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        sock.bind(("127.0.0.1", 0))
        sock.settimeout(programs.REPLY_TIMEOUT)
        sock.sendto(harness.osc_message(address, *args), ("127.0.0.1", harness.COMMAND_PORT))
        while True:
            reply = harness.parse_osc_message(sock.recv(65536))
            if reply[0] in ("/pathorb/done", "/pathorb/fail"):
                break
    if reply[0] != "/pathorb/done":
        raise RuntimeError("%s answered %r" % (address, reply))
    return reply[1][1:]


def table_rows():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        sock.bind(("127.0.0.1", 0))
        sock.settimeout(programs.REPLY_TIMEOUT)
        sock.sendto(harness.osc_message("/pathorb/status"), ("127.0.0.1", harness.COMMAND_PORT))
        args = harness.parse_osc_message(sock.recv(65536))[1]
    return dict(zip(args[0::2], args[1::2]))["rows"]


def next_window(program, settings):
    have = len(program.windows())
    return program.wait_for_windows(have + 2, programs.window_timeout(settings, have + 2))[-1]


def run_once(settings, cwd):
    program = programs.start_visualizer(settings, cwd, "append")
    try:
        command("/pathorb/view/trail", TRAIL_ROWS)
        command("/pathorb/live/rows", LATENCY_ROWS)
        with Stream(100 * SINGLE_RATE, False, SMALL_TABLE):
            pass
        result = {"still": next_window(program, settings)}
        result["small_rows"] = table_rows()
        with Stream(SINGLE_RATE, False) as stream:
            result["single"] = next_window(program, settings)
        result["single_rate"] = stream.sent / stream.seconds
        result["still_after_single"] = next_window(program, settings)
        with Stream(BULK_RATE, True) as stream:
            result["bulk"] = next_window(program, settings)
        result["bulk_rate"] = stream.sent / stream.seconds
        big = QUICK_BIG_TABLE if settings.quick else BIG_TABLE
        # Datagrams the program had no room for are lost: send again until the table holds them.
        deadline = time.monotonic() + FILL_TIMEOUT
        while table_rows() < big and time.monotonic() < deadline:
            rows_before = table_rows()
            with Stream(BULK_RATE, True, big - rows_before):
                pass
        result["big_rows"] = table_rows()
        result["big"] = next_window(program, settings)
        return result
    finally:
        program.stop()


def resident_kib(program):
    with open("/proc/%d/status" % program.running.process.pid) as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


def run_capped(settings, cwd):
    cap = QUICK_CAPPED_ROWS if settings.quick else CAPPED_ROWS
    program = programs.start_visualizer(settings, cwd, "append-capped", args=["--max-rows", str(cap)])
    try:
        command("/pathorb/view/trail", TRAIL_ROWS)
        command("/pathorb/live/rows", LATENCY_ROWS)
        result = {"cap": cap}
        for sent in (CAPPED_FIRST_SENT, CAPPED_LAST_SENT):
            with Stream(BULK_RATE, True, (sent - result.get("sent", 0)) * cap):
                pass
            result["sent"] = sent
            next_window(program, settings)  # frames drawn since: the cap has held
            result["rows_%d" % sent] = table_rows()
            result["kib_%d" % sent] = resident_kib(program)
        return result
    finally:
        program.stop()


def run(settings):
    cwd = settings.directory("append")
    return [dict(run_once(settings, cwd), capped=run_capped(settings, cwd)) for _ in range(settings.rounds)]


FRAME_RATE_RATIO_TARGET = 0.95
FRAME_TIME_RATIO_TARGET = 1.05
MEMORY_GROWTH_TARGET = 1.05


def rows(table, results, settings):
    command_text = table.command("%s (no file; /pathorb/view/trail %d, /pathorb/live/rows %d; rows sent from a "
                                 "Python thread: /pathorb/append one a message, /pathorb/append/blob %d a message)" %
                                 (settings.program("pathorb"), TRAIL_ROWS, LATENCY_ROWS, ROWS_PER_BULK))
    median = programs.median
    still = median([programs.rate(r["still"]) for r in results])
    for kind, label, wanted in (("single", "one a message", SINGLE_RATE), ("bulk", "in bulk", BULK_RATE)):
        ratio = median([programs.rate(r[kind]) / programs.rate(r["still"]) for r in results])
        sent = median([r[kind + "_rate"] for r in results])
        table.add("Append %s (%s rows/s wanted, %s taken): frames/s while appending / without" %
                  (label, format(wanted, ","), format(int(sent), ",")),
                  "%.3f (%.1f against %.1f frames/s)" % (ratio, median([programs.rate(r[kind]) for r in results]),
                                                         still),
                  ">= %.2f" % FRAME_RATE_RATIO_TARGET, ratio >= FRAME_RATE_RATIO_TARGET, command_text)
    big_rows = median([r["big_rows"] for r in results])
    small_rows = median([r["small_rows"] for r in results])
    time_ratio = median([programs.cpu_per_frame(r["big"]) / programs.cpu_per_frame(r["still"]) for r in results])
    wall_ratio = median([programs.rate(r["still"]) / programs.rate(r["big"]) for r in results])
    table.add("Append: frame time at %s rows / at %s rows (CPU time a frame; wall time a frame)" %
              (format(int(big_rows), ","), format(int(small_rows), ",")),
              "%.3f; %.3f" % (time_ratio, wall_ratio), "<= %.2f" % FRAME_TIME_RATIO_TARGET,
              max(time_ratio, wall_ratio) <= FRAME_TIME_RATIO_TARGET, command_text)
    capped = [r["capped"] for r in results]
    cap = capped[0]["cap"]
    growth = median([c["kib_%d" % CAPPED_LAST_SENT] / c["kib_%d" % CAPPED_FIRST_SENT] for c in capped])
    table.add("Append with --max-rows %s: resident memory after %s rows sent / after %s (rows kept: %s)" %
              (format(cap, ","), format(CAPPED_LAST_SENT * cap, ","), format(CAPPED_FIRST_SENT * cap, ","),
               format(int(median([c["rows_%d" % CAPPED_LAST_SENT] for c in capped])), ",")),
              "%.3f (%.0f MiB against %.0f MiB)" % (growth,
                                                    median([c["kib_%d" % CAPPED_LAST_SENT] for c in capped]) / 1024,
                                                    median([c["kib_%d" % CAPPED_FIRST_SENT] for c in capped]) / 1024),
              "<= %.2f (flat)" % MEMORY_GROWTH_TARGET, growth <= MEMORY_GROWTH_TARGET,
              table.command("%s --max-rows %d (no file; as %s, rows sent in bulk alone)" %
                            (settings.program("pathorb"), cap, command_text)))
