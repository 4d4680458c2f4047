"""Listening beyond loopback (--listen 0.0.0.0): named loads stay inside the working
directory, replies still go to the sender alone, and the file command's Done reply
still goes only to loopback. The visualizer runs in this test's own network namespace
and every datagram is sent from 127.0.0.1 (or an address put on its loopback device),
so nothing leaves loopback.
"""
import os
import socket
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import player_peer  # noqa: E402
from player_peer import harness  # noqa: E402

# Reserved for documentation; put on this namespace's loopback device to stand for a
# tablet on the stage.
STAGE_HOST = "192.0.2.7"
POINTS = "1,2,3\n4,5,6\n"


def bound_on_every_interface(port):
    with open("/proc/net/udp") as table:
        next(table)
        return any(line.split()[1] == "00000000:%04X" % port for line in table)


class ListeningBeyondLoopback(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.TemporaryDirectory()
        self.addCleanup(self.root.cleanup)
        self.work = os.path.join(self.root.name, "work")
        os.makedirs(os.path.join(self.work, "sub"))
        for path in ("outside.csv", "work/inside.csv", "work/sub/deeper.csv", "work/3dpoints.csv"):
            with open(os.path.join(self.root.name, path), "w") as f:
                f.write(POINTS)

    def start(self, *args):
        pathorb = player_peer.start_pathorb(self.work, *args)
        self.addCleanup(pathorb.stop)
        harness.wait_for_port(harness.COMMAND_PORT)
        peer = player_peer.Peer()
        self.addCleanup(peer.close)
        return pathorb, peer

    def test_named_loads_are_confined_to_the_working_directory(self):
        pathorb, peer = self.start("--listen", "0.0.0.0")
        self.assertTrue(bound_on_every_interface(harness.COMMAND_PORT))
        refused = [
            (os.path.join(self.work, "inside.csv"), "absolute paths are refused while listening beyond loopback"),
            ("/etc/hostname", "absolute paths are refused while listening beyond loopback"),
            ("../outside.csv", '".." is refused while listening beyond loopback'),
            ("sub/../../outside.csv", '".." is refused while listening beyond loopback'),
            ("sub/..", '".." is refused while listening beyond loopback'),
        ]
        for path, reason in refused:
            self.assertEqual(peer.ask("/pathorb/load", path), ("/pathorb/fail", ["load", reason]), path)
        self.assertEqual(peer.status()["rows"], 0)
        self.assertEqual(peer.ask("/pathorb/load", "inside.csv"), ("/pathorb/done", ["load", 2, 0]))
        self.assertEqual(peer.ask("/pathorb/load", "sub/deeper.csv"), ("/pathorb/done", ["load", 2, 0]))
        self.assertEqual(peer.status()["file"], "sub/deeper.csv")
        self.assertTrue(pathorb.alive())

    def test_on_loopback_named_loads_may_go_anywhere(self):
        _, peer = self.start()
        self.assertFalse(bound_on_every_interface(harness.COMMAND_PORT))
        self.assertEqual(peer.ask("/pathorb/load", "../outside.csv")[0], "/pathorb/done")
        self.assertEqual(peer.ask("/pathorb/load", os.path.join(self.root.name, "outside.csv"))[0], "/pathorb/done")

    def test_replies_go_to_the_sender_and_done_stays_on_loopback(self):
        subprocess.run(["ip", "addr", "add", STAGE_HOST + "/32", "dev", "lo"], check=True)
        pathorb, peer = self.start("--listen", "0.0.0.0")
        # A tablet: its commands come from its own address, to the stage address.
        tablet = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(tablet.close)
        tablet.bind((STAGE_HOST, 0))
        tablet.settimeout(player_peer.HANG_GUARD)
        tablet.sendto(harness.osc_message("/pathorb/ping"), (STAGE_HOST, harness.COMMAND_PORT))
        data, source = tablet.recvfrom(65536)
        self.assertEqual(harness.parse_osc_message(data), ("/pathorb/pong", []))
        self.assertEqual(peer.collect(0.2), [], "a reply reached someone other than the sender")

        # The file command: Done to loopback as always, never to the stage address.
        done = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(done.close)
        done.bind(("", harness.REPLY_PORT))
        for host in (STAGE_HOST, "localhost"):
            harness.send_datagram(harness.osc_bundle(harness.osc_message(host, "file", "x", 30.0)))
        datagram, _ = done.recvfrom(65536)
        self.assertEqual(harness.parse_single_message_bundle(datagram), ("localhost", ["Done"]))
        self.assertIn(STAGE_HOST, pathorb.stderr())


if __name__ == "__main__":
    unittest.main()
