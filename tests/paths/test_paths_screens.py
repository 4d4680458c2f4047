"""Several named paths on one clock, as a user drives them over loopback: each lands on
the row its offset, speed factor and loop mode give at a clock time (by status and by
where its sphere is drawn, in its colour), a long-form file loads one path an id, and the
clock runs while the transport plays.

Runs under tests/support/isolated --display: the ports and the X screen are this test's own.
"""
import math
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "player"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pathorb_view"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "recording"))
import player_peer  # noqa: E402
import recording_support  # noqa: E402
import test_view_screens as view  # noqa: E402

ROWS = 100
RATE = 10.0  # rows a second
# Two straight paths across the scene, one above the other: together their largest
# coordinates are (100, 100, 50), the scale they are drawn at.
LOW_Y, HIGH_Y, Z = 50.0, 100.0, 50.0


def along(row, y):
    return (10 + 90 * row / (ROWS - 1), y, Z)


def pixel(row, y):
    return view.project(*view.placed(along(row, y)))


def expected_row(clock, offset=0.0, speed=1.0, loop="loop"):
    """The row a path of ROWS rows at RATE shows, computed here from the rule."""
    position = (clock - offset) * speed * RATE
    if position < 0:
        return 0
    if loop == "once":
        return min(int(position), ROWS - 1)
    if loop == "pingpong":
        within = position % (2 * (ROWS - 1))
        return int(within if within <= ROWS - 1 else 2 * (ROWS - 1) - within)
    return int(position % ROWS)


# A path far to the left of the main path's box, at its scale: out of the fixed camera's view.
FAR_ROWS = ["%.1f,%.1f,%.1f" % (-300 + 5 * row, 20 + 3 * row, 10) for row in range(10)]
CYAN = (0, 255, 255)


def pixels_of(window, rgb):
    """The window's pixels of exactly rgb (an unlit line's colour), as a set of (x, y)."""
    area, wanted, found = window.area(), bytes(rgb), set()
    for y in range(view.HEIGHT):
        row = area[y * view.WIDTH * 3:(y + 1) * view.WIDTH * 3]
        start = row.find(wanted)
        while start >= 0:
            if start % 3 == 0:
                found.add((start // 3, y))
            start = row.find(wanted, start + 1)
    return found


def dominant(rgb):
    return max(range(3), key=lambda channel: rgb[channel])


class NamedPaths(unittest.TestCase):
    def setUp(self):
        self.folder = player_peer.harness.temp_folder(self)
        pathorb = player_peer.start_pathorb(self.folder.name)
        self.addCleanup(pathorb.stop)
        self.peer = player_peer.Peer()
        self.addCleanup(self.peer.close)
        for name, y in (("low.csv", LOW_Y), ("high.csv", HIGH_Y)):
            with open(os.path.join(self.folder.name, name), "w") as f:
                f.writelines("%.6f,%.6f,%.6f\n" % along(row, y) for row in range(ROWS))

    def path_row(self, path_id):
        return self.peer.done("/pathorb/path/status", path_id)[1]

    def sphere_near(self, window, x, y, channel):
        """A lit sphere pixel of the colour whose strongest channel is channel, near (x, y)."""
        return any(view.is_sphere(window.pixel(x + dx, y + dy)) and
                   dominant(window.pixel(x + dx, y + dy)) == channel
                   for dx in range(-6, 7, 3) for dy in range(-6, 7, 3))

    def test_offsets_speeds_and_loop_modes_on_one_clock(self):
        folder = self.folder.name
        self.assertEqual(self.peer.done("/pathorb/path/load", "low", os.path.join(folder, "low.csv")), ["low", ROWS])
        self.assertEqual(self.peer.done("/pathorb/path/load", "high", os.path.join(folder, "high.csv")), ["high", ROWS])
        self.assertEqual(self.peer.done("/pathorb/path/list"), ["low", "high"])
        self.peer.done("/pathorb/rate", RATE)
        self.peer.done("/pathorb/pause")  # the scene shows, the clock holds
        self.peer.done("/pathorb/path/offset", "high", 1.0)
        self.peer.done("/pathorb/path/speed", "high", 2.0)
        self.peer.done("/pathorb/path/colour", "low", 0.1, 0.2, 1.0)
        self.peer.done("/pathorb/path/colour", "high", 0.1, 1.0, 0.2)
        cases = [
            # clock, low's loop, high's loop
            (3.0, "loop", "loop"),
            (0.5, "loop", "loop"),  # high has not begun: its first row
            (12.0, "pingpong", "once"),  # low turned round; high ended at its last row
            (14.5, "loop", "pingpong"),
        ]
        for clock, low_loop, high_loop in cases:
            with self.subTest(clock=clock):
                self.peer.done("/pathorb/path/loop", "low", low_loop)
                self.peer.done("/pathorb/path/loop", "high", high_loop)
                self.assertEqual(self.peer.done("/pathorb/path/clock", clock), [clock])
                low = expected_row(clock, loop=low_loop)
                high = expected_row(clock, 1.0, 2.0, high_loop)
                deadline = time.monotonic() + view.PICTURE_TIMEOUT
                while (self.path_row("low"), self.path_row("high")) != (low, high):
                    self.assertLess(time.monotonic(), deadline, "rows %r" % ((self.path_row("low"),
                                                                              self.path_row("high")),))
                    time.sleep(0.05)
                # Each sphere where its row is, in its own colour (blue below, green above).
                view.wait_for_picture(lambda w: self.sphere_near(w, *pixel(low, LOW_Y), 2) and
                                      self.sphere_near(w, *pixel(high, HIGH_Y), 1),
                                      "the spheres at rows %d and %d" % (low, high))
        state = self.peer.done("/pathorb/path/status", "high")
        self.assertEqual(state, ["high", expected_row(14.5, 1.0, 2.0, "pingpong"), ROWS, "playing"])

    def test_the_clock_runs_while_playing_and_a_long_form_file_splits_by_id(self):
        tidy = os.path.join(self.folder.name, "show.csv")
        with open(tidy, "w") as f:
            f.write("drone,t,x,y,z\n")
            for row in range(ROWS):
                for drone in range(3):
                    f.write("d%d,%.2f,%.6f,%.6f,%.6f\n" % ((drone, row / RATE) + along(row, LOW_Y + 20 * drone)))
        self.assertEqual(self.peer.done("/pathorb/path/load-long", tidy), [3, 3 * ROWS])
        self.assertEqual(self.peer.done("/pathorb/path/list"), ["d0", "d1", "d2"])
        self.peer.done("/pathorb/rate", RATE)
        self.peer.done("/pathorb/play")
        deadline = time.monotonic() + view.PICTURE_TIMEOUT
        while self.peer.status()["path-clock"] < 1.0:
            self.assertLess(time.monotonic(), deadline, "the clock never ran")
            time.sleep(0.05)
        self.peer.done("/pathorb/pause")
        clock = self.peer.status()["path-clock"]
        time.sleep(0.3)
        self.assertEqual(self.peer.status()["path-clock"], clock, "the clock holds while paused")
        for drone in ("d0", "d1", "d2"):
            # One frame may place the rows before the clock's last move.
            self.assertIn(self.path_row(drone), (expected_row(clock), expected_row(clock) - 1), drone)
        self.assertEqual(self.peer.ask("/pathorb/path/status", "d3"),
                         ("/pathorb/fail", ["path/status", 'no path "d3"']))

    def test_colour_by_value_on_a_path_and_the_cameras_take_in_every_path(self):
        folder = self.folder.name
        rectangle = os.path.join(folder, "rectangle.csv")
        with open(rectangle, "w") as f:
            f.write("\n".join(view.rectangle_table()) + "\n")
        self.peer.done("/pathorb/path/load", "rect", rectangle)
        self.peer.done("/pathorb/pause")
        self.peer.done("/pathorb/path/trail", "rect", -1)
        # Row 49 (a corner, kept as a vertex) at the map's middle, the last row at its top.
        self.assertEqual(self.peer.done("/pathorb/path/colour-by", "rect", "row", -1.0, 99.0), ["rect", "row", -1.0, 99.0])
        ends = [(view.rectangle_pixel(49), view.VIRIDIS_MIDDLE),
                (view.rectangle_pixel(view.RECTANGLE_ROWS - 1), view.VIRIDIS_HIGH)]
        view.wait_for_picture(lambda w: all(w.colour_near(x, y, rgb) for (x, y), rgb in ends) and
                              w.legend_shows(view.VIRIDIS_LOW, view.VIRIDIS_MIDDLE, view.VIRIDIS_HIGH),
                              "the path's trail in the map's colours at its rows, and its legend")
        self.peer.done("/pathorb/path/colour-by", "rect", "off")

        # The main path at the rectangle's scale; a far path beside it, left of the view.
        self.peer.done("/pathorb/load", rectangle)
        self.peer.done("/pathorb/pause")
        far = os.path.join(folder, "far.csv")
        with open(far, "w") as f:
            f.write("\n".join(FAR_ROWS) + "\n")
        self.peer.done("/pathorb/path/load", "far", far)
        self.peer.done("/pathorb/path/colour", "far", 0.0, 1.0, 1.0)
        self.peer.done("/pathorb/path/trail", "far", -1)
        self.peer.status()
        self.assertFalse(pixels_of(view.wait_for_picture(lambda w: True, "a picture"), CYAN),
                         "the far path lies outside the fixed camera's view")
        self.peer.done("/pathorb/view/camera", "fit")
        view.wait_for_picture(lambda w: len(pixels_of(w, CYAN)) > 100, "the far path's trail under fit")
        # A snapshot shows the named paths as the window does.
        shot = os.path.join(folder, "shot.png")
        self.peer.done("/pathorb/snapshot", shot)
        _, _, rgb = recording_support.rgb_of(shot)
        cyan = sum(1 for at in range(0, len(rgb), 3) if rgb[at:at + 3] == bytes(CYAN))
        self.assertGreater(cyan, 100, "the far path's trail in the snapshot")
        # Follow tracks the path chosen: the far path's sphere, lit cyan, in the middle.
        self.assertEqual(self.peer.done("/pathorb/path/follow", "far"), ["far"])
        self.peer.done("/pathorb/view/camera", "follow")
        centre_x, centre_y = view.WIDTH // 2, view.HEIGHT // 2

        def cyan_sphere_in_the_middle(w):
            return any(view.is_sphere(rgb) and rgb[0] + 60 < min(rgb[1], rgb[2])
                       for rgb in (w.pixel(centre_x + dx, centre_y + dy)
                                   for dx in range(-30, 31, 5) for dy in range(-30, 31, 5)))
        view.wait_for_picture(cyan_sphere_in_the_middle, "the far path's sphere in the middle under follow")
        self.assertEqual(self.peer.status()["path-follow"], "far")


# A path straight up through the place where low's sphere is at clock 3 (row 30), nearer
# the eye than the other paths (and so further out from the middle, to be seen across
# that sphere): its trail crosses in front of the sphere.
FRONT_Z = Z + 20
FRONT_MAXIMA = (100, 100, FRONT_Z)  # the scene's scale: the three paths' largest coordinates


def x_in_front(point, z):
    """The x at depth z that the eye sees in line with point."""
    x, _, depth = view.placed(point, FRONT_MAXIMA)
    _, _, nearer = view.placed((0, 0, z), FRONT_MAXIMA)
    placed_x = x * (view.EYE_Z - nearer) / (view.EYE_Z - depth)
    return (placed_x + 2) / 4 * FRONT_MAXIMA[0]


FRONT_ROWS = ["%.6f,%.6f,%.6f" % (x_in_front(along(30, LOW_Y), FRONT_Z), 30 + row, FRONT_Z) for row in range(41)]


class StillLayer(unittest.TestCase):
    """While whole trails stay, a frame puts back their picture kept from an earlier frame
    and draws only the spheres over it: every picture must be the one that drawing them
    every frame (PATHORB_NO_STILL_LAYER) gives, byte for byte, through the changes that
    move spheres over it, recolour it, move the camera, hide a path and draw a trail of
    last rows over it. The pictures compared are snapshots, each of a frame drawn after
    the step (the X server may show the window's frames late on a loaded machine)."""

    STEPS = [
        [("/pathorb/path/clock", 3.0)],
        [("/pathorb/path/clock", 5.0)],  # the spheres move on: nothing of them stays behind
        [("/pathorb/path/colour", "low", 1.0, 0.3, 0.1)],
        [("/pathorb/view/camera", "fit")],
        [("/pathorb/path/visible", "high", 0)],
        [("/pathorb/path/trail", "front", 20), ("/pathorb/path/clock", 3.5)],
    ]

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        for name, rows in (("low.csv", [along(row, LOW_Y) for row in range(ROWS)]),
                           ("high.csv", [along(row, HIGH_Y) for row in range(ROWS)])):
            with open(os.path.join(self.folder.name, name), "w") as f:
                f.writelines("%.6f,%.6f,%.6f\n" % row for row in rows)
        with open(os.path.join(self.folder.name, "front.csv"), "w") as f:
            f.write("\n".join(FRONT_ROWS) + "\n")

    def pictures(self, tag, env):
        """The snapshot after each step, in a fresh visualizer run with env; then the window
        at the first step once it shows it."""
        pathorb = player_peer.start_pathorb(self.folder.name, env=env)
        peer = player_peer.Peer()
        try:
            def done(address, *args):
                reply = peer.ask(address, *args)
                self.assertEqual(reply[0], "/pathorb/done", reply)
            for path_id in ("low", "high", "front"):
                done("/pathorb/path/load", path_id, os.path.join(self.folder.name, path_id + ".csv"))
                done("/pathorb/path/trail", path_id, -1)
            done("/pathorb/path/colour", "front", 0.0, 1.0, 1.0)
            done("/pathorb/rate", RATE)
            done("/pathorb/pause")
            pictures = []
            for number, step in enumerate(self.STEPS):
                for command in step:
                    done(*command)
                # A snapshot is of a frame drawn after it was asked for (updates may run
                # while no frame is drawn, before the window shows): the change drawn
                # whole, then kept, then put back in the third.
                shot = os.path.join(self.folder.name, "%s-%d.png" % (tag, number))
                for _ in range(3):
                    done("/pathorb/snapshot", shot)
                pictures.append(shot)
            return pictures
        finally:
            peer.close()
            pathorb.stop()

    def test_the_kept_picture_is_the_picture_drawn_every_frame(self):
        drawn = self.pictures("drawn", {"PATHORB_NO_STILL_LAYER": "1"})
        kept = self.pictures("kept", {})
        for step, (whole, layered) in enumerate(zip(drawn, kept)):
            with self.subTest(step=self.STEPS[step]):
                whole_rgb, layered_rgb = recording_support.rgb_of(whole), recording_support.rgb_of(layered)
                self.assertEqual(whole_rgb[:2], (view.WIDTH, view.HEIGHT))
                if whole_rgb != layered_rgb:
                    saved = [shutil.copy(path, tempfile.gettempdir()) for path in (whole, layered)]
                    self.fail("pictures differ: %s, %s" % tuple(saved))
        # The front trail crosses in front of low's sphere in the kept picture too: the
        # depth put back hides the sphere behind it.
        x, y = (int(round(c)) for c in view.project(*view.placed(along(30, LOW_Y), FRONT_MAXIMA)))
        _, _, rgb = recording_support.rgb_of(kept[0])

        def pixel(px, py):
            at = (py * view.WIDTH + px) * 3
            return tuple(rgb[at:at + 3])
        self.assertTrue(any(pixel(x + dx, y + dy) == CYAN for dx in range(-3, 4) for dy in range(-3, 4)),
                        "the front trail over the sphere")
        self.assertTrue(any(view.is_sphere(pixel(x + dx, y + dy)) and pixel(x + dx, y + dy) != CYAN
                            for dx in range(-6, 7, 2) for dy in range(-6, 7, 2)), "low's sphere beside the trail")


if __name__ == "__main__":
    unittest.main()
