"""The visualizer's spine as its user meets it on a private X screen: the listening line,
the window, a second instance refused the command port, and Escape.
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import harness  # noqa: E402
from geometry import VISUALIZER_WINDOW  # noqa: E402

# The visualizer's window; GLUT sets no _NET_WM_PID, so the window is found by geometry.
WINDOW_GEOMETRY = VISUALIZER_WINDOW.xwininfo_geometry()
WINDOW_CENTRE = VISUALIZER_WINDOW.centre()

# Generous bounds that only keep a broken run from hanging the suite.
TIMEOUT = 60.0


def window_lines():
    tree = subprocess.run(["xwininfo", "-root", "-tree"], check=True, capture_output=True, text=True).stdout
    return [line for line in tree.splitlines() if WINDOW_GEOMETRY in line]


class PathorbSpineTest(unittest.TestCase):
    def setUp(self):
        # The visualizer reads its point file from its working directory: an empty one.
        self.workdir = tempfile.TemporaryDirectory()
        self.addCleanup(self.workdir.cleanup)

    def start(self):
        visualizer = harness.Running([harness.program("pathorb")], cwd=self.workdir.name)
        self.addCleanup(visualizer.stop)
        harness.wait_for_port(harness.COMMAND_PORT, timeout=TIMEOUT, process=visualizer)
        return visualizer

    def wait_for_window(self):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            lines = window_lines()
            if lines:
                return lines
            time.sleep(0.05)
        self.fail("no %s window appeared" % WINDOW_GEOMETRY)

    def test_prints_its_listening_line_opens_its_window_and_ends_on_escape(self):
        visualizer = self.start()
        visualizer.wait_for_output("\n", timeout=TIMEOUT)
        self.assertEqual(visualizer.stdout().split("\n")[0], harness.LISTENING_LINE)

        windows = self.wait_for_window()
        self.assertEqual(len(windows), 1, windows)
        # xwininfo shows an empty title as "(has no name)".
        self.assertIn("(has no name)", windows[0])

        harness.press_keys(*WINDOW_CENTRE, "Escape")
        self.assertEqual(visualizer.wait(timeout=TIMEOUT), 0)
        self.assertEqual(visualizer.stdout(), harness.LISTENING_LINE + "\n")
        self.assertEqual(visualizer.stderr(), "")
        self.assertEqual(window_lines(), [])

    def test_second_instance_is_refused_the_command_port_and_ends_with_status_one(self):
        first = self.start()
        with harness.Running([harness.program("pathorb")], cwd=self.workdir.name) as second:
            self.assertEqual(second.wait(timeout=TIMEOUT), 1)
            errors = second.stderr().splitlines()
        self.assertEqual(len(errors), 1, errors)
        self.assertIn(str(harness.COMMAND_PORT), errors[0])
        self.assertTrue(first.alive())

        # The first instance goes on undisturbed.
        self.wait_for_window()
        harness.press_keys(*WINDOW_CENTRE, "Escape")
        self.assertEqual(first.wait(timeout=TIMEOUT), 0)
        self.assertEqual(first.stderr(), "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
