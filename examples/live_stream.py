#!/usr/bin/env python3
"""Streams a live path to pathorb with the standard library only, as a tracker or a
simulation would: a helix climbing away, each row with its time in seconds, while the
sphere follows a fixed latency behind the newest row.

    python3 live_stream.py [--host 127.0.0.1] [--port 12345] [--rate 100] [--rows 2000]
                           [--bulk N] [--latency 2] [--trail 400]

Start pathorb first (no file needed). --rate is rows a second; with --bulk N the rows
go N a message (/pathorb/append/rows 4 x y z t ...), else one a message
(/pathorb/append x y z t). --latency is in seconds (/pathorb/live/seconds). Every reply
is read: a refused row prints its reason, and the script ends, once every append is
answered, with the table's rows.
"""
import argparse
import math
import select
import socket
import struct
import time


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
        self.rows = 0
        self.answered = 0  # appends answered, done or refused

    def send(self, address, *args):
        self.sock.sendto(osc_message(address, *args), self.target)

    def read_replies(self, timeout=0.0):
        """Reads the replies waiting (or the first one within timeout); gives the last."""
        last = None
        while select.select([self.sock], [], [], timeout)[0]:
            last = parse_message(self.sock.recv(65536))
            if last[0] in ("/pathorb/done", "/pathorb/fail") and last[1][0].startswith("append"):
                self.answered += 1
            if last[0] == "/pathorb/fail":
                print("refused:", " ".join(map(str, last[1])))
            elif last[0] == "/pathorb/done" and last[1][0].startswith("append"):
                self.rows = last[1][1]
            timeout = 0.0
        return last

    def ask(self, address, *args):
        self.send(address, *args)
        return self.read_replies(timeout=5.0)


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
    pathorb.ask("/pathorb/live/seconds", float(options.latency))
    start = time.monotonic()
    row = 0
    messages = 0
    while row < options.rows:
        count = min(max(options.bulk, 1), options.rows - row)
        delay = start + (row + count) / options.rate - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        points = [helix(r, options.rate) for r in range(row, row + count)]
        if options.bulk:
            pathorb.send("/pathorb/append/rows", 4, *[float(v) for p in points for v in p])
        else:
            pathorb.send("/pathorb/append", *[float(v) for v in points[0]])
        row += count
        messages += 1
        pathorb.read_replies()
    # Every append answered (a datagram lost on the way is never answered).
    while pathorb.answered < messages and pathorb.read_replies(timeout=2.0) is not None:
        pass
    print("rows in the table:", pathorb.rows)


if __name__ == "__main__":
    main()
