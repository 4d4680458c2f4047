"""pathorb follows a JACK server's transport: rolling plays, stopped pauses, a relocate
(forward, back, while stopped) puts the row where the position says, a server that
cannot be joined is refused with why, and a server killed mid-show leaves the player
playing on its own clock, its subscribers told. Each test runs a jackd of its own with
the dummy driver.

Runs under tests/support/isolated --display: the ports and the X screen are this test's own.
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "player"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "oscquery"))
import player_peer  # noqa: E402
import query_peer  # noqa: E402
from player_peer import harness  # noqa: E402
from jack_server import SAMPLE_RATE, JackServer  # noqa: E402

ROWS = 2000
RATE = 100.0  # rows a second: a row is 480 frames of the server


def row_at(frame):
    return int(frame * RATE / SAMPLE_RATE) % ROWS


class FollowsJackTransport(unittest.TestCase):
    def setUp(self):
        self.server = JackServer()
        self.addCleanup(self.server.stop)
        self.folder = harness.temp_folder(self, {"path.csv": player_peer.path_text(ROWS + 1)})
        pathorb = player_peer.start_pathorb(self.folder.name, "--jack-server", self.server.name)
        self.addCleanup(pathorb.stop)
        self.pathorb = pathorb
        self.peer = player_peer.Peer()
        self.addCleanup(self.peer.close)
        self.peer.done("/pathorb/subscribe")
        self.peer.done("/pathorb/load", "path.csv", RATE)

    def follow(self):
        self.assertEqual(self.peer.done("/pathorb/clock/source", "jack"), ["jack"])
        self.peer.wait_for("/pathorb/clock/state")

    def wait_for_row(self, row, state):
        return self.peer.wait_until(lambda status: (status["row"], status["state"]) == (row, state))

    def test_rolled_stopped_and_relocated_the_row_is_the_transports(self):
        self.follow()
        status = self.wait_for_row(0, "paused")
        self.assertEqual((status["clock-source"], status["clock-state"]), ("jack", "locked"))
        self.assertEqual(status["clock-timecode"], "00:00:00:00")
        # A scrub while stopped moves the row, forward and back, and does not play.
        for frame in (96000, 48000 * 7, 24000):
            with self.subTest(stopped_at=frame):
                self.server.transport("locate", frame)
                self.wait_for_row(row_at(frame), "paused")
        self.server.transport("start")
        rolling = self.peer.wait_until(lambda status: status["state"] == "playing" and status["row"] > row_at(24000))
        self.assertEqual(rolling["clock-state"], "locked")
        # Stopped: the row is where the transport stopped, to the row.
        self.server.transport("stop")
        frame, rolling = self.server.position()
        self.assertFalse(rolling)
        self.wait_for_row(row_at(frame), "paused")
        # Relocated while rolling, back and then forward.
        self.server.transport("start")
        for frame in (4800, 48000 * 15):
            with self.subTest(rolling_to=frame):
                self.server.transport("locate", frame)
                status = self.peer.wait_until(
                    lambda status: status["state"] == "playing" and row_at(frame) <= status["row"] < row_at(frame) + 50)
        self.server.transport("stop")
        frame, _ = self.server.position()
        status = self.wait_for_row(row_at(frame), "paused")
        self.assertAlmostEqual(status["path-clock"], frame / SAMPLE_RATE, places=3)

    def test_play_and_pause_start_and_stop_the_transport(self):
        self.follow()
        self.peer.done("/pathorb/play")
        self.peer.wait_until(lambda status: status["state"] == "playing" and status["row"] > 0)
        self.assertTrue(self.server.position()[1])
        self.peer.done("/pathorb/pause")
        self.peer.wait_until(lambda status: status["state"] == "paused")
        frame, rolling = self.server.position()
        self.assertFalse(rolling)
        self.wait_for_row(row_at(frame), "paused")

    def test_a_server_killed_mid_show_leaves_the_player_on_its_own_clock(self):
        self.follow()
        self.server.transport("start")
        self.peer.wait_until(lambda status: status["state"] == "playing" and status["row"] > 10)
        self.peer.collect(0)
        self.server.kill()
        address, args = self.peer.take(lambda message: message[0] == "/pathorb/clock/state" and message[1][0] == "lost")
        self.assertEqual(args, ["lost", 'the JACK server "%s" went away' % self.server.name])
        status = self.peer.status()
        self.assertEqual((status["state"], status["clock-state"]), ("playing", "lost"))
        # Its own clock moves the row on from there.
        self.peer.wait_until(lambda later: later["row"] != status["row"] and later["state"] == "playing")
        self.assertTrue(self.pathorb.alive())

    def test_the_offset_delay_and_free_wheel_messages(self):
        self.assertEqual(self.peer.done("/pathorb/clock/offset", "01:00:00;00"), ["01:00:00:00"])
        self.assertEqual(self.peer.done("/pathorb/clock/delay", 25), [25.0])
        self.assertEqual(self.peer.done("/pathorb/clock/free-wheel", 0.5), [0.5])
        for address, value, reason in (("/pathorb/clock/offset", "1:00", '"1:00" is not a timecode HH:MM:SS:FF'),
                                       ("/pathorb/clock/delay", 60001, "the delay must lie within a minute"),
                                       ("/pathorb/clock/free-wheel", -1,
                                        "the free-wheel time must lie from 0 to 3600 seconds"),
                                       ("/pathorb/clock/source", "tape", "the source must be one of "
                                                                        "transport|jack|ltc|mtc")):
            with self.subTest(address=address, value=value):
                self.assertEqual(self.peer.ask(address, value), ("/pathorb/fail", [address[9:], reason]))
        # Following, status shows the offset at the source's rate.
        self.follow()
        self.assertEqual(self.peer.status()["clock-offset"], "01:00:00:00")

    def test_a_source_that_cannot_start_changes_nothing(self):
        self.peer.done("/pathorb/play")
        self.server.stop()
        before = self.peer.status()
        self.assertEqual(self.peer.ask("/pathorb/clock/source", "jack"),
                         ("/pathorb/fail", ["clock/source", 'no JACK server "%s" is running' % self.server.name]))
        after = self.peer.status()
        self.assertNotIn("clock-source", after)
        self.assertEqual(set(after), set(before))
        self.assertEqual(after["state"], "playing")


class ChosenOnTheCommandLine(unittest.TestCase):
    def setUp(self):
        self.folder = harness.temp_folder(self, {"path.csv": player_peer.path_text(ROWS + 1)})

    def test_the_source_named_at_start_is_followed_from_the_first_frame(self):
        server = JackServer()
        self.addCleanup(server.stop)
        server.transport("locate", 48000 * 3)
        # The server by JACK's own rule: JACK_DEFAULT_SERVER, when --jack-server names none.
        pathorb = player_peer.start_pathorb(self.folder.name, "--clock-source", "jack", "--clock-offset", "00:00:01:00",
                                            env={"JACK_DEFAULT_SERVER": server.name})
        self.addCleanup(pathorb.stop)
        peer = player_peer.Peer()
        self.addCleanup(peer.close)
        peer.done("/pathorb/load", "path.csv", RATE)
        # Three seconds in, less the offset's one.
        status = peer.wait_until(lambda status: (status["row"], status["state"]) == (200, "paused"))
        self.assertEqual((status["clock-source"], status["clock-offset"], status["clock-timecode"]),
                         ("jack", "00:00:01:00", "00:00:03:00"))

    def test_a_source_that_cannot_start_at_start_ends_the_program_saying_why(self):
        name = "pathorb-test-nobody"
        running = harness.Running([harness.program("pathorb"), "--clock-source", "jack", "--jack-server", name],
                                  cwd=self.folder.name)
        self.addCleanup(running.stop)
        self.assertEqual(running.wait(), 1)
        self.assertIn('pathorb: cannot follow the clock of jack: no JACK server "%s" is running' % name,
                      running.stderr())


class DescribedOverOscQuery(unittest.TestCase):
    def test_the_clocks_pairs_join_the_tree_once_a_source_is_followed(self):
        server = JackServer()
        self.addCleanup(server.stop)
        folder = harness.temp_folder(self)
        pathorb = query_peer.start_pathorb(folder.name, "--jack-server", server.name)
        self.addCleanup(pathorb.stop)
        peer = player_peer.Peer()
        self.addCleanup(peer.close)
        self.assertEqual(query_peer.curl("/pathorb/clock-state")[0], 404)
        peer.done("/pathorb/clock/source", "jack")
        self.assertEqual(query_peer.wait_for_value("/pathorb/clock-state", lambda value: value == ["locked"]),
                         ["locked"])
        self.assertIn("source", query_peer.get_json("/pathorb/clock")["CONTENTS"])


if __name__ == "__main__":
    unittest.main()
