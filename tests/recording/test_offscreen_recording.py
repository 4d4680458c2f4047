"""pathorb --record as a user runs it on a server: no X server and DISPLAY unset (ctest
runs this in a network namespace without Xvfb), outputs that come out byte for byte the
same on every run, and outputs refused before anything is drawn.
"""
import filecmp
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import harness  # noqa: E402
import recording_support as support  # noqa: E402

FRAMES = 12
SMALL = "500x480"
LISTENING = "listening for osc messages on port"
# What a run that drew frames says on standard output.
RECORDED = "recorded %d frames to "


class OffscreenRecording(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        self.work = work.name
        self.path = support.write_path(self.work)

    def record(self, out, *options, env=None):
        args = [harness.program("pathorb"), "--record", out] + list(options) + ["--play", self.path]
        return subprocess.run(args, cwd=self.work, env=env, capture_output=True, text=True, timeout=300)

    def assert_recorded(self, run, frames=FRAMES):
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn(RECORDED % frames, run.stdout)

    def test_there_is_no_display(self):
        self.assertNotIn("DISPLAY", os.environ)
        # The default size, and only what a bare environment has.
        # (A sanitizer's options pass through: they are the build's, not the display's.)
        bare = {name: value for name, value in os.environ.items() if name == "PATH" or name.endswith("SAN_OPTIONS")}
        run = self.record("frames", "--frames", "4", env=bare)
        self.assert_recorded(run, 4)
        names = sorted(os.listdir(os.path.join(self.work, "frames")))
        self.assertEqual(names, ["frame-%06d.png" % i for i in range(4)])
        width, height, pixels = support.rgb_of(os.path.join(self.work, "frames", names[-1]))
        self.assertEqual((width, height), (1000, 960))
        # The scene: the lit background's faint grey at the top left, and both the
        # floor's black and its lit squares along the bottom row.
        self.assertEqual(pixels[0:3], bytes([8, 8, 8]))
        bottom = pixels[(height - 1) * width * 3:]
        colours = {bottom[i:i + 3] for i in range(0, len(bottom), 3)}
        self.assertIn(bytes([0, 0, 0]), colours)
        self.assertTrue(any(min(c) > 200 for c in colours))

    def test_two_recordings_of_the_same_input_are_byte_identical(self):
        for out in ["frames", "path.mp4", "path.gif"]:
            with self.subTest(out=out):
                first = os.path.join(self.work, "first", out)
                second = os.path.join(self.work, "second", out)
                for target in (first, second):
                    os.makedirs(os.path.dirname(target), exist_ok=True)
                    self.assert_recorded(self.record(target, "--frames", str(FRAMES), "--size", SMALL))
                if out == "frames":
                    names = sorted(os.listdir(first))
                    self.assertEqual(len(names), FRAMES)
                    match, mismatch, errors = filecmp.cmpfiles(first, second, names, shallow=False)
                    self.assertEqual((mismatch, errors), ([], []))
                    # The frames differ from each other: the sphere moves one row a frame.
                    self.assertFalse(filecmp.cmp(os.path.join(first, names[0]), os.path.join(first, names[1]),
                                                 shallow=False))
                else:
                    self.assertTrue(filecmp.cmp(first, second, shallow=False), out)
                    self.assertEqual(support.video_frames(first), (FRAMES, 500, 480))

    def test_frame_rate_and_size_reach_the_video(self):
        run = self.record("clip.mp4", "--frames", "6", "--frame-rate", "12", "--size", "321x200")
        self.assert_recorded(run, 6)
        rate = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                               "stream=r_frame_rate", "-of", "csv=p=0", os.path.join(self.work, "clip.mp4")],
                              check=True, capture_output=True, text=True).stdout.strip()
        self.assertEqual(rate, "12/1")
        # An odd width gets one black column: H.264 wants even sides.
        self.assertEqual(support.video_frames(os.path.join(self.work, "clip.mp4")), (6, 322, 200))

    def test_refused_outputs_stop_before_anything_is_drawn(self):
        with open(os.path.join(self.work, "plain-file"), "w") as f:
            f.write("not a folder\n")
        no_ffmpeg = os.path.join(self.work, "bin-without-ffmpeg")
        os.mkdir(no_ffmpeg)
        cases = [
            ("unknown extension", "clip.avi", {}, 'unknown extension ".avi"'),
            ("folder under a file", "plain-file/frames", {}, "cannot make the folder plain-file/frames"),
            ("folder on a read-only file system", "/proc/pathorb-frames", {}, "/proc/pathorb-frames"),
            ("video in a missing folder", "missing/clip.mp4", {}, "cannot write missing/clip.mp4"),
            ("mp4 without ffmpeg", "clip.mp4", {"PATH": no_ffmpeg}, "ffmpeg is not installed"),
            ("gif without ffmpeg", "clip.gif", {"PATH": no_ffmpeg}, "ffmpeg is not installed"),
        ]
        for name, out, env, message in cases:
            with self.subTest(name):
                before = set(os.listdir(self.work))
                run = self.record(out, "--frames", "3", env=dict(os.environ, **env))
                self.assertEqual(run.returncode, 1)
                self.assertIn(message, run.stderr)
                self.assertTrue(run.stderr.startswith("pathorb: "), run.stderr)
                # Nothing ran: no set-up (its listening line), no frames, no files.
                self.assertNotIn(LISTENING, run.stdout)
                self.assertEqual(set(os.listdir(self.work)), before)

    def test_options_that_make_no_recording(self):
        cases = [(["--frames", "3"], "go with --record"), (["--record", "frames"], "needs --frames"),
                 (["--record", "frames", "--frames", "0"], "not a number of frames"),
                 (["--record", "frames", "--frames", "3", "--size", "10x10"], "not a size"),
                 (["--record", "frames", "--frames", "3", "--frame-rate", "-5"], "not a frame rate")]
        for options, message in cases:
            with self.subTest(options=options):
                run = subprocess.run([harness.program("pathorb")] + options, cwd=self.work, capture_output=True,
                                     text=True, timeout=60)
                self.assertEqual(run.returncode, 2)
                self.assertIn(message, run.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.work, "frames")))


if __name__ == "__main__":
    unittest.main()
