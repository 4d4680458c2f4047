"""The OSCQuery server's WebSocket side, with node's ws package as the client: LISTEN
brings a node's changes while playing (no more than the pushes' rate), IGNORE stops
them, OSC sent over the socket is answered over it (a subscription too), and malformed
frames close the connection while the frames go on.

Runs under tests/support/isolated --display.
"""
import json
import os
import struct
import time
import unittest

import query_peer
from query_peer import player_peer

ROWS = 5000
# Row changes a listener may see in a second: the pushes' 30, and a little for the
# edges of the window.
MOST_ROW_CHANGES_A_SECOND = 30


def rows_in(events):
    return [event["osc"][1][0] for event in events if "osc" in event and event["osc"][0] == "/pathorb/row"]


class WebSocket(unittest.TestCase):
    def setUp(self):
        self.folder = query_peer.harness.temp_folder(self, {"path.csv": player_peer.path_text(ROWS)})
        self.pathorb = query_peer.start_pathorb(self.folder.name)
        self.addCleanup(self.pathorb.stop)
        self.peer = player_peer.Peer()
        self.addCleanup(self.peer.close)
        self.assertEqual(self.peer.ask("/pathorb/load", "path.csv", 600)[0], "/pathorb/done")
        self.assertEqual(self.peer.ask("/pathorb/pause")[0], "/pathorb/done")
        self.client = query_peer.NodePeer()
        self.addCleanup(self.client.close)

    def test_listen_brings_the_rows_while_playing_and_ignore_stops_them(self):
        self.client.listen("/pathorb/row")
        self.client.listen("/pathorb/state")
        # The values as they stand come first.
        self.assertEqual(self.client.take_osc("/pathorb/row"), ("/pathorb/row", [0]))
        self.assertEqual(self.client.take_osc("/pathorb/state"), ("/pathorb/state", ["paused"]))
        self.assertEqual(self.peer.ask("/pathorb/play")[0], "/pathorb/done")
        self.assertEqual(self.client.take_osc("/pathorb/state"), ("/pathorb/state", ["playing"]))
        first = self.client.take_osc("/pathorb/row")[1][0]
        started = time.monotonic()
        while len(rows_in(self.client.held)) < 10:
            try:
                self.client.take(lambda event: False, timeout=0.1)
            except TimeoutError:
                pass
            self.assertLess(time.monotonic() - started, query_peer.HANG_GUARD)
        elapsed = time.monotonic() - started
        rows = rows_in(self.client.held)
        self.assertEqual(rows, sorted(rows))
        self.assertGreater(rows[0], first - 1)
        self.assertLessEqual(len(rows), MOST_ROW_CHANGES_A_SECOND * elapsed + 2)
        # The ignore is read before the ping behind it: after the pong, no more rows.
        self.client.ignore("/pathorb/row")
        self.client.send_osc("/pathorb/ping")
        self.client.take_osc("/pathorb/pong")
        self.client.drain()
        self.assertEqual(self.peer.ask("/pathorb/pause")[0], "/pathorb/done")
        self.assertEqual(self.client.take_osc("/pathorb/state"), ("/pathorb/state", ["paused"]))
        self.assertEqual(rows_in(self.client.drain()), [])

    def test_listen_where_no_value_is_sent_is_refused_saying_why(self):
        for path, why in (("/pathorb/seek", "it is write only: it has no value to send"),
                          ("/pathorb/play", "it is write only: it has no value to send"),
                          ("/pathorb/nowhere", "no node has this path")):
            self.client.listen(path)
            event = self.client.take(lambda event: "text" in event)
            self.assertEqual(json.loads(event["text"]), {"COMMAND": "LISTEN", "DATA": path, "REFUSED": why})
        # A node with a value is listened to as ever.
        self.client.listen("/pathorb/row")
        self.assertEqual(self.client.take_osc("/pathorb/row"), ("/pathorb/row", [0]))

    def test_osc_over_the_socket_is_answered_over_it(self):
        cases = [
            (("/pathorb/seek", 7), ("/pathorb/done", ["seek", 7])),
            (("/pathorb/rate", {"f": 2.5}), ("/pathorb/done", ["rate", 2.5])),
            (("/pathorb/loop", "sideways"), ("/pathorb/fail", ["loop", "expects \"loop\", \"once\" or \"pingpong\""])),
            (("/pathorb/nothing",), ("/pathorb/fail", ["nothing", "unknown address /pathorb/nothing"])),
        ]
        for message, reply in cases:
            self.assertEqual(self.client.ask(*message), reply, message)
        self.client.send_osc("/pathorb/status")
        _, status = self.client.take_osc("/pathorb/status")
        self.assertEqual(dict(zip(status[0::2], status[1::2]))["row"], 7)
        # Nothing of it went to the UDP peer.
        self.assertEqual(self.peer.collect(0.2), [])

    def test_a_subscription_over_the_socket_pushes_over_it_and_ends_with_it(self):
        done = self.client.ask("/pathorb/subscribe")
        self.assertEqual(done[1][0], "subscribe")
        self.assertEqual(self.peer.status()["subscribers"], 1)
        self.assertEqual(self.peer.ask("/pathorb/seek", 11)[0], "/pathorb/done")
        self.assertEqual(self.client.take_osc("/pathorb/row"), ("/pathorb/row", [11]))
        self.client.close()
        self.peer.wait_until(lambda status: status["subscribers"] == 0)

    def test_malformed_frames_close_the_connection_and_the_frames_go_on(self):
        cases = [
            # Unmasked, which a client's frame never is.
            ("unmasked", b"\x82\x04abcd"),
            # Reserved bits set with no extension agreed.
            ("reserved bits", b"\xf2\x84" + b"\0\0\0\0" + b"abcd"),
            # An unknown opcode.
            ("opcode 3", b"\x83\x84" + b"\0\0\0\0" + b"abcd"),
            # Larger than any frame taken (64 KiB).
            ("too large", b"\x82\xff" + struct.pack(">Q", 1 << 20) + b"\0\0\0\0" + b"x" * 70000),
        ]
        for name, frame in cases:
            with query_peer.raw_connection() as sock:
                query_peer.websocket_handshake(sock)
                try:
                    sock.sendall(frame)
                except (BrokenPipeError, ConnectionResetError):
                    pass
                answer = query_peer.read_until_closed(sock)
                # Nothing but, at most, a close frame.
                self.assertTrue(answer == b"" or answer[0] == 0x88, (name, answer[:16]))
            self.peer.send("/pathorb/ping")
            self.peer.wait_for("/pathorb/pong")
        # Text that is no LISTEN or IGNORE of a node is passed over, and the client stays.
        for text in ("{not json", "[]", '{"COMMAND": "LISTEN", "DATA": 5}', '{"COMMAND": "LISTEN", "DATA": "/pathorb/nowhere"}',
                     '{"COMMAND": "SHOUT", "DATA": "/pathorb/row"}', "x" * 10000):
            self.client.order(text=text)
        # The well-behaved client was never disturbed.
        self.assertEqual(self.client.ask("/pathorb/seek", 3), ("/pathorb/done", ["seek", 3]))
        self.assertEqual([event for event in self.client.drain() if "osc" in event and event["osc"][0] != "/pathorb/done"
                          or "closed" in event], [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
