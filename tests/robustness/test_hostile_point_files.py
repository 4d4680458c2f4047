"""Hostile point files at the real visualizer: ten fields a line, only commas, nan and
inf, values near the largest double (maxima of inf), a 1 MB line, binary garbage, NUL
bytes inside lines, and a large file. Each must load (the file command is answered),
and after the Start command the scene must draw: the window shows the scene's faint
grey background, and a further file command is still answered, so the frame loop goes
on turning.

Hostile files named to /pathorb/load (a device without end, a FIFO without a writer, a
line without end, non-finite and huge values, binary bytes) are each refused at once
with a reason that names the line, the table kept, and the next command answered.

The large file is PATHORB_BIG_POINT_FILE_MB megabytes (16 by default, which the test
suite runs; set it to a few hundred for the full-size check). It is written to a
temporary folder and removed afterwards.
"""
import os
import random
import select
import socket
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import robust_support as support  # noqa: E402
from robust_support import harness  # noqa: E402
from geometry import VISUALIZER_WINDOW  # noqa: E402

BIG_FILE_MB = int(os.environ.get("PATHORB_BIG_POINT_FILE_MB", "16"))
SEED = int(os.environ.get("ROBUST_SEED", "20240517"))

# Pixels of the window that only the scene's background covers, wherever the spheres
# go: the top edge, and the far left at mid-height.
BACKGROUND_PIXELS = [(500, 5), (100, 300)]
# The lit background: 0.65 ambient grey at alpha 0.05 over black, about 8 of 255.
FAINT_GREY = range(5, 13)
# Generous bound for the picture to appear; no speed is asserted.
PICTURE_TIMEOUT = 60.0
# Loading a large file holds up the frame, and with it the answer.
LOAD_TIMEOUT = 600.0


def ten_fields():
    return "".join("%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\n" % tuple(range(n, n + 10)) for n in range(200))


def only_commas():
    return ",,,,,,,,\n,\n" * 100 + ",,,"


def nan_and_inf():
    return "nan,inf,-inf\n1,2,3\n-inf,nan,inf\ninf,inf,inf\n4,5,6\nNAN,-INFINITY,nan(123)\n"


def near_largest_double():
    # 1e309 reads as infinity: the maxima become inf.
    return "1e308,1e308,1e308\n1.7976931348623157e308,-1e308,1e308\n1e309,1e309,1e309\n-1e309,2,3\n5e-324,0,0\n"


def one_megabyte_line():
    return "1.5," * (1 << 18) + "\n2,3,4\n"


def binary_garbage():
    return random.Random(SEED).randbytes(256 * 1024)


def nul_inside_lines():
    return b"1,2\x003,4\n\x00\x00\x00\n5,\x006,7\n8,9,10\x00\n\x00,1,2\n"


def write_big_file(path, megabytes):
    """A path of plausible rows, megabytes long, written a block at a time."""
    rng = random.Random(SEED)
    block = "".join("%.4f,%.4f,%.4f\n" % (rng.uniform(-50, 50), rng.uniform(0, 20), rng.uniform(-5, 5))
                    for _ in range(40000)).encode()
    with open(path, "wb") as f:
        written = 0
        while written < megabytes << 20:
            f.write(block)
            written += len(block)


def is_faint_grey(rgb):
    return rgb[0] == rgb[1] == rgb[2] and rgb[0] in FAINT_GREY


class HostilePointFiles(unittest.TestCase):
    def check_scene_draws_after_loading(self, content=None, write=None):
        visualizer = support.Visualizer(table=content)
        self.addCleanup(visualizer.cleanup)
        if write:
            write(visualizer.table_path)

        self.assertEqual(visualizer.replies_through("127.0.0.1", timeout=LOAD_TIMEOUT),
                         [harness.done_reply("127.0.0.1")])
        visualizer.send(harness.osc_bundle(harness.osc_message("localhost", "Start")))
        pixels = self.wait_for_scene_background(visualizer)
        self.assertTrue(all(is_faint_grey(rgb) for rgb in pixels), "background pixels %r" % pixels)
        # The frame loop goes on: another load is answered after the scene has drawn.
        self.assertEqual(visualizer.replies_through("127.0.0.2", timeout=LOAD_TIMEOUT),
                         [harness.done_reply("127.0.0.2")])
        self.assertTrue(visualizer.process.alive())
        self.assertIsNone(visualizer.sanitizer_report())

    def wait_for_scene_background(self, visualizer):
        deadline = time.monotonic() + PICTURE_TIMEOUT
        while True:
            shot = harness.Screenshot()
            pixels = [shot.pixel(*VISUALIZER_WINDOW.screen(x, y)) for x, y in BACKGROUND_PIXELS]
            if all(is_faint_grey(rgb) for rgb in pixels) or time.monotonic() > deadline:
                return pixels
            if not visualizer.process.alive():
                self.fail("the visualizer ended: %s" % visualizer.process.stderr()[-2000:])
            time.sleep(support.POLL_INTERVAL)

    def test_ten_fields_a_line(self):
        self.check_scene_draws_after_loading(ten_fields())

    def test_only_commas(self):
        self.check_scene_draws_after_loading(only_commas())

    def test_nan_and_inf(self):
        self.check_scene_draws_after_loading(nan_and_inf())

    def test_values_near_the_largest_double(self):
        self.check_scene_draws_after_loading(near_largest_double())

    def test_one_megabyte_line(self):
        self.check_scene_draws_after_loading(one_megabyte_line())

    def test_binary_garbage(self):
        self.check_scene_draws_after_loading(binary_garbage())

    def test_nul_bytes_inside_lines(self):
        self.check_scene_draws_after_loading(nul_inside_lines())

    def test_big_file(self):
        print("big point file: %d MB" % BIG_FILE_MB)
        self.check_scene_draws_after_loading(write=lambda path: write_big_file(path, BIG_FILE_MB))


# Generous bound for a refusal; a load that blocks never answers.
REFUSAL_TIMEOUT = 60.0


class HostileNamedFiles(unittest.TestCase):
    def setUp(self):
        self.visualizer = support.Visualizer()
        self.addCleanup(self.visualizer.cleanup)
        self.peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.peer.bind(("127.0.0.1", 0))
        self.addCleanup(self.peer.close)

    def path(self, name):
        return os.path.join(self.visualizer.folder.name, name)

    def write(self, name, content):
        with open(self.path(name), "wb") as f:
            f.write(content)
        return self.path(name)

    def load(self, path):
        """The /pathorb/ reply to a load of path: (address, args)."""
        self.peer.sendto(harness.osc_message("/pathorb/load", path), ("127.0.0.1", harness.COMMAND_PORT))
        ready, _, _ = select.select([self.peer], [], [], REFUSAL_TIMEOUT)
        self.assertTrue(ready, "no reply to the load of %s" % path)
        return harness.parse_osc_message(self.peer.recv(65536))

    def test_refused_naming_the_line_and_the_next_command_answered(self):
        os.mkfifo(self.path("fifo.csv"))
        line_without_end = b"1,2,3," + b" " * (3 << 20)
        cases = [
            ("/dev/zero", "is not a regular file"),
            (self.path("fifo.csv"), "is not a regular file"),
            (self.write("long.csv", b"x,y,z\n" + line_without_end), "line 2 is longer than 1048576 bytes"),
            (self.write("inf.csv", b"1,2,3\n1,inf,2\n"), 'line 2: "1,inf,2" holds a value that is not finite'),
            (self.write("huge.csv", b"1e300,2,3\n"), 'line 1: "1e300,2,3" holds a number out of range'),
            (self.write("comma.csv", b"1;2;3\n3,5;2,5;1.5abc\n"),
             'line 2: "3,5;2,5;1.5abc" holds a field that is not a number'),
            (self.write("columns.csv", b"x;y;z\n3,5;2,5;1e300\n"),
             'line 2: "3,5;2,5;1e300" holds a number out of range in column 3 ("z")'),
            (self.write("binary.csv", b"1,2,3\n\x00\xff,1,2\n"),
             'line 2: "\\x00\\xff,1,2" holds a field that is not a number'),
        ]
        for path, reason in cases:
            with self.subTest(path=path):
                address, args = self.load(path)
                self.assertEqual(address, "/pathorb/fail")
                self.assertEqual(args, ["load", "%s: %s" % (path, reason)])
        # Nothing was put in place, and the frame loop still answers.
        self.assertEqual(self.visualizer.replies_through("127.0.0.1", timeout=LOAD_TIMEOUT),
                         [harness.done_reply("127.0.0.1")])
        self.assertTrue(self.visualizer.process.alive())
        self.assertIsNone(self.visualizer.sanitizer_report())


if __name__ == "__main__":
    unittest.main()
