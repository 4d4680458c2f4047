"""Hostile datagrams at the real programs: thousands of random and damaged datagrams
and crafted ones (cut bundles, element sizes beyond the datagram or negative, strings
without terminators, bad type tags, bundles nested a thousand deep, datagrams of 4098
and 65,000 bytes). Afterwards each program must be alive and still do its work: the
visualizer answers a file command, the controller prompts for S on a Done reply and
sends the Start command. Damaged messages of the player's namespace are each answered
with one fail reply, or not at all when nothing in them can be read.

The random datagrams come from a fixed seed (ROBUST_SEED overrides it), so that a
failure can be replayed. They go out in batches, each once the program has taken the
one before off its socket, so that the kernel drops none of them.
"""
import os
import random
import socket
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import robust_support as support  # noqa: E402
from robust_support import harness  # noqa: E402

SEED = int(os.environ.get("ROBUST_SEED", "20240517"))
# Datagrams of random bytes, and valid commands with random damage.
RANDOM_DATAGRAMS = 3000
MUTATED_DATAGRAMS = 3000
# Datagrams sent before waiting for the program to take them off its socket.
BATCH = 100
# Datagrams longer than this go alone: a few of them fill a socket's receive buffer.
LARGE_DATAGRAM = 1024
# Longest random datagram: a few times the programs' own.
RANDOM_LENGTH = 600
# Largest UDP datagram on loopback is 65,507 bytes.
HUGE_DATAGRAM = 65000

msg = harness.osc_message
bundle = harness.osc_bundle
string = harness.osc_string


def be32(value):
    return struct.pack(">I", value & 0xFFFFFFFF)


def valid_commands():
    """Datagrams as the controller and visualizer send them."""
    return [bundle(msg("localhost", "file", "3dpoints.csv", 30.0)), bundle(msg("localhost", "Start")),
            bundle(msg("localhost", "Goto", 5)), bundle(msg("localhost", "fps", 12.0)),
            bundle(msg("localhost", "Done"))]


def nested(element, depth):
    for _ in range(depth):
        element = bundle(element)
    return element


def crafted():
    """(what, datagram) pairs, each damaged in one way the listener must survive."""
    goto = msg("localhost", "Goto", 5)
    header = bundle()
    cases = []
    for command in valid_commands():
        cases += [("cut at %d" % n, command[:n]) for n in range(len(command))]
    cases += [
        ("element size beyond the datagram", header + be32(400) + goto),
        ("element size -4", header + be32(-4) + goto),
        ("element size -1", header + be32(-1) + goto),
        ("element size INT_MIN", header + be32(-2 ** 31) + goto),
        ("element size 0", header + be32(0)),
        ("element size not a multiple of four", header + be32(27) + goto),
        ("nested element size beyond its parent", header + be32(28) + header + be32(400) + goto[:8]),
        ("address without terminator", b"a" * 64),
        ("type tags without terminator", string("localhost") + b",sss"),
        ("string argument without terminator", string("localhost") + string(",s") + b"Star"),
        ("more tags than arguments", string("localhost") + string(",sif") + string("Goto")),
        ("type tags without comma", string("localhost") + string("si") + string("Goto") + be32(5)),
        ("unknown tags", bundle(msg("localhost", ("h", be32(0) + be32(1)), ("d", b"\0" * 8), ("Q", b""), ("[", b"")))),
        ("blob with negative size", string("x") + string(",b") + be32(-16)),
        ("blob behind a padded address", bundle(b"a\0bcxyz\0" + string(",bb") + be32(0x7FFFFFF0))),
        ("blob size read at the end", b"a\0bcxyz\0" + string(",sb") + string("x")),
        ("1000 levels of nested bundles", nested(msg("localhost", "Start"), 1000)),
        ("4098 bytes of zeros", bytes(4098)),
        ("4098 bytes of 0xff", b"\xff" * 4098),
        ("4098 bytes starting like a bundle", bundle() + b"\x7f" * (4098 - 16)),
        ("65,000 bytes of zeros", bytes(HUGE_DATAGRAM)),
        ("65,000-byte bundle", bundle(msg("localhost", "file", "n" * (HUGE_DATAGRAM - 80), 30.0))),
    ]
    return cases


def mutated(rng, datagram):
    """datagram with one to four random changes of the kinds that break parsers."""
    data = bytearray(datagram)
    for _ in range(rng.randint(1, 4)):
        kind = rng.randrange(6)
        if kind == 0 and data:
            data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
        elif kind == 1 and data:
            data[rng.randrange(len(data))] = rng.randrange(256)
        elif kind == 2 and len(data) >= 4:
            at = rng.randrange(len(data) - 3) & ~3
            data[at:at + 4] = be32(rng.choice([0, -1, -4, 2 ** 31 - 1, -2 ** 31, len(data), 4096, 65536]))
        elif kind == 3:
            del data[rng.randrange(len(data) + 1):]
        elif kind == 4 and data:
            start = rng.randrange(len(data))
            data[start:start] = data[start:start + rng.randint(1, 16)]
        else:
            data[rng.randrange(len(data) + 1):0] = rng.choice([b"b", b"h", b"\0", b",", b"#bundle\0", b"\xff\xff\xff\xfc"])
    return bytes(data)


def hostile_datagrams(rng):
    for _, datagram in crafted():
        yield datagram
    for _ in range(RANDOM_DATAGRAMS):
        yield rng.randbytes(rng.randint(0, RANDOM_LENGTH))
    commands = valid_commands()
    for _ in range(MUTATED_DATAGRAMS):
        yield mutated(rng, rng.choice(commands))


def send_in_batches(datagrams, port):
    """Sends every datagram to port, a batch at a time and a large one on its own;
    returns how many went out."""
    sent = 0
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        for datagram in datagrams:
            if len(datagram) > LARGE_DATAGRAM:
                support.wait_until_socket_drained(port)
            sock.sendto(datagram, ("127.0.0.1", port))
            sent += 1
            if sent % BATCH == 0 or len(datagram) > LARGE_DATAGRAM:
                support.wait_until_socket_drained(port)
    return sent


class VisualizerUnderHostileDatagrams(unittest.TestCase):
    def setUp(self):
        self.visualizer = support.Visualizer()
        self.addCleanup(self.visualizer.cleanup)

    def test_hostile_datagrams_leave_the_visualizer_answering(self):
        rng = random.Random(SEED)
        # Deep but legal: a file command 200 bundles down (4,000 bytes) is a command;
        # the largest datagram delivered (4096 bytes) too; 4100 bytes are not delivered.
        deep_command = nested(msg("127.0.0.2", "file", "3dpoints.csv", 30.0), 200)
        largest = bundle(msg("127.0.0.3", "file", "n" * 4043, 30.0))
        too_long = bundle(msg("127.0.0.4", "file", "n" * 4044, 30.0))
        self.assertLessEqual(len(deep_command), 4098)
        self.assertEqual((len(largest), len(too_long)), (4096, 4100))

        drops_before = support.udp_counter("RcvbufErrors")
        sent = send_in_batches(list(hostile_datagrams(rng)) + [deep_command, largest, too_long],
                               harness.COMMAND_PORT)
        caught = self.visualizer.replies_through("127.0.0.1")
        drops = support.udp_counter("RcvbufErrors") - drops_before
        print("seed %d: %d datagrams sent, %d kernel drops, %d replies" % (SEED, sent, drops, len(caught)))

        self.assertTrue(self.visualizer.process.alive())
        self.assertIsNone(self.visualizer.sanitizer_report())
        # Whatever the damaged datagrams did, the visualizer answered nothing but Done
        # replies, and it took every legal file command among them.
        for reply in caught:
            self.assertEqual(harness.parse_single_message_bundle(reply)[1], ["Done"], reply)
        self.assertIn(harness.done_reply("127.0.0.2"), caught)
        self.assertIn(harness.done_reply("127.0.0.3"), caught)
        self.assertNotIn(harness.done_reply("127.0.0.4"), caught)
        self.assertEqual(drops, 0, "the kernel dropped datagrams: not all of them reached the visualizer")


def crafted_player_messages():
    """(what, datagram, answered) for damaged /pathorb/ messages: answered when the
    visualizer can read the address, and so name the command it refuses."""
    seek = msg("/pathorb/seek", ("h", be32(0) + be32(3)))
    cases = [("cut at %d" % n, seek[:n], n >= 16) for n in range(len(seek))]
    cases += [("bundled cut at %d" % n, bundle(seek[:n]), True) for n in range(16, len(seek), 4)]
    cases += [
        ("address without terminator", b"/pathorb/" + b"s" * 55, False),
        ("type tags without terminator", string("/pathorb/seek") + b",iii", True),
        ("type tags without comma", string("/pathorb/seek") + string("i") + be32(5), True),
        ("blob with negative size", string("/pathorb/seek") + string(",b") + be32(-16), True),
        ("blob far beyond the message", bundle(string("/pathorb/seek") + string(",bi") + be32(0x7FFFFFF0)), True),
        ("symbol without terminator", string("/pathorb/loop") + string(",S") + b"once", True),
        ("unknown tag before an int", string("/pathorb/seek") + string(",Qi") + be32(1), True),
        ("every OSC type at once", msg("/pathorb/seek", ("NITFhdtcmrS[]", b"\0" * 44 + string("s"))), True),
        ("65,000-byte player bundle", bundle(msg("/pathorb/direction", "x" * (HUGE_DATAGRAM - 60))), True),
    ]
    return cases


class VisualizerAnswersHostilePlayerMessages(unittest.TestCase):
    def test_each_damaged_player_message_gets_one_fail_or_nothing(self):
        visualizer = support.Visualizer()
        self.addCleanup(visualizer.cleanup)
        peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(peer.close)
        peer.bind(("127.0.0.1", 0))
        peer.settimeout(support.HANG_GUARD)
        for what, datagram, answered in crafted_player_messages():
            peer.sendto(datagram, ("127.0.0.1", harness.COMMAND_PORT))
            peer.sendto(msg("/pathorb/ping"), ("127.0.0.1", harness.COMMAND_PORT))
            replies = []
            while True:
                reply = harness.parse_osc_message(peer.recv(65536))
                if reply[0] == "/pathorb/pong":
                    break
                replies.append(reply)
            self.assertEqual(len(replies), 1 if answered else 0, "%s: %r" % (what, replies))
            if answered:
                self.assertEqual(replies[0][0], "/pathorb/fail", what)
        self.assertTrue(visualizer.process.alive())
        self.assertIsNone(visualizer.sanitizer_report())


class ControllerUnderHostileDatagrams(unittest.TestCase):
    def test_hostile_datagrams_leave_the_controller_prompting_and_sending(self):
        commands = harness.udp_listener(harness.COMMAND_PORT)
        self.addCleanup(commands.close)
        cuebox = harness.Running([harness.program("cuebox")], stdin=subprocess.PIPE)
        self.addCleanup(cuebox.stop)
        self.addCleanup(cuebox.process.stdin.close)
        cuebox.process.stdin.write(b"c\n3dpoints.csv\n30\n")
        cuebox.process.stdin.flush()
        cuebox.wait_for_output("Sending Message and preparing for Animation..", timeout=support.HANG_GUARD)
        harness.wait_for_port(harness.REPLY_PORT, timeout=support.HANG_GUARD, process=cuebox)
        file_sent = [harness.next_datagram(commands, support.HANG_GUARD)] + harness.pending_datagrams(commands)

        # Damaged datagrams only: a legal one-argument message would ask for S here.
        rng = random.Random(SEED + 1)
        damaged = [d for _, d in crafted()] + [rng.randbytes(rng.randint(0, RANDOM_LENGTH))
                                               for _ in range(RANDOM_DATAGRAMS)]
        send_in_batches(damaged, harness.REPLY_PORT)
        self.assertNotIn("Enter S", cuebox.stdout())

        harness.send_datagram(harness.done_reply("localhost"), harness.REPLY_PORT)
        cuebox.wait_for_output("Enter S to start animation..", timeout=support.HANG_GUARD)
        cuebox.process.stdin.write(b"S\n")
        cuebox.process.stdin.flush()
        cuebox.wait_for_output("Sending Message and starting Animation..", timeout=support.HANG_GUARD)
        start_sent = [harness.next_datagram(commands, support.HANG_GUARD)] + harness.pending_datagrams(commands)

        self.assertTrue(cuebox.alive())
        self.assertEqual([harness.parse_single_message_bundle(d) for d in file_sent],
                         [("localhost", ["file", "3dpoints.csv", 30.0])])
        self.assertEqual([harness.parse_single_message_bundle(d) for d in start_sent], [("localhost", ["Start"])])
        # Replies are handled in arrival order: no damaged one before the Done reply asked for S.
        self.assertEqual(cuebox.stdout().count("Enter S to start animation.."), 1, cuebox.stdout())


if __name__ == "__main__":
    unittest.main()
