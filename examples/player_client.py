#!/usr/bin/env python3
"""Drives pathorb from Python with the standard library only: loads a file, plays,
pauses, seeks to the middle, plays again, and prints every reply and push.

    python3 player_client.py [--host 127.0.0.1] [--port 12345] [--rows 10] [FILE]

Start pathorb first; FILE (default 3dpoints.csv) is named relative to pathorb's working
directory. Replies and pushes come back to this script's own UDP port. Each phase
lasts until pathorb has pushed the rows (and the seek's row) it asks for, however fast
it draws.
"""
import argparse
import socket
import struct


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


def parse_osc(data):
    """(address, args) of a message, or of the first message of a bundle."""
    if data.startswith(b"#bundle\0"):
        size = struct.unpack_from(">i", data, 16)[0]
        return parse_osc(data[20:20 + size])
    address, offset = read_string(data, 0)
    tags, offset = read_string(data, offset)
    args = []
    for tag in tags[1:]:
        if tag == "i":
            args.append(struct.unpack_from(">i", data, offset)[0])
            offset += 4
        elif tag == "f":
            args.append(round(struct.unpack_from(">f", data, offset)[0], 3))
            offset += 4
        elif tag == "s":
            text, offset = read_string(data, offset)
            args.append(text)
    return address, args


class Player:
    def __init__(self, host, port):
        self.target = (host, port)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))

    def send(self, address, *args):
        self.sock.sendto(osc_message(address, *args), self.target)

    def print_until(self, done, seconds=60.0):
        """Prints what comes back until done(address, args) holds for a message, or
        nothing has come for the given time."""
        self.sock.settimeout(seconds)
        while True:
            try:
                address, args = parse_osc(self.sock.recv(65536))
            except socket.timeout:
                raise SystemExit("pathorb went quiet") from None
            print(address.rsplit("/", 1)[1], *args, flush=True)
            if done(address, args):
                return

    def print_rows(self, count):
        """Prints what comes back until count rows have been pushed."""
        seen = 0

        def enough(address, args):
            nonlocal seen
            seen += address == "/pathorb/row"
            return seen == count

        self.print_until(enough)

    def print_until_paused_at_seek(self):
        """Prints what comes back until the pause and the row a seek went to have both been
        pushed (row pushes come at most 30 a second, so that one may come a frame later)."""
        sought, pushed_rows, paused = None, set(), False

        def settled(address, args):
            nonlocal sought, paused
            if address == "/pathorb/done" and args[:1] == ["seek/fraction"]:
                sought = args[1]
            pushed_rows.update(args if address == "/pathorb/row" else [])
            paused = paused or (address == "/pathorb/state" and args == ["paused"])
            return paused and sought in pushed_rows

        self.print_until(settled)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=12345)
    parser.add_argument("--rows", type=int, default=10, help="rows pushed in each phase of playing")
    parser.add_argument("file", nargs="?", default="3dpoints.csv")
    options = parser.parse_args()

    player = Player(options.host, options.port)
    player.send("/pathorb/subscribe")
    player.send("/pathorb/load", options.file, 30.0)
    player.send("/pathorb/play")
    player.print_rows(options.rows)
    player.send("/pathorb/pause")
    player.send("/pathorb/seek/fraction", 0.5)
    player.print_until_paused_at_seek()
    player.send("/pathorb/play")
    player.print_rows(options.rows)
    player.send("/pathorb/unsubscribe")
    player.print_until(lambda address, args: address == "/pathorb/done" and args[0] == "unsubscribe")


if __name__ == "__main__":
    main()
