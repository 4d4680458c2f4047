"""Commands sent while the visualizer cannot read them (stopped with SIGSTOP) wait in its
socket's receive buffer: a thousand are all answered once it goes on, and what the
kernel had to drop past the buffer is counted in /pathorb/status ("dropped").

Runs under tests/support/isolated --display. The commands go out once /proc says the
process is stopped; waits are on replies, their bounds only keep a broken run from
hanging.
"""
import os
import select
import signal
import socket
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "player"))
import player_peer  # noqa: E402
from player_peer import harness  # noqa: E402

# Enough room on the peer's side for every pong, so that only the visualizer's buffer counts.
PEER_BUFFER = 64 << 20
SO_RCVBUFFORCE = getattr(socket, "SO_RCVBUFFORCE", 33)


def process_state(pid):
    with open("/proc/%d/stat" % pid) as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


def wait_for_state(pid, states):
    deadline = time.monotonic() + player_peer.HANG_GUARD
    while process_state(pid) not in states:
        if time.monotonic() > deadline:
            raise TimeoutError("process %d never in %s" % (pid, states))
        time.sleep(0.01)


class StoppedVisualizer(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.pathorb = player_peer.start_pathorb(folder.name)
        self.addCleanup(self.pathorb.stop)
        self.pid = self.pathorb.process.pid
        # Resumed whatever happens, so that stop() can end it.
        self.addCleanup(os.kill, self.pid, signal.SIGCONT)
        self.peer = player_peer.Peer()
        self.addCleanup(self.peer.close)
        try:
            self.peer.sock.setsockopt(socket.SOL_SOCKET, SO_RCVBUFFORCE, PEER_BUFFER)
        except PermissionError:
            self.peer.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, PEER_BUFFER)
        self.assertEqual(self.peer.status()["dropped"], 0)

    def pings_while_stopped(self, count):
        """Sends count pings while the visualizer is stopped; gives the pongs it sends once
        it goes on, counted up to the answer to a last ping sent once it has read them."""
        os.kill(self.pid, signal.SIGSTOP)
        wait_for_state(self.pid, ("T",))
        ping = harness.osc_message("/pathorb/ping")
        for _ in range(count):
            self.peer.sock.sendto(ping, ("127.0.0.1", harness.COMMAND_PORT))
        os.kill(self.pid, signal.SIGCONT)
        # Once the buffer is read, the last ping finds room.
        harness.wait_until_socket_drained(harness.COMMAND_PORT, player_peer.HANG_GUARD)
        self.peer.sock.sendto(harness.osc_message("/pathorb/ping", "last"), ("127.0.0.1", harness.COMMAND_PORT))
        pongs = 0
        deadline = time.monotonic() + player_peer.HANG_GUARD
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.peer.sock], [], [], 1.0)
            if not ready:
                continue
            address, args = harness.parse_osc_message(self.peer.sock.recv(65536))
            if address == "/pathorb/fail":
                return pongs  # the last ping's: ping takes no argument
            pongs += address == "/pathorb/pong"
        raise AssertionError("no answer to the last ping; %d pongs" % pongs)

    def test_a_thousand_commands_sent_while_stopped_are_all_answered(self):
        self.assertEqual(self.pings_while_stopped(1000), 1000)
        self.assertEqual(self.peer.status()["dropped"], 0)

    def test_what_the_kernel_drops_is_counted(self):
        sent = 40000
        answered = self.pings_while_stopped(sent)
        print("%d of %d pings sent while stopped answered" % (answered, sent))
        self.assertGreater(answered, 1000)
        self.assertLess(answered, sent, "more than the buffer holds")
        self.assertEqual(self.peer.status()["dropped"], sent - answered)


if __name__ == "__main__":
    unittest.main()
