"""The placement as a user sees it, on the test's private X screen: with the fit
placement a circle round the origin is drawn round and whole in the middle of the core's
scene box, and a track far from the origin (GPS degrees, UTM metres) shows as a path, not
as two spheres standing on each other. Where the picture should be is worked out here
from the scene's fixed camera, not taken from the program.
"""
import math
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import harness  # noqa: E402
import test_view_screens as view  # noqa: E402

WIDTH, HEIGHT = view.WIDTH, view.HEIGHT
CIRCLE_ROWS = 120


def circle(radius=10.0, centre=(0.0, 0.0)):
    """A circle in the x-y plane at z = 0, round its centre."""
    return ["%.6f,%.6f,0" % (centre[0] + radius * math.cos(2 * math.pi * row / CIRCLE_ROWS),
                             centre[1] + radius * math.sin(2 * math.pi * row / CIRCLE_ROWS))
            for row in range(CIRCLE_ROWS + 1)]


def gps_loop():
    """A loop of about a kilometre in degrees (longitude x, latitude y, height z), far from
    the origin, flat."""
    return [(8.54 + 0.006 * math.cos(t), 47.37 + 0.004 * math.sin(t), 410.0)
            for t in (2 * math.pi * row / 199 for row in range(200))]


def fit_z_up(points):
    """The fit placement with z up, by its rule: one divisor, the largest extent over the
    scene box's size on its axis (x over 4, z over 2, y over 6), the box's middle at (0, 1, 3),
    y into the screen."""
    low = [min(p[a] for p in points) for a in range(3)]
    high = [max(p[a] for p in points) for a in range(3)]
    centre = [(low[a] + high[a]) / 2 for a in range(3)]
    divisor = max((high[0] - low[0]) / 4, (high[2] - low[2]) / 2, (high[1] - low[1]) / 6)
    return [((p[0] - centre[0]) / divisor, (p[2] - centre[2]) / divisor + 1, 3 - (p[1] - centre[1]) / divisor)
            for p in points]


class PlacementScreens(unittest.TestCase):
    start = view.ViewScreens.start
    command = view.ViewScreens.command
    status = view.ViewScreens.status
    framing_faults = view.ViewScreens.framing_faults

    def whole_trail(self):
        return view.wait_for_steady_picture(lambda w: len(w.trail_pixels(step=4)) > 20, "the whole trail")

    def test_a_circle_round_the_origin_is_round_and_centred(self):
        self.start(circle(), options=("--placement", "fit", "--trail", "-1"))
        self.assertEqual(self.status()["placement"], "fit")
        window = self.whole_trail()
        x0, y0, x1, y1 = view.extent(window.trail_pixels())
        # Its box (radius 10, y the limiting axis) becomes a circle of radius 1 round the
        # middle of the scene box (0, 1, 3), seen from 7 units off; the line is 3 pixels wide.
        centre = view.project(0, 1, 3)
        radius = view.project(0, 2, 3)[1] - centre[1]
        shot = window.save("placement-circle.png")
        self.assertAlmostEqual((x0 + x1) / 2, centre[0], delta=3, msg=shot)
        self.assertAlmostEqual((y0 + y1) / 2, centre[1], delta=3, msg=shot)
        self.assertAlmostEqual((x1 - x0) / 2, -radius, delta=4, msg=shot)
        self.assertAlmostEqual((y1 - y0) / 2, -radius, delta=4, msg=shot)

    def test_a_far_track_shows_as_a_path_and_the_fit_camera_frames_it(self):
        loop = gps_loop()
        self.start(["%.7f,%.7f,%.2f" % p for p in loop], options=("--trail", "-1", "--placement", "fit", "--up", "z"))
        window = self.whole_trail()
        drawn = view.extent(window.trail_pixels())
        shot = window.save("placement-far-fixed.png")
        # The fixed camera: the loop lies flat at the box's middle height, across the full
        # width of the scene box (x limits: 0.012 degrees over 4 units), as the rule puts it.
        pixels = [view.project(*p) for p in fit_z_up(loop)]
        expected = (min(x for x, _ in pixels), min(y for _, y in pixels), max(x for x, _ in pixels),
                    max(y for _, y in pixels))
        for found, wanted in zip(drawn, expected):
            self.assertAlmostEqual(found, wanted, delta=4, msg="%r against %r, %s" % (drawn, expected, shot))
        # The fit camera frames the path itself, the two spheres small on it.
        self.assertEqual(self.command("/pathorb/view/camera", "fit"), ("/pathorb/done", ["view/camera", "fit"]))
        window = view.wait_for_steady_picture(lambda w: True, "the framed path")
        trail = window.trail_pixels(step=2)
        shot = window.save("placement-far-fit.png")
        self.assertTrue(trail, shot)
        x0, y0, x1, y1 = view.extent(trail)
        self.assertGreater(x1 - x0, 0.7 * WIDTH, shot)
        self.assertGreater(min(x0, y0), 2, shot)
        self.assertLess(x1, WIDTH - 3, shot)
        self.assertLess(y1, HEIGHT - 3, shot)

    def test_z_up_stands_a_rising_helix_upright(self):
        # Radius 1, rising 10 in z: z up, it stands tall; y up (the core's scene), its axis
        # points at the fixed eye and it shows as loops round one centre.
        helix = ["%.5f,%.5f,%.5f" % (math.cos(t), math.sin(t), 10 * t / (6 * math.pi))
                 for t in (6 * math.pi * row / 300 for row in range(301))]
        self.start(helix, options=("--trail", "-1", "--placement", "fit", "--up", "z"))
        self.assertEqual(self.status()["up"], "z")
        window = self.whole_trail()
        x0, y0, x1, y1 = view.extent(window.trail_pixels())
        self.assertGreater((y1 - y0) / (x1 - x0), 3, window.save("placement-z-up.png"))
        self.assertEqual(self.command("/pathorb/view/up", "y"), ("/pathorb/done", ["view/up", "y"]))
        window = view.wait_for_picture(lambda w: self.aspect_of_trail(w) < 1.5, "the helix seen along its axis")
        self.assertGreater(self.aspect_of_trail(window), 0.67, window.save("placement-y-up.png"))

    @staticmethod
    def aspect_of_trail(window):
        trail = window.trail_pixels(step=2)
        if not trail:
            return math.inf
        x0, y0, x1, y1 = view.extent(trail)
        return (y1 - y0 + 1) / (x1 - x0 + 1)

    def test_a_users_own_file_named_on_the_command_line_shows_framed(self):
        # A survey in UTM metres, z up, played from the command line alone: no controller.
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        with open(os.path.join(folder.name, "survey.csv"), "w") as f:
            for row in range(240):
                t = 2 * math.pi * row / 240
                f.write("%.3f,%.3f,%.3f\n" % (500000 + 30 * math.cos(t), 5270000 + 20 * math.sin(2 * t), 400 + 5 * t))
        pathorb = harness.Running([harness.program("pathorb"), "--play", "--rate", "20", "--placement", "fit",
                                   "--up", "z", "--camera", "fit", "--trail", "-1", "survey.csv"], cwd=folder.name)
        self.addCleanup(pathorb.stop)
        pathorb.wait_for_output("listening for osc messages on port 12345")
        self.assertEqual((self.status()["state"], self.status()["rate"]), ("playing", 20.0))
        faults = []
        for _ in range(int(view.PICTURE_TIMEOUT / 0.1)):
            window = view.Window()
            faults = self.framing_faults(window)
            if not faults:
                break
        self.assertEqual(faults, [], window.save("placement-command-line.png"))

    def test_the_message_switches_the_placement_and_back(self):
        self.start(circle(centre=(500000.0, 5270000.0)), options=("--trail", "-1"))
        self.assertEqual(self.status()["placement"], "core")
        self.assertEqual(self.command("/pathorb/view/placement", "fit"),
                         ("/pathorb/done", ["view/placement", "fit"]))
        window = self.whole_trail()
        x0, y0, x1, y1 = view.extent(window.trail_pixels())
        self.assertAlmostEqual((x1 - x0) / (y1 - y0), 1.0, delta=0.03, msg=window.save("placement-switched.png"))
        # Back to the core's: each axis by its largest value puts the whole circle within a
        # few thousandths of (2, 2): the trail hides inside the sphere.
        self.assertEqual(self.command("/pathorb/view/placement", "core"),
                         ("/pathorb/done", ["view/placement", "core"]))
        view.wait_for_picture(lambda w: len(w.trail_pixels(step=2)) < 10, "the circle gone into the sphere")


if __name__ == "__main__":
    unittest.main()
