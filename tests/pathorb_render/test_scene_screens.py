"""The visualizer's window as a user sees it, on the test's private X screen: the waiting
screen before the Start command, then the scene, driven over OSC as the controller would
drive it. Every expected pixel position is worked out here from the scene's camera, not
taken from the program.
"""
import math
import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import harness  # noqa: E402
from geometry import (CHECKER_SQUARE, CHECKER_TEXELS, EYE_Z, FIELD_OF_VIEW_DEGREES, FLOOR_HALF_SIZE,  # noqa: E402
                      FLOOR_Y, SHADOW_SPHERE_Y, SPHERE_RADIUS, VISUALIZER_WINDOW, WAITING_BAR_HEIGHT, WAITING_TEXT,
                      WAITING_TEXT_X)

# Where the visualizer puts its window on a screen without a window manager.
WINDOW_X, WINDOW_Y, WIDTH, HEIGHT = VISUALIZER_WINDOW

# The scene's camera: eye at (0, 0, EYE_Z) looking down -z, FIELD_OF_VIEW_DEGREES of vertical view.
FOCAL = 1.0 / math.tan(math.radians(FIELD_OF_VIEW_DEGREES / 2))
ASPECT = WIDTH / HEIGHT
# The background's depth is the screen plane's: nothing beyond this world z shows.
DEPTH_CUT_Z = -0.99

# The lit background: 0.65 ambient grey at alpha 0.05 over black, about 8 of 255.
FAINT_GREY = range(5, 13)
# The floor's lit squares are near white; its other squares are exactly black.
LIT_FLOOR_MIN = 200
BLACK_MAX = 3
# Two renderings of the same material in one frame agree to within rounding.
SAME_COLOUR_TOLERANCE = 3

GLYPH_WIDTH = 8
# The glyphs reach from row -1 (outside the window) to row 12.
GLYPH_LAST_ROW = 12

# Generous bound for the picture to show what a test waits for; no speed is asserted.
PICTURE_TIMEOUT = 60.0
# A rate so low that the row never advances during a test.
STILL_RATE = 0.001


def project(x, y, z):
    """Window pixel (column, row from the top) where the world point appears."""
    depth = EYE_Z - z
    ndc_x = FOCAL / ASPECT * x / depth
    ndc_y = FOCAL * y / depth
    return (ndc_x + 1) / 2 * WIDTH, (1 - ndc_y) / 2 * HEIGHT


def sphere_screen_radius(x, y, z, radius=SPHERE_RADIUS):
    """Rough on-screen radius of a sphere, in pixels, for choosing sample distances."""
    return radius / (EYE_Z - z) * FOCAL * HEIGHT / 2


def floor_texel(column, row):
    """(texel row, texel column) of the checkerboard seen at a window pixel, or None when
    that pixel looks at no part of the floor in front of the depth cut."""
    ndc_x = 2 * (column + 0.5) / WIDTH - 1
    ndc_y = 1 - 2 * (row + 0.5) / HEIGHT
    if ndc_y >= 0:
        return None
    distance = FLOOR_Y / (ndc_y / FOCAL)
    x = distance * ndc_x * ASPECT / FOCAL
    z = EYE_Z - distance
    if z < DEPTH_CUT_Z or abs(x) > FLOOR_HALF_SIZE:
        return None
    # Texture coordinate (0, 0) lies at x = 10, z = 10 and (1, 1) at x = -10, z = -10.
    texel_row = (FLOOR_HALF_SIZE - z) / (2 * FLOOR_HALF_SIZE) * CHECKER_TEXELS
    texel_column = (FLOOR_HALF_SIZE - x) / (2 * FLOOR_HALF_SIZE) * CHECKER_TEXELS
    return texel_row, texel_column


def near_square_edge(texel):
    offset = texel % CHECKER_SQUARE
    return min(offset, CHECKER_SQUARE - offset) < 0.5


def white_texel(texel_row, texel_column):
    return ((int(texel_row) & CHECKER_SQUARE) != 0) != ((int(texel_column) & CHECKER_SQUARE) != 0)


class Window:
    """One screenshot, read in the visualizer's window coordinates."""

    def __init__(self):
        self.shot = harness.Screenshot()

    def pixel(self, x, y):
        return self.shot.pixel(WINDOW_X + int(x), WINDOW_Y + int(y))

    def row(self, y):
        start = ((WINDOW_Y + y) * self.shot.width + WINDOW_X) * 3
        return self.shot.pixels[start:start + WIDTH * 3]

    def save(self, name):
        path = os.path.join(tempfile.gettempdir(), name)
        self.shot.save(path)
        return path


def is_faint_grey(rgb):
    return rgb[0] == rgb[1] == rgb[2] and rgb[0] in FAINT_GREY


def same_colour(a, b):
    return all(abs(p - q) <= SAME_COLOUR_TOLERANCE for p, q in zip(a, b))


def wait_for_picture(condition, what):
    deadline = time.monotonic() + PICTURE_TIMEOUT
    while True:
        window = Window()
        if condition(window):
            return window
        if time.monotonic() > deadline:
            saved = window.save("render-timeout.png")
            raise AssertionError("the window never showed %s (screenshot in %s)" % (what, saved))
        time.sleep(0.1)


class VisualizerScreens(unittest.TestCase):
    def start_pathorb(self, table_lines=None):
        """Starts the visualizer in a fresh folder holding 3dpoints.csv with table_lines
        (no file at all when None) and waits until it listens."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        if table_lines is not None:
            with open(os.path.join(folder.name, "3dpoints.csv"), "w") as f:
                f.writelines(line + "\n" for line in table_lines)
        pathorb = harness.Running([harness.program("pathorb")], cwd=folder.name)
        self.addCleanup(pathorb.stop)
        pathorb.wait_for_output(harness.LISTENING_LINE, timeout=PICTURE_TIMEOUT)
        harness.wait_for_port(harness.COMMAND_PORT, timeout=PICTURE_TIMEOUT, process=pathorb)
        return pathorb, folder.name

    def send(self, *args):
        harness.send_datagram(harness.osc_bundle(harness.osc_message("localhost", *args)))

    def load(self, rate):
        """Sends the file command and waits for the Done reply, as the controller does."""
        with harness.udp_listener(harness.REPLY_PORT) as replies:
            self.send("file", "3dpoints.csv", float(rate))
            answers = [harness.next_datagram(replies, PICTURE_TIMEOUT)] + harness.pending_datagrams(replies)
        self.assertEqual([harness.parse_single_message_bundle(a) for a in answers], [("localhost", ["Done"])])

    def wait_for_frames_after_commands(self, folder, rate):
        """Waits until the window shows a frame drawn after every command sent so far.
        With no point file in folder, a file command changes nothing but the rate and is
        answered; commands are handled in order at the start of a frame, so the answer
        to a second one, sent after the first was answered, comes in a later frame than
        every earlier command, and the frame between them is on the screen by then."""
        self.assertFalse(os.path.exists(os.path.join(folder, "3dpoints.csv")))
        self.load(rate)
        self.load(rate)

    def wait_for_scene(self):
        return wait_for_picture(lambda w: is_faint_grey(w.pixel(100, 300)), "the scene's dark background")

    # ---- checks on one screenshot ----

    def assert_background(self, window, points):
        for x, y in points:
            self.assertTrue(is_faint_grey(window.pixel(x, y)),
                            "background at (%d, %d) is %r" % (x, y, window.pixel(x, y)))

    def assert_floor(self, window, avoid=()):
        """The checkerboard where the camera sees the floor: black where the texel is
        white, lit where it is black; background above the depth cut."""
        horizon = math.ceil(project(0, FLOOR_Y, DEPTH_CUT_Z)[1])
        self.assert_background(window, [(x, horizon - 8) for x in range(0, WIDTH, 50)])
        checked = {"black": 0, "lit": 0}
        for y in range(horizon + 8, HEIGHT, 9):
            for x in range(3, WIDTH, 13):
                if any(math.hypot(x - ax, y - ay) < reach for ax, ay, reach in avoid):
                    continue
                texel = floor_texel(x, y)
                if texel is None or near_square_edge(texel[0]) or near_square_edge(texel[1]):
                    continue
                rgb = window.pixel(x, y)
                if white_texel(*texel):
                    self.assertLessEqual(max(rgb), BLACK_MAX, "floor at (%d, %d) should be black" % (x, y))
                    checked["black"] += 1
                else:
                    self.assertGreaterEqual(min(rgb), LIT_FLOOR_MIN, "floor at (%d, %d) should be lit" % (x, y))
                    checked["lit"] += 1
        self.assertGreater(checked["black"], 100)
        self.assertGreater(checked["lit"], 100)

    def assert_sphere_over_background(self, window, world):
        """A sphere stands at world's projection: its middle is of one colour, unlike the
        background, and its outline is centred on the projected point."""
        cx, cy = project(*world)
        radius = sphere_screen_radius(*world)
        middle = window.pixel(cx, cy)
        self.assertFalse(is_faint_grey(middle), "no sphere at (%d, %d)" % (cx, cy))
        step = 0.3 * radius
        for dx, dy in [(-step, 0), (step, 0), (0, -step), (0, step), (step, step)]:
            self.assertTrue(same_colour(window.pixel(cx + dx, cy + dy), middle),
                            "sphere middle is not of one colour near (%d, %d)" % (cx, cy))
        # Everything not background within twice the radius is the sphere: its centroid.
        reach = int(2 * radius)
        xs, ys = [], []
        for y in range(int(cy) - reach, int(cy) + reach):
            for x in range(int(cx) - reach, int(cx) + reach):
                if not is_faint_grey(window.pixel(x, y)):
                    xs.append(x + 0.5)
                    ys.append(y + 0.5)
        self.assertGreater(len(xs), math.pi * radius * radius * 0.8)
        self.assertAlmostEqual(sum(xs) / len(xs), cx, delta=2.5)
        self.assertAlmostEqual(sum(ys) / len(ys), cy, delta=2.5)
        self.assert_background(window, [(cx + reach * math.cos(a / 8 * math.pi), cy + reach * math.sin(a / 8 * math.pi))
                                        for a in range(16)])
        return middle

    # ---- the tests ----

    def test_waiting_screen(self):
        self.start_pathorb()
        window = wait_for_picture(lambda w: w.pixel(600, 15) == (0, 0, 0) and w.pixel(600, 500) == (255, 255, 255),
                                  "the waiting screen")
        white = b"\xff\xff\xff"

        for y in range(WAITING_BAR_HEIGHT, HEIGHT):
            self.assertEqual(window.row(y), white * WIDTH, "row %d is not all white" % y)

        text_end = WAITING_TEXT_X + GLYPH_WIDTH * len(WAITING_TEXT)
        glyph_columns = set()
        for y in range(WAITING_BAR_HEIGHT):
            for x in range(WIDTH):
                rgb = window.pixel(x, y)
                self.assertIn(rgb, [(0, 0, 0), (255, 255, 255)], "bar pixel (%d, %d)" % (x, y))
                if rgb == (255, 255, 255):
                    self.assertTrue(WAITING_TEXT_X <= x < text_end and y <= GLYPH_LAST_ROW,
                                    "white pixel (%d, %d) outside the text" % (x, y))
                    glyph_columns.add(x)
        # The text runs the whole way: its first glyph (W) starts at x = 10, and the
        # last of its dots lies in the last cell.
        self.assertEqual(min(glyph_columns), WAITING_TEXT_X)
        self.assertGreaterEqual(max(glyph_columns), text_end - GLYPH_WIDTH)
        self.assertGreater(len(glyph_columns), 150)

    def test_scene_with_the_sphere_at_the_maxima(self):
        # One row at the maxima: the sphere at (2, 2, 6), its shadow sphere at (2, -1.5, 6).
        self.start_pathorb(["5,3,7"])
        self.load(30)
        self.send("Start")
        window = self.wait_for_scene()

        self.assert_background(window, [(x, y) for x in range(0, WIDTH, 90) for y in range(0, 560, 70)
                                        if math.hypot(x - project(2, 2, 6)[0], y - project(2, 2, 6)[1]) > 80])
        sphere = self.assert_sphere_over_background(window, (2, 2, 6))

        # The shadow sphere shows the same cycle colour in its middle (both middles face
        # away from the light and show only their ambient term).
        sx, sy = project(2, SHADOW_SPHERE_Y, 6)
        for dx, dy in [(0, 0), (-8, 0), (8, 0), (0, 8), (8, 8)]:
            self.assertTrue(same_colour(window.pixel(sx + dx, sy + dy), sphere),
                            "shadow sphere near (%d, %d) is %r, sphere %r" % (sx, sy, window.pixel(sx, sy), sphere))
        self.assert_floor(window, avoid=[(sx, sy, 2.5 * sphere_screen_radius(2, SHADOW_SPHERE_Y, 6))])

    def test_background_depth_hides_what_lies_beyond_the_screen_plane(self):
        # Rows 1 and 2 differ only in depth: z = -0.5 is in front of the cut, -1.5 beyond.
        self.start_pathorb(["5,3,6", "5,3,-0.5", "5,3,-1.5"])
        self.load(STILL_RATE)
        self.send("Start")
        self.wait_for_scene()

        near = (2, 2, -0.5)
        self.send("Goto", 1)
        window = wait_for_picture(lambda w: not is_faint_grey(w.pixel(*project(*near))), "the sphere at row 1")
        self.assert_sphere_over_background(window, near)

        far = (2, 2, -1.5)
        self.send("Goto", 2)
        window = wait_for_picture(lambda w: is_faint_grey(w.pixel(*project(*near))), "the sphere leaving row 1")
        fx, fy = project(*far)
        reach = int(2 * sphere_screen_radius(*far))
        self.assert_background(window, [(x, y) for x in range(int(fx) - reach, int(fx) + reach, 3)
                                        for y in range(int(fy) - reach, int(fy) + reach, 3)])

    def check_floor_alone_then_a_late_table(self, pathorb, folder):
        """Only the floor shows, also after a Goto to a row before the first; a table
        loaded afterwards then brings the sphere: the frames went on all along."""
        sky = [(x, y) for x in range(0, WIDTH, 40) for y in range(0, 580, 40)]
        self.send("Start")
        window = self.wait_for_scene()
        self.assert_background(window, sky)
        self.assert_floor(window)

        self.send("Goto", -3)
        self.wait_for_frames_after_commands(folder, 30)
        window = Window()
        self.assert_background(window, sky)
        self.assert_floor(window)

        with open(os.path.join(folder, "3dpoints.csv"), "w") as f:
            f.write("5,3,7\n")
        self.load(30)
        window = wait_for_picture(lambda w: not is_faint_grey(w.pixel(*project(2, 2, 6))), "the sphere")
        self.assert_sphere_over_background(window, (2, 2, 6))
        self.assertTrue(pathorb.alive())

    def test_nothing_loaded(self):
        self.check_floor_alone_then_a_late_table(*self.start_pathorb())

    def test_empty_table(self):
        pathorb, folder = self.start_pathorb([])
        self.load(30)
        # Loaded: the empty table stays while the file is gone.
        os.remove(os.path.join(folder, "3dpoints.csv"))
        self.check_floor_alone_then_a_late_table(pathorb, folder)


if __name__ == "__main__":
    unittest.main()
