"""What the player answers, and when, seen from outside: every OSC argument type a
client may send, datagrams as large as UDP carries, the row status and pushes report,
one push per change, subscribers that go away, and the replies --help names.

Runs under tests/support/isolated --display. Waits are on replies and pushes; their
bounds only keep a broken run from hanging.
"""
import math
import os
import re
import socket
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import player_peer  # noqa: E402
from player_peer import harness  # noqa: E402

ROWS = 400
LIVE_SUBSCRIBER_PORT = 9510
MOST_SUBSCRIBERS = 16
# The largest payload of a UDP datagram over IPv4.
LARGEST_DATAGRAM = 65507


def int64(value):
    return ("h", struct.pack(">q", value))


def double(value):
    return ("d", struct.pack(">d", value))


TRUE = ("T", b"")
FALSE = ("F", b"")


class PlayerReplies(unittest.TestCase):
    def setUp(self):
        self.folder = harness.temp_folder(self, {"path.csv": player_peer.path_text(ROWS)})
        self.pathorb = player_peer.start_pathorb(self.folder.name)
        self.addCleanup(self.pathorb.stop)
        harness.wait_for_port(harness.COMMAND_PORT)
        self.peer = player_peer.Peer()
        self.addCleanup(self.peer.close)
        self.assertEqual(self.peer.ask("/pathorb/load", "path.csv", 30)[0], "/pathorb/done")

    def ask_raw(self, datagram):
        self.peer.sock.sendto(datagram, ("127.0.0.1", harness.COMMAND_PORT))
        return self.peer.take(lambda message: message[0] in ("/pathorb/done", "/pathorb/fail"))

    def test_every_argument_type_gets_a_reply(self):
        self.assertEqual(self.peer.ask("/pathorb/pause")[0], "/pathorb/done")
        number = "argument 1 must be a number, got "
        cases = [
            # Numbers of 64 bits count wherever a number does, checked alike.
            ("/pathorb/seek", (int64(120),), ["done", "seek", 120]),
            ("/pathorb/seek", (double(7.4),), ["done", "seek", 7]),
            ("/pathorb/seek", (int64(2 ** 40),), ["fail", "seek", "must lie within the 32-bit range"]),
            ("/pathorb/seek", (double(-1e12),), ["fail", "seek", "must lie within the 32-bit range"]),
            ("/pathorb/rate", (double(2.5),), ["done", "rate", 2.5]),
            ("/pathorb/rate", (double(math.inf),), ["fail", "rate", "argument 1 must be a finite number"]),
            ("/pathorb/rate", (double(math.nan),), ["fail", "rate", "argument 1 must be a finite number"]),
            ("/pathorb/rate", (double(1e300),), ["fail", "rate", "argument 1 must be a finite number"]),
            ("/pathorb/subscribe", (int64(LIVE_SUBSCRIBER_PORT),), ["done", "subscribe", LIVE_SUBSCRIBER_PORT]),
            ("/pathorb/subscribe", (int64(2 ** 32 + 80),),
             ["fail", "subscribe", "the port must be a whole number from 1 to 65535"]),
            ("/pathorb/step", (int64(-3),), ["done", "step", 4]),
            # True and false where 1 and 0 are taken.
            ("/pathorb/view/overlay", (TRUE,), ["done", "view/overlay", 1]),
            ("/pathorb/view/overlay", (FALSE,), ["done", "view/overlay", 0]),
            ("/pathorb/view/overlay", (int64(1),), ["done", "view/overlay", 1]),
            ("/pathorb/watch", (FALSE,), ["done", "watch", 0]),
            ("/pathorb/seek", (TRUE,), ["fail", "seek", number + "true"]),
            # The rest are refused by name.
            ("/pathorb/seek", (("N", b""),), ["fail", "seek", number + "nil"]),
            ("/pathorb/seek", (("I", b""),), ["fail", "seek", number + "infinitum"]),
            ("/pathorb/seek", (("S", harness.osc_string("ten")),), ["fail", "seek", number + "symbol"]),
            ("/pathorb/seek", (("c", struct.pack(">i", 65)),), ["fail", "seek", number + "char"]),
            ("/pathorb/seek", (("b", struct.pack(">i", 3) + b"abc\0"),), ["fail", "seek", number + "blob"]),
            ("/pathorb/seek", (("t", struct.pack(">Q", 1)),), ["fail", "seek", number + "time tag"]),
            ("/pathorb/seek", (("m", b"\0\x90\x40\x7f"),), ["fail", "seek", number + "MIDI message"]),
            ("/pathorb/seek", (("r", b"\xff\0\0\xff"),), ["fail", "seek", number + "RGBA colour"]),
            ("/pathorb/direction", (("S", harness.osc_string("forward")),),
             ["fail", "direction", "argument 1 must be a string, got symbol"]),
            ("/pathorb/pause", (("N", b""),), ["fail", "pause", "expects no arguments, got 1"]),
            ("/pathorb/seek", (("x", b"\0\0\0\1"),), ["fail", "seek", "argument 1 has the unknown type tag 'x'"]),
        ]
        for index, (address, args, expected) in enumerate(cases):
            # Bare and bundled by turns.
            datagram = harness.osc_message(address, *args)
            reply = self.ask_raw(harness.osc_bundle(datagram) if index % 2 else datagram)
            self.assertEqual([reply[0].rsplit("/", 1)[1]] + reply[1], expected, "%s %r" % (address, args))
        # An argument cut short (bare: a bundle's element is a whole number of words).
        self.assertEqual(self.ask_raw(harness.osc_message("/pathorb/seek", ("i", b"\0\0"))),
                         ("/pathorb/fail", ["seek", "the arguments run past the end of the message"]))
        # Arguments without a type tag string, bare and in a bundle.
        untagged = harness.osc_string("/pathorb/seek") + struct.pack(">i", 5)
        for datagram in (untagged, harness.osc_bundle(untagged)):
            self.assertEqual(self.ask_raw(datagram), ("/pathorb/fail", ["seek", "the message has no type tag string"]))
        # A message without arguments needs no type tag string.
        self.peer.sock.sendto(harness.osc_string("/pathorb/ping"), ("127.0.0.1", harness.COMMAND_PORT))
        self.assertEqual(self.peer.wait_for("/pathorb/pong"), ("/pathorb/pong", []))

    def test_controller_messages_with_other_types_are_left_out_as_before(self):
        self.assertEqual(self.peer.ask("/pathorb/pause")[0], "/pathorb/done")
        # A Goto with a 64-bit row, and one with no type tags: neither moves the row.
        harness.send_datagram(harness.osc_bundle(harness.osc_message("localhost", "Goto", int64(9))))
        harness.send_datagram(harness.osc_bundle(harness.osc_string("localhost") + harness.osc_string("Goto")))
        harness.send_datagram(harness.osc_bundle(harness.osc_message("localhost", "Goto", 5)))
        self.assertEqual(self.peer.wait_until(lambda status: status["row"] != 0)["row"], 5)

    def test_a_sixty_kilobyte_bundle_is_answered_command_by_command(self):
        # Replies are few enough for the socket's buffer; the commands are long.
        self.peer.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 22)
        padding = "backward" + " " * 1000
        elements = []
        for row in range(58):
            elements.append(harness.osc_message("/pathorb/direction", padding))
            elements.append(harness.osc_message("/pathorb/seek", row))
        datagram = harness.osc_bundle(*elements)
        self.assertTrue(60000 <= len(datagram) <= LARGEST_DATAGRAM, len(datagram))
        self.peer.sock.sendto(datagram, ("127.0.0.1", harness.COMMAND_PORT))
        replies = [self.peer.take(lambda m: m[0] in ("/pathorb/done", "/pathorb/fail")) for _ in elements]
        expected = []
        for row in range(58):
            expected.append(("/pathorb/fail", ["direction", 'expects "forward" or "backward"']))
            expected.append(("/pathorb/done", ["seek", row]))
        self.assertEqual(replies, expected)
        # The largest bundle UDP carries (its length a multiple of four) is taken too.
        tail = harness.osc_message("/pathorb/seek", 3)
        filler = harness.osc_message("/pathorb/direction", "")
        spare = LARGEST_DATAGRAM // 4 * 4 - len(harness.osc_bundle(filler, tail))
        filler = harness.osc_message("/pathorb/direction", "x" * spare)
        largest = harness.osc_bundle(filler, tail)
        self.assertEqual(len(largest), LARGEST_DATAGRAM - 3)
        self.peer.sock.sendto(largest, ("127.0.0.1", harness.COMMAND_PORT))
        self.assertEqual(self.peer.take(lambda m: m[0] == "/pathorb/done"), ("/pathorb/done", ["seek", 3]))

    def test_controller_messages_keep_their_datagram_limit(self):
        replies = harness.udp_listener(harness.REPLY_PORT)
        self.addCleanup(replies.close)
        self.assertEqual(self.peer.ask("/pathorb/pause")[0], "/pathorb/done")
        # A Goto beside a long player command: the datagram is over the controller's
        # limit, so the Goto is not delivered while the player's command is.
        long_fail = harness.osc_message("/pathorb/direction", "x" * 5000)
        self.peer.sock.sendto(harness.osc_bundle(harness.osc_message("localhost", "Goto", 9), long_fail),
                              ("127.0.0.1", harness.COMMAND_PORT))
        self.assertEqual(self.peer.take(lambda m: m[0] == "/pathorb/fail")[1][0], "direction")
        self.assertEqual(self.peer.status()["row"], 0)
        harness.send_datagram(harness.osc_bundle(harness.osc_message("localhost", "Goto", 9)))
        self.assertEqual(self.peer.wait_until(lambda status: status["row"] != 0)["row"], 9)

    def test_row_is_reported_as_drawn(self):
        self.assertEqual(self.peer.ask("/pathorb/subscribe")[0], "/pathorb/done")
        self.assertEqual(self.peer.ask("/pathorb/pause")[0], "/pathorb/done")
        harness.send_datagram(harness.osc_bundle(harness.osc_message("localhost", "Goto", 1000)))
        self.assertEqual(self.peer.wait_for("/pathorb/row"), ("/pathorb/row", [1000 % ROWS]))
        self.assertEqual(self.peer.status()["row"], 1000 % ROWS)
        harness.send_datagram(harness.osc_bundle(harness.osc_message("localhost", "Goto", -3)))
        self.assertEqual(self.peer.wait_for("/pathorb/row"), ("/pathorb/row", [ROWS - 3]))

    def test_every_change_of_state_is_pushed(self):
        self.assertEqual(self.peer.ask("/pathorb/subscribe")[0], "/pathorb/done")
        self.assertEqual(self.peer.ask("/pathorb/play")[0], "/pathorb/done")
        self.assertEqual(self.peer.wait_for("/pathorb/state"), ("/pathorb/state", ["playing"]))
        commands = ["/pathorb/pause", "/pathorb/play", "/pathorb/pause", "/pathorb/ping"]
        self.peer.sock.sendto(harness.osc_bundle(*[harness.osc_message(c) for c in commands]),
                              ("127.0.0.1", harness.COMMAND_PORT))
        self.peer.wait_for("/pathorb/pong")
        self.peer.take(lambda m: m == ("/pathorb/done", ["pause", "paused"]))
        states = [args for address, args in self.peer.collect(0) if address == "/pathorb/state"]
        self.assertEqual(states, [["paused"], ["playing"], ["paused"]])

    def test_subscribers_whose_port_is_gone_are_dropped(self):
        live = player_peer.Peer(port=LIVE_SUBSCRIBER_PORT)
        self.addCleanup(live.close)
        self.assertEqual(self.peer.ask("/pathorb/subscribe", LIVE_SUBSCRIBER_PORT)[0], "/pathorb/done")
        # Short-lived subscribers: each subscribes from a port of its own and is gone.
        for _ in range(MOST_SUBSCRIBERS - 1):
            subprocess.run(["oscsend", "localhost", str(harness.COMMAND_PORT), "/pathorb/subscribe"],
                           check=True, timeout=player_peer.HANG_GUARD)
        for _ in range(3):
            gone = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            gone.bind(("127.0.0.1", 0))
            gone.sendto(harness.osc_message("/pathorb/subscribe"), ("127.0.0.1", harness.COMMAND_PORT))
            gone.close()
        # Pushes to the gone are refused, and each refusal drops its subscriber.
        deadline = time.monotonic() + player_peer.HANG_GUARD
        while True:
            self.assertEqual(self.peer.ask("/pathorb/toggle")[0], "/pathorb/done")
            subscribers = self.peer.status()["subscribers"]
            if subscribers == 1 or time.monotonic() > deadline:
                break
        self.assertEqual(subscribers, 1)
        self.assertEqual(self.peer.ask("/pathorb/subscribe"), ("/pathorb/done", ["subscribe", self.peer.port]))
        self.assertEqual(self.peer.status()["subscribers"], 2)
        # The live one is still pushed to.
        self.assertEqual(self.peer.ask("/pathorb/pause")[0], "/pathorb/done")
        self.assertEqual(self.peer.ask("/pathorb/seek", 123)[0], "/pathorb/done")
        self.assertEqual(live.take(lambda m: m == ("/pathorb/row", [123])), ("/pathorb/row", [123]))


class HelpNamesWhatIsSent(unittest.TestCase):
    def test_help_lists_every_address_the_program_sends(self):
        shown = subprocess.run([harness.program("pathorb"), "--help"], capture_output=True, text=True,
                               timeout=player_peer.HANG_GUARD, check=True).stdout
        section = shown.split("Replies and pushes", 1)
        self.assertEqual(len(section), 2, shown)
        listed = set(re.findall(r"^  (/pathorb/[a-z/-]+)", section[1].split("\n\n")[0], re.M))
        # Every /pathorb/ address written in the program's sources, but where a command
        # is added to the table, where a key's binding names the command it sends to the
        # program itself, a command's own name (kRateCommand: the command line sends it to
        # the program itself), and in comments.
        source = os.path.join(os.environ["SOURCE_DIR"], "pathorb")
        sent = set()
        for folder, _, files in os.walk(source):
            for name in files:
                if name.endswith((".cpp", ".h")):
                    with open(os.path.join(folder, name)) as f:
                        text = re.sub(r'table\.add\(\s*\{\s*"/pathorb/|//[^\n]*|k\w+Command = "/pathorb/', "", f.read())
                    text = re.sub(r'(table\.add\(\s*\{\s*\{[^;]*?)"/pathorb/', r"\1", text)
                    sent |= set(re.findall(r'"(/pathorb/[a-z][a-z/-]*)"', text))
        self.assertGreaterEqual(sent, {"/pathorb/done", "/pathorb/fail", "/pathorb/status", "/pathorb/pong",
                                       "/pathorb/namespace", "/pathorb/row", "/pathorb/state", "/pathorb/ended",
                                       "/pathorb/loading", "/pathorb/reloaded", "/pathorb/reload-failed"})
        self.assertEqual(listed, sent)


if __name__ == "__main__":
    unittest.main()
