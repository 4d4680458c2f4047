"""A show controller's cue through liblo's Python binding (Debian's python3-liblo): sends
each cue as a bundle time-tagged that many seconds ahead of now, from a port of its own,
then prints what comes back there as JSON lines until it has as many replies as asked.

Usage: liblo_cue.py PORT REPLIES SECONDS:ADDRESS[:NUMBER] ...
Prints first one line {"sent": [tag, ...]}: each tag as NTP seconds (a float), as liblo
gives the time tags of what it receives.
"""
import json
import sys

import liblo

HANG_GUARD_MS = 60000


def main():
    port, replies, cues = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    server = liblo.Server(0, liblo.UDP)
    received = []
    server.add_method(None, None, lambda path, args: received.append([path, args]))
    target = liblo.Address("127.0.0.1", port, liblo.UDP)
    now = liblo.time()
    tags = []
    for cue in cues:
        seconds, address, *number = cue.split(":")
        message = liblo.Message(address, *[float(n) for n in number])
        tags.append(now + float(seconds))
        server.send(target, liblo.Bundle(tags[-1], message))
    print(json.dumps({"sent": tags}), flush=True)
    while len(received) < replies:
        if not server.recv(HANG_GUARD_MS):
            break
        while received:
            print(json.dumps(received.pop(0)), flush=True)
            replies -= 1


if __name__ == "__main__":
    main()
