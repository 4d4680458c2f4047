"""Cues on time and address patterns, over loopback with real clients: bundles tagged
ahead by liblo's Python binding and by node's osc package take effect at their tags and
never before (as the status seen before each tag and the cued times show), a tag gone
by runs at once and says so, a later bundle clears what waits, the controller's messages in a bundle tagged ahead act at
once, and patterns with each wildcard reach the player's commands. A bundle tagged ahead is kept
or refused whole (the count and byte bounds, blobs counted, a message that cannot run), as its sender learns at once.

Runs under tests/support/isolated --display: the ports and the X screen are this test's own.
"""
import json
import os
import socket
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import player_peer  # noqa: E402
from player_peer import harness  # noqa: E402

CLIENTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cue_clients")
NODE_MODULES = os.path.join(os.environ.get("SOURCE_DIR", ""), "tests", "node", "node_modules")
TEN_ROWS = "".join("%d,%d,0\n" % (row, row) for row in range(10))
NTP_TO_UNIX_SECONDS = 2208988800
TWO_32 = 4294967296.0


def liblo_python():
    """An interpreter that imports liblo (Debian's python3-liblo is for its own python3)."""
    for candidate in (sys.executable, "/usr/bin/python3"):
        try:
            subprocess.run([candidate, "-c", "import liblo"], check=True, capture_output=True)
            return candidate
        except (OSError, subprocess.CalledProcessError):
            continue
    return None


def ntp_now():
    return time.time() + NTP_TO_UNIX_SECONDS


def parse_reply(data):
    """(address, [args]) of a bare reply, time tags (t) as NTP's 64-bit count."""
    def read_string(offset):
        end = data.index(b"\0", offset)
        return data[offset:end].decode(), (end + 4) & ~3

    address, offset = read_string(0)
    tags, offset = read_string(offset)
    args = []
    for tag in tags[1:]:
        if tag == "s":
            text, offset = read_string(offset)
            args.append(text)
        else:
            form, size = {"i": (">i", 4), "f": (">f", 4), "t": (">Q", 8)}[tag]
            args.append(struct.unpack_from(form, data, offset)[0])
            offset += size
    return address, args


class RawSender:
    """A socket of its own that sends datagrams as they are given and reads the replies."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.settimeout(player_peer.HANG_GUARD)

    def send(self, datagram):
        self.sock.sendto(datagram, ("127.0.0.1", harness.COMMAND_PORT))

    def reply(self):
        return parse_reply(self.sock.recv(65536))

    def close(self):
        self.sock.close()


class Client:
    """A cue client process: the tags it sent, then its replies as they come."""

    def __init__(self, command, env=None):
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True, env=env)
        self.tags = json.loads(self.process.stdout.readline())["sent"]

    def replies(self):
        out, _ = self.process.communicate(timeout=player_peer.HANG_GUARD)
        return [json.loads(line) for line in out.splitlines()]

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class TenRowsLoaded:
    """A pathorb of its own with ten rows loaded, and a peer."""

    def setUp(self):
        self.folder = harness.temp_folder(self, {"ten.csv": TEN_ROWS})
        pathorb = player_peer.start_pathorb(self.folder.name)
        self.addCleanup(pathorb.stop)
        self.peer = player_peer.Peer()
        self.addCleanup(self.peer.close)
        self.assertEqual(self.peer.ask("/pathorb/load", "ten.csv")[0], "/pathorb/done")


class CuesOverUdp(TenRowsLoaded, unittest.TestCase):
    def start_client(self, command, env=None):
        client = Client(command, env)
        self.addCleanup(client.stop)
        return client

    def raw_sender(self):
        sender = RawSender()
        self.addCleanup(sender.close)
        return sender

    def watch_until(self, tags, effects):
        """Asks for status until the last tag has passed and its effect shows; every status
        that arrived before a tag must not show that tag's effect (effects[i](status)), and
        counts each cue not yet due."""
        self.peer.wait_until(lambda s: s["cues"] == len(tags) or ntp_now() > min(tags))
        seen = []
        while True:
            status = self.peer.status()
            received = ntp_now()
            for tag, effect in zip(tags, effects):
                if received < tag:
                    self.assertFalse(effect(status), "effect before its tag: %r" % (status,))
            self.assertGreaterEqual(status["cues"], sum(received < tag for tag in tags))
            seen.append(received < min(tags))
            if received > max(tags) and effects[-1](status):
                break
            self.assertLess(received, max(tags) + player_peer.HANG_GUARD, "the cue never ran")
            time.sleep(0.01)
        self.assertTrue(seen[0], "no status seen before the first tag: the test says nothing")
        self.assertEqual(status["cues"], 0)

    def check_cued(self, replies, tags, rows):
        """Each cue's /pathorb/cued (its tag as sent, applied at or after it) then its done."""
        self.assertEqual([reply[0] for reply in replies],
                         ["/pathorb/cued", "/pathorb/done"] * len(tags), replies)
        for index, (tag, row) in enumerate(zip(tags, rows)):
            cued, done = replies[2 * index], replies[2 * index + 1]
            # NTP seconds as floats: rounding keeps their order, so "not before" holds as well.
            word, cued_tag, applied = cued[1]
            self.assertEqual(word, "seek")
            self.assertAlmostEqual(cued_tag, tag, delta=1e-6)
            self.assertGreaterEqual(applied, cued_tag, "applied before its tag")
            self.assertEqual(done[1], ["seek", row])

    def cue_two_seeks(self, command, env=None):
        # Tagged 0.5 s and 1.5 s ahead: row 7 at the first, row 3 at the second.
        client = self.start_client(command + ["4", "0.5:/pathorb/seek:7", "1.5:/pathorb/seek:3"], env)
        self.watch_until(client.tags, [lambda s: s["row"] != 0, lambda s: s["row"] == 3])
        self.check_cued(client.replies(), client.tags, [7, 3])

    def test_liblo_bundles_take_effect_at_their_tags(self):
        python = liblo_python()
        self.assertIsNotNone(python, "python3-liblo is not installed (scripts/deps)")
        self.cue_two_seeks([python, os.path.join(CLIENTS, "liblo_cue.py"), str(harness.COMMAND_PORT)])

    def test_node_osc_bundles_take_effect_at_their_tags(self):
        env = dict(os.environ, NODE_PATH=NODE_MODULES)
        self.assertTrue(os.path.isdir(os.path.join(NODE_MODULES, "osc")), "npm install in tests/node (scripts/deps)")
        self.cue_two_seeks(["node", os.path.join(CLIENTS, "node_cue.js"), str(harness.COMMAND_PORT)], env)

    def test_the_example_cues_a_start(self):
        python = liblo_python()
        self.assertIsNotNone(python, "python3-liblo is not installed (scripts/deps)")
        example = os.path.join(os.environ["SOURCE_DIR"], "examples", "cue_start.py")
        self.assertEqual(self.peer.ask("/pathorb/seek", 5), ("/pathorb/done", ["seek", 5]))
        done = subprocess.run([python, example, "--in", "0.5", "127.0.0.1:%d" % harness.COMMAND_PORT],
                              capture_output=True, text=True, timeout=player_peer.HANG_GUARD)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        lines = [line.split(": ", 1)[-1] for line in done.stdout.splitlines()]
        self.assertTrue(lines[0].startswith("cued for "), lines)
        self.assertEqual([line.split(" ran ")[0] for line in lines[1:]], ["seek", "/pathorb/done seek 0", "play",
                                                                         "/pathorb/done play playing"])
        self.assertEqual(self.peer.status()["state"], "playing")

    def test_a_later_bundle_clears_the_waiting_cues(self):
        tag = ntp_now() + 1.0
        sender = self.raw_sender()
        sender.send(harness.osc_bundle(harness.osc_message("/pathorb/seek", 5), time_tag=int(tag * TWO_32)))
        self.peer.wait_until(lambda s: s["cues"] == 1)
        self.assertEqual(self.peer.ask("/pathorb/cues/clear"), ("/pathorb/done", ["cues/clear", 1]))
        # Past the tag, nothing ran and nothing came: a reply of the cue's frame would be
        # there before the status of a later one.
        status = self.peer.status()
        while ntp_now() < tag + 0.1:
            status = self.peer.status()
        self.assertEqual((status["row"], status["cues"]), (0, 0))
        sender.sock.settimeout(0)
        self.assertRaises(BlockingIOError, sender.sock.recv, 65536)

    def test_passed_and_immediate_tags_run_at_once(self):
        sender = self.raw_sender()
        # "Immediately": the replies of today, nothing more.
        sender.send(harness.osc_bundle(harness.osc_message("/pathorb/seek", 2)))
        self.assertEqual(sender.reply(), ("/pathorb/done", ["seek", 2]))
        # A tag gone by: at once, and the sender learns when.
        passed = int((ntp_now() - 10.0) * TWO_32)
        sender.send(harness.osc_bundle(harness.osc_message("/pathorb/seek", 4), time_tag=passed))
        address, (word, tag, applied) = sender.reply()
        self.assertEqual((address, word, tag), ("/pathorb/cued", "seek", passed))
        # The time of the frame that took it: about 10 s after the tag (a frame may begin
        # a little before the datagram it takes arrives).
        self.assertGreater(applied, passed + int(9.0 * TWO_32))
        self.assertEqual(sender.reply(), ("/pathorb/done", ["seek", 4]))
        self.assertEqual(self.peer.status()["cues"], 0)

    def test_the_controllers_messages_act_on_arrival_whatever_the_tag(self):
        # One bundle tagged ahead: the controller's fps command now, the player's rate at the tag.
        tag = int((ntp_now() + 1.0) * TWO_32)
        sender = self.raw_sender()
        sender.send(harness.osc_bundle(harness.osc_message("localhost", "fps", 50.0),
                                       harness.osc_message("/pathorb/rate", 20.0), time_tag=tag))
        status = self.peer.wait_until(lambda s: s["rate"] == 50.0)
        if ntp_now() * TWO_32 < tag:
            self.assertEqual(status["cues"], 1)
        cued = sender.reply()
        self.assertEqual((cued[0], cued[1][:2]), ("/pathorb/cued", ["rate", tag]))
        self.assertGreaterEqual(cued[1][2], tag)
        self.assertEqual(sender.reply(), ("/pathorb/done", ["rate", 20.0]))
        self.assertEqual(self.peer.status()["rate"], 20.0)

    def test_patterns_with_each_wildcard_reach_the_players_commands(self):
        cases = [
            ("/*/ping", [("/pathorb/pong", [])]),
            ("/pathorb/p?ng", [("/pathorb/pong", [])]),
            ("/pathorb/[p]ing", [("/pathorb/pong", [])]),
            ("/pathorb/[!a-o]ing", [("/pathorb/pong", [])]),
            ("/pathorb/{pause,play}", [("/pathorb/done", ["play", "playing"]), ("/pathorb/done", ["pause", "paused"])]),
            ("/pathorb/{nothing", [("/pathorb/fail", ["{nothing", "malformed address pattern /pathorb/{nothing: "
                                                                  "\"{\" at 9 is not closed"])]),
            ("/pathorb/nothing*", [("/pathorb/fail", ["nothing*", "unknown address /pathorb/nothing*"])]),
        ]
        for address, expected in cases:
            with self.subTest(address=address):
                self.peer.send_bare(address)
                got = [self.peer.take(lambda m: m[0] != "/pathorb/state") for _ in expected]
                self.assertEqual(got, expected)
        self.assertEqual(self.peer.status()["state"], "paused")
        # Taken as the player's own messages are: with a double, or refused with a string.
        self.peer.send_bare("/*/seek", ("d", struct.pack(">d", 2.0)))
        self.assertEqual(self.peer.take(lambda m: m[0] != "/pathorb/state"), ("/pathorb/done", ["seek", 2]))
        self.peer.send_bare("/*/seek", ("s", harness.osc_string("two")))
        self.assertEqual(self.peer.take(lambda m: m[0] != "/pathorb/state")[0], "/pathorb/fail")



FAR_AHEAD_SECONDS = 600.0  # cues that must not come due while the test runs


class CueBundlesOverUdp(TenRowsLoaded, unittest.TestCase):
    """What the queue keeps of bundles tagged ahead, as their sender learns it: a bundle is
    kept or refused whole (the count bound, the byte bound, a message that cannot run), and
    a blob counts its bytes."""

    def setUp(self):
        super().setUp()
        self.tag = int((ntp_now() + FAR_AHEAD_SECONDS) * TWO_32)

    def send_cued(self, *messages):
        """One bundle tagged far ahead, then a bare ping: the replies the bundle drew, up to
        the pong (none when it was kept)."""
        self.peer.sock.sendto(harness.osc_bundle(*messages, time_tag=self.tag), ("127.0.0.1", harness.COMMAND_PORT))
        self.peer.send_bare("/pathorb/ping")
        replies = []
        while True:
            reply = self.peer.take(lambda m: m[0] != "/pathorb/state")
            if reply[0] == "/pathorb/pong":
                return replies
            replies.append(reply)

    def test_a_blob_counts_its_bytes(self):
        blob = harness.osc_message("/pathorb/append/blob", 3, ("b", struct.pack(">i", 60000) + bytes(60000)))
        kept = 0
        while True:
            replies = self.send_cued(blob)
            if replies:
                break
            kept += 1
            self.assertLess(kept, 100, "60 KB cues kept past 4 MiB")
        self.assertEqual(replies, [("/pathorb/fail", ["append/blob", "waiting cues would hold more than 4194304 bytes"])])
        self.assertEqual(kept, 69)  # 4 MiB / (60 KB and the cue's keeping)
        self.assertEqual(self.peer.status()["cues"], kept)

    def test_a_bundle_beyond_the_count_is_refused_whole(self):
        self.assertEqual(self.send_cued(*[harness.osc_message("/pathorb/ping")] * 1023), [])
        show_cue = [harness.osc_message("/pathorb/seek", 0), harness.osc_message("/pathorb/play"),
                    harness.osc_message("/pathorb/rate", 5.0)]
        self.assertEqual(self.send_cued(*show_cue),
                         [("/pathorb/fail", [word, "too many waiting cues (1024)"]) for word in ("seek", "play", "rate")])
        self.assertEqual(self.peer.status()["cues"], 1023)
        self.assertEqual(self.send_cued(harness.osc_message("/pathorb/ping")), [], "one more still fits")

    def test_a_bundle_with_a_message_that_cannot_run_is_refused_whole_on_arrival(self):
        refused = "refused with its bundle: a message of it cannot run"
        cases = [
            ("/pathorb/{play", (), [["{play", 'malformed address pattern /pathorb/{play: "{" at 9 is not closed']]),
            ("/pathorb/nothing", (), [["nothing", "unknown address /pathorb/nothing"]]),
            ("/pathorb/seek", ("five",), [["seek", "argument 1 must be a number, got string"]]),
            # A pattern reaches two commands: play could run, seek could not.
            ("/pathorb/{play,seek}", (), [["play", refused], ["seek", "expects a number, got 0"]]),
        ]
        for address, args, fails in cases:
            with self.subTest(address=address):
                replies = self.send_cued(harness.osc_message("/pathorb/seek", 5), harness.osc_message(address, *args))
                self.assertEqual(replies, [("/pathorb/fail", ["seek", refused])] +
                                 [("/pathorb/fail", fail) for fail in fails])
                self.assertEqual(self.peer.status()["cues"], 0)


if __name__ == "__main__":
    unittest.main()
