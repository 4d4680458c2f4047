"""Every track on the one clock, in the real program: a named path loaded from the main
path's own file shows the main path's row at every moment, in each clock mode and at
rates below, near and far above the frame rate; and under the clocks of elapsed time the
clock keeps time while the window is not drawn (unmapped, as a covered or minimised
window is). Each run has its own network namespace and X screen (tests/support/isolated).
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "player"))
import player_peer  # noqa: E402
from player_peer import harness  # noqa: E402

ROWS = 20000


class OneClock(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        with open(os.path.join(self.folder.name, "path.csv"), "w") as f:
            # x, y, z and a time in seconds: rows 10 ms apart, a longer gap now and then.
            f.writelines("%d,%d,%d,%.3f\n" % (row, row % 7, row % 5, row * 0.01 + (row // 100) * 0.05)
                         for row in range(ROWS))
        self.pathorb = player_peer.start_pathorb(self.folder.name)
        self.addCleanup(self.pathorb.stop)
        harness.wait_for_port(harness.COMMAND_PORT)
        self.peer = player_peer.Peer()
        self.addCleanup(self.peer.close)

    def rows_now(self):
        """The main path's row and the named copy's, answered for one moment (one bundle)."""
        self.peer.sock.sendto(harness.osc_bundle(harness.osc_message("/pathorb/status"),
                                                 harness.osc_message("/pathorb/path/status", "copy")),
                              ("127.0.0.1", harness.COMMAND_PORT))
        _, status = self.peer.wait_for("/pathorb/status")
        _, done = self.peer.take(lambda message: message[0] == "/pathorb/done" and message[1][0] == "path/status")
        return dict(zip(status[0::2], status[1::2]))["row"], done[2]

    def test_a_copy_of_the_main_path_shows_its_row_in_every_clock_and_rate(self):
        self.assertEqual(self.peer.ask("/pathorb/load", "path.csv")[0], "/pathorb/done")
        self.assertEqual(self.peer.ask("/pathorb/path/load", "copy", "path.csv"),
                         ("/pathorb/done", ["path/load", "copy", ROWS]))
        self.assertEqual(self.peer.ask("/pathorb/play")[0], "/pathorb/done")
        for clock in ("frames", "exact", "time"):
            self.assertEqual(self.peer.ask("/pathorb/clock", clock)[0], "/pathorb/done")
            for rate in (30.0, 200.0, 2000.0):
                self.assertEqual(self.peer.ask("/pathorb/rate", rate)[0], "/pathorb/done")
                self.assertEqual(self.peer.ask("/pathorb/speed", rate / 100)[0], "/pathorb/done")
                self.assertEqual(self.peer.ask("/pathorb/seek", 0)[0], "/pathorb/done")
                seen = set()
                deadline = time.monotonic() + 2.0
                while time.monotonic() < deadline or len(seen) < 3:
                    main, copy = self.rows_now()
                    self.assertEqual(main, copy, "%s clock at %g rows a second" % (clock, rate))
                    seen.add(main)
                    self.assertLess(time.monotonic(), deadline + player_peer.HANG_GUARD, "the rows never moved")

    def window(self):
        tree = subprocess.run(["xwininfo", "-root", "-children"], check=True, capture_output=True, text=True).stdout
        windows = [line.split()[0] for line in tree.splitlines() if "1000x960" in line]
        self.assertEqual(len(windows), 1, tree)
        return windows[0]

    def test_the_clock_keeps_time_while_the_window_is_not_drawn(self):
        self.assertEqual(self.peer.ask("/pathorb/load", "path.csv", 100.0)[0], "/pathorb/done")
        self.assertEqual(self.peer.ask("/pathorb/play")[0], "/pathorb/done")
        window = self.window()
        for clock in ("exact", "time"):
            self.assertEqual(self.peer.ask("/pathorb/clock", clock)[0], "/pathorb/done")
            self.assertEqual(self.peer.ask("/pathorb/seek", 0)[0], "/pathorb/done")
            subprocess.run(["xdotool", "windowunmap", "--sync", window], check=True)
            try:
                started = time.monotonic()
                while self.peer.status()["row"] < 50:
                    self.assertLess(time.monotonic() - started, player_peer.HANG_GUARD,
                                    "the %s clock stood still while the window was not drawn" % clock)
            finally:
                subprocess.run(["xdotool", "windowmap", "--sync", window], check=True)
        self.assertTrue(self.pathorb.alive())


if __name__ == "__main__":
    unittest.main()
