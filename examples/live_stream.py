#!/usr/bin/env python3
"""Streams a live path to pathorb with the standard library only, as a tracker or a
simulation would: a helix climbing away, each row with its time in seconds, while the
sphere follows a fixed latency behind the newest row.

    python3 live_stream.py [--host 127.0.0.1] [--port 12345] [--rate 100] [--rows 2000]
                           [--bulk N] [--latency 2] [--trail 400]

Start pathorb first (no file needed). --rate is rows a second; with --bulk N the rows
go N a message (/pathorb/append/rows 4 x y z t ...), else one a message
(/pathorb/append x y z t). --latency is in seconds (/pathorb/live/seconds).

The rows go on from the table pathorb holds: into an empty table with times from 0;
after the rows of an earlier run, with times from its last one on (read from the range
/pathorb/view/colour-by time reports, the colour setting then put back); after a file
without times (say 3dpoints.csv), without times, following by rows (/pathorb/live/rows).
Only a few appends wait for their answers at once, so a busy pathorb slows the stream
down rather than losing rows. Every reply is read. The script ends with the table's rows
as /pathorb/status counts them, and exits with status 1 and the reason when pathorb
refused a row or left appends unanswered (datagrams lost).
"""
import argparse
import math
import select
import socket
import struct
import time

# Appends sent and not yet answered: at most this many, of at most this many bytes.
MOST_IN_FLIGHT = 64
IN_FLIGHT_BYTES = 96 * 1024
# Seconds an answer may take before its append counts as lost.
ANSWER_WAIT = 2.0


def osc_string(text):
    data = text.encode() + b"\0"
    return data + b"\0" * (-len(data) % 4)


def osc_message(address, *args):
    """An OSC message: int -> i, float -> f, str -> s."""
    tags, payload = ",", b""
    for arg in args:
        if isinstance(arg, int):
            tags, payload = tags + "i", payload + struct.pack(">i", arg)
        elif isinstance(arg, float):
            tags, payload = tags + "f", payload + struct.pack(">f", arg)
        else:
            tags, payload = tags + "s", payload + osc_string(arg)
    return osc_string(address) + osc_string(tags) + payload


def read_string(data, offset):
    end = data.index(b"\0", offset)
    return data[offset:end].decode(), (end + 4) & ~3


def parse_message(data):
    """(address, [arguments]) of an OSC message of i, f and s arguments."""
    address, offset = read_string(data, 0)
    tags, offset = read_string(data, offset)
    args = []
    for tag in tags[1:]:
        if tag == "s":
            text, offset = read_string(data, offset)
            args.append(text)
        else:
            args.append(struct.unpack(">" + tag, data[offset:offset + 4])[0])
            offset += 4
    return address, args


def helix(row, rate):
    """Row `row` of the path and its time: a turn every ten seconds, climbing."""
    seconds = row / rate
    angle = seconds * 2 * math.pi / 10
    return 50 + 40 * math.cos(angle), 50 + 40 * math.sin(angle), 1 + seconds, seconds


class Pathorb:
    def __init__(self, host, port):
        self.target = (host, port)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("0.0.0.0", 0))
        self.answered = 0  # appends answered, done or refused
        self.refusals = []  # the reasons of the appends refused

    def send(self, address, *args):
        self.sock.sendto(osc_message(address, *args), self.target)

    def read_replies(self, timeout=0.0):
        """Reads the replies waiting (or the first one within timeout); gives the last."""
        last = None
        while True:
            reply = self.read_one(timeout)
            if reply is None:
                return last
            last, timeout = reply, 0.0

    def count(self, reply):
        address, args = reply
        if address in ("/pathorb/done", "/pathorb/fail") and str(args[0]).startswith("append"):
            self.answered += 1
            if address == "/pathorb/fail":
                self.refusals.append(" ".join(map(str, args)))

    def ask(self, address, *args):
        """Sends a command and gives its answer (done, fail or status), None without one."""
        self.send(address, *args)
        while True:
            before = self.answered
            reply = self.read_one(timeout=5.0)
            if reply is None or self.answered == before:
                return reply

    def read_one(self, timeout):
        if not select.select([self.sock], [], [], timeout)[0]:
            return None
        reply = parse_message(self.sock.recv(65536))
        self.count(reply)
        return reply

    def status(self):
        reply = self.ask("/pathorb/status")
        if reply is None or reply[0] != "/pathorb/status":
            raise SystemExit("no status from pathorb at %s:%d" % self.target)
        pairs = reply[1]
        return dict(zip(pairs[0::2], pairs[1::2]))

    def last_time(self, colour_by):
        """The table's last time: the top of the range colouring by time spans, which are the
        table's times (they never go back). The colour setting is then put back."""
        reply = self.ask("/pathorb/view/colour-by", "time")
        self.ask("/pathorb/view/colour-by", colour_by)
        if reply is None or reply[0] != "/pathorb/done":
            raise SystemExit("cannot read the table's last time: %s" % (reply,))
        return reply[1][3]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=12345)
    parser.add_argument("--rate", type=float, default=100.0, help="rows a second")
    parser.add_argument("--rows", type=int, default=2000, help="rows to send in all")
    parser.add_argument("--bulk", type=int, default=0, help="rows a message (0: one a message)")
    parser.add_argument("--latency", type=float, default=2.0, help="seconds behind the newest row")
    parser.add_argument("--trail", type=int, default=400, help="rows of trail drawn (-1: the whole path)")
    options = parser.parse_args()

    pathorb = Pathorb(options.host, options.port)
    if pathorb.ask("/pathorb/view/trail", options.trail) is None:
        raise SystemExit("no answer from pathorb at %s:%d" % (options.host, options.port))
    before = pathorb.status()
    rows_before = before["rows"]
    with_times = rows_before == 0 or before["times"] == 1
    first_time = 0.0
    if rows_before and with_times:
        # A row a spacing after the last, and never below it once sent as a 32-bit float.
        first_time = pathorb.last_time(before["colour-by"]) + 1.0 / options.rate
        first_time = struct.unpack(">f", struct.pack(">f", first_time))[0] + 1.0 / options.rate
    if with_times:
        pathorb.ask("/pathorb/live/seconds", float(options.latency))
    else:
        print("the table holds %d rows without times: the rows go on without times" % rows_before)
        pathorb.ask("/pathorb/live/rows", max(0, round(options.latency * options.rate)))
    columns = 4 if with_times else 3

    # Appends unanswered at once: enough to keep pathorb busy, few enough that its socket
    # never overflows (a datagram dropped there is a row lost); a slow pathorb slows the
    # stream down instead.
    row_bytes = 4 * columns + 1
    in_flight = max(1, min(MOST_IN_FLIGHT, IN_FLIGHT_BYTES // (row_bytes * max(options.bulk, 1))))
    start = time.monotonic()
    row = 0
    messages = 0
    while row < options.rows and not pathorb.refusals:
        while messages - pathorb.answered >= in_flight:
            if pathorb.read_replies(timeout=ANSWER_WAIT) is None:
                break
        count = min(max(options.bulk, 1), options.rows - row)
        delay = start + (row + count) / options.rate - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        points = []
        for r in range(row, row + count):
            x, y, z, seconds = helix(r, options.rate)
            points.append((x, y, z, first_time + seconds)[:columns])
        if options.bulk:
            pathorb.send("/pathorb/append/rows", columns, *[float(v) for p in points for v in p])
        else:
            pathorb.send("/pathorb/append", *[float(v) for v in points[0]])
        row += count
        messages += 1
        pathorb.read_replies()
    # Every append answered (a datagram lost on the way is never answered).
    while pathorb.answered < messages and pathorb.read_replies(timeout=ANSWER_WAIT) is not None:
        pass
    rows = pathorb.status()["rows"]
    print("rows in the table:", rows)
    if pathorb.refusals:
        raise SystemExit("pathorb refused %d appends, the first with: %s" % (len(pathorb.refusals),
                                                                            pathorb.refusals[0]))
    if pathorb.answered < messages:
        raise SystemExit("%d of %d appends were never answered (datagrams lost on the way)"
                         % (messages - pathorb.answered, messages))


if __name__ == "__main__":
    main()
