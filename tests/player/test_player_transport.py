"""The transport over loopback, as a peer meets it: after "once" has ended a seek or a
loop mode that does not end leaves the player paused there, in its replies, status and
pushes alike; the time clock shows every row, the last included, and counts a wrap as
the rows it passes; a range keeps play to its rows, and a step from outside it goes to
its nearer end.

Runs under tests/support/isolated --display: the ports and the X screen are this test's own.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import player_peer  # noqa: E402
from player_peer import harness  # noqa: E402

TEN_ROWS = "".join("%d,%d,0\n" % (row, row) for row in range(10))
# Rows at 0, 0.5 and 1 s: the last one shows from 1 s until the wrap at 1.5 s.
THREE_TIMED_ROWS = "0,0,0,0\n1,1,0,0.5\n2,2,0,1.0\n"
# 300 rows a second apart by 1/300 s: a second of the time clock passes each row once.
FAST_TIMED_ROWS = "".join("%d,1,1,%.9f\n" % (row, row / 300.0) for row in range(300))


class TransportOverUdp(unittest.TestCase):
    def setUp(self):
        self.folder = harness.temp_folder(self, {"ten.csv": TEN_ROWS, "three.csv": THREE_TIMED_ROWS,
                                                 "fast.csv": FAST_TIMED_ROWS})
        pathorb = player_peer.start_pathorb(self.folder.name)
        self.addCleanup(pathorb.stop)
        self.peer = player_peer.Peer()
        self.addCleanup(self.peer.close)
        self.assertEqual(self.peer.ask("/pathorb/subscribe"), ("/pathorb/done", ["subscribe", self.peer.port]))

    def play_to_the_end(self):
        self.peer.done("/pathorb/play")
        self.peer.wait_for("/pathorb/ended")
        self.assertEqual(self.peer.status()["state"], "ended")

    def test_after_the_end_a_seek_or_loop_leaves_the_player_paused_there(self):
        self.peer.done("/pathorb/load", "ten.csv", 1000.0)
        self.peer.done("/pathorb/loop", "once")
        for act, row in ((("/pathorb/seek", 3), 3), (("/pathorb/seek/fraction", 0.5), 5), (("/pathorb/loop", "loop"), 9)):
            with self.subTest(act=act):
                if self.peer.status()["loop"] != "once":
                    self.peer.done("/pathorb/loop", "once")
                    self.peer.done("/pathorb/seek", 0)
                self.play_to_the_end()
                self.peer.collect(0)
                self.peer.done(*act)
                status = self.peer.status()
                self.assertEqual((status["state"], status["row"]), ("paused", row))
                self.assertEqual(self.peer.wait_for("/pathorb/state"), ("/pathorb/state", ["paused"]))
                self.assertEqual(self.peer.done("/pathorb/pause"), ["paused"])
                self.assertEqual(self.peer.status()["row"], row)

    def test_the_time_clock_shows_the_last_row_and_wraps(self):
        self.peer.done("/pathorb/load", "three.csv")
        self.peer.done("/pathorb/clock", "time")
        self.peer.done("/pathorb/play")
        rows = []
        # Every row pushed in turn, the last included, then the first again.
        while rows[-4:] != [0, 1, 2, 0]:
            address, args = self.peer.wait_for("/pathorb/row")
            if not rows or rows[-1] != args[0]:
                rows.append(args[0])
            self.assertLess(len(rows), 20, rows)
        self.assertNotIn([1, 0], [rows[i:i + 2] for i in range(len(rows) - 1)], rows)

    def test_the_time_clock_counts_a_wrap_as_the_rows_it_passes(self):
        self.peer.done("/pathorb/load", "fast.csv")
        self.peer.done("/pathorb/clock", "time")
        self.peer.done("/pathorb/play")
        # Two wraps seen in the pushed rows: the last second holds at least one.
        wraps = 0
        last = 0
        while wraps < 2:
            row = self.peer.wait_for("/pathorb/row")[1][0]
            wraps += row < last
            last = row
        achieved = self.peer.status()["achieved"]
        self.assertGreater(achieved, 200)
        self.assertLess(achieved, 400)

    def test_a_range_keeps_play_to_its_rows_in_each_loop_mode(self):
        self.peer.done("/pathorb/load", "ten.csv", 20.0)
        self.assertEqual(self.peer.done("/pathorb/range", 3, 6), [3, 6])
        self.peer.done("/pathorb/play")
        # "loop": every pushed row inside the range, and back to its start after its end.
        rows = []
        while rows[-2:] != [6, 3]:
            row = self.peer.wait_for("/pathorb/row")[1][0]
            self.assertTrue(3 <= row <= 6, rows + [row])
            rows.append(row)
            self.assertLess(len(rows), 40, rows)
        # "pingpong": turns at the range's end.
        self.peer.done("/pathorb/loop", "pingpong")
        rows = []
        while rows[-3:] != [5, 6, 5]:
            row = self.peer.wait_for("/pathorb/row")[1][0]
            self.assertTrue(3 <= row <= 6, rows + [row])
            rows.append(row)
            self.assertLess(len(rows), 40, rows)
        # "once": ends at the range's end (forwards: pingpong may have turned round, and
        # "loop" keeps the direction set); play starts over at its start.
        self.peer.done("/pathorb/loop", "loop")
        self.peer.done("/pathorb/direction", "forward")
        self.peer.done("/pathorb/loop", "once")
        self.peer.wait_for("/pathorb/ended")
        self.assertEqual(self.peer.status()["row"], 6)
        self.peer.collect(0)
        self.peer.done("/pathorb/play")
        self.assertEqual(self.peer.wait_for("/pathorb/row")[1][0], 3)
        # Cleared: every row again.
        self.assertEqual(self.peer.done("/pathorb/range"), [])
        status = self.peer.status()
        self.assertEqual((status["range-first"], status["range-last"]), (-1, -1))


    def test_a_step_from_outside_the_range_goes_to_its_nearer_end(self):
        harness.write_text(self.folder.name, "thousand.csv", player_peer.path_text(1000))
        self.peer.done("/pathorb/load", "thousand.csv")
        self.assertEqual(self.peer.done("/pathorb/range", 200, 300), [200, 300])
        for loop in ("loop", "once", "pingpong"):
            for start, by, row in ((900, 1, 300), (900, -1, 300), (50, 1, 200), (50, -1, 200), (300, 1, None)):
                with self.subTest(loop=loop, start=start, by=by):
                    self.peer.done("/pathorb/loop", loop)
                    self.assertEqual(self.peer.done("/pathorb/seek", start), [start])
                    self.peer.done("/pathorb/step", by)
                    # Inside the range only "loop" comes round past its end.
                    expected = row if row is not None else (200 if loop == "loop" else 300)
                    self.assertEqual(self.peer.status()["row"], expected)


if __name__ == "__main__":
    unittest.main(verbosity=2)
