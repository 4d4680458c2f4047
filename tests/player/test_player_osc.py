"""The player's namespace seen from outside: real datagrams on loopback to the real
pathorb, replies read on the sender's own port, pushes on subscribers' ports, and
liblo's oscsend and oscdump as an independent peer.

Runs under tests/support/isolated --display. Nothing here is timed: waits are on
replies and pushes, and their bounds only keep a broken run from hanging.
"""
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import player_peer  # noqa: E402
from player_peer import harness  # noqa: E402

ROWS = 400
NAN = float("nan")
INF = float("inf")
# Ports of this test's own network namespace.
DUMP_PORT = 9500
SECOND_SUBSCRIBER_PORT = 9501
# Row pushes looked at for their order and rate: a second and a half's worth at most.
PUSHES_OBSERVED = 45


def path_text(rows):
    """A header, semicolons and CRLF, as spreadsheets write them."""
    lines = ["x;y;z"] + ["%d;%d;%d" % (row, row % 7, row % 5) for row in range(rows)]
    return "\r\n".join(lines) + "\r\n"


class PlayerOverUdp(unittest.TestCase):
    def setUp(self):
        self.folder = harness.temp_folder(self, {"path.csv": path_text(ROWS)})
        self.pathorb = player_peer.start_pathorb(self.folder.name)
        self.addCleanup(self.pathorb.stop)
        harness.wait_for_port(harness.COMMAND_PORT)
        self.peer = player_peer.Peer()
        self.addCleanup(self.peer.close)

    def write(self, name, text):
        harness.write_text(self.folder.name, name, text)

    def assert_done(self, address, *args, values=None):
        reply = self.peer.ask(address, *args)
        word = address[len("/pathorb/"):]
        self.assertEqual(reply[0], "/pathorb/done", "%s %r: %r" % (address, args, reply))
        self.assertEqual(reply[1][0], word)
        if values is not None:
            self.assertEqual(reply[1][1:], values, address)
        return reply[1][1:]

    def test_every_command_is_done_and_takes_effect(self):
        self.assert_done("/pathorb/load", "path.csv", 5, values=[ROWS, 1, "x=x,y=y,z=z"])
        self.assertEqual(self.peer.status()["rows"], ROWS)
        steps = [
            ("/pathorb/pause", (), ["paused"]),
            ("/pathorb/play", (), ["playing"]),
            ("/pathorb/toggle", (), ["paused"]),
            ("/pathorb/toggle", (), ["playing"]),
            ("/pathorb/stop", (), ["paused"]),
            ("/pathorb/step", (), [1]),
            ("/pathorb/step", (5.0,), [6]),
            ("/pathorb/step", (-10,), [ROWS - 4]),
            ("/pathorb/seek", (120,), [120]),
            ("/pathorb/seek", (1e6,), [ROWS - 1]),
            ("/pathorb/seek/fraction", (0.5,), [200]),
            ("/pathorb/seek/fraction", (0,), [0]),
            ("/pathorb/rate", (12,), [12.0]),
            ("/pathorb/rate", (2.5,), [2.5]),
            ("/pathorb/direction", ("backward",), ["backward"]),
            ("/pathorb/loop", ("pingpong",), ["pingpong"]),
            ("/pathorb/clock", ("exact",), ["exact"]),
            ("/pathorb/subscribe", (), [self.peer.port]),
            ("/pathorb/unsubscribe", (), [self.peer.port]),
        ]
        for address, args, values in steps:
            self.assert_done(address, *args, values=values)
        status = self.peer.status()
        expected = {"state": "paused", "row": 0, "rows": ROWS, "rate": 2.5, "direction": "backward",
                    "loop": "pingpong", "clock": "exact", "file": "path.csv"}
        self.assertEqual({key: status[key] for key in expected}, expected)
        # A bare message (no bundle) is the same command.
        self.peer.send_bare("/pathorb/seek", 7)
        self.assertEqual(self.peer.take(lambda m: m[0] == "/pathorb/done")[1], ["seek", 7])
        self.peer.send("/pathorb/ping")
        self.assertEqual(self.peer.wait_for("/pathorb/pong"), ("/pathorb/pong", []))

    def test_namespace_lists_every_command_then_done(self):
        self.peer.send("/pathorb/namespace")
        done = self.peer.take(lambda m: m[0] == "/pathorb/done")
        entries = [m for m in self.peer.collect(0) if m[0] == "/pathorb/namespace"]
        self.assertEqual(done[1], ["namespace", len(entries)])
        listed = {args[0]: args[1] for _, args in entries}
        for address in ["/pathorb/load", "/pathorb/play", "/pathorb/pause", "/pathorb/toggle", "/pathorb/stop",
                        "/pathorb/step", "/pathorb/seek", "/pathorb/seek/fraction", "/pathorb/rate",
                        "/pathorb/direction", "/pathorb/loop", "/pathorb/clock", "/pathorb/status",
                        "/pathorb/subscribe", "/pathorb/unsubscribe", "/pathorb/ping", "/pathorb/namespace"]:
            self.assertIn(address, listed)
        self.assertEqual(listed["/pathorb/seek"], ",i|,f|,h|,d")
        self.assertTrue(all(len(args) == 3 and args[2] for _, args in entries))

    def test_bad_input_is_refused_and_changes_nothing(self):
        self.write("words.csv", "1,2,3\n4,five,6\n")
        self.write("empty.csv", "x,y,z\n\n")
        self.assert_done("/pathorb/load", "path.csv", 7)
        self.assert_done("/pathorb/seek", 42)
        self.assert_done("/pathorb/pause")
        cases = [
            ("/pathorb/warp", (), "unknown address /pathorb/warp"),
            ("/pathorb/seek", (), "expects a number, got 0"),
            ("/pathorb/pause", (1,), "expects no arguments, got 1"),
            ("/pathorb/seek", ("ten",), "argument 1 must be a number, got string"),
            ("/pathorb/loop", (2.0,), "argument 1 must be a string, got float"),
            ("/pathorb/rate", (NAN,), "argument 1 must be a finite number"),
            ("/pathorb/seek/fraction", (INF,), "argument 1 must be a finite number"),
            ("/pathorb/rate", (0,), "the rate must be greater than 0"),
            ("/pathorb/rate", (-3.0,), "the rate must be greater than 0"),
            ("/pathorb/seek/fraction", (1.5,), "the fraction must be from 0 to 1"),
            ("/pathorb/direction", ("up",), 'expects "forward" or "backward"'),
            ("/pathorb/load", ("nowhere.csv",), "nowhere.csv: cannot be opened: No such file or directory (looked for "
             "in %s)" % os.path.realpath(self.folder.name)),
            ("/pathorb/load", ("words.csv",), 'words.csv: line 2: "4,five,6" holds a field that is not a number'),
            ("/pathorb/load", ("empty.csv",), "empty.csv: holds no row"),
            ("/pathorb/load", (".",), ".: cannot be read: Is a directory"),
            ("/pathorb/unsubscribe", (), "127.0.0.1:%d is not subscribed" % self.peer.port),
        ]
        before = self.peer.status()
        for address, args, reason in cases:
            reply = self.peer.ask(address, *args)
            self.assertEqual(reply, ("/pathorb/fail", [address[len("/pathorb/"):], reason]), address)
            after = self.peer.status()
            self.assertEqual(after, before, "%s %r changed the state" % (address, args))
        self.assertTrue(self.pathorb.alive())

    def test_pushes_arrive_in_order_at_most_thirty_a_second(self):
        self.write("long.csv", "\n".join("%d,0,0" % row for row in range(100000)) + "\n")
        self.assert_done("/pathorb/subscribe")
        self.assert_done("/pathorb/load", "long.csv", 1000)
        self.assert_done("/pathorb/clock", "exact")
        self.assert_done("/pathorb/play")
        self.assertEqual(self.peer.wait_for("/pathorb/state"), ("/pathorb/state", ["playing"]))
        # Pushes as they come, timed where they arrive; however slowly frames come.
        arrivals = []
        while len(arrivals) < PUSHES_OBSERVED:
            message = self.peer.wait_for("/pathorb/row")
            arrivals.append((time.monotonic(), message[1][0]))
        self.assert_done("/pathorb/pause")
        rows = [row for _, row in arrivals]
        self.assertEqual(rows, sorted(rows), "pushes out of order")
        self.assertEqual(len(set(rows)), len(rows), "a row pushed twice")
        # At 1000 rows a second each push skips rows: the latest wins, nothing queues.
        self.assertGreater(rows[-1] - rows[0], 3 * len(rows))
        span = arrivals[-1][0] - arrivals[0][0]
        self.assertLessEqual(len(arrivals) - 1, 30 * span + 2, "more than 30 pushes a second")

    def test_once_holds_at_the_end_announces_it_and_play_starts_over(self):
        self.assert_done("/pathorb/subscribe")
        self.assert_done("/pathorb/load", "path.csv", 200)
        self.assert_done("/pathorb/loop", "once")
        self.assert_done("/pathorb/seek", ROWS - 20)
        self.assert_done("/pathorb/play")
        self.assertEqual(self.peer.wait_for("/pathorb/ended"), ("/pathorb/ended", [ROWS - 1]))
        pushes = self.peer.collect(0)
        self.assertIn(("/pathorb/state", ["ended"]), pushes)
        self.assertLess(pushes.index(("/pathorb/state", ["playing"])), pushes.index(("/pathorb/state", ["ended"])))
        status = self.peer.status()
        self.assertEqual((status["state"], status["row"]), ("ended", ROWS - 1))
        # Only the last row's push may still come (at most 30 pushes a second).
        self.assertIn(self.peer.collect(0.3), ([], [("/pathorb/row", [ROWS - 1])]), "nothing moves once ended")
        self.assert_done("/pathorb/rate", 0.01)
        self.assert_done("/pathorb/play", values=["playing"])
        self.assertEqual(self.peer.status()["row"], 0)

    def test_two_subscribers_and_unsubscribe(self):
        second = player_peer.Peer(port=SECOND_SUBSCRIBER_PORT)
        self.addCleanup(second.close)
        self.assert_done("/pathorb/subscribe")
        # Subscribed by the first peer on the second's port: pushes go there.
        self.assert_done("/pathorb/subscribe", SECOND_SUBSCRIBER_PORT, values=[SECOND_SUBSCRIBER_PORT])
        self.assert_done("/pathorb/load", "path.csv", 100)
        self.assert_done("/pathorb/play")
        for peer in (self.peer, second):
            peer.wait_for("/pathorb/row")
        self.assert_done("/pathorb/unsubscribe", SECOND_SUBSCRIBER_PORT)
        second.collect(0.1)  # what was on its way
        self.peer.collect(0)
        self.peer.wait_for("/pathorb/row")
        self.peer.wait_for("/pathorb/row")
        self.assertEqual([m for m in second.collect(0.3) if m[0] == "/pathorb/row"], [])

    def test_controller_commands_act_on_the_same_state(self):
        replies = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        replies.bind(("127.0.0.1", harness.REPLY_PORT))
        self.addCleanup(replies.close)
        self.write("3dpoints.csv", "1,2,3\n4,5,6\n7,8,9\n")
        self.assert_done("/pathorb/pause")
        harness.send_datagram(harness.osc_bundle(harness.osc_message("localhost", "Start")))
        self.peer.wait_until(lambda status: status["state"] == "playing")
        harness.send_datagram(harness.osc_bundle(harness.osc_message("localhost", "file", "x", 30.0)))
        replies.settimeout(player_peer.HANG_GUARD)
        self.assertEqual(harness.parse_single_message_bundle(replies.recv(65536)), ("localhost", ["Done"]))
        status = self.peer.status()
        self.assertEqual((status["file"], status["rows"], status["rate"]), ("3dpoints.csv", 3, 30.0))
        # A rate so low that no row passes, then the jump.
        harness.send_datagram(harness.osc_bundle(harness.osc_message("localhost", "fps", 0.001)))
        harness.send_datagram(harness.osc_bundle(harness.osc_message("localhost", "Goto", 2)))
        self.assert_done("/pathorb/pause")
        self.assertEqual(self.peer.status()["row"], 2)


class LibloPeer(unittest.TestCase):
    """oscsend sends each command with the types a user types; oscdump, subscribed by
    port, reads the pushes."""

    def test_oscsend_drives_and_oscdump_reads_the_pushes(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        with open(os.path.join(folder.name, "path.csv"), "w") as f:
            f.write(path_text(ROWS))
        with player_peer.start_pathorb(folder.name) as pathorb, \
                harness.Running(["oscdump", "-L", str(DUMP_PORT)]) as dump:
            harness.wait_for_port(harness.COMMAND_PORT)
            harness.wait_for_port(DUMP_PORT)
            peer = player_peer.Peer()
            self.addCleanup(peer.close)

            def oscsend(address, types="", *values):
                subprocess.run(["oscsend", "localhost", str(harness.COMMAND_PORT), address, types] +
                               [str(v) for v in values], check=True, timeout=player_peer.HANG_GUARD)

            oscsend("/pathorb/subscribe", "i", DUMP_PORT)
            oscsend("/pathorb/load", "si", "path.csv", 40)
            # By elapsed time, so that the end comes in a second however slowly frames come.
            oscsend("/pathorb/clock", "s", "exact")
            oscsend("/pathorb/loop", "s", "once")
            oscsend("/pathorb/seek/fraction", "f", 0.9)
            oscsend("/pathorb/play")
            dump.wait_for_output("/pathorb/ended i %d" % (ROWS - 1), timeout=player_peer.HANG_GUARD)
            oscsend("/pathorb/direction", "s", "backward")
            oscsend("/pathorb/step", "i", -3)
            oscsend("/pathorb/rate", "f", 8.5)
            oscsend("/pathorb/clock", "s", "frames")
            status = peer.status()
            self.assertEqual((status["state"], status["row"], status["rate"], status["direction"], status["clock"]),
                             ("paused", ROWS - 4, 8.5, "backward", "frames"))

            def rows(part):
                return [int(line.split()[2]) for line in part if line.startswith("/pathorb/row i ")]

            # The step's push may wait for its turn (at most 30 pushes a second).
            deadline = time.monotonic() + player_peer.HANG_GUARD
            while True:
                lines = [line.split(" ", 1)[1] for line in dump.stdout().splitlines()]
                ended = lines.index("/pathorb/ended i %d" % (ROWS - 1))
                if rows(lines[ended:])[-1:] == [ROWS - 4] or time.monotonic() > deadline:
                    break
                time.sleep(0.02)
            self.assertIn('/pathorb/state s "playing"', lines)
            self.assertIn('/pathorb/state s "ended"', lines)

            # Played from 90 % towards the end; the last row's push may follow the end's
            # (at most 30 pushes a second), and the step back by three comes last.
            played = rows(lines[:ended])
            self.assertEqual(played, sorted(played))
            self.assertGreaterEqual(played[0], round(0.9 * (ROWS - 1)))
            self.assertIn(rows(lines[ended:]), ([ROWS - 4], [ROWS - 1, ROWS - 4]))
            self.assertTrue(pathorb.alive())


if __name__ == "__main__":
    unittest.main()
