"""What bounds the player's replies, seen from outside.

Beyond loopback a UDP source can be forged, so that replies land on whoever the forger
names: there the replies to one datagram come to at most 8 times its bytes, and the
replies to one host to at most a set rate; the first reply either bound cuts is replaced
by one fail reply saying so. Loopback senders get every reply, and the core's Done reply
is the same wherever its file command came from.

Everywhere, every /pathorb/ message is answered: a reply that would not fit in one
datagram has its quoted text cut (ending in "..."), and every string is valid UTF-8, the
bytes that are not written as \\xNN.

Runs under tests/support/isolated --display; a sender beyond loopback is a socket on an
address put on this namespace's loopback device. Waits are on replies; their bounds only
keep a broken run from hanging.
"""
import os
import select
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import player_peer  # noqa: E402
from player_peer import harness  # noqa: E402

# Reserved for documentation; stands for a tablet on the stage.
STAGE_HOST = "192.0.2.7"
# What a datagram's replies may come to, in times its bytes, and what one host's replies
# may come to in a second (and at once), beyond loopback.
REPLY_BYTES_PER_DATAGRAM_BYTE = 8
REPLY_BYTES_PER_SECOND = 65536
# The largest reply: the player's send buffer.
LARGEST_REPLY = 16384
CUT_NOTICE = "replies cut: "


def raw_string(data):
    """An OSC string of raw bytes, whatever they are."""
    data += b"\0"
    return ("s", data + b"\0" * (-len(data) % 4))


def pattern_bundle(size):
    """A bundle as near size bytes as /pathorb/* elements fill it."""
    element = harness.osc_message("/pathorb/*")
    count = (size - 16) // (4 + len(element))
    return harness.osc_bundle(*[element] * count)


class Tablet:
    """A peer on the stage address: sends from there and reads what comes back raw."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((STAGE_HOST, 0))

    def close(self):
        self.sock.close()

    def send(self, datagram):
        self.sock.sendto(datagram, (STAGE_HOST, harness.COMMAND_PORT))


class Player(unittest.TestCase):
    """pathorb started with args in a folder of its own, and a peer on loopback."""

    def start(self, *args):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.pathorb = player_peer.start_pathorb(self.folder, *args)
        self.addCleanup(self.pathorb.stop)
        self.peer = player_peer.Peer()
        self.addCleanup(self.peer.close)


class BeyondLoopback(Player):
    def setUp(self):
        subprocess.run(["ip", "addr", "add", STAGE_HOST + "/32", "dev", "lo"], check=True)
        self.addCleanup(subprocess.run, ["ip", "addr", "del", STAGE_HOST + "/32", "dev", "lo"], check=True)
        self.start("--listen", "0.0.0.0")
        self.tablet = Tablet()
        self.addCleanup(self.tablet.close)

    def replies_to_tablet(self, *datagrams):
        """Sends each datagram from the tablet, then a ping from loopback; gives every
        datagram the tablet got before the pong (the player answers in arrival order)."""
        started = time.monotonic()
        for datagram in datagrams:
            self.tablet.send(datagram)
        self.peer.send("/pathorb/ping")
        caught = []
        ponged = False
        deadline = time.monotonic() + player_peer.HANG_GUARD
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.tablet.sock, self.peer.sock], [], [], 0 if ponged else 1.0)
            if self.tablet.sock in ready:
                caught.append(self.tablet.sock.recv(65536))
            elif ponged:
                return caught, time.monotonic() - started
            if self.peer.sock in ready:
                ponged = ponged or harness.parse_osc_message(self.peer.sock.recv(65536))[0] == "/pathorb/pong"
        raise AssertionError("no pong to the ping behind the tablet's datagrams")

    def assert_cut_once(self, replies):
        parsed = [harness.parse_osc_message(reply) for reply in replies]
        notices = [args for address, args in parsed if address == "/pathorb/fail" and args[1].startswith(CUT_NOTICE)]
        self.assertEqual(len(notices), 1, parsed[-3:])
        self.assertEqual(parsed[-1], ("/pathorb/fail", notices[0]), "the notice comes last")
        return notices[0]

    def test_a_datagram_from_beyond_loopback_brings_at_most_eight_times_its_bytes(self):
        for datagram in (harness.osc_message("/pathorb/*"), harness.osc_bundle(*[harness.osc_message("/pathorb/*")] * 40)):
            with self.subTest(size=len(datagram)):
                replies, _ = self.replies_to_tablet(datagram)
                self.assertLessEqual(sum(map(len, replies)), REPLY_BYTES_PER_DATAGRAM_BYTE * len(datagram))
                word, reason = self.assert_cut_once(replies)
                self.assertEqual(reason, "replies cut: over 8 times the datagram's %d bytes" % len(datagram))
        # Room for the notice is kept: what fits beside it goes out before it.
        self.assertGreater(len(replies), 1)

    def test_a_hosts_replies_come_at_a_bounded_rate(self):
        # The first alone may bring 8 times its 65,496 bytes; the rate bounds them all.
        datagrams = [pattern_bundle(65496)] + [pattern_bundle(8192)] * 4
        self.assertEqual(len(datagrams[0]), 65496)
        replies, elapsed = self.replies_to_tablet(*datagrams)
        total = sum(map(len, replies))
        self.assertLessEqual(total, REPLY_BYTES_PER_SECOND * (1 + elapsed))
        self.assertGreater(total, REPLY_BYTES_PER_SECOND // 2, "the bucket starts full")
        parsed = [harness.parse_osc_message(reply) for reply in replies]
        notices = [args[1] for address, args in parsed if address == "/pathorb/fail" and args[1].startswith(CUT_NOTICE)]
        self.assertEqual(notices[0], "replies cut: over 65536 bytes a second")
        self.assertLessEqual(len(notices), len(datagrams), "at most one notice a datagram")

    def test_loopback_senders_get_every_reply(self):
        self.peer.send_bare("/pathorb/*")
        self.peer.send("/pathorb/ping")
        self.peer.wait_for("/pathorb/pong")
        replies = self.peer.held
        self.assertGreater(sum(len(harness.osc_message(address, *args)) for address, args in replies),
                           REPLY_BYTES_PER_DATAGRAM_BYTE * 16)
        self.assertFalse([args for address, args in replies if address == "/pathorb/fail" and
                          args[1].startswith(CUT_NOTICE)])

    def test_the_core_done_reply_stays_as_it_was(self):
        done = harness.udp_listener(harness.REPLY_PORT)
        self.addCleanup(done.close)
        elements = [harness.osc_message("/pathorb/*")] * 40 + [harness.osc_message("localhost", "file", "3dpoints.csv", 30.0)]
        replies, _ = self.replies_to_tablet(harness.osc_bundle(*elements))
        self.assert_cut_once(replies)
        self.assertEqual(harness.next_datagram(done), harness.done_reply("localhost"))


class Everywhere(Player):
    def setUp(self):
        self.start()

    def test_every_message_is_answered_its_quoted_text_cut_to_fit(self):
        long_name = "n" * 20000
        words = "{" + ",".join("w%d" % index for index in range(3000)) + "}"
        cases = [
            ("/pathorb/" + "x" * 16000, (), "unknown address /pathorb/xxx"),
            ("/pathorb/load", (long_name,), long_name[:100]),
            ("/pathorb/" + words, (), "malformed address pattern /pathorb/{w0,w1,"),
        ]
        for address, args, begins in cases:
            with self.subTest(address=address[:30]):
                self.peer.send_bare(address, *args)
                self.peer.sock.settimeout(player_peer.HANG_GUARD)
                datagram = self.peer.sock.recv(65536)
                self.assertLessEqual(len(datagram), LARGEST_REPLY)
                reply, (word, reason) = harness.parse_osc_message(datagram)
                self.assertEqual(reply, "/pathorb/fail")
                self.assertTrue(reason.startswith(begins), reason[:120])
                self.assertTrue(reason.endswith("..."), reason[-40:])

    def test_every_string_sent_is_valid_utf8(self):
        latin1 = b"caf\xe9.csv"
        with open(os.path.join(self.folder.encode(), latin1), "w") as f:
            f.write("1,2,3\n4,5,6\n")
        cases = [
            (harness.osc_message("/pathorb/load", raw_string(latin1)),
             ("/pathorb/done", ["load", 2, 0])),
            (harness.osc_message("/pathorb/load", raw_string(b"missing-\xff.csv")), None),
            (harness.osc_message("/pathorb/ping").replace(b"ping", b"p\xc3\x28g"), None),
        ]
        for datagram, expected in cases:
            with self.subTest(datagram=datagram):
                self.peer.sock.sendto(datagram, ("127.0.0.1", harness.COMMAND_PORT))
                reply = self.peer.take(lambda message: message[0] in ("/pathorb/done", "/pathorb/fail"))
                if expected:
                    self.assertEqual(reply, expected)
                else:
                    self.assertEqual(reply[0], "/pathorb/fail")
                    self.assertRegex(reply[1][1], r"\\x(ff|c3)")
        # The file name as status quotes it; valid UTF-8 is written as it is.
        self.assertEqual(self.peer.status()["file"], "caf\\xe9.csv")
        address, (word, reason) = self.peer.ask("/pathorb/load", "café.csv")
        self.assertEqual((address, word), ("/pathorb/fail", "load"))
        self.assertTrue(reason.startswith("café.csv: cannot be opened: No such file or directory"), reason)


if __name__ == "__main__":
    unittest.main()
