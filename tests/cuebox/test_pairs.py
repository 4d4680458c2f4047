"""The link between the two programs, as users run them: two visualizer and controller
pairs side by side, each pair on its own command and reply ports, each controller
getting only its own visualizer's Done; and a pair on another loopback address, where
the controller listens for the Done reply on the address it names.

Runs under tests/support/isolated --display: the ports and the X screen are this test's own.
"""
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import harness  # noqa: E402

TIMEOUT = 30.0
START_PROMPT = "Enter S to start animation.."
POINTS = "1,2,3\n4,5,6\n7,8,9\n"


def status(host, port):
    """The visualizer's status pairs, asked from host."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        sock.bind((host, 0))
        sock.sendto(harness.osc_message("/pathorb/status"), (host, port))
        while True:
            address, args = harness.parse_osc_message(harness.next_datagram(sock, TIMEOUT))
            if address == "/pathorb/status":
                return dict(zip(args[0::2], args[1::2]))


def wait_until(condition, what):
    deadline = time.monotonic() + TIMEOUT
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("never: " + what)
        time.sleep(0.02)


def bound_on(address, port):
    """Whether a UDP socket of this namespace is bound to address:port exactly."""
    local = "%08X:%04X" % (int.from_bytes(socket.inet_aton(address), "little"), port)
    with open("/proc/net/udp") as table:
        next(table)
        return any(line.split()[1] == local for line in table)


class Pair:
    """A visualizer and its controller, the controller at its dialogue."""

    def __init__(self, test, folder, visualizer_args, controller_args):
        self.test = test
        self.visualizer = harness.Running([harness.program("pathorb")] + visualizer_args, cwd=folder)
        test.addCleanup(self.visualizer.stop)
        self.visualizer.wait_for_output("listening for osc messages on port", timeout=TIMEOUT)
        self.controller = harness.Running([harness.program("cuebox")] + controller_args, stdin=subprocess.PIPE)
        test.addCleanup(self.controller.stop)
        self.controller.wait_for_output("press C to start communication..", timeout=TIMEOUT)

    def type(self, text):
        self.controller.process.stdin.write(text.encode())
        self.controller.process.stdin.flush()

    def prompts(self):
        return self.controller.stdout().count(START_PROMPT)

    def load_and_start(self, host, command_port):
        """The whole dialogue: the file command, the Done reply, then S. Returns once the
        visualizer plays."""
        self.type("c\n3dpoints.csv\n30\n")
        self.controller.wait_for_output(START_PROMPT, timeout=TIMEOUT)
        self.type("s\n")
        wait_until(lambda: status(host, command_port)["state"] == "playing", "the visualizer plays")


class LinkTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        with open(os.path.join(self.folder.name, "3dpoints.csv"), "w") as f:
            f.write(POINTS)

    def test_two_pairs_side_by_side_each_controller_gets_its_own_done(self):
        first = Pair(self, self.folder.name, [], [])
        second = Pair(self, self.folder.name, ["--port", "12355", "--reply-port", "12356"],
                      ["--port", "12355", "--reply-port", "12356"])
        # The second pair first: its Done must not reach the first controller, which
        # listens on the default reply port.
        second.load_and_start("127.0.0.1", 12355)
        self.assertEqual(status("127.0.0.1", 12345)["state"], "waiting")
        first.load_and_start("127.0.0.1", 12345)
        self.assertEqual(first.prompts(), 1, first.controller.stdout())
        self.assertEqual(second.prompts(), 1, second.controller.stdout())
        for pair in (first, second):
            self.assertTrue(pair.visualizer.alive() and pair.controller.alive())
            pair.controller.process.stdin.close()

    def test_a_pair_on_another_loopback_address(self):
        pair = Pair(self, self.folder.name, ["--listen", "127.0.0.2"], ["--host", "127.0.0.2"])
        self.assertTrue(bound_on("127.0.0.2", harness.REPLY_PORT))
        pair.load_and_start("127.0.0.2", harness.COMMAND_PORT)
        self.assertEqual(pair.prompts(), 1)
        pair.controller.process.stdin.close()

    def test_by_default_the_controller_listens_on_127_0_0_1(self):
        pair = Pair(self, self.folder.name, [], [])
        self.assertTrue(bound_on("127.0.0.1", harness.REPLY_PORT))
        pair.load_and_start("127.0.0.1", harness.COMMAND_PORT)
        pair.controller.process.stdin.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
