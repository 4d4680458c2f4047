"""Both programs' windows stand where their entry points put them from the start: the
controller's during its whole start-up dialogue (which runs before the frame loop ever
turns), the visualizer's by the time it says it is listening.

Runs under tests/support/isolated --display: the ports and the X screen are this test's own.
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import harness  # noqa: E402

# Generous bounds that only keep a broken run from hanging the suite.
TIMEOUT = 30.0

CONTROLLER_GEOMETRY = "520x240+600+50"
VISUALIZER_GEOMETRY = "1000x960+400+50"


def window_tree():
    tree = subprocess.run(["xwininfo", "-root", "-tree"], check=True, capture_output=True, text=True).stdout
    return tree


class WindowPositionTest(unittest.TestCase):
    def test_controller_window_is_in_place_while_the_dialogue_waits(self):
        with harness.Running([harness.program("cuebox")], stdin=subprocess.PIPE) as controller:
            controller.wait_for_output("press C to start communication..", timeout=TIMEOUT)
            # The dialogue now blocks on standard input: the frame loop has not turned.
            self.assertIn(CONTROLLER_GEOMETRY, window_tree())
            controller.process.stdin.close()

    def test_visualizer_window_is_in_place_when_it_says_it_listens(self):
        with tempfile.TemporaryDirectory() as workdir, \
                harness.Running([harness.program("pathorb")], cwd=workdir) as visualizer:
            visualizer.wait_for_output("listening for osc messages on port 12345\n", timeout=TIMEOUT)
            self.assertTrue(harness.port_bound(harness.COMMAND_PORT), "the line came before the port was bound")
            self.assertIn(VISUALIZER_GEOMETRY, window_tree())


if __name__ == "__main__":
    unittest.main(verbosity=2)
