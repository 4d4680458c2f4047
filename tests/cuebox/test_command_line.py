"""cuebox's options as a user and a peer meet them: another link is used for the whole
conversation, and a wrong option ends the program before it opens anything.

Runs under tests/support/isolated --display: the ports and the X screen are this test's own.
"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import harness  # noqa: E402

TIMEOUT = 30.0
COMMAND_PORT = 9000
REPLY_PORT = 9001



class CommandLineTest(unittest.TestCase):
    def test_another_link_carries_the_whole_conversation(self):
        args = [harness.program("cuebox"), "--host", "127.0.0.1", "--port", str(COMMAND_PORT),
                "--reply-port=%d" % REPLY_PORT]
        with harness.udp_listener(COMMAND_PORT) as visualizer, \
                harness.Running(args, stdin=subprocess.PIPE) as controller:
            controller.process.stdin.write(b"c\n3dpoints.csv\n30\n")
            controller.process.stdin.flush()
            self.assertEqual(harness.next_message(visualizer, TIMEOUT), ("127.0.0.1", ["file", "3dpoints.csv", 30.0]))
            harness.wait_for_port(REPLY_PORT, timeout=TIMEOUT)
            harness.send_datagram(harness.osc_bundle(harness.osc_message("127.0.0.1", "Done")), REPLY_PORT)
            controller.wait_for_output("Enter S to start animation..", timeout=TIMEOUT)
            controller.process.stdin.write(b"s\n")
            controller.process.stdin.flush()
            self.assertEqual(harness.next_message(visualizer, TIMEOUT), ("127.0.0.1", ["Start"]))
            lines = controller.stdout().splitlines()
            self.assertEqual(lines[0], "sending osc messages to127.0.0.1%d" % COMMAND_PORT)
            self.assertIn("listening for osc messages on port %d to get file loaded trigger..." % REPLY_PORT, lines)
            controller.process.stdin.close()

    def test_a_wrong_option_gives_usage_and_status_two(self):
        result = subprocess.run([harness.program("cuebox"), "--port", "http"], stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=TIMEOUT)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, "")
        self.assertIn("usage: cuebox", result.stderr)
        self.assertFalse(harness.port_bound(harness.REPLY_PORT))


if __name__ == "__main__":
    unittest.main(verbosity=2)
