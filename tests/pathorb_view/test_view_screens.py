"""The view as a user sees it, on the test's private X screen: the trail in each of its
modes, the overlay, the cameras, driven by /pathorb/view/ messages, keys and a pointer
drag; and the core's picture untouched until something is asked. Where the trail should
be is worked out here from the scene's fixed camera, not taken from the program.
"""
import math
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import harness  # noqa: E402

WINDOW_X = 400
WINDOW_Y = 50
WIDTH = 1000
HEIGHT = 960

# The scene's fixed camera: eye at (0, 0, 10) looking down -z, 70 degrees of vertical view.
EYE_Z = 10.0
FOCAL = 1.0 / math.tan(math.radians(70.0 / 2))
ASPECT = WIDTH / HEIGHT

PICTURE_TIMEOUT = float(os.environ.get("PICTURE_TIMEOUT", 30.0))
REPLY_TIMEOUT = 10.0
STILL_RATE = 0.001

# The rectangle path: 100 rows, 0 to 49 along the bottom edge from left to right, 50 to
# 99 back along the top edge. Its maxima are x 100, y 100, z 50, so it lies in the plane
# z = 6 with the bottom edge at y = 1 and the top at y = 2. The wrap from row 99 back to
# row 0 would be the left side, which must never be drawn; the right side (row 49 to 50)
# is a segment like any other.
RECTANGLE_ROWS = 100
# viridis at 0, 1/2 and 1, as its authors publish it.
VIRIDIS_LOW = (0x44, 0x01, 0x54)
VIRIDIS_MIDDLE = (0x21, 0x91, 0x8c)
VIRIDIS_HIGH = (0xfd, 0xe7, 0x25)
# The sphere on the rectangle's plane is about 34 pixels in radius.
SPHERE_REACH = 40


def rectangle_point(row):
    if row < 50:
        return (10 + 90 * row / 49, 50, 50)
    return (100 - 90 * (row - 50) / 49, 100, 50)


def rectangle_table():
    return ["%.6f,%.6f,%.6f" % rectangle_point(row) for row in range(RECTANGLE_ROWS)]


def placed(point, maxima=(100, 100, 50)):
    return (point[0] / maxima[0] * 4 - 2, point[1] / maxima[1] * 2, point[2] / maxima[2] * 6)


def project(x, y, z):
    depth = EYE_Z - z
    return ((FOCAL / ASPECT * x / depth + 1) / 2 * WIDTH, (1 - FOCAL * y / depth) / 2 * HEIGHT)


def rectangle_pixel(row):
    return project(*placed(rectangle_point(row)))


def is_trail(rgb):
    """The trail's orange, drawn unlit."""
    return rgb[0] >= 220 and 100 <= rgb[1] <= 150 and rgb[2] <= 40


def is_sphere(rgb):
    """Either sphere: lit in the cycle colour, where floor and sky are exactly grey."""
    return max(rgb) != min(rgb) and not is_trail(rgb)


def luminance(rgb):
    """Relative luminance of an sRGB colour."""
    def linear(channel):
        c = channel / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)))
    return (lb + 0.05) / (la + 0.05)


EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "3dpoints.csv")


def corner_tour(lowest, highest):
    """Rows visiting the eight corners of a box, so that the trail reaches each of them."""
    order = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 1, 1), (1, 1, 1), (1, 0, 1), (0, 0, 1)]
    return ["%.4f,%.4f,%.4f" % tuple(highest[a] if pick else lowest[a] for a, pick in enumerate(corner))
            for corner in order]


# Paths for the fit camera, each with rows to look at. The corner tours hold only
# negative coordinates (placed far out and large: rows 0 and 6 at the top, where the
# spheres, a few pixels across, stand apart), are far smaller than a sphere, are flat, or
# dip below the core's floor (from their lowest row 0).
def fit_paths():
    with open(EXAMPLE) as f:
        sample = [line.strip() for line in f if line.strip()]
    return [
        ("sample", sample, [0, 200]),
        ("negative only", corner_tour((-20, -4, -6), (-1, -2, -3)), [0, 6]),
        ("tiny", corner_tour((100, 50, 30), (100.04, 50.02, 30.03)), [0, 5]),
        ("flat", corner_tour((0, 5, 0), (100, 5, 50)), [0, 5]),
        ("dipping below the floor", corner_tour((0, -150, 0), (100, 50, 50)), [0, 5]),
    ]


def blobs(pixels, step):
    """The 8-connected groups of the pixels (on a grid of step), as lists."""
    left = set(pixels)
    groups = []
    while left:
        stack = [left.pop()]
        group = []
        while stack:
            x, y = stack.pop()
            group.append((x, y))
            for dx in (-step, 0, step):
                for dy in (-step, 0, step):
                    if (x + dx, y + dy) in left:
                        left.remove((x + dx, y + dy))
                        stack.append((x + dx, y + dy))
        groups.append(group)
    return groups


def extent(pixels):
    xs = [x for x, _ in pixels]
    ys = [y for _, y in pixels]
    return min(xs), min(ys), max(xs), max(ys)


class Window:
    def __init__(self):
        self.shot = harness.Screenshot()

    def pixel(self, x, y):
        x, y = int(x), int(y)
        if not (0 <= x < WIDTH and 0 <= y < HEIGHT):
            return (0, 0, 0)
        return self.shot.pixel(WINDOW_X + x, WINDOW_Y + y)

    def area(self):
        rows = []
        for y in range(HEIGHT):
            start = ((WINDOW_Y + y) * self.shot.width + WINDOW_X) * 3
            rows.append(self.shot.pixels[start:start + WIDTH * 3])
        return b"".join(rows)

    def trail_pixels(self, step=1):
        return {(x, y) for y in range(0, HEIGHT, step) for x in range(0, WIDTH, step) if is_trail(self.pixel(x, y))}

    def trail_and_spheres(self):
        """Every pixel of the trail, and every pixel of the spheres."""
        trail, spheres = set(), set()
        area = self.area()
        for y in range(HEIGHT):
            row = area[y * WIDTH * 3:(y + 1) * WIDTH * 3]
            for x in range(WIDTH):
                rgb = row[3 * x:3 * x + 3]
                if max(rgb) == min(rgb):
                    continue
                (trail if is_trail(rgb) else spheres).add((x, y))
        return trail, spheres

    def colour_near(self, x, y, rgb, reach=3, tolerance=6):
        return any(max(abs(a - b) for a, b in zip(self.pixel(x + dx, y + dy), rgb)) <= tolerance
                   for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1))

    def legend_shows(self, *colours):
        """Whether each colour shows in the window's top-right corner, where the legend goes."""
        corner = [(x, y) for x in range(WIDTH - 150, WIDTH, 2) for y in range(0, 220, 2)]
        return all(any(max(abs(a - b) for a, b in zip(self.pixel(x, y), rgb)) <= 6 for x, y in corner)
                   for rgb in colours)

    def trail_near(self, x, y, reach=3):
        return any(is_trail(self.pixel(x + dx, y + dy)) for dx in range(-reach, reach + 1)
                   for dy in range(-reach, reach + 1))

    def save(self, name):
        path = os.path.join(tempfile.gettempdir(), name)
        self.shot.save(path)
        return path


def wait_for_picture(condition, what):
    deadline = time.monotonic() + PICTURE_TIMEOUT
    while True:
        window = Window()
        if condition(window):
            return window
        if time.monotonic() > deadline:
            raise AssertionError("the window never showed %s (screenshot in %s)" % (what, window.save("view.png")))
        time.sleep(0.1)


def wait_for_steady_picture(condition, what, feature=lambda window: window.trail_pixels(step=2)):
    """The window once condition holds and feature is the same in two screenshots in a
    row: what was asked for has been drawn, and nothing in the picture still moves."""
    deadline = time.monotonic() + PICTURE_TIMEOUT
    before = None
    while True:
        window = Window()
        now = feature(window) if condition(window) else None
        if now is not None and now == before:
            return window
        before = now
        if time.monotonic() > deadline:
            raise AssertionError("the window never held %s (screenshot in %s)" % (what, window.save("view.png")))
        time.sleep(0.1)


def segment_points(a, b, count=5):
    """Points along the middle of the segment from pixel a to pixel b."""
    return [(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t) for t in
            [0.2 + 0.6 * i / (count - 1) for i in range(count)]]


class ViewScreens(unittest.TestCase):
    def start(self, table_lines, rate=STILL_RATE, options=()):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        with open(os.path.join(folder.name, "3dpoints.csv"), "w") as f:
            f.writelines(line + "\n" for line in table_lines)
        pathorb = harness.Running([harness.program("pathorb"), *options], cwd=folder.name)
        self.addCleanup(pathorb.stop)
        pathorb.wait_for_output("listening for osc messages on port 12345")
        with harness.udp_listener(harness.REPLY_PORT) as replies:
            harness.send_datagram(harness.osc_bundle(harness.osc_message("localhost", "file", "3dpoints.csv",
                                                                         float(rate))))
            replies.settimeout(PICTURE_TIMEOUT)
            self.assertEqual(harness.parse_single_message_bundle(replies.recv(65536)), ("localhost", ["Done"]))
        harness.send_datagram(harness.osc_bundle(harness.osc_message("localhost", "Start")))
        # The lit background, faint grey, shows from the second animated frame on.
        wait_for_picture(lambda w: w.pixel(100, 300)[0] in range(5, 13), "the scene")
        return pathorb

    def command(self, address, *args):
        """Sends a /pathorb/ command from a socket of its own; its answer as (address, args)."""
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
            sock.bind(("127.0.0.1", 0))
            sock.settimeout(REPLY_TIMEOUT)
            sock.sendto(harness.osc_bundle(harness.osc_message(address, *args)), ("127.0.0.1", harness.COMMAND_PORT))
            return harness.parse_osc_message(sock.recv(65536))

    def status(self):
        address, values = self.command("/pathorb/status")
        self.assertEqual(address, "/pathorb/status")
        return dict(zip(values[0::2], values[1::2]))

    def press(self, *keys):
        harness.press_keys(WINDOW_X + WIDTH // 2, WINDOW_Y + HEIGHT - 5, *keys)

    def wait_for_status(self, wanted):
        """The status pairs once those in wanted have the values given (a key press and a
        status request travel apart, so the request may be answered first)."""
        deadline = time.monotonic() + PICTURE_TIMEOUT
        while True:
            status = self.status()
            if all(status[key] == value for key, value in wanted.items()):
                return status
            if time.monotonic() > deadline:
                self.fail("status never showed %r: %r" % (wanted, status))
            time.sleep(0.05)

    def drag(self, start, end):
        sx, sy = start
        ex, ey = end
        run = lambda *args: subprocess.run(["xdotool"] + [str(a) for a in args], check=True)
        run("mousemove", WINDOW_X + sx, WINDOW_Y + sy)
        run("mousedown", 1)
        for i in range(1, 11):
            run("mousemove", WINDOW_X + sx + (ex - sx) * i // 10, WINDOW_Y + sy + (ey - sy) * i // 10)
        run("mouseup", 1)

    # ---- the trail ----

    def assert_segments(self, window, rows, drawn, sphere_row=None):
        """Whether the trail shows along each segment from row to row + 1, away from the
        sphere at sphere_row (drawn before the trail, it hides the trail behind it)."""
        for row in rows:
            for x, y in segment_points(rectangle_pixel(row), rectangle_pixel((row + 1) % RECTANGLE_ROWS)):
                if sphere_row is not None and math.dist((x, y), rectangle_pixel(sphere_row)) < SPHERE_REACH:
                    continue
                if window.trail_near(x, y) != drawn:
                    self.fail("segment %d-%d at (%d, %d) %s (screenshot in %s)" %
                              (row, (row + 1) % RECTANGLE_ROWS, x, y, "missing" if drawn else "drawn",
                               window.save("view-segments.png")))

    def test_trail_whole_path_never_across_the_wrap(self):
        self.start(rectangle_table())
        self.assertFalse(Window().trail_pixels(step=3), "a trail before any was asked for")
        self.assertEqual(self.command("/pathorb/view/trail", -1), ("/pathorb/done", ["view/trail", -1]))
        window = wait_for_picture(lambda w: w.trail_near(*rectangle_pixel(25)), "the whole trail")
        # Every segment but the wrap's, and the right side among them.
        self.assert_segments(window, [r for r in range(0, RECTANGLE_ROWS - 1, 3) if r not in (0,)] + [49], True)
        self.assert_segments(window, [RECTANGLE_ROWS - 1], False)
        # Off again: no orange left anywhere.
        self.assertEqual(self.command("/pathorb/view/trail", 0), ("/pathorb/done", ["view/trail", 0]))
        window = wait_for_picture(lambda w: not w.trail_near(*rectangle_pixel(25)), "the trail gone")
        self.assertFalse(window.trail_pixels(step=2))

    def sphere_near(self, window, pixel, reach=SPHERE_REACH, step=3):
        return any(is_sphere(window.pixel(pixel[0] + dx, pixel[1] + dy))
                   for dx in range(-reach, reach + 1, step) for dy in range(-reach, reach + 1, step))

    def test_trail_breaks_at_gap_rows(self):
        """Rows of a named file whose fields are empty or no number are gaps: no line runs
        to, from or across one, and no sphere shows while one is drawn (neither where the
        row would be nor where a point without a value would be placed)."""
        self.start(rectangle_table())
        gaps = {20, 21, 22, 23, 24, 70}
        lines = ["x,y,z"] + [(",," if row < 70 else "1,n/a,3") if row in gaps else line
                             for row, line in enumerate(rectangle_table())]
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = os.path.join(folder.name, "gaps.csv")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        self.assertEqual(self.command("/pathorb/load", path, STILL_RATE),
                         ("/pathorb/done", ["load", RECTANGLE_ROWS, 1, "x=x,y=y,z=z"]))
        self.assertEqual(self.command("/pathorb/seek", 22)[0], "/pathorb/done")
        self.assertEqual(self.command("/pathorb/view/trail", -1), ("/pathorb/done", ["view/trail", -1]))
        window = wait_for_steady_picture(lambda w: w.trail_near(*rectangle_pixel(30)), "the broken trail")
        self.assertEqual(self.status()["gap"], 1)
        self.assert_segments(window, list(range(0, 19, 3)) + list(range(25, 69, 3)) + list(range(71, 99, 3)), True)
        # Nothing across the gaps: neither between the gap rows nor where each would lie.
        self.assert_segments(window, [20, 21, 22, 23], False)
        for row in sorted(gaps):
            self.assertFalse(window.trail_near(*rectangle_pixel(row)), "the trail at gap row %d (screenshot in %s)" %
                             (row, window.save("view-gap.png")))
        nowhere = project(*placed((0, 0, 0)))
        for pixel in (rectangle_pixel(22), nowhere):
            self.assertFalse(self.sphere_near(window, pixel), "a sphere at a gap (screenshot in %s)" %
                             window.save("view-gap.png"))
        # A row with a point shows its sphere again.
        self.assertEqual(self.command("/pathorb/seek", 30)[0], "/pathorb/done")
        wait_for_picture(lambda w: self.sphere_near(w, rectangle_pixel(30)), "the sphere at row 30")
        self.assertEqual(self.status()["gap"], 0)

    def test_trail_of_the_last_rows_follows_playback_and_jumps(self):
        self.start(rectangle_table(), rate=1500)
        self.assertEqual(self.command("/pathorb/view/trail", 20)[0], "/pathorb/done")
        # Playback starts at row 0 or 1: once a row from 25 on shows, at least 20 rows
        # have been played, however slowly frames come.
        deadline = time.monotonic() + PICTURE_TIMEOUT
        while self.status()["row"] < 25:
            self.assertLess(time.monotonic(), deadline, "playback never reached row 25")
            time.sleep(0.05)
        self.assertEqual(self.command("/pathorb/pause")[0], "/pathorb/done")
        row = self.status()["row"]
        window = wait_for_steady_picture(lambda w: True, "the paused picture")
        played = [(row - k) % RECTANGLE_ROWS for k in range(1, 20)]
        # The 19 segments up to the row (none across the wrap), none well before them.
        self.assert_segments(window, [r for r in played if r != RECTANGLE_ROWS - 1], True, row)
        far = [(row - k) % RECTANGLE_ROWS for k in range(30, 80, 4)] + [(row + k) % RECTANGLE_ROWS for k in (8, 12)]
        self.assert_segments(window, far, False, row)
        if RECTANGLE_ROWS - 1 in played:
            self.assert_segments(window, [RECTANGLE_ROWS - 1], False, row)

        # A jump: the trail starts again from the row jumped to.
        self.assertEqual(self.command("/pathorb/seek", 10)[0], "/pathorb/done")
        wait_for_picture(lambda w: not w.trail_pixels(step=2), "the trail forgotten after the seek")

    # ---- the overlay ----

    def test_colour_by_value_along_the_trail_with_its_legend(self):
        self.start(rectangle_table())
        self.command("/pathorb/view/trail", -1)
        # The range -1..99 puts row 49 (a corner, kept as a vertex) at the middle of the map
        # and the last row at its top: the colours the map's authors publish there.
        self.assertEqual(self.command("/pathorb/view/colour-by", "row", -1.0, 99.0),
                         ("/pathorb/done", ["view/colour-by", "row", -1.0, 99.0]))
        ends = [(rectangle_pixel(49), VIRIDIS_MIDDLE), (rectangle_pixel(RECTANGLE_ROWS - 1), VIRIDIS_HIGH)]
        window = wait_for_picture(
            lambda w: all(w.colour_near(x, y, rgb) for (x, y), rgb in ends) and
            w.legend_shows(VIRIDIS_LOW, VIRIDIS_MIDDLE, VIRIDIS_HIGH),
            "the trail in the map's colours at its rows, and the legend")
        self.assertFalse(window.trail_pixels(step=2), "no orange left: the line takes the colours")
        # By x over the table's own range (10 to 100): the right side at the top of the map,
        # the last row (back at the left) at its bottom.
        self.assertEqual(self.command("/pathorb/view/colour-by", "x"),
                         ("/pathorb/done", ["view/colour-by", "x", 10.0, 100.0]))
        self.assertEqual(self.status()["colour-by"], "x")
        wait_for_picture(lambda w: w.colour_near(*rectangle_pixel(RECTANGLE_ROWS - 1), VIRIDIS_LOW) and
                         w.colour_near(*rectangle_pixel(49), VIRIDIS_HIGH), "the colours of x over its range")
        self.command("/pathorb/view/colour-by", "off")
        window = wait_for_picture(lambda w: w.trail_near(*rectangle_pixel(25)) and not w.legend_shows(VIRIDIS_HIGH),
                                  "the orange trail again and no legend")

    def test_overlay_lines_in_the_top_left_corner(self):
        self.start(["5,3,7"])
        self.assertEqual(self.command("/pathorb/view/overlay", 1), ("/pathorb/done", ["view/overlay", 1]))
        window = wait_for_picture(lambda w: w.pixel(2, 2) == (0, 0, 0), "the overlay's box")
        lines = ["row 0 / 1   file 3dpoints.csv", None, "playing   loop   frames clock"]
        white_columns = {}
        for y in range(60):
            for x in range(400):
                rgb = window.pixel(x, y)
                if rgb == (255, 255, 255):
                    white_columns.setdefault((y - 6) // 14, set()).add(x)
                elif y < 6 + 14 * 3:
                    self.assertNotEqual(max(rgb), 255, "(%d, %d) is %r" % (x, y, rgb))
        self.assertEqual(sorted(white_columns), [0, 1, 2], "three lines of text")
        for band, text in enumerate(lines):
            if text is None:
                continue
            # Text starts at x = 6 and each glyph advances 8 pixels.
            self.assertEqual(min(white_columns[band]) // 8, 6 // 8)
            self.assertEqual((max(white_columns[band]) - 6) // 8, len(text) - 1, "line %d: %r" % (band, text))
        # The sphere (at the maxima, projected near (843, 139)) is not covered.
        sx, sy = project(2, 2, 6)
        self.assertNotEqual(window.pixel(sx, sy), (0, 0, 0))
        self.assertEqual(self.command("/pathorb/view/overlay", 0), ("/pathorb/done", ["view/overlay", 0]))
        wait_for_picture(lambda w: w.pixel(2, 2) != (0, 0, 0), "the overlay gone")

    # ---- cameras ----

    def framing_faults(self, window):
        """What keeps the fit camera's picture from framing the path: what is drawn (the
        trail and both spheres) must lie inside the window and fill at least 80 % of it in
        its limiting direction, and both spheres must show (that the shadow sphere lies on the
        floor under the sphere is checked without a window)."""
        trail, spheres = window.trail_and_spheres()
        faults = []
        drawn = trail | spheres
        if not drawn:
            return ["nothing drawn"]
        x0, y0, x1, y1 = extent(drawn)
        if x0 < 2 or y0 < 2 or x1 > WIDTH - 3 or y1 > HEIGHT - 3:
            faults.append("reaches the window's edge: %r" % ((x0, y0, x1, y1),))
        fill = max((x1 - x0 + 1) / WIDTH, (y1 - y0 + 1) / HEIGHT)
        if fill < 0.8:
            faults.append("fills %.0f %% of the window" % (100 * fill))
        groups = [g for g in blobs(spheres, 1) if len(g) >= 8]
        if len(groups) != 2:
            faults.append("%d spheres in view" % len(groups))
        return faults

    def test_fit_frames_every_path_with_its_shadow_in_view(self):
        for name, table, rows in fit_paths():
            with self.subTest(path=name):
                pathorb = self.start(table)
                try:
                    self.check_fit_rows(name, rows)
                finally:
                    # The next path's program binds the same port.
                    pathorb.stop()

    def check_fit_rows(self, name, rows):
        self.command("/pathorb/view/trail", -1)
        self.assertEqual(self.command("/pathorb/view/camera", "fit"), ("/pathorb/done", ["view/camera", "fit"]))
        for row in rows:
            self.assertEqual(self.command("/pathorb/seek", row)[0], "/pathorb/done")
            self.wait_for_status({"row": row})
            faults = []
            deadline = time.monotonic() + PICTURE_TIMEOUT
            while True:
                window = Window()
                faults = self.framing_faults(window)
                if not faults or time.monotonic() > deadline:
                    break
                time.sleep(0.1)
            self.assertEqual(faults, [], "%s, row %d (screenshot in %s)" %
                             (name, row, window.save("view-fit-%s-%d.png" % (name.replace(" ", "-"), row))))

    def test_fit_frames_a_path_with_negative_coordinates(self):
        # x from -200 to 1, y from -40 to 2, z from -60 to 3: with the fixed camera most of
        # it lies outside the window or beyond the background's depth.
        table = ["%.3f,%.3f,%.3f" % (-200 + 201 * t, -40 + 42 * t * t, -60 + 63 * math.sin(t * 3) ** 2)
                 for t in [i / 199 for i in range(200)]]
        self.start(table)
        self.command("/pathorb/view/trail", -1)
        self.assertEqual(self.command("/pathorb/view/camera", "fit"), ("/pathorb/done", ["view/camera", "fit"]))
        window = wait_for_steady_picture(lambda w: len(w.trail_pixels(step=4)) > 50, "the framed trail")
        trail = window.trail_pixels(step=2)
        xs = [x for x, _ in trail]
        ys = [y for _, y in trail]
        # Inside the window with room to spare, and filling a good part of it.
        self.assertGreater(min(xs), 10)
        self.assertLess(max(xs), WIDTH - 10)
        self.assertGreater(min(ys), 10)
        self.assertLess(max(ys), HEIGHT - 10)
        self.assertGreater(max(max(xs) - min(xs), max(ys) - min(ys)), 0.4 * HEIGHT)

    def test_orbit_by_drag_and_reset_and_follow(self):
        self.start(rectangle_table())
        self.command("/pathorb/view/trail", -1)
        self.press("c")
        self.wait_for_status({"camera": "orbit"})
        first = wait_for_steady_picture(lambda w: len(w.trail_pixels(step=4)) > 20,
                                        "the trail from the orbit camera").trail_pixels(step=2)
        self.drag((500, 500), (700, 560))
        turned = wait_for_picture(lambda w: len(w.trail_pixels(step=2) ^ first) > len(first) // 2,
                                  "the orbit turned by the drag").trail_pixels(step=2)
        self.assertTrue(turned)
        self.press("0")
        wait_for_picture(lambda w: w.trail_pixels(step=2) == first, "the orbit back at its first view")

        # The wheel (X buttons 4 and 5, GLUT's 3 and 4) takes the camera farther and back
        # (the first view fills the window: nearer, the trail would leave it).
        def width_of(pixels):
            return max(x for x, _ in pixels) - min(x for x, _ in pixels)
        subprocess.run(["xdotool", "mousemove", str(WINDOW_X + 500), str(WINDOW_Y + 500)], check=True)
        for _ in range(3):
            subprocess.run(["xdotool", "click", "5"], check=True)
        wait_for_picture(lambda w: width_of(w.trail_pixels(step=2)) < 0.85 * width_of(first), "the orbit zoomed out")
        for _ in range(3):
            subprocess.run(["xdotool", "click", "4"], check=True)
        wait_for_picture(lambda w: w.trail_pixels(step=2) == first, "the orbit zoomed back in")

        # Follow: the sphere stays in the middle of the window wherever it goes.
        self.command("/pathorb/view/trail", 0)
        self.assertEqual(self.command("/pathorb/view/camera", "follow"), ("/pathorb/done", ["view/camera", "follow"]))
        for row in (5, 70):
            self.command("/pathorb/seek", row)
            window = wait_for_picture(lambda w: w.pixel(WIDTH / 2, HEIGHT / 2)[0] not in range(5, 13)
                                      and w.pixel(WIDTH / 2, HEIGHT / 2) == w.pixel(WIDTH / 2 + 6, HEIGHT / 2 + 6),
                                      "the followed sphere in the middle")
            self.assertFalse(is_trail(window.pixel(WIDTH / 2, HEIGHT / 2)))

    def test_orbit_stays_above_the_floor(self):
        self.start(rectangle_table())
        self.command("/pathorb/view/trail", -1)
        self.assertEqual(self.command("/pathorb/view/camera", "orbit")[0], "/pathorb/done")
        first = wait_for_picture(lambda w: len(w.trail_pixels(step=4)) > 20,
                                 "the trail from the orbit camera").trail_pixels(step=2)
        # The pointer upwards takes the eye down, as far as it goes; the wheel then takes it
        # farther out. Under the floor its underside would hide the path.
        for _ in range(2):
            self.drag((500, 900), (500, 20))
        subprocess.run(["xdotool", "mousemove", str(WINDOW_X + 500), str(WINDOW_Y + 500)], check=True)
        for _ in range(12):
            subprocess.run(["xdotool", "click", "5"], check=True)
        window = wait_for_steady_picture(lambda w: w.trail_pixels(step=2) != first, "the orbit turned and zoomed")
        self.assertGreater(len(window.trail_pixels(step=2)), 20,
                           "the path hidden (screenshot in %s)" % window.save("view-orbit-low.png"))
        self.assertTrue(window.trail_and_spheres()[1], "the sphere hidden")

    # ---- the trail's colour ----

    def test_trail_reads_on_both_colours_of_the_floor(self):
        """The trail against the floor's squares right beside it, lit as the non-fixed
        cameras light them: where it crosses a lit square, its edge (the pixels next to
        the line) and where it crosses a black square, the line itself, stand out from
        the square by a contrast ratio of at least 3."""
        with open(EXAMPLE) as f:
            self.start([line.strip() for line in f if line.strip()])
        self.command("/pathorb/view/trail", -1)
        shown = Window().trail_pixels(step=3)
        for camera in ("fit", "follow", "orbit"):
            self.command("/pathorb/view/camera", camera)
            # The camera before showed the trail elsewhere: wait for this one's picture.
            window = wait_for_steady_picture(
                lambda w: len(w.trail_pixels(step=3)) > 20 and w.trail_pixels(step=3) != shown, "the trail",
                lambda w: w.trail_pixels(step=3))
            shown = window.trail_pixels(step=3)
            line = window.trail_pixels(step=1)
            on_light, on_dark = [], []
            for x, y in sorted(line)[::5]:
                ring = [window.pixel(x + dx, y + dy) for dx in range(-7, 8) for dy in range(-7, 8)
                        if max(abs(dx), abs(dy)) >= 5]
                greys = [rgb[0] for rgb in ring if max(rgb) == min(rgb)]
                if not greys:
                    continue
                edge = min((window.pixel(x + dx, y + dy) for dx in (-2, -1, 0, 1, 2) for dy in (-2, -1, 0, 1, 2)
                            if (x + dx, y + dy) not in line), key=luminance)
                if max(greys) > 100:
                    on_light.append(contrast(edge, (max(greys),) * 3))
                if min(greys) < 30:
                    on_dark.append(contrast(window.pixel(x, y), (min(greys),) * 3))
            where = window.save("view-trail-contrast-%s.png" % camera)
            self.assertGreater(len(on_light), 10, "%s: the trail crosses no lit square (%s)" % (camera, where))
            self.assertGreater(len(on_dark), 10, "%s: the trail crosses no black square (%s)" % (camera, where))
            self.assertGreaterEqual(min(on_light), 3.0, "%s: on the lit squares (screenshot in %s)" % (camera, where))
            self.assertGreaterEqual(min(on_dark), 3.0, "%s: on the black squares (screenshot in %s)" % (camera, where))

    # ---- commands, keys and the untouched core ----

    def test_commands_refuse_without_change_and_keys_cycle(self):
        self.start(["5,3,7"])
        self.assertEqual({k: self.status()[k] for k in ("trail", "overlay", "camera")},
                         {"trail": 0, "overlay": 0, "camera": "fixed"})
        for address, args in [("/pathorb/view/trail", [-2]), ("/pathorb/view/trail", [2.5]),
                              ("/pathorb/view/overlay", [2]), ("/pathorb/view/camera", ["Fit"]),
                              ("/pathorb/view/camera", [3]), ("/pathorb/view/trail", [])]:
            answer, values = self.command(address, *args)
            self.assertEqual(answer, "/pathorb/fail", "%s %r" % (address, args))
        self.assertEqual({k: self.status()[k] for k in ("trail", "overlay", "camera")},
                         {"trail": 0, "overlay": 0, "camera": "fixed"})
        steps = [("t", 200, 0, "fixed"), ("T", -1, 0, "fixed"), ("t", 0, 0, "fixed"), ("h", 0, 1, "fixed"),
                 ("H", 0, 0, "fixed"), ("c", 0, 0, "orbit"), ("c", 0, 0, "follow"), ("C", 0, 0, "fit"),
                 ("c", 0, 0, "fixed")]
        for key, trail, overlay, camera in steps:
            self.press(key)
            self.wait_for_status({"trail": trail, "overlay": overlay, "camera": camera})

    def test_picture_unchanged_until_asked_and_after_everything_is_undone(self):
        # The sphere lies beyond the background's depth, so the picture holds still.
        self.start(["5,3,7", "5,3,-14"])
        harness.send_datagram(harness.osc_bundle(harness.osc_message("localhost", "Goto", 1)))
        self.wait_for_status({"row": 1})
        # Row 1 drawn: the sphere has gone beyond the background, no coloured pixel shows.
        before = wait_for_picture(lambda w: not w.trail_and_spheres()[1], "the sphere beyond the background").area()
        self.command("/pathorb/view/trail", -1)
        self.command("/pathorb/view/overlay", 1)
        self.command("/pathorb/view/camera", "fit")
        wait_for_picture(lambda w: w.pixel(2, 2) == (0, 0, 0) and w.trail_pixels(step=4), "the view's elements")
        self.command("/pathorb/view/trail", 0)
        self.command("/pathorb/view/overlay", 0)
        self.command("/pathorb/view/camera", "fixed")
        # Frames drawn before the commands took effect may still show; the core's picture
        # must come back, pixel for pixel.
        wait_for_picture(lambda w: w.area() == before, "the core's picture again, pixel for pixel")


if __name__ == "__main__":
    unittest.main()
