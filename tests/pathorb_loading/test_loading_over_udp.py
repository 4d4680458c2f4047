"""Loading seen from outside: the real pathorb over loopback datagrams. The core's file
command reads a small file in the hook that took it and a large one beside the frames,
afresh at each command, and answers Done for a file that is gone. Commands that
depend on the table wait for a load and are applied after it, in order, while queries
(status, ping) are answered during it; the loaded file is reloaded when written
anew (close-write, rename into place), not while a write is under way, and a reload that
fails keeps the table and says why; the time clock refuses a table it cannot play.

Runs under tests/support/isolated --display. Nothing here is timed: every wait is a guard
against hanging, and order is shown by replies (pathorb handles commands in order, so a
reply proves that everything sent before it was handled first).
"""
import os
import select
import socket
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

HANG_GUARD = 60.0
# Lines of the large point file: enough that its load spans many frames.
LARGE_LINES = 1_000_000
HUGE_LINES = 2_000_000


class LoadingOverUdp(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        # The player answers the sender's own address and port: this socket.
        self.peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.peer.bind(("127.0.0.1", 0))
        self.addCleanup(self.peer.close)
        self.done_replies = harness.udp_listener(harness.REPLY_PORT)
        self.addCleanup(self.done_replies.close)
        self.pathorb = harness.Running([harness.program("pathorb")], cwd=self.folder.name)
        self.addCleanup(self.pathorb.stop)
        self.pathorb.wait_for_output("listening for osc messages on port 12345")
        harness.wait_for_port(harness.COMMAND_PORT)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def write(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)

    def send(self, address, *args):
        self.peer.sendto(harness.osc_bundle(harness.osc_message(address, *args)), ("127.0.0.1", harness.COMMAND_PORT))

    def next_message(self, sock=None):
        sock = sock or self.peer
        ready, _, _ = select.select([sock], [], [], HANG_GUARD)
        if not ready:
            self.fail("nothing arrived; stderr %r" % self.pathorb.stderr())
        data = sock.recv(65536)
        # The core's Done travels as a bundle; the player's replies and pushes are bare.
        if sock is self.done_replies:
            return harness.parse_single_message_bundle(data)
        return harness.parse_osc_message(data)

    def until(self, address):
        """Every message up to and including the first one at address."""
        seen = []
        while not seen or seen[-1][0] != address:
            seen.append(self.next_message())
        return seen

    def answer(self, address, *args):
        """Sends a /pathorb/ command and gives its done or fail reply, skipping pushes."""
        self.send(address, *args)
        while True:
            reply = self.next_message()
            if reply[0] in ("/pathorb/done", "/pathorb/fail"):
                return reply

    def status(self):
        self.send("/pathorb/status")
        while True:
            address, values = self.next_message()
            if address == "/pathorb/status":
                return dict(zip(values[0::2], values[1::2]))

    def big_file(self, name, lines):
        self.write(name, "".join("%d,%d.5,-%d\n" % (n, n, n) for n in range(lines)))

    def test_queries_answer_during_a_load_and_table_commands_wait_for_it(self):
        self.big_file("big.csv", HUGE_LINES)
        self.send("/pathorb/load", "big.csv")
        self.send("/pathorb/seek", 1_500_000)
        self.send("/pathorb/status")
        self.send("/pathorb/ping")
        # Status and ping come back while the load runs, before its done; the seek waits
        # for the table and follows the load's done.
        statuses = []
        seen = []
        while not seen or seen[-1][0] != "/pathorb/done":
            address, values = self.next_message()
            seen.append((address, values))
            if address == "/pathorb/status":
                statuses.append(dict(zip(values[0::2], values[1::2])))
                self.send("/pathorb/status")
        self.assertEqual(seen[-1], ("/pathorb/done", ["load", HUGE_LINES, 0]))
        self.assertEqual(seen[0][0], "/pathorb/status")
        self.assertIn(("/pathorb/pong", []), seen)
        self.assertTrue(all(status["loading"] == 1 for status in statuses), statuses)
        progress = [status["progress"] for status in statuses]
        self.assertEqual(progress, sorted(progress))
        self.assertTrue(0 < progress[-1] <= 1, progress)
        self.assertEqual(statuses[0]["rows"], 0)
        address, values = self.until("/pathorb/done")[-1]
        self.assertEqual((address, values), ("/pathorb/done", ["seek", 1_500_000]))
        status = self.status()
        self.assertEqual((status["loading"], status["rows"], status["row"]), (0, HUGE_LINES, 1_500_000))

    def test_core_commands_during_a_load_are_applied_after_it_in_order(self):
        self.big_file("3dpoints.csv", LARGE_LINES)
        self.send("localhost", "file", "3dpoints.csv", 30.0)
        self.send("localhost", "Start")
        self.send("/pathorb/seek", LARGE_LINES - 1)
        self.send("/pathorb/status")
        # The status is answered while the load runs; the Done reply follows the load,
        # and the seek sent after the Start sees the new table.
        address, values = self.next_message()
        self.assertEqual(address, "/pathorb/status")
        self.assertEqual(dict(zip(values[0::2], values[1::2]))["loading"], 1)
        ready, _, _ = select.select([self.done_replies], [], [], HANG_GUARD)
        self.assertTrue(ready, "no Done reply")
        self.assertEqual(harness.parse_single_message_bundle(self.done_replies.recv(65536)), ("localhost", ["Done"]))
        self.assertEqual(self.next_message(), ("/pathorb/done", ["seek", LARGE_LINES - 1]))
        status = self.status()
        self.assertEqual((status["rows"], status["loading"], status["state"]), (LARGE_LINES, 0, "playing"))

    def file_command_with_status(self):
        """The core's file command and a status query in one datagram, so that both are
        handled in the same update hook; gives the status and then the Done reply."""
        self.peer.sendto(harness.osc_bundle(harness.osc_message("localhost", "file", "3dpoints.csv", 30.0),
                                            harness.osc_message("/pathorb/status")),
                         ("127.0.0.1", harness.COMMAND_PORT))
        address, values = self.until("/pathorb/status")[-1]
        status = dict(zip(values[0::2], values[1::2]))
        self.assertEqual(self.next_message(self.done_replies), ("localhost", ["Done"]))
        return status

    def test_file_command_reads_small_files_in_its_hook_and_large_ones_beside_the_frames(self):
        # Small: in place before the status beside it is answered, read afresh each time.
        self.write("3dpoints.csv", "1,2,3\n4,5,6\n7,8,9\n")
        status = self.file_command_with_status()
        self.assertEqual((status["loading"], status["rows"]), (0, 3))
        self.write("3dpoints.csv", "1,1,1\n2,2,2\n")
        self.assertEqual(self.file_command_with_status()["rows"], 2, "the file as it is now")
        self.send("localhost", "Start")
        self.assertEqual(self.status()["state"], "playing")

        # Large: read while the frames go on; the status beside it sees the old table.
        self.big_file("3dpoints.csv", LARGE_LINES)
        status = self.file_command_with_status()
        self.assertEqual((status["loading"], status["rows"]), (1, 2))
        status = self.status()
        self.assertEqual((status["loading"], status["rows"]), (0, LARGE_LINES))

        # Gone: Done all the same, at once, and the table kept.
        os.remove(self.path("3dpoints.csv"))
        status = self.file_command_with_status()
        self.assertEqual((status["loading"], status["rows"]), (0, LARGE_LINES))
        # Back, small again: read at once.
        self.write("3dpoints.csv", "5,5,5\n")
        status = self.file_command_with_status()
        self.assertEqual((status["loading"], status["rows"], status["state"]), (0, 1, "playing"))

    def test_watch_reloads_on_close_write_and_rename_not_on_a_partial_write(self):
        self.write("points.csv", "1,1,1\n2,2,2\n3,3,3\n4,4,4\n5,5,5\n6,6,6\n")
        self.assertEqual(self.answer("/pathorb/subscribe"), ("/pathorb/done", ["subscribe", self.peer.getsockname()[1]]))
        self.assertEqual(self.answer("/pathorb/load", "points.csv"), ("/pathorb/done", ["load", 6, 0]))
        self.assertEqual(self.answer("/pathorb/watch", 1), ("/pathorb/done", ["watch", 1]))
        self.assertEqual(self.answer("/pathorb/seek", 4), ("/pathorb/done", ["seek", 4]))

        # A write under way: no reload. A reload would have started in the update hook
        # before the time-column command and held it (the command waits for loads, as the
        # loads after it read by it), so its push would come before the done.
        writer = open(self.path("points.csv"), "w")
        writer.write("7,7,7\n8,8,")
        writer.flush()
        self.send("/pathorb/time-column", 4)
        self.assertNotIn("/pathorb/reloaded", [address for address, _ in self.until("/pathorb/done")])

        writer.write("8\n9,9,9\n")
        writer.close()
        pushes = self.until("/pathorb/reloaded")
        self.assertEqual(pushes[-1], ("/pathorb/reloaded", [3]))
        status = self.status()
        self.assertEqual((status["rows"], status["row"], status["state"]), (3, 1, "waiting"),
                         "row 4 folded into 3 rows; the play state kept")

        self.write("points.csv.new", "1,2,3\n4,5,6\n")
        os.rename(self.path("points.csv.new"), self.path("points.csv"))
        self.assertEqual(self.until("/pathorb/reloaded")[-1], ("/pathorb/reloaded", [2]))

        self.write("points.csv", "1,2,3\nx,y,z\n")
        address, values = self.until("/pathorb/reload-failed")[-1]
        self.assertIn("line 2", values[0])
        self.assertEqual(self.status()["rows"], 2, "a failed reload keeps the table")

        self.assertEqual(self.answer("/pathorb/watch", 0), ("/pathorb/done", ["watch", 0]))
        self.write("points.csv", "1,2,3\n")
        self.send("/pathorb/time-column", 4)
        self.assertNotIn("/pathorb/reloaded", [address for address, _ in self.until("/pathorb/done")])

    def test_watch_keeps_the_table_while_the_file_is_cut_short(self):
        """A writer stopped mid-line (a full disk) closes the file: the reload is refused,
        the table before kept, until the file ends in a line break again. A file that
        never ended in one reloads as it is."""
        self.write("track.csv", "1,1,1\n2,2,2\n3,3,3\n")
        self.assertEqual(self.answer("/pathorb/subscribe")[0], "/pathorb/done")
        self.assertEqual(self.answer("/pathorb/load", "track.csv"), ("/pathorb/done", ["load", 3, 0]))
        self.assertEqual(self.answer("/pathorb/watch", 1), ("/pathorb/done", ["watch", 1]))

        self.write("track.csv", "1,1,1\n2,2,2\n3,3,3\n4,4,4\n598,5")
        address, values = self.until("/pathorb/reload-failed")[-1]
        self.assertIn("track.csv: its last line has no line break", values[0])
        self.assertEqual(self.status()["rows"], 3, "the table before kept")

        self.write("track.csv", "1,1,1\n2,2,2\n3,3,3\n4,4,4\n598,5,5\n")
        self.assertEqual(self.until("/pathorb/reloaded")[-1], ("/pathorb/reloaded", [5]))

        self.write("plain.csv", "1,1,1\n2,2,2")
        self.assertEqual(self.answer("/pathorb/load", "plain.csv"), ("/pathorb/done", ["load", 2, 0]))
        self.write("plain.csv", "1,1,1\n2,2,2\n3,3,3")
        self.assertEqual(self.until("/pathorb/reloaded")[-1], ("/pathorb/reloaded", [3]))

    def test_time_clock_refuses_tables_it_cannot_play(self):
        self.write("plain.csv", "1,2,3\n4,5,6\n")
        self.write("backwards.csv", "x,y,z,t\n1,2,3,0\n4,5,6,1\n7,8,9,0.5\n")
        self.write("timed.csv", "1,2,3,0\n4,5,6,0.5\n7,8,9,2\n")
        self.write("fifth.csv", "1,2,3,9,0\n4,5,6,8,1\n")

        self.assertEqual(self.answer("/pathorb/load", "plain.csv")[0], "/pathorb/done")
        self.assertEqual(self.answer("/pathorb/clock", "time"),
                         ("/pathorb/fail", ["clock", "the table has no time column"]))
        self.assertEqual(self.answer("/pathorb/load", "backwards.csv"), ("/pathorb/done", ["load", 3, 1, "x=x,y=y,z=z,t=t"]))
        self.assertEqual(self.answer("/pathorb/clock", "time"),
                         ("/pathorb/fail", ["clock", 'line 4: time 0.5 goes back from 1 in column 4 ("t")']))
        self.assertEqual(self.status()["clock"], "frames")

        self.assertEqual(self.answer("/pathorb/load", "timed.csv")[0], "/pathorb/done")
        self.assertEqual(self.answer("/pathorb/clock", "time"), ("/pathorb/done", ["clock", "time"]))
        self.assertEqual(self.answer("/pathorb/speed", 2.0), ("/pathorb/done", ["speed", 2.0]))
        # With the time clock, a file it cannot play is refused and the table kept.
        address, values = self.answer("/pathorb/load", "backwards.csv")
        self.assertEqual(address, "/pathorb/fail")
        self.assertTrue(values[1].endswith('the time clock cannot play it: line 4: time 0.5 goes back from 1 in column 4 '
                                           '("t")'), values)
        status = self.status()
        self.assertEqual((status["rows"], status["clock"], status["times"]), (3, "time", 1))

        # Another time column: the fifth field's times go forward.
        self.assertEqual(self.answer("/pathorb/time-column", 5), ("/pathorb/done", ["time-column", 5]))
        self.assertEqual(self.answer("/pathorb/load", "fifth.csv"), ("/pathorb/done", ["load", 2, 0]))
        self.assertEqual(self.answer("/pathorb/time-column", 0)[0], "/pathorb/fail")


if __name__ == "__main__":
    unittest.main()
