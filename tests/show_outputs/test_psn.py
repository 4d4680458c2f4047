"""PosiStageNet from the real program, read on loopback by the tests' own decoder
(psn_decoder.py): every visible track a tracker at the row it shows (by status), in
metres by the scale and origin given, its speed the change since the last packets over
the time between them; info packets once a second with the system's and the trackers'
names, data at 60 frames a second or more; 300 trackers split over packets of at most
1500 bytes. Each run has its own network namespace and X screen (tests/support/isolated).
"""
import os
import select
import socket
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "player"))
import player_peer  # noqa: E402
from player_peer import harness, HANG_GUARD  # noqa: E402
import psn_decoder  # noqa: E402

SCALE = 0.5
ORIGIN = (1.0, 2.0, 3.0)


def side_row(row):
    return (2.0 * row, -1.0 * row, float(row % 3))


class Receiver:
    """A UDP socket on loopback that PosiStageNet is aimed at, gathering whole frames."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
        self.sock.bind(("127.0.0.1", 0))
        self.port = self.sock.getsockname()[1]
        self.frames = psn_decoder.Frames()
        self.sizes = []

    def close(self):
        self.sock.close()

    def drain(self):
        while select.select([self.sock], [], [], 0)[0]:
            self.sock.recv(65536)
        self.frames = psn_decoder.Frames()

    def settled_frame(self):
        """A data frame of a sample the program took after everything this test has read
        so far: the frames of a newer sample than the first frame after a drain's (whose
        sample may have been taken before the replies just read, in the same frame)."""
        self.drain()
        first = self.next_frame("data")
        return self.newer_frame(first)

    def newer_frame(self, than):
        """The next data frame of a newer sample than frame than's."""
        while True:
            frame = self.next_frame("data")
            if frame[0]["header"]["timestamp"] != than[0]["header"]["timestamp"]:
                return frame

    def next_frame(self, kind):
        """The next whole frame of kind (a list of its packets)."""
        while True:
            ready, _, _ = select.select([self.sock], [], [], HANG_GUARD)
            if not ready:
                raise AssertionError("no PosiStageNet packet within %.0f s" % HANG_GUARD)
            datagram = self.sock.recv(65536)
            self.sizes.append(len(datagram))
            frame = self.frames.add(psn_decoder.decode(datagram))
            if frame and frame[0]["kind"] == kind:
                return frame


def trackers_of(frame):
    """Every tracker of a frame's packets, by id; each id in one packet only."""
    merged = {}
    for packet in frame:
        for ident, entry in packet["trackers"].items():
            assert ident not in merged, "tracker %d in two packets of a frame" % ident
            merged[ident] = entry
    return merged


def expected_position(point):
    return tuple((value - origin) * SCALE for value, origin in zip(point, ORIGIN))


class PsnOutput(unittest.TestCase):
    def start(self, *args):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        with open(os.path.join(self.folder.name, "main.csv"), "w") as f:
            f.write(player_peer.path_text(200))
        with open(os.path.join(self.folder.name, "side.csv"), "w") as f:
            f.writelines("%g,%g,%g\n" % side_row(row) for row in range(200))
        self.receiver = Receiver()
        self.addCleanup(self.receiver.close)
        self.pathorb = player_peer.start_pathorb(self.folder.name, "--psn", "--psn-target",
                                                 "127.0.0.1:%d" % self.receiver.port, *args)
        self.addCleanup(self.pathorb.stop)
        self.peer = player_peer.Peer()
        self.addCleanup(self.peer.close)

    def write(self, name, text):
        with open(os.path.join(self.folder.name, name), "w") as f:
            f.write(text)

    def assert_close(self, got, wanted, what):
        for a, b in zip(got, wanted):
            self.assertAlmostEqual(a, b, delta=1e-4 + 1e-5 * abs(b), msg="%s: %r, not %r" % (what, got, wanted))

    def test_every_visible_track_is_a_tracker_at_the_row_it_shows(self):
        self.start("--psn-scale", str(SCALE), "--psn-origin", ",".join(str(v) for v in ORIGIN))
        self.peer.done("/pathorb/load", "main.csv")
        self.assertEqual(self.peer.done("/pathorb/path/load", "side", "side.csv"), ["side", 200])
        self.peer.done("/pathorb/play")
        self.receiver.next_frame("data")
        for row in (37, 150):
            self.peer.done("/pathorb/pause")
            self.peer.done("/pathorb/seek", row)
            status = self.peer.status()
            side = self.peer.done("/pathorb/path/status", "side")[1]
            self.assertEqual(status["psn-target"], "127.0.0.1:%d" % self.receiver.port)
            self.assertEqual(status["psn-trackers"], 2)
            settled = self.receiver.settled_frame()
            # And a later sample's: the packets before it were of the same rows.
            latest = self.receiver.newer_frame(settled)
            main_row = status["row"]
            for frame in (settled, latest):
                trackers = trackers_of(frame)
                self.assertEqual(sorted(trackers), [0, 1])
                self.assert_close(trackers[0]["position"], expected_position((main_row, main_row % 7, main_row % 5)),
                                  "main at row %d" % main_row)
                self.assert_close(trackers[1]["position"], expected_position(side_row(side)), "side at row %d" % side)
            for ident in (0, 1):
                self.assertEqual(trackers[ident]["speed"], (0.0, 0.0, 0.0), "paused, nothing moves")
        info = self.receiver.next_frame("info")
        self.assertEqual(info[0]["system"], "pathorb")
        self.assertEqual({ident: entry["name"] for ident, entry in trackers_of(info).items()}, {0: "main", 1: "side"})
        self.peer.done("/pathorb/path/visible", "side", 0)
        self.assertEqual(sorted(trackers_of(self.receiver.settled_frame())), [0], "a hidden track is no tracker")
        self.assertEqual(self.peer.done("/pathorb/psn", 0), [0, "127.0.0.1:%d" % self.receiver.port])
        self.assertNotIn("psn-target", self.peer.status())

    def test_speeds_are_the_change_since_the_sample_before_over_the_time_between(self):
        self.start()
        self.peer.done("/pathorb/load", "main.csv")
        self.peer.done("/pathorb/rate", 90.0)
        self.peer.done("/pathorb/play")
        previous = None
        pairs = moving = 0
        while pairs < 40:
            frame = self.receiver.next_frame("data")
            tracker = trackers_of(frame)[0]
            now = (frame[0]["header"]["frame"], frame[0]["header"]["timestamp"], tracker)
            if previous and now[0] == (previous[0] + 1) % 256 and now[1] == previous[1]:
                self.assertEqual(tracker, previous[2], "a frame's sample sent again is the same")
            elif previous and now[0] == (previous[0] + 1) % 256:
                seconds = (now[1] - previous[1]) / 1e6
                self.assertGreater(seconds, 0)
                change = [(a - b) / seconds for a, b in zip(tracker["position"], previous[2]["position"])]
                self.assert_close(tracker["speed"], change, "speed over %.4f s" % seconds)
                pairs += 1
                moving += any(tracker["speed"])
            previous = now
        self.assertGreater(moving, 0, "playing, the main path moves")

    def data_a_second(self):
        """The info packets' times and the data packets between each two (four info
        packets from now)."""
        info_times, data_between = [], []
        self.receiver.drain()
        while len(info_times) < 4:
            ready, _, _ = select.select([self.receiver.sock], [], [], HANG_GUARD)
            self.assertTrue(ready, "PosiStageNet stopped")
            packet = psn_decoder.decode(self.receiver.sock.recv(65536))
            self.assertEqual(packet["header"]["version"], (2, 3))
            self.assertEqual(packet["header"]["packets"], 1)
            if packet["kind"] == "info":
                info_times.append(packet["header"]["timestamp"])
                data_between.append(0)
            elif info_times:
                data_between[-1] += 1
        return [(b - a) / 1e6 for a, b in zip(info_times, info_times[1:])], data_between[:-1]

    def test_info_once_a_second_and_data_at_sixty_frames_a_second_or_more(self):
        # The window draws fewer than 60 frames a second here; the data goes at its rate all the same.
        self.start()
        self.peer.done("/pathorb/load", "main.csv")
        self.peer.done("/pathorb/play")
        for rate in (60, 120):
            if rate != 60:
                self.assertEqual(self.peer.done("/pathorb/psn/rate", rate), [rate])
            spans, counts = self.data_a_second()
            # The packets' times are their samples', the frames': a frame apart at most from a second.
            for span in spans:
                self.assertGreater(span, 0.75, "info packets %r s apart" % spans)
                self.assertLess(span, 1.5, "info packets %r s apart" % spans)
            # Between one info packet and the next, a second of data packets (a few fewer when
            # the machine keeps the sending thread waiting for longer than a period).
            for count in counts:
                self.assertGreaterEqual(count, rate * 0.9, "data packets a second: %r" % counts)
                self.assertLessEqual(count, rate + 1, "data packets a second: %r" % counts)

    def test_three_hundred_trackers_split_over_packets_of_at_most_1500_bytes(self):
        self.start()
        ids = ["drone-%03d" % n for n in range(300)]
        self.write("show.csv", "id,t,x,y,z\n" + "".join(
            "%s,%d,%d,%d,%d\n" % (ident, t, n * 10 + t, n, -t) for t in range(2) for n, ident in enumerate(ids)))
        self.assertEqual(self.peer.done("/pathorb/path/load-long", "show.csv"), [300, 600])
        listed = self.peer.done("/pathorb/path/list")
        self.assertEqual(sorted(listed), ids)
        self.peer.done("/pathorb/play")
        self.peer.done("/pathorb/pause")
        rows = {ident: self.peer.done("/pathorb/path/status", ident)[1] for ident in listed}
        frame = self.receiver.settled_frame()
        self.assertEqual(len(frame), 8, "41 trackers a packet")
        self.assertEqual({packet["header"]["packets"] for packet in frame}, {8})
        self.assertLessEqual(max(packet["size"] for packet in frame), 1500)
        trackers = trackers_of(frame)
        self.assertEqual(sorted(trackers), list(range(1, 301)))
        for order, ident in enumerate(listed, start=1):
            n, t = int(ident[6:]), rows[ident]
            self.assertEqual(trackers[order]["position"], (n * 10 + t, n, -t), ident)
        info = self.receiver.next_frame("info")
        self.assertLessEqual(max(packet["size"] for packet in info), 1500)
        self.assertEqual({packet["system"] for packet in info}, {"pathorb"})
        self.assertEqual({order: entry["name"] for order, entry in trackers_of(info).items()},
                         {order: ident for order, ident in enumerate(listed, start=1)})
        self.assertEqual(self.peer.status()["psn-trackers"], 300)
        self.assertLessEqual(max(self.receiver.sizes), 1500)


if __name__ == "__main__":
    unittest.main()
