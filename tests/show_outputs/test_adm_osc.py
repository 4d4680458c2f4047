"""ADM-OSC from the real program, received by liblo's oscdump (an independent OSC peer):
every visible track is object N (its order plus one) at /adm/obj/N/xyz, its row's point
(the row it shows, by status) mapped from the data's box, or the box given, onto -1..1
in ADM's axes (x the data's x, y the data's z reversed, z the data's y), to every
destination, and only when it changed. Each run has its own network namespace and X
screen (tests/support/isolated), so the fixed ports are its own.
"""
import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "player"))
import player_peer  # noqa: E402
from player_peer import harness, HANG_GUARD  # noqa: E402

PORTS = (9101, 9102)
ROWS = 200


def main_row(row):
    return (row, row % 7, row % 5)


def side_row(row):
    return (2.0 * row, -1.0 * row, float(row % 3))


# The data's box: every row of both tracks.
LOW = (0.0, -199.0, 0.0)
HIGH = (398.0, 6.0, 4.0)


def unit(value, low, high):
    return max(-1.0, min(1.0, (value - low) / (high - low) * 2 - 1))


def adm(point, low=LOW, high=HIGH):
    x, y, z = (unit(point[axis], low[axis], high[axis]) for axis in range(3))
    return (x, -z, y)


class Dump:
    """oscdump on a port, its lines read as (address, values) as they come."""

    def __init__(self, port):
        self.running = harness.Running(["oscdump", "-L", str(port)])
        self.read = 0
        deadline = time.monotonic() + HANG_GUARD
        while not harness.port_bound(port):
            if time.monotonic() > deadline or not self.running.alive():
                raise AssertionError("oscdump never took port %d: %s" % (port, self.running.stderr()))
            time.sleep(0.02)

    def new_messages(self):
        lines = self.running.stdout().splitlines()
        complete = lines if self.running.stdout().endswith("\n") else lines[:-1]
        fresh, self.read = complete[self.read:], len(complete)
        messages = []
        for line in fresh:
            words = line.split()
            # A time tag first, then the address, the type tags and the values.
            address, tags, values = words[1], words[2], words[3:]
            assert tags == "fff", line
            messages.append((address, tuple(float(v) for v in values)))
        return messages


class AdmOscOutput(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        with open(os.path.join(self.folder.name, "main.csv"), "w") as f:
            f.writelines("%g,%g,%g\n" % main_row(row) for row in range(ROWS))
        with open(os.path.join(self.folder.name, "side.csv"), "w") as f:
            f.writelines("%g,%g,%g\n" % side_row(row) for row in range(ROWS))
        self.dumps = []
        for port in PORTS:
            dump = Dump(port)
            self.addCleanup(dump.running.stop)
            self.dumps.append(dump)
        self.pathorb = player_peer.start_pathorb(self.folder.name, "--adm-osc", "127.0.0.1:%d" % PORTS[0])
        self.addCleanup(self.pathorb.stop)
        self.peer = player_peer.Peer()
        self.addCleanup(self.peer.close)
        self.latest = [{}, {}]

    def wait_for(self, wanted, what):
        """Reads both dumps until each one's latest position of every object is wanted's
        (object number: position); gives the messages that came meanwhile."""
        came = [[], []]
        deadline = time.monotonic() + HANG_GUARD
        while True:
            for index, dump in enumerate(self.dumps):
                for address, values in dump.new_messages():
                    for value in values:
                        self.assertTrue(-1.0 <= value <= 1.0, "%s %r out of range" % (address, values))
                    self.latest[index][address] = values
                    came[index].append(address)
            if all(self.matches(latest, wanted) for latest in self.latest):
                return came
            self.assertLess(time.monotonic(), deadline, "%s: %r, not %r" % (what, self.latest, wanted))
            time.sleep(0.02)

    def matches(self, latest, wanted):
        for number, position in wanted.items():
            got = latest.get("/adm/obj/%d/xyz" % number)
            if got is None or any(abs(a - b) > 1e-5 for a, b in zip(got, position)):
                return False
        return True

    def rows(self):
        return self.peer.status()["row"], self.peer.done("/pathorb/path/status", "side")[1]

    def test_every_track_an_object_at_its_row_to_every_destination_and_only_changes(self):
        self.assertEqual(self.peer.done("/pathorb/adm-osc", "127.0.0.1:%d" % PORTS[1]), ["127.0.0.1:%d" % PORTS[1], 2])
        self.peer.done("/pathorb/load", "main.csv")
        self.peer.done("/pathorb/path/load", "side", "side.csv")
        self.peer.done("/pathorb/play")
        self.peer.done("/pathorb/pause")
        self.peer.done("/pathorb/seek", 123)
        main, side = self.rows()
        self.wait_for({1: adm(main_row(main)), 2: adm(side_row(side))}, "paused at rows %d and %d" % (main, side))
        status = self.peer.status()
        self.assertEqual(status["adm-osc-destinations"], "127.0.0.1:%d 127.0.0.1:%d" % PORTS)
        self.assertEqual(status["adm-osc-objects"], 2)

        # Only the main path moves: only object 1 is sent again.
        self.peer.done("/pathorb/seek", 40)
        main, side = self.rows()
        came = self.wait_for({1: adm(main_row(main)), 2: adm(side_row(side))}, "main moved to row %d" % main)
        for addresses in came:
            self.assertEqual(set(addresses), {"/adm/obj/1/xyz"})
        # Nothing changes while paused: nothing is sent, over many of the output's periods.
        time.sleep(1.0)
        for dump in self.dumps:
            self.assertEqual(dump.new_messages(), [])

        # The user's box, and the data's again.
        low, high = (0.0, 0.0, 0.0), (100.0, 1.0, 1.0)
        self.assertEqual(self.peer.done("/pathorb/adm-osc/box", *low, *high), [*low, *high])
        self.wait_for({1: adm(main_row(main), low, high), 2: adm(side_row(side), low, high)}, "in the box given")
        self.assertEqual(self.peer.done("/pathorb/adm-osc/box/data"), ["data"])
        self.wait_for({1: adm(main_row(main)), 2: adm(side_row(side))}, "in the data's box")

        self.assertEqual(self.peer.done("/pathorb/adm-osc/remove", "all"), [0])
        self.assertNotIn("adm-osc-destinations", self.peer.status())

    def test_objects_follow_the_rows_while_playing(self):
        self.peer.done("/pathorb/load", "main.csv")
        self.peer.done("/pathorb/rate", 30.0)
        self.peer.done("/pathorb/play")
        seen = set()
        deadline = time.monotonic() + HANG_GUARD
        while len(seen) < 10:
            for address, values in self.dumps[0].new_messages():
                self.assertEqual(address, "/adm/obj/1/xyz")
                x = values[0]
                # The row the x of the message gives, at the main path's data box (x 0..199).
                row = round((x + 1) / 2 * 199)
                self.assertAlmostEqual(x, unit(row, 0, 199), delta=1e-5)
                for got, wanted in zip(values, adm(main_row(row), (0, 0, 0), (199, 6, 4))):
                    self.assertAlmostEqual(got, wanted, delta=2e-6, msg="%r at row %d" % (values, row))
                seen.add(row)
            self.assertLess(time.monotonic(), deadline, "rows seen: %r" % sorted(seen))
            time.sleep(0.02)
        self.assertEqual(self.dumps[1].new_messages(), [], "the second port is no destination here")


if __name__ == "__main__":
    unittest.main()
