"""The visualizer's command handling seen from outside: real datagrams on loopback to the
real pathorb, replies caught on the reply port.

Runs under tests/support/isolated --display: the ports and the X screen are this test's
alone. Nothing here is timed: every wait is a guard against hanging.

Whether a command was ignored is seen through a marker: after the commands under test, a
good file command whose address pattern is "127.0.0.1" goes out. pathorb handles its
commands in arrival order, so any reply the earlier ones caused arrives before the
marker's, whose own address pattern tells it apart.
"""
import os
import select
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

POINTS = "1,2,3\n4,5,6\n"
MARKER_HOST = "127.0.0.1"
# Reserved for documentation; inside the test's namespace it is put on the loopback
# interface so that a datagram sent to it would be caught here rather than lost.
FOREIGN_HOST = "192.0.2.1"
HANG_GUARD = 60.0


class CommandsOverUdp(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.write_points(POINTS)
        # The wildcard address: a reply to any address of this machine lands here.
        self.replies = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.replies.bind(("", harness.REPLY_PORT))
        self.addCleanup(self.replies.close)
        self.pathorb = harness.Running([harness.program("pathorb")], cwd=self.folder.name)
        self.addCleanup(self.pathorb.stop)
        self.pathorb.wait_for_output(harness.LISTENING_LINE, timeout=HANG_GUARD)
        harness.wait_for_port(harness.COMMAND_PORT, timeout=HANG_GUARD, process=self.pathorb)

    def write_points(self, text):
        with open(os.path.join(self.folder.name, "3dpoints.csv"), "w") as f:
            f.write(text)

    def send(self, address, *args):
        harness.send_datagram(harness.osc_bundle(harness.osc_message(address, *args)))

    def replies_through_marker(self):
        """Sends the marker and gives every datagram caught up to and including its reply."""
        self.send(MARKER_HOST, "file", "3dpoints.csv", 30.0)
        caught = []
        deadline = time.monotonic() + HANG_GUARD
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.replies], [], [], deadline - time.monotonic())
            if not ready:
                break
            caught.append(self.replies.recv(65536))
            if caught[-1] == harness.done_reply(MARKER_HOST):
                return caught
        self.fail("no reply to the marker file command; caught %r; stderr %r" % (caught, self.pathorb.stderr()))

    def test_file_command_gets_exactly_one_done_reply(self):
        self.send("localhost", "file", "3dpoints.csv", 30.0)
        caught = self.replies_through_marker()
        self.assertEqual(caught, [harness.done_reply("localhost"), harness.done_reply(MARKER_HOST)])
        self.assertEqual(len(caught[0]), 44)
        self.assertEqual(harness.parse_single_message_bundle(caught[0]), ("localhost", ["Done"]))

    def test_file_command_is_answered_when_the_point_file_is_missing(self):
        os.remove(os.path.join(self.folder.name, "3dpoints.csv"))
        self.send("localhost", "File", "anything.csv", 12.0)
        self.assertEqual(self.replies_through_marker(), [harness.done_reply("localhost"), harness.done_reply(MARKER_HOST)])

    def test_messages_that_are_no_file_command_get_no_reply(self):
        ignored = [
            ("rate 0", ("file", "3dpoints.csv", 0.0)),
            ("empty name", ("file", "", 30.0)),
            ("capitals", ("FILE", "3dpoints.csv", 30.0)),
            ("the reply's own form", ("Done",)),
            ("four arguments", ("file", "3dpoints.csv", 30.0, "more")),
            ("rate as text", ("file", "3dpoints.csv", "30")),
            ("Start with two arguments", ("Start", "now")),
        ]
        for _, args in ignored:
            self.send("localhost", *args)
        self.assertEqual(self.replies_through_marker(), [harness.done_reply(MARKER_HOST)])
        self.assertTrue(self.pathorb.alive())

    def test_reply_host_outside_loopback_is_never_contacted(self):
        subprocess.run(["ip", "addr", "add", FOREIGN_HOST + "/32", "dev", "lo"], check=True)
        self.send(FOREIGN_HOST, "file", "3dpoints.csv", 30.0)
        self.send("", "file", "3dpoints.csv", 30.0)  # names no host at all
        self.assertEqual(self.replies_through_marker(), [harness.done_reply(MARKER_HOST)])
        self.assertTrue(self.pathorb.alive())
        lines = self.pathorb.stderr().splitlines()
        self.assertEqual(len([line for line in lines if FOREIGN_HOST in line]), 1, lines)
        self.assertEqual(len([line for line in lines if '""' in line]), 1, lines)

    def test_commands_of_one_bundle_are_handled_in_one_go_in_order(self):
        harness.send_datagram(harness.osc_bundle(
            harness.osc_message("localhost", "Goto", 5),
            harness.osc_message("localhost", "Start"),
            harness.osc_message("localhost", "file", "3dpoints.csv", 30.0),
            harness.osc_message("localhost", "fps", 12.0),
            harness.osc_message("localhost", "file", "3dpoints.csv", 24.0),
        ))
        self.assertEqual(self.replies_through_marker(),
                         [harness.done_reply("localhost"), harness.done_reply("localhost"), harness.done_reply(MARKER_HOST)])
        self.assertTrue(self.pathorb.alive())


if __name__ == "__main__":
    unittest.main(verbosity=2)
