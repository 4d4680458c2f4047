#!/usr/bin/env python3
"""Cues a start on one or more pathorb windows so that they start together: each gets one
OSC bundle time-tagged a few seconds ahead, holding /pathorb/seek 0 and /pathorb/play.
pathorb keeps the bundle and runs it at the first frame whose time reaches the tag,
then answers /pathorb/cued (the tag and the time it took effect) and done. Uses liblo's
Python binding (Debian: python3-liblo).

    python3 cue_start.py [--in SECONDS] [--load FILE] [HOST:PORT ...]

HOST:PORT defaults to 127.0.0.1:12345. With --load, each loads FILE (named relative to
its working directory) before the cue. The machines' clocks are what the tag is read
against: keep them in step (NTP, PTP) for a start together across machines.
"""
import argparse
import sys

import liblo

REPLY_WAIT_MS = 100
NTP_TO_UNIX_SECONDS = 2208988800


def targets(texts):
    for text in texts or ["127.0.0.1:12345"]:
        host, _, port = text.rpartition(":")
        yield liblo.Address(host or "127.0.0.1", int(port), liblo.UDP)


class Replies:
    """What comes back to this script's own port, as (address, args, source port)."""

    def __init__(self):
        self.server = liblo.Server(0, liblo.UDP)
        self.taken = []
        self.server.add_method(None, None, self.keep)

    def keep(self, address, args, types, source):
        self.taken.append((address, args, source.port))

    def until(self, count, seconds):
        """Waits until count replies came or seconds passed; gives them all."""
        for _ in range(int(seconds * 1000 / REPLY_WAIT_MS)):
            if len(self.taken) >= count:
                break
            self.server.recv(REPLY_WAIT_MS)
        taken, self.taken = self.taken, []
        return taken


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--in", dest="ahead", type=float, default=3.0, help="seconds from now (default 3)")
    parser.add_argument("--load", help="a point file each pathorb loads first")
    parser.add_argument("targets", nargs="*", metavar="HOST:PORT")
    options = parser.parse_args()
    machines = list(targets(options.targets))
    replies = Replies()

    if options.load:
        for machine in machines:
            replies.server.send(machine, liblo.Message("/pathorb/load", options.load))
        for address, args, port in replies.until(len(machines), 30):
            print("%d: %s %s" % (port, address, " ".join(map(str, args))))

    tag = liblo.time() + options.ahead
    for machine in machines:
        replies.server.send(machine, liblo.Bundle(tag, liblo.Message("/pathorb/seek", 0),
                                                  liblo.Message("/pathorb/play")))
    print("cued for %.3f (Unix time), %.1f s from now" % (tag - NTP_TO_UNIX_SECONDS, options.ahead), flush=True)

    # Each machine: cued and done for seek, then for play.
    expected = 4 * len(machines)
    failed = False
    for address, args, port in replies.until(expected, options.ahead + 30):
        if address == "/pathorb/cued":
            word, cued_tag, applied = args
            print("%d: %s ran %.2f ms after its tag" % (port, word, (applied - cued_tag) * 1000))
        else:
            print("%d: %s %s" % (port, address, " ".join(map(str, args))))
            failed |= address == "/pathorb/fail"
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
