"""The examples run headless against the visualizer: the standard-library Python script
and the Pure Data patch (Debian's puredata-core, pd -nogui) each load the sample path,
play, pause, seek to the middle, play again and print the rows pushed back. Both move
on when rows have been pushed, not after a time, so a slow machine only makes them
slower.
"""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import player_peer  # noqa: E402
from player_peer import harness  # noqa: E402

EXAMPLES = os.path.join(os.environ["SOURCE_DIR"], "examples")
SAMPLE_ROWS = 400
MIDDLE_ROW = 200  # of rows 0..399, half way rounds to 200
# Only keeps a broken run from hanging; the patch gives up by itself after a minute.
TIMEOUT = 120.0


# Rows a patch that plays on as soon as the pause is pushed may be past the middle when
# its first row is pushed (row pushes come at most 30 a second, the latest).
ROWS_PLAYED_BEFORE_A_PUSH = 10


def first_row_after_the_seek(rows):
    return next(index for index, row in enumerate(rows) if row >= MIDDLE_ROW)


class Examples(unittest.TestCase):
    def setUp(self):
        self.folder = harness.temp_folder(self)
        shutil.copy(os.path.join(EXAMPLES, "3dpoints.csv"), self.folder.name)
        self.pathorb = player_peer.start_pathorb(self.folder.name)
        self.addCleanup(self.pathorb.stop)
        harness.wait_for_port(harness.COMMAND_PORT)

    def assert_played_paused_and_sought(self, lines, row_prefix, state_prefix, waits_for_the_seeks_row=True):
        rows = [int(line[len(row_prefix):]) for line in lines if line.startswith(row_prefix)]
        states = [line[len(state_prefix):] for line in lines if line.startswith(state_prefix)]
        self.assertEqual(states, ["playing", "paused", "playing"], lines)
        if waits_for_the_seeks_row:
            self.assertIn(MIDDLE_ROW, rows, lines)
        seek = first_row_after_the_seek(rows)
        self.assertLessEqual(rows[seek], MIDDLE_ROW + ROWS_PLAYED_BEFORE_A_PUSH, lines)
        before, after = rows[:seek], rows[seek:]
        self.assertTrue(before and before == sorted(before) and before[-1] < MIDDLE_ROW, lines)
        self.assertTrue(len(after) > 1 and after == sorted(after), lines)
        self.assertTrue(self.pathorb.alive())

    def test_python_script(self):
        done = subprocess.run([sys.executable, os.path.join(EXAMPLES, "player_client.py"), "--rows", "5"],
                              capture_output=True, text=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        lines = done.stdout.splitlines()
        for line in ("done load %d 0" % SAMPLE_ROWS, "done play playing", "done pause paused",
                     "done seek/fraction %d" % MIDDLE_ROW):
            self.assertIn(line, lines)
        self.assert_played_paused_and_sought(lines, "row ", "state ")
        self.assertEqual(lines[-1], "done unsubscribe %s" % lines[0].split()[-1])

    def test_pure_data_patch(self):
        done = subprocess.run(["pd", "-nogui", "-noaudio", "-nomidi", "-stderr",
                               os.path.join(EXAMPLES, "player.pd")],
                              capture_output=True, text=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stderr.splitlines()
        self.assertFalse([line for line in lines if "error" in line.lower()], lines)
        self.assert_played_paused_and_sought(lines, "row: ", "state: ", waits_for_the_seeks_row=False)
        peer = player_peer.Peer()
        self.addCleanup(peer.close)
        self.assertEqual(peer.status()["file"], "3dpoints.csv")


if __name__ == "__main__":
    unittest.main()
