"""The controller's file command on the running pathorb, seen as a peer sees it: real
datagrams on loopback, the Done reply on the reply port, the window on the test's own X
screen and, where a picture cannot tell, /pathorb/status (a query that changes nothing).

A point file below the read-at-once size is read in the hook that took the command; a
larger one on the worker while the frames go on, the commands after it held until its
table is in place. Whatever happens to the file on disk, the table put in place is one
the file held whole, or the table before it: never rows of two versions, never a read cut
short.

Runs under tests/support/isolated --display. Nothing here is timed: every wait is a guard
against hanging, and order is shown by replies (pathorb handles commands in order, so a
reply proves that everything sent before it was handled first).
"""
import os
import select
import socket
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "pathorb_render"))
import harness  # noqa: E402
from test_scene_screens import (is_faint_grey, project, same_colour, sphere_screen_radius,  # noqa: E402
                                wait_for_picture, Window)

HANG_GUARD = 60.0
# A rate so low that the row never advances during a test.
STILL_RATE = 0.001
# The size from which the file command's table is read on the worker.
READ_AT_ONCE_BYTES = 4 << 20

# Where the sphere stands for a row [x, y, z] of a table with maxima (mx, my, mz):
# (4 x / mx - 2, 2 y / my, 6 z / mz). Each table below is chosen for where it puts it.
#
# Two rows, the first at half the maxima: the sphere at row 0 stands at (0, 1, 3).
HALF_WAY_TABLE = "1,1,1\n2,2,2\n"
HALF_WAY = (0, 1, 3)
# Every row at the maxima: the sphere at (2, 2, 6) whatever the row.
AT_THE_MAXIMA = (2, 2, 6)
# Two versions of a large file, lines of the same length. Each alone puts every row at
# the maxima; rows of both in one table put none there: a row of one version stands at
# (2, 1, 6) or (0, 2, 6) among the maxima (2, 2, 1) of both.
VERSION_A_LINE = "2,1,1\n"
VERSION_B_LINE = "1,2,1\n"
AMONG_BOTH_VERSIONS = [(2, 1, 6), (0, 2, 6)]
# A large file is split into chunks of about this size, read on several threads.
SPLIT_CHUNK_BYTES = 8 << 20
# Above the read-at-once size and within one chunk: one sequential read on the worker.
# SPLIT_LINES spans several chunks.
ONE_CHUNK_LINES = 1_000_000
SPLIT_LINES = 3_000_000
assert READ_AT_ONCE_BYTES < ONE_CHUNK_LINES * len(VERSION_A_LINE) < SPLIT_CHUNK_BYTES
assert SPLIT_LINES * len(VERSION_A_LINE) > 2 * SPLIT_CHUNK_BYTES
# Lines "n,1,1": a file of them is read on the worker, over many frames.
NUMBERED_LINES = 1_000_000

# What a load under a change may leave in place (check_change_under_a_load).
VERSION, EMPTY, BEFORE = "a version of the file", "the table of an emptied file", "the table before"


class PathorbPeer(unittest.TestCase):
    """A pathorb of its own in a fresh folder, and the peer's ways to drive and watch it."""

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        # The player answers the sender's own address and port: this socket.
        self.peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.peer.bind(("127.0.0.1", 0))
        self.addCleanup(self.peer.close)
        self.done_replies = harness.udp_listener(harness.REPLY_PORT)
        self.addCleanup(self.done_replies.close)
        self.pathorb = harness.Running([harness.program("pathorb")], cwd=self.folder)
        self.addCleanup(self.pathorb.stop)
        self.pathorb.wait_for_output(harness.LISTENING_LINE, timeout=HANG_GUARD)
        harness.wait_for_port(harness.COMMAND_PORT, timeout=HANG_GUARD, process=self.pathorb)

    # ---- the point file ----

    @property
    def point_file(self):
        return os.path.join(self.folder, "3dpoints.csv")

    def write(self, text, path=None):
        with open(path or self.point_file, "w") as f:
            f.write(text)

    # ---- talking to pathorb ----

    def datagram(self, *messages):
        """One datagram: the messages in one bundle, as the controller sends each command."""
        self.peer.sendto(harness.osc_bundle(*messages), ("127.0.0.1", harness.COMMAND_PORT))

    def send(self, address, *args):
        self.datagram(harness.osc_message(address, *args))

    def file_command(self, rate=STILL_RATE):
        return harness.osc_message("localhost", "file", "3dpoints.csv", float(rate))

    def receive(self, sock):
        ready, _, _ = select.select([sock], [], [], HANG_GUARD)
        if not ready:
            self.fail("nothing arrived; pathorb %s, stderr %r" %
                      ("alive" if self.pathorb.alive() else "gone", self.pathorb.stderr()))
        return sock.recv(65536)

    def expect_done(self):
        """The next datagram on the reply port: the file command's Done, as a bundle."""
        self.assertEqual(harness.parse_single_message_bundle(self.receive(self.done_replies)), ("localhost", ["Done"]))

    def no_more_done(self):
        self.assertEqual(harness.pending_datagrams(self.done_replies), [], "one Done a file command")

    def next_status(self):
        while True:
            address, values = harness.parse_osc_message(self.receive(self.peer))
            if address == "/pathorb/status":
                return dict(zip(values[0::2], values[1::2]))

    def status(self):
        self.send("/pathorb/status")
        return self.next_status()

    def load(self):
        """A file command that is read at once or fails at once: the Done reply."""
        self.datagram(self.file_command())
        self.expect_done()
        self.no_more_done()

    # ---- pictures ----

    def sphere_at(self, window, world):
        """Whether a sphere's middle, of one colour, stands at world's projection."""
        cx, cy = project(*world)
        middle = window.pixel(cx, cy)
        step = 0.3 * sphere_screen_radius(*world)
        return not is_faint_grey(middle) and all(same_colour(window.pixel(cx + dx, cy + dy), middle)
                                                 for dx, dy in [(-step, 0), (step, 0), (0, -step), (0, step)])

    def assert_sphere_only_at(self, window, world, elsewhere):
        self.assertTrue(self.sphere_at(window, world), "no sphere at %r (screenshot %s)" %
                        (world, window.save("live-file-command.png")))
        for other in elsewhere:
            self.assertTrue(is_faint_grey(window.pixel(*project(*other))), "something drawn at %r (screenshot %s)" %
                            (other, window.save("live-file-command.png")))

    def wait_for_sphere(self, world, elsewhere=()):
        window = wait_for_picture(lambda w: self.sphere_at(w, world) and
                                  all(is_faint_grey(w.pixel(*project(*other))) for other in elsewhere),
                                  "the sphere at %r alone" % (world,))
        self.assert_sphere_only_at(window, world, elsewhere)
        return window

    def wait_for_frames_after_commands(self):
        """Waits until a frame drawn after every command sent so far is on the screen: a
        status query is answered in the hook that takes it, so the answer to a second one,
        sent once the first was answered, comes from a later hook than every command
        before it, after the frame drawn between them."""
        self.status()
        self.status()

    def check_change_under_a_load(self, lines, change, tables, change_first=False):
        """Loads the large version A of lines lines with change(path) made to the file
        right after the load began (or, change_first, right before the file command);
        tables maps each acceptable row count to the table it is: VERSION (of the file,
        with lines of one version alone), EMPTY (of an emptied file), BEFORE (the table
        before, kept). change may give a function to call once the Done reply is in."""
        self.write(HALF_WAY_TABLE)
        self.load()
        self.wait_for_sphere(HALF_WAY, elsewhere=[AT_THE_MAXIMA])
        self.write(VERSION_A_LINE * lines)
        after_done = None
        try:
            if change_first:
                after_done = change(self.point_file)
            # The status in the same datagram is answered in the hook that began the load.
            self.datagram(self.file_command(), harness.osc_message("/pathorb/status"))
            self.assertEqual(self.next_status()["loading"], 1)
            if not change_first:
                after_done = change(self.point_file)
            self.expect_done()
        finally:
            if after_done:
                after_done()
        status = self.status()
        self.assertEqual(status["loading"], 0)
        self.assertIn(status["rows"], tables, "rows of no version of the file")
        table = tables[status["rows"]]
        if table == BEFORE:
            self.wait_for_frames_after_commands()
            self.assert_sphere_only_at(Window(), HALF_WAY, elsewhere=[AT_THE_MAXIMA])
            self.no_more_done()
            return
        # The frame that no longer shows the table before shows the new one.
        window = wait_for_picture(lambda w: is_faint_grey(w.pixel(*project(*HALF_WAY))), "the table before gone")
        if table == EMPTY:
            # Without a row, nothing but the floor.
            self.assertTrue(all(is_faint_grey(window.pixel(*project(*place)))
                                for place in [AT_THE_MAXIMA] + AMONG_BOTH_VERSIONS))
        else:
            mixed = [place for place in AMONG_BOTH_VERSIONS if self.sphere_at(window, place)]
            self.assertFalse(mixed, "a table of rows from two versions of the file: the sphere at %r (screenshot %s)" %
                             (mixed, window.save("live-file-command.png")))
            self.assert_sphere_only_at(window, AT_THE_MAXIMA, elsewhere=[HALF_WAY])
        self.no_more_done()
        self.assertTrue(self.pathorb.alive())


class LiveFileCommand(PathorbPeer):
    def test_small_file_rewritten_then_gone(self):
        self.write(HALF_WAY_TABLE)
        self.load()
        self.send("localhost", "Start")
        self.wait_for_sphere(HALF_WAY, elsewhere=[AT_THE_MAXIMA])
        status = self.status()
        self.assertEqual((status["rows"], status["loading"], status["state"]), (2, 0, "playing"))

        # Rewritten, with another size and other rows: the second Done shows the new table.
        self.write("4,4,2\n1,2,3\n3,1,1\n")
        self.load()
        self.wait_for_sphere((2, 2, 4), elsewhere=[HALF_WAY])
        self.assertEqual(self.status()["rows"], 3)

        # Gone: Done all the same, at once, and the table in place drawn as before.
        os.remove(self.point_file)
        self.load()
        self.load()
        self.wait_for_frames_after_commands()
        self.assert_sphere_only_at(Window(), (2, 2, 4), elsewhere=[HALF_WAY])
        status = self.status()
        self.assertEqual((status["rows"], status["row"], status["loading"]), (3, 0, 0))
        self.assertTrue(self.pathorb.alive())

    def test_large_file_holds_goto_fps_and_start_until_its_table_is_in_place(self):
        self.write(HALF_WAY_TABLE)
        self.load()
        lines = NUMBERED_LINES
        # Row n at (n, 1, 1): the row at the middle of the table stands at (0, 2, 6).
        self.write("".join("%d,1,1\n" % n for n in range(1, lines + 1)))
        middle = lines // 2 - 1
        # As the controller sends them: each command a datagram of its own, right after
        # the file command. The status query is answered at once; the others wait.
        self.datagram(self.file_command(rate=30.0))
        self.send("localhost", "Goto", middle)
        self.send("localhost", "fps", STILL_RATE)
        self.send("localhost", "Start")
        self.send("/pathorb/status")
        during = self.next_status()
        self.assertEqual((during["loading"], during["rows"], during["row"], during["state"], during["rate"]),
                         (1, 2, 0, "waiting", 30.0), "Goto, fps and Start wait for the table")

        self.expect_done()
        after = self.status()
        self.assertEqual((after["loading"], after["rows"], after["row"], after["state"]),
                         (0, lines, middle, "playing"))
        self.assertAlmostEqual(after["rate"], STILL_RATE, delta=1e-9)
        self.no_more_done()
        self.wait_for_sphere((0, 2, 6), elsewhere=[HALF_WAY, AT_THE_MAXIMA])

    def test_file_changed_while_a_large_load_runs(self):
        self.send("localhost", "Start")
        for lines in (SPLIT_LINES, ONE_CHUNK_LINES):
            grown, shrunk, replaced = lines + lines // 4, lines // 2, lines // 3

            def grow(path):
                with open(path, "a") as f:
                    f.write(VERSION_A_LINE * (grown - lines))

            def shrink(path):
                os.truncate(path, shrunk * len(VERSION_A_LINE))

            def rewrite_in_place(path):
                with open(path, "r+") as f:
                    f.write(VERSION_B_LINE * lines)

            def replace(path):
                self.write(VERSION_B_LINE * replaced, path + ".new")
                os.rename(path + ".new", path)

            changes = [
                ("grows", grow, {lines: VERSION, grown: VERSION}),
                ("replaced", replace, {lines: VERSION, replaced: VERSION}),
                ("removed", os.remove, {lines: VERSION, 2: BEFORE}),
            ]
            # A file read in one piece is read on, from the descriptor it was opened as,
            # to its end: a change in place is seen by ReadUnderAWriter below.
            if lines == SPLIT_LINES:
                changes += [
                    ("shrinks", shrink, {lines: VERSION, shrunk: VERSION}),
                    ("rewritten in place", rewrite_in_place, {lines: VERSION}),
                ]
            for name, change, tables in changes:
                with self.subTest(lines=lines, change=name):
                    self.check_change_under_a_load(lines, change, tables)


class ReadUnderAWriter(PathorbPeer):
    """A writer that rewrites the file again and again, from before the file command
    until its Done reply (for a few seconds at most), while a large load reads it: the
    table put in place is one the file held whole between two writes, or the table
    before."""

    def start_writer(self, path, mode, contents):
        """Writes contents in turn to path, opened in mode each time, until stopped;
        gives the function that stops it."""
        stop = threading.Event()

        def write_in_turn():
            deadline = time.monotonic() + 5.0
            turn = 0
            while not stop.is_set() and time.monotonic() < deadline:
                with open(path, mode) as f:
                    f.write(contents[turn % len(contents)])
                turn += 1

        writer = threading.Thread(target=write_in_turn)
        writer.start()

        def stop_writer():
            stop.set()
            writer.join()
        self.addCleanup(stop_writer)
        return stop_writer

    def test_file_rewritten_in_place_over_and_over(self):
        """Two versions written over each other: no table of rows from both."""
        self.send("localhost", "Start")
        for lines in (ONE_CHUNK_LINES, SPLIT_LINES):
            with self.subTest(lines=lines):
                versions = [VERSION_B_LINE * lines, VERSION_A_LINE * lines]
                self.check_change_under_a_load(lines, lambda path: self.start_writer(path, "r+", versions),
                                               {lines: VERSION, 2: BEFORE}, change_first=True)

    def test_file_emptied_and_written_again_over_and_over(self):
        """The same content, the file emptied before each write (from once the load has
        begun, so that the command finds it whole and large): no table cut short."""
        self.send("localhost", "Start")
        for lines in (ONE_CHUNK_LINES, SPLIT_LINES):
            with self.subTest(lines=lines):
                content = [VERSION_A_LINE * lines]
                self.check_change_under_a_load(lines, lambda path: self.start_writer(path, "w", content),
                                               {lines: VERSION, 0: EMPTY, 2: BEFORE})


if __name__ == "__main__":
    unittest.main(verbosity=2)
