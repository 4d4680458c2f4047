"""The whole road of one run, as the headless demo plays it: the controller's dialogue,
the visualizer's Done reply, the start prompt, the animation, the U and R keys."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")

# Colour of the waiting screen's body, and the near-black of the animated background.
WHITE = (255, 255, 255)
NEAR_BLACK_LIMIT = 20
# Only keeps a broken run from hanging: the demo's GIF alone takes minutes of a busy machine.
DEMO_HANG_GUARD = 540


def read_image(path):
    """(width, height, rgb bytes) of an image file."""
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    magic, width, height, maxval, pixels = ppm.split(maxsplit=4)
    assert magic == b"P6" and maxval == b"255"
    return int(width), int(height), pixels


def pixel(image, x, y):
    width, _, pixels = image
    i = (y * width + x) * 3
    return tuple(pixels[i:i + 3])


class DemoRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="demo-")
        cls.run_result = subprocess.run(
            [sys.executable, os.path.join(ROOT, "scripts", "demo.py"), os.environ["BIN_DIR"],
             os.path.join(ROOT, "examples"), cls.out],
            capture_output=True, text=True, timeout=DEMO_HANG_GUARD)

    def test_demo_completes_and_saves_its_pictures(self):
        self.assertEqual(self.run_result.returncode, 0, self.run_result.stderr)
        for name in ["pathorb-waiting.png", "pathorb-scene.png", "pathorb-scene-later.png", "cuebox-panel.png",
                     "pathorb.gif", "cuebox-console.txt", "pathorb-recording.mp4", "pathorb-recording.gif"]:
            self.assertTrue(os.path.getsize(os.path.join(self.out, name)) > 0, name)

    def test_controller_asked_for_s_after_the_done_reply(self):
        with open(os.path.join(self.out, "cuebox-console.txt")) as f:
            lines = f.read().splitlines()
        sent = lines.index("Sending Message and preparing for Animation..")
        prompt = lines.index("Enter S to start animation..")
        started = lines.index("Sending Message and starting Animation..")
        self.assertLess(sent, prompt)
        self.assertLess(prompt, started)
        self.assertEqual(lines.count("Sending Message and re-starting Animation.."), 2)

    def test_visualizer_left_the_waiting_screen(self):
        waiting = read_image(os.path.join(self.out, "pathorb-waiting.png"))
        scene = read_image(os.path.join(self.out, "pathorb-scene.png"))
        # Waiting: white body below the black bar. Scene: the top of the window, far
        # behind the floor, is the near-black background.
        self.assertEqual(pixel(waiting, 500, 500), WHITE)
        self.assertEqual(pixel(waiting, 500, 5), (0, 0, 0))
        self.assertTrue(all(c < NEAR_BLACK_LIMIT for c in pixel(scene, 500, 5)), pixel(scene, 500, 5))

    def test_sphere_moved_between_two_screenshots(self):
        first = read_image(os.path.join(self.out, "pathorb-scene.png"))
        later = read_image(os.path.join(self.out, "pathorb-scene-later.png"))
        self.assertEqual(first[:2], later[:2])
        changed = sum(1 for a, b in zip(first[2], later[2]) if abs(a - b) > 40)
        self.assertGreater(changed, 300)


if __name__ == "__main__":
    unittest.main()
