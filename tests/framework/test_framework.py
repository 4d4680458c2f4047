"""The framework as an application sees it: the order of the hooks, the window, the
screen transform, the bitmap text, the runner's clearing and the way out on Escape.

Runs framework_probe (a small application of the framework) on a private X screen and
reads its picture from screenshots, pixel by pixel.
"""
import os
import re
import socket
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import harness  # noqa: E402

# The probe's window, as framework_probe.cpp creates it.
WINDOW_X, WINDOW_Y = 130, 70
WINDOW_WIDTH, WINDOW_HEIGHT = 320, 200
# The probe's OSC receiver listens here; the test's network namespace is its own.
PROBE_PORT = 9100

BLACK = (0, 0, 0)
RED = (255, 0, 0)
GREEN = (0, 255, 0)
BLUE = (0, 0, 255)

# Bitmap text cell: 8 pixels a character, from 11 rows above the baseline point to 2 below.
ADVANCE = 8
ROWS_ABOVE = 11
ROWS_BELOW = 2

# Generous bounds that only keep a broken run from hanging the suite.
READY_TIMEOUT = 60.0
EXIT_TIMEOUT = 30.0


class Probe(harness.Running):
    def __init__(self, scene):
        super().__init__([harness.program("framework_probe"), scene, str(PROBE_PORT)])
        self.wait_for_output("ready", timeout=READY_TIMEOUT)

    def press_escape(self):
        harness.press_keys(WINDOW_X + WINDOW_WIDTH // 2, WINDOW_Y + WINDOW_HEIGHT // 2, "Escape")
        return self.wait(timeout=EXIT_TIMEOUT)

    def lines(self):
        return self.stdout().splitlines()


def window_picture():
    """The probe's window as it shows on the screen."""
    return harness.WindowPicture(WINDOW_X, WINDOW_Y, WINDOW_WIDTH, WINDOW_HEIGHT)


def filled(left, top, width, height):
    return {(x, y) for y in range(top, top + height) for x in range(left, left + width)}


def text_cell(x, y, length):
    """The pixels a text of length characters drawn at (x, y) may ink, inside the window."""
    return {(px, py) for px, py in filled(x, y - ROWS_ABOVE, ADVANCE * length, ROWS_ABOVE + 1 + ROWS_BELOW)
            if 0 <= px < WINDOW_WIDTH and 0 <= py < WINDOW_HEIGHT}


def shifted(pixels, dx, dy):
    return {(x + dx, y + dy) for x, y in pixels}


class FrameCycleTest(unittest.TestCase):
    def test_setup_comes_first_then_each_draw_follows_an_update_of_its_own(self):
        with Probe("hooks") as probe:
            hooks = [line for line in probe.lines() if re.fullmatch(r"setup|update|draw \d+", line)]
            self.assertEqual(probe.press_escape(), 0)
        # Each draw hook reports the frame number it sees: 0 in the first one.
        expected = ["setup"]
        for frame in range(6):
            expected += ["update", "draw %d" % frame]
        self.assertEqual(hooks, expected)

    def test_escape_runs_exit_hook_and_destructor_and_ends_with_status_zero_while_datagrams_pour_in(self):
        with Probe("hooks") as probe:
            stop_flood = threading.Event()
            flood = threading.Thread(target=flood_port, args=(PROBE_PORT, stop_flood))
            flood.start()
            try:
                probe.wait_for_output("first message", timeout=READY_TIMEOUT)
                status = probe.press_escape()
            finally:
                stop_flood.set()
                flood.join()
            self.assertEqual(status, 0)
            # The key hook sees Escape first; the way out runs the exit hook, then deletes
            # the application, whose receiver stops its listener thread.
            self.assertEqual(probe.lines()[-3:], ["key 27", "exit hook", "destructor"])
            self.assertEqual(probe.stderr(), "")


def flood_port(port, stop):
    """Sends numbered OSC messages to port on loopback until stop is set."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        number = 0
        while not stop.is_set():
            sock.sendto(harness.osc_bundle(harness.osc_message("localhost", "flood", number)), ("127.0.0.1", port))
            number += 1


class WindowTest(unittest.TestCase):
    def test_window_has_requested_size_position_and_an_empty_title(self):
        with Probe("hooks") as probe:
            tree = subprocess.run(["xwininfo", "-root", "-tree"], check=True, capture_output=True, text=True).stdout
            geometry = "%dx%d+%d+%d" % (WINDOW_WIDTH, WINDOW_HEIGHT, WINDOW_X, WINDOW_Y)
            windows = [line for line in tree.splitlines() if geometry in line]
            self.assertEqual(len(windows), 1, tree)
            self.assertIn("(has no name)", windows[0])
            # The application sees the same size.
            self.assertIn("ready %dx%d" % (WINDOW_WIDTH, WINDOW_HEIGHT), probe.lines())
            self.assertEqual(probe.press_escape(), 0)


class ScreenTransformTest(unittest.TestCase):
    def test_rectangles_cover_exactly_their_pixels_from_the_top_left_corner(self):
        with Probe("rect") as probe:
            picture = window_picture()
            self.assertEqual(probe.press_escape(), 0)
        self.assertEqual(picture.pixels_of(RED), filled(17, 23, 40, 30))
        self.assertEqual(picture.pixels_of(GREEN), filled(0, 0, 5, 4))
        self.assertEqual(picture.pixels_of(BLUE), filled(WINDOW_WIDTH - 6, WINDOW_HEIGHT - 3, 6, 3))
        self.assertEqual(len(picture.pixels_not(BLACK)), 40 * 30 + 5 * 4 + 6 * 3)


class BitmapTextTest(unittest.TestCase):
    # The text scene of framework_probe.cpp: (text length, x, y) of each text.
    MG_POINTS = [(20, 30), (137, 41), (211, 10), (250, 187)]
    SKIPPING = (4, 20, 80)  # "A\x01B\x1fC\xc3\xa9D\xff": four characters drawn
    PLAIN = (4, 120, 80)  # "ABCD"
    BROKEN_LINES = (20, 120)  # "E\nF\nG"
    SINGLE_LINES = [(120, 120), (120, 133), (120, 147)]  # "E", "F", "G"

    @classmethod
    def setUpClass(cls):
        with Probe("text") as probe:
            cls.ink = window_picture().pixels_not(BLACK)
            cls.status = probe.press_escape()

    def ink_in(self, cell):
        return self.ink & cell

    def test_probe_ended_normally(self):
        self.assertEqual(self.status, 0)

    def test_ink_stays_in_the_cells_of_the_texts(self):
        cells = [text_cell(x, y, 4) for x, y in self.MG_POINTS]
        cells.append(text_cell(self.SKIPPING[1], self.SKIPPING[2], self.SKIPPING[0]))
        cells.append(text_cell(self.PLAIN[1], self.PLAIN[2], self.PLAIN[0]))
        cells += [text_cell(x, y, 1) for x, y in self.SINGLE_LINES]
        x, y = self.BROKEN_LINES
        cells += [text_cell(x, y + down, 1) for down in (0, 13, 27)]
        for cell in cells:
            self.assertTrue(self.ink_in(cell), "a text left no ink")
        self.assertEqual(self.ink - set().union(*cells), set())

    def test_capitals_of_the_fixed_face_stand_on_the_row_above_the_point(self):
        # The fixed 8 x 13 face draws M in columns 0 to 6 and in the nine rows up to the
        # baseline, and hangs the tail of g two rows below it; so a text at (20, 30)
        # shows M in rows 21 to 29 and g down to row 31.
        m_ink = self.ink_in(filled(20, 0, 8, 40))
        self.assertEqual((min(x for x, _ in m_ink), max(x for x, _ in m_ink)), (20, 26))
        self.assertEqual((min(y for _, y in m_ink), max(y for _, y in m_ink)), (21, 29))
        g_ink = self.ink_in(filled(28, 0, 8, 40))
        self.assertEqual(max(y for _, y in g_ink), 31)

    def test_a_text_looks_the_same_wherever_it_is_drawn(self):
        first_x, first_y = self.MG_POINTS[0]
        reference = self.ink_in(text_cell(first_x, first_y, 4))
        for x, y in self.MG_POINTS[1:]:
            with self.subTest(point=(x, y)):
                expected = {p for p in shifted(reference, x - first_x, y - first_y)
                            if 0 <= p[1] < WINDOW_HEIGHT}
                self.assertEqual(self.ink_in(text_cell(x, y, 4)), expected)

    def test_control_and_non_ascii_characters_are_skipped_without_advancing(self):
        length, x, y = self.SKIPPING
        plain_length, plain_x, plain_y = self.PLAIN
        skipping = self.ink_in(text_cell(x, y, length))
        plain = self.ink_in(text_cell(plain_x, plain_y, plain_length))
        self.assertEqual(skipping, shifted(plain, x - plain_x, y - plain_y))

    def test_line_breaks_return_to_x_and_move_down_by_whole_parts_of_13_6(self):
        x, y = self.BROKEN_LINES
        broken = self.ink_in(text_cell(x, y, 1) | text_cell(x, y + 13, 1) | text_cell(x, y + 27, 1))
        single = self.ink_in(set().union(*(text_cell(sx, sy, 1) for sx, sy in self.SINGLE_LINES)))
        single_x = self.SINGLE_LINES[0][0]
        self.assertTrue(single)
        self.assertEqual(broken, shifted(single, x - single_x, 0))


class ClearingTest(unittest.TestCase):
    # framework_probe.cpp draws a red square in frames 0 to 2 and a green one in frame 3.
    RED_SQUARE = filled(20, 20, 40, 40)
    GREEN_SQUARE = filled(100, 20, 40, 40)

    def picture_of(self, scene):
        with Probe(scene) as probe:
            picture = window_picture()
            self.assertEqual(probe.press_escape(), 0)
        return picture

    def test_without_automatic_clearing_the_first_three_frames_are_erased_and_later_ones_kept(self):
        picture = self.picture_of("noclear")
        self.assertEqual(picture.pixels_of(GREEN), self.GREEN_SQUARE)
        self.assertEqual(picture.pixels_not(BLACK), self.GREEN_SQUARE)

    def test_with_automatic_clearing_every_frame_starts_from_the_background(self):
        picture = self.picture_of("autoclear")
        self.assertEqual(picture.pixels_not(BLACK), set())


if __name__ == "__main__":
    unittest.main(verbosity=2)
