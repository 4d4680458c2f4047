"""Rows appended over loopback while pathorb runs, as a live stream sends them: the path
drawn grows with the table (the trail reaches the new rows, also after the scale grew),
the live latency holds in rows and in seconds (a load ends it), and bad rows are refused.

Runs under tests/support/isolated --display: the ports and the X screen are this test's own.
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pathorb_view"))
import player_peer  # noqa: E402
import test_view_screens as view  # noqa: E402

EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "live_stream.py")
LATENCY_ROWS = 5
BULK_FROM = 50  # the rectangle's top edge comes in one message
CAPPED_ROWS = 50


def little_endian_blob(values):
    data = struct.pack("<%df" % len(values), *values)
    return ("b", struct.pack(">i", len(data)) + data + b"\0" * (-len(data) % 4))


class AppendOverUdp(unittest.TestCase):
    def setUp(self):
        self.folder = player_peer.harness.temp_folder(self)
        pathorb = player_peer.start_pathorb(self.folder.name)
        self.addCleanup(pathorb.stop)
        self.peer = player_peer.Peer()
        self.addCleanup(self.peer.close)

    def test_the_path_grows_with_the_table_and_the_latency_holds(self):
        self.assertEqual(self.peer.done("/pathorb/view/trail", -1), [-1])
        self.assertEqual(self.peer.done("/pathorb/live/rows", LATENCY_ROWS), [float(LATENCY_ROWS), "rows"])
        # The bottom edge one row a message: the scale grows from the first row's (10, 50,
        # 50) on, the latency holds after each row.
        for row in range(BULK_FROM):
            self.assertEqual(self.peer.done("/pathorb/append", *map(float, view.rectangle_point(row))), [row + 1])
            if row % 10 == 9:
                status = self.peer.status()
                self.assertEqual((status["row"], status["live"]), (row - LATENCY_ROWS, 1), status)
        values = [float(v) for row in range(BULK_FROM, view.RECTANGLE_ROWS) for v in view.rectangle_point(row)]
        self.assertEqual(self.peer.done("/pathorb/append/rows", 3, *values), [view.RECTANGLE_ROWS])
        status = self.peer.status()
        newest = view.RECTANGLE_ROWS - 1
        self.assertEqual((status["row"], status["live"], status["latency-unit"]), (newest - LATENCY_ROWS, 1, "rows"))
        # The trail along both edges (the bottom one built before the scale grew), and
        # the sphere at the row shown.
        wanted = [view.rectangle_pixel(row) for row in (5, 25, 45, 60, 80, 98)]
        sphere = view.rectangle_pixel(newest - LATENCY_ROWS)
        view.wait_for_picture(
            lambda window: all(window.trail_near(x, y) for x, y in wanted) and view.is_sphere(window.pixel(*sphere)),
            "the trail along the rows appended and the sphere %d rows behind the newest" % LATENCY_ROWS)
        # A trail of the last rows follows the sphere as rows come in, one a message:
        # live follow plays the stream on, it does not jump.
        self.assertEqual(self.peer.done("/pathorb/view/trail", 30), [30])
        for row in range(view.RECTANGLE_ROWS, view.RECTANGLE_ROWS + 20):
            self.peer.done("/pathorb/append", *map(float, view.rectangle_point(row)))
        shown = view.RECTANGLE_ROWS + 19 - LATENCY_ROWS
        self.assertEqual(self.peer.status()["row"], shown)
        behind = [view.rectangle_pixel(row) for row in (shown - 25, shown - 15)]
        dropped = view.rectangle_pixel(shown - 45)
        view.wait_for_picture(
            lambda window: all(window.trail_near(x, y) for x, y in behind) and not window.trail_near(*dropped),
            "the trail of the last 30 rows behind the sphere, and none before them")

    def test_a_latency_in_seconds_holds_behind_the_newest_rows_time(self):
        self.assertEqual(self.peer.done("/pathorb/live/seconds", 2.0), [2.0, "seconds"])
        # Rows a quarter second apart: 2 s is 8 rows.
        for row in range(40):
            self.peer.done("/pathorb/append", float(row), 1.0, 1.0, row * 0.25)
        self.assertEqual(self.peer.status()["row"], 39 - 8)
        # The rest as numpy's float32 bytes would send them: one blob of little-endian floats.
        values = []
        for row in range(40, 60):
            values += [float(row), 1.0, 1.0, row * 0.25]
        self.assertEqual(self.peer.done("/pathorb/append/blob", 4, little_endian_blob(values)), [60])
        status = self.peer.status()
        self.assertEqual((status["row"], status["live"], status["times"]), (59 - 8, 1, 1))

    def test_a_load_ends_live_follow(self):
        player_peer.harness.write_text(self.folder.name, "ten.csv", player_peer.path_text(10))
        self.peer.done("/pathorb/load", "ten.csv")
        self.peer.done("/pathorb/live/rows", 0)
        self.assertEqual((self.peer.status()["row"], self.peer.status()["live"]), (9, 1))
        # The same ten rows again: the row stays put, and still the load took the playhead.
        self.peer.done("/pathorb/load", "ten.csv")
        status = self.peer.status()
        self.assertEqual((status["row"], status["live"]), (9, 0))
        self.peer.done("/pathorb/append", 1.0, 2.0, 3.0)
        self.assertEqual(self.peer.status()["row"], 9, "the appended row is not followed")

    def test_under_the_row_cap_the_rows_kept_are_numbered_from_0(self):
        player_peer.harness.write_text(self.folder.name, "thousand.csv", player_peer.path_text(1000))
        self.peer.done("/pathorb/load", "thousand.csv")
        self.assertEqual(self.peer.done("/pathorb/seek", 500), [500])
        self.assertEqual(self.peer.done("/pathorb/max-rows", 999), [999, 999])
        status = self.peer.status()
        # The row shown is the same row (x 500 in the file), one row dropped before it.
        self.assertEqual((status["rows"], status["row"]), (999, 499))

    def test_bad_rows_are_refused_and_change_nothing(self):
        self.peer.done("/pathorb/append", 1.0, 2.0, 3.0)
        cases = [
            (("/pathorb/append", 1.0, 2.0), "expects a number, a number, a number [then a number], got 2"),
            (("/pathorb/append", 1.0, math.nan, 3.0), "argument 2 must be a finite number"),
            (("/pathorb/append", 1.0, 2.0, 3.0, 4.0), "the table has no times: rows appended take none"),
            (("/pathorb/append/rows", 3, 1.0, 2.0, 3.0, 4.0), "4 values are not a whole number of rows of 3"),
            (("/pathorb/append/rows", 3, 1.0, 2.0, math.inf), "argument 4 must be a finite number"),
            (("/pathorb/append/rows", 2, 1.0, 2.0), "the columns must be 3 (x y z) or 4 (x y z t)"),
        ]
        for message, reason in cases:
            with self.subTest(message=message):
                self.assertEqual(self.peer.ask(*message), ("/pathorb/fail", [message[0][len("/pathorb/"):], reason]))
        self.assertEqual(self.peer.status()["rows"], 1)

    def test_the_example_streams_a_path_the_sphere_follows(self):
        rows, rate, latency = 300, 300.0, 0.5
        done = subprocess.run([sys.executable, EXAMPLE, "--rows", str(rows), "--rate", str(rate), "--bulk", "50",
                               "--latency", str(latency)], capture_output=True, text=True, timeout=120,
                              stdin=subprocess.DEVNULL)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(done.stdout.splitlines()[-1], "rows in the table: %d" % rows)
        # The times as they travel (32-bit floats); the row shown is the last not after
        # the newest time less the latency.
        times = [struct.unpack(">f", struct.pack(">f", row / rate))[0] for row in range(rows)]
        expected = max(row for row in range(rows) if times[row] <= times[-1] - latency)
        status = self.peer.status()
        self.assertEqual((status["rows"], status["row"], status["live"]), (rows, expected, 1))


class RowCapOverUdp(unittest.TestCase):
    """--max-rows: the table keeps its last rows, and the trail built for the rows dropped goes."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        pathorb = player_peer.start_pathorb(self.folder.name, "--max-rows", str(CAPPED_ROWS))
        self.addCleanup(pathorb.stop)
        self.peer = player_peer.Peer()
        self.addCleanup(self.peer.close)

    def test_the_trail_of_the_rows_dropped_goes(self):
        self.assertEqual(self.peer.ask("/pathorb/view/trail", -1), ("/pathorb/done", ["view/trail", -1]))
        self.peer.ask("/pathorb/live/rows", 0)
        # The bottom edge, drawn before any row is dropped.
        bottom = [float(v) for row in range(BULK_FROM) for v in view.rectangle_point(row)]
        self.assertEqual(self.peer.ask("/pathorb/append/rows", 3, *bottom), ("/pathorb/done", ["append/rows", 50]))
        # Placed by the maxima of its rows alone.
        drawn = [view.project(*view.placed(view.rectangle_point(row), maxima=(100, 50, 50))) for row in (10, 40)]
        view.wait_for_picture(lambda window: all(window.trail_near(x, y) for x, y in drawn), "the bottom edge's trail")
        # The top edge: the cap keeps it alone (its first row holds every maximum, so the
        # scale stays).
        top = [float(v) for row in range(BULK_FROM, view.RECTANGLE_ROWS) for v in view.rectangle_point(row)]
        self.peer.ask("/pathorb/append/rows", 3, *top)
        status = self.peer.status()
        self.assertEqual((status["rows"], status["max-rows"], status["row"]), (CAPPED_ROWS, CAPPED_ROWS,
                                                                             CAPPED_ROWS - 1))
        kept = [view.rectangle_pixel(row) for row in (55, 75, 95)]
        dropped = [view.rectangle_pixel(row) for row in (10, 25, 40)]
        view.wait_for_picture(
            lambda window: all(window.trail_near(x, y) for x, y in kept) and
            not any(window.trail_near(x, y) for x, y in dropped),
            "the top edge's trail and none of the bottom edge's")


if __name__ == "__main__":
    unittest.main()
