"""The controller started before the visualizer: its file command is refused (nobody
listens on the command port yet), and every command its console announces afterwards
must still reach the visualizer once one listens.

Runs under tests/support/isolated --display: the ports and the X screen are this test's own.
"""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import harness  # noqa: E402

TIMEOUT = 30.0
# Inside the controller's window: with no window manager, the pointer there gives it the keys.
WINDOW_MIDDLE = (600 + 520 // 2, 50 + 240 // 2)
RESTARTING = "Sending Message and re-starting Animation.."



class CommandsAfterRefusalTest(unittest.TestCase):
    def test_goto_and_fps_reach_a_visualizer_that_came_up_late(self):
        with harness.Running([harness.program("cuebox")], stdin=subprocess.PIPE) as controller:
            type_ = lambda text: (controller.process.stdin.write(text.encode()), controller.process.stdin.flush())
            type_("c\n3dpoints.csv\n30\n")
            controller.wait_for_output("Sending Message and preparing for Animation..", timeout=TIMEOUT)

            with harness.udp_listener(harness.COMMAND_PORT) as visualizer:
                for key, number, expected in (("u", "42", ["Goto", 42]), ("r", "25", ["fps", 25.0])):
                    count = controller.stdout().count(RESTARTING)
                    harness.press_keys(*WINDOW_MIDDLE, key)
                    type_(number + "\n")
                    self.assertEqual(harness.next_message(visualizer, TIMEOUT), ("localhost", expected))
                    deadline = time.monotonic() + TIMEOUT
                    while controller.stdout().count(RESTARTING) <= count:
                        self.assertLess(time.monotonic(), deadline, "the console never announced the command")
                        time.sleep(0.02)
            controller.process.stdin.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
