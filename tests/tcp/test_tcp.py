"""OSC over TCP (--tcp), driven as its peers drive it: liblo's oscsend (a size before each
packet), node's osc TCPSocketPort (SLIP) and raw sockets with a deframer of the test's
own. Each connection is a sender answered on its own stream, in its own framing, pushes
included; packets come out whatever pieces the bytes arrive in; a bulk append no datagram
holds goes in; a reader that never reads is dropped without holding up the frames or
the other senders; the connections are bounded; a connection closed midway through a
packet loses that packet alone; and a sender beyond loopback gets what a UDP one would.

Runs under tests/support/isolated --display: the ports and the X screen are this test's own.
"""
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "player"))
import player_peer  # noqa: E402
import tcp_peer  # noqa: E402
from tcp_peer import TcpPeer, TCP_PORT, harness  # noqa: E402

NODE_MODULES = os.path.join(os.environ.get("SOURCE_DIR", ""), "tests", "node", "node_modules")
TEN_ROWS = "".join("%d,%d,0\n" % (row, row) for row in range(10))
# Reserved for documentation; put on this namespace's loopback device to stand for a
# tablet on the stage.
STAGE_HOST = "192.0.2.7"
NTP_TO_UNIX_SECONDS = 2208988800
TWO_32 = 4294967296.0


def blob(data):
    return ("b", struct.pack(">i", len(data)) + data + b"\0" * (-len(data) % 4))


class OscOverTcp(unittest.TestCase):
    def start(self, *args):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.work = folder.name
        with open(os.path.join(self.work, "ten.csv"), "w") as f:
            f.write(TEN_ROWS)
        self.pathorb = harness.Running([harness.program("pathorb"), "--tcp", str(TCP_PORT)] + list(args) + ["ten.csv"],
                                       cwd=self.work)
        self.addCleanup(self.pathorb.stop)
        self.pathorb.wait_for_output("listening for osc messages over tcp on port %d" % TCP_PORT)
        return self.pathorb

    def peer(self, **options):
        peer = TcpPeer(**options)
        self.addCleanup(peer.close)
        return peer

    def udp_peer(self):
        peer = player_peer.Peer()
        self.addCleanup(peer.close)
        return peer

    def wait_for_status(self, peer, predicate):
        """Asks peer for status until predicate(status) holds; gives that status."""
        deadline = time.monotonic() + player_peer.HANG_GUARD
        while time.monotonic() < deadline:
            status = peer.status()
            if predicate(status):
                return status
        raise TimeoutError("status never fitted; last %r" % (status,))

    def test_liblo_oscsend_steers_the_player_over_tcp(self):
        self.start()
        watcher = self.peer()
        for row in (7, 2):
            sent = subprocess.run(["oscsend", "osc.tcp://127.0.0.1:%d" % TCP_PORT, "/pathorb/seek", "i", str(row)],
                                  capture_output=True, text=True, timeout=player_peer.HANG_GUARD)
            self.assertEqual((sent.returncode, sent.stderr), (0, ""))
            self.assertEqual(self.wait_for_status(watcher, lambda s: s["row"] == row)["row"], row)
        # The controller's own commands come over TCP too.
        subprocess.run(["oscsend", "osc.tcp://127.0.0.1:%d" % TCP_PORT, "localhost", "sf", "fps", "25"], check=True,
                       timeout=player_peer.HANG_GUARD)
        self.assertEqual(self.wait_for_status(watcher, lambda s: s["rate"] == 25.0)["rate"], 25.0)

    def test_node_osc_over_slip_is_answered_and_pushed_to_on_its_stream(self):
        self.assertTrue(os.path.isdir(os.path.join(NODE_MODULES, "osc")), "npm install in tests/node (scripts/deps)")
        self.start()
        # x = -2.0 and y = 6.84375 as little-endian floats hold END (0xC0) and ESC (0xDB).
        floats = struct.pack("<3f", -2.0, 6.84375, 1.0)
        self.assertIn(bytes([0xC0]), floats)
        self.assertIn(bytes([0xDB]), floats)
        messages = [{"address": "/pathorb/subscribe", "args": []},
                    {"address": "/pathorb/append/blob", "args": [{"type": "i", "value": 3},
                                                                 {"type": "b", "value": list(floats)}]},
                    {"address": "/pathorb/status", "args": []},
                    {"address": "/pathorb/play", "args": []}]
        env = dict(os.environ, NODE_PATH=NODE_MODULES)
        ran = subprocess.run(["node", os.path.join(HERE, "node_slip_peer.js"), str(TCP_PORT), "5", json.dumps(messages)],
                             capture_output=True, text=True, env=env, timeout=player_peer.HANG_GUARD)
        self.assertEqual(ran.returncode, 0, ran.stderr)
        replies = [json.loads(line) for line in ran.stdout.splitlines()]
        done = [args for address, args in replies if address == "/pathorb/done"]
        self.assertEqual((done[0][0], done[1]), ("subscribe", ["append/blob", 11]))
        status = next(args for address, args in replies if address == "/pathorb/status")
        status = dict(zip(status[0::2], status[1::2]))
        self.assertEqual((status["rows"], status["tcp-port"], status["tcp-connections"]), (11, TCP_PORT, 1))
        # The push of the subscription, on the same stream.
        self.assertIn(["/pathorb/state", ["playing"]], replies)

    def test_packets_come_out_whatever_pieces_they_arrive_in(self):
        self.start()
        for framing in ("size", "slip"):
            with self.subTest(framing=framing):
                peer = self.peer(framing=framing)
                framed = peer.frame(harness.osc_message("/pathorb/seek", 4))
                for byte in framed:
                    peer.send_raw(bytes([byte]))
                self.assertEqual(peer.take(lambda m: m[0] == "/pathorb/done"), ("/pathorb/done", ["seek", 4]))
                # Two packets in one segment: two answers, in order.
                peer.send_raw(peer.frame(harness.osc_message("/pathorb/ping")) +
                              peer.frame(harness.osc_message("/pathorb/seek", 6)))
                self.assertEqual(peer.receive(), ("/pathorb/pong", []))
                self.assertEqual(peer.receive(), ("/pathorb/done", ["seek", 6]))
        # SLIP's double END between packets, and a packet that decodes to nothing, are passed over.
        peer = self.peer(framing="slip")
        peer.send_raw(bytes([0xC0, 0xC0]) + tcp_peer.slip_framed(b"\0\0\0\0") + bytes([0xC0]) +
                      tcp_peer.slip_framed(harness.osc_message("/pathorb/ping")))
        self.assertEqual(peer.receive(), ("/pathorb/pong", []))

    def test_each_packet_is_a_bundle_of_its_own_for_the_cue_queue(self):
        self.start()
        peer = self.peer()
        tag = int((time.time() + NTP_TO_UNIX_SECONDS + 0.3) * TWO_32)
        # Two bundles of one sender with one tag, in one segment: the first refused whole,
        # the second kept, and run at its tag.
        peer.send_raw(tcp_peer.size_framed(harness.osc_bundle(harness.osc_message("/pathorb/seek", 5),
                                                              harness.osc_message("/pathorb/seek", "five"),
                                                              time_tag=tag)) +
                      tcp_peer.size_framed(harness.osc_bundle(harness.osc_message("/pathorb/seek", 6), time_tag=tag)))
        self.assertEqual(peer.receive(), ("/pathorb/fail", ["seek", "refused with its bundle: a message of it cannot run"]))
        self.assertEqual(peer.receive(), ("/pathorb/fail", ["seek", "argument 1 must be a number, got string"]))
        address, (word, cued_tag, applied) = peer.receive()
        self.assertEqual((address, word, cued_tag), ("/pathorb/cued", "seek", tag))
        self.assertGreaterEqual(applied, tag)
        self.assertEqual(peer.receive(), ("/pathorb/done", ["seek", 6]))

    def test_a_bulk_append_no_datagram_holds(self):
        self.start()
        peer = self.peer()
        rows = 50000
        values = [float(v % 97) for v in range(rows * 3)]
        data = struct.pack("<%df" % len(values), *values)
        self.assertGreater(len(data), 65507)
        self.assertEqual(peer.ask("/pathorb/append/blob", 3, blob(data)), ("/pathorb/done", ["append/blob", 10 + rows]))
        self.assertEqual(self.udp_peer().status()["rows"], 10 + rows)

    def test_a_reader_that_never_reads_is_dropped_and_holds_up_nobody(self):
        pathorb = self.start("--play")
        udp = self.udp_peer()
        other = self.peer(framing="slip")
        self.assertEqual(other.ask("/pathorb/subscribe")[1][0], "subscribe")
        stuck = self.peer(receive_buffer=4096)
        # Some 30 MB of answers, far past what the kernel's buffers and the send queue hold.
        requests = tcp_peer.size_framed(harness.osc_bundle(*[harness.osc_message("/pathorb/namespace")] * 200))
        for _ in range(12):
            stuck.send_raw(requests)
        status = udp.wait_until(lambda s: s["tcp-dropped"] == 1)
        self.assertEqual(status["tcp-connections"], 1)
        self.assertIn("tcp: dropped 127.0.0.1:%d: its reader fell behind" % stuck.sock.getsockname()[1],
                      pathorb.stderr())
        # The frames went on all the while (the row pushes kept coming to the other
        # sender), and the other senders are answered, on TCP and UDP alike.
        rows = set()
        while len(rows) < 3:
            rows.add(other.take(lambda m: m[0] == "/pathorb/row")[1][0])
        self.assertEqual(other.ask("/pathorb/seek", 3), ("/pathorb/done", ["seek", 3]))
        self.assertEqual(udp.ask("/pathorb/seek", 4), ("/pathorb/done", ["seek", 4]))
        self.assertEqual(status["state"], "playing")

    def test_the_connections_are_bounded(self):
        self.start()
        udp = self.udp_peer()
        sockets = []
        for _ in range(100):
            sock = socket.create_connection(("127.0.0.1", TCP_PORT))
            self.addCleanup(sock.close)
            sockets.append(sock)
        status = udp.wait_until(lambda s: s["tcp-connections"] + s["tcp-refused"] == 100)
        self.assertEqual((status["tcp-connections"], status["tcp-refused"]), (64, 36))
        answered = 0
        for sock in sockets:
            sock.settimeout(player_peer.HANG_GUARD)
            try:
                sock.sendall(tcp_peer.size_framed(harness.osc_message("/pathorb/ping")))
                reply = sock.recv(65536)
            except (BrokenPipeError, ConnectionResetError):
                reply = b""
            if reply:
                self.assertEqual(harness.parse_osc_message(reply[4:]), ("/pathorb/pong", []))
                answered += 1
        self.assertEqual(answered, 64)
        for sock in sockets:
            sock.close()
        udp.wait_until(lambda s: s["tcp-connections"] == 0)
        # Room again: a new connection is a sender as before.
        self.assertEqual(self.peer().ask("/pathorb/seek", 5), ("/pathorb/done", ["seek", 5]))

    def test_a_connection_closed_midway_loses_that_packet_alone(self):
        self.start()
        watcher = self.peer()
        closing = TcpPeer()
        half = tcp_peer.size_framed(harness.osc_message("/pathorb/seek", 8))
        closing.send_raw(tcp_peer.size_framed(harness.osc_message("/pathorb/seek", 3)) + half[:len(half) // 2])
        closing.close()
        status = self.wait_for_status(watcher, lambda s: s["tcp-connections"] == 1 and s["row"] != 0)
        self.assertEqual((status["row"], status["tcp-dropped"]), (3, 0))
        self.assertEqual(watcher.status()["row"], 3)
        # The next connection starts afresh.
        self.assertEqual(self.peer().ask("/pathorb/seek", 5), ("/pathorb/done", ["seek", 5]))

    def test_a_packet_past_the_bound_closes_its_connection(self):
        pathorb = self.start()
        peer = self.peer()
        peer.send_raw(struct.pack(">i", (16 << 20) + 4))
        self.assertIsNone(peer.receive())
        self.assertIn("a packet longer than 16777216 bytes", pathorb.stderr())
        self.assertEqual(self.peer().ask("/pathorb/seek", 1), ("/pathorb/done", ["seek", 1]))

    def test_a_framing_given_holds_for_every_connection(self):
        pathorb = self.start("--tcp-framing", "size")
        slip = self.peer(framing="slip")
        slip.send("/pathorb/ping")
        self.assertIsNone(slip.receive())
        self.assertIn("a negative packet size", pathorb.stderr())
        self.assertEqual(self.peer().ask("/pathorb/seek", 2), ("/pathorb/done", ["seek", 2]))

    def test_the_options_refuse_what_they_cannot_take(self):
        for args, reason in ((["--tcp", "0"], '"0" is not a port from 1 to 65535'),
                             (["--tcp-framing", "lines"], '"lines" is not size, slip or auto')):
            done = subprocess.run([harness.program("pathorb")] + args, capture_output=True, text=True,
                                  stdin=subprocess.DEVNULL, timeout=player_peer.HANG_GUARD)
            self.assertEqual(done.returncode, 2, args)
            self.assertIn(reason, done.stderr)

    def test_a_port_taken_stops_the_start_saying_why(self):
        taken = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(taken.close)
        # Past what earlier tests' connections left waiting on the port.
        taken.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        taken.bind(("127.0.0.1", TCP_PORT))
        taken.listen()
        with tempfile.TemporaryDirectory() as folder:
            done = subprocess.run([harness.program("pathorb"), "--tcp", str(TCP_PORT)], capture_output=True, text=True,
                                  cwd=folder, stdin=subprocess.DEVNULL, timeout=player_peer.HANG_GUARD)
        self.assertEqual(done.returncode, 1)
        self.assertIn("pathorb: cannot listen for OSC on TCP port %d: Address already in use" % TCP_PORT, done.stderr)

    def test_a_sender_beyond_loopback_is_confined_as_over_udp(self):
        subprocess.run(["ip", "addr", "add", STAGE_HOST + "/32", "dev", "lo"], check=True)
        self.addCleanup(subprocess.run, ["ip", "addr", "del", STAGE_HOST + "/32", "dev", "lo"], check=True)
        self.start("--listen", "0.0.0.0")
        with open(os.path.join(self.work, "secrets.txt"), "w") as f:
            f.write("1,2,3\npassword=hunter2\n")
        tablet = self.peer(source=STAGE_HOST)
        self.assertEqual(tablet.ask("/pathorb/load", "../ten.csv"),
                         ("/pathorb/fail", ["load", '".." is refused while listening beyond loopback']))
        self.assertEqual(tablet.ask("/pathorb/load", "secrets.txt"), ("/pathorb/fail", ["load", "secrets.txt: line 2"]))
        address, args = self.peer().ask("/pathorb/load", "secrets.txt")
        self.assertEqual(address, "/pathorb/fail")
        self.assertIn("hunter2", args[1])
        self.assertEqual(tablet.ask("/pathorb/load", "ten.csv"), ("/pathorb/done", ["load", 10, 0]))


if __name__ == "__main__":
    unittest.main()
