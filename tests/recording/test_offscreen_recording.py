"""pathorb --record as a user runs it on a server: no X server and DISPLAY unset (ctest
runs this in a network namespace without Xvfb), outputs that come out byte for byte the
same on every run, outputs refused before anything is drawn, recordings that run side by
side, commands sent to a recording while it runs, and failed recordings (a full disk)
that leave nothing behind.
"""
import filecmp
import hashlib
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import harness  # noqa: E402
import recording_support as support  # noqa: E402

FRAMES = 12
SMALL = "500x480"
LISTENING = "listening for osc messages on port"
# What a run that drew frames says on standard output.
RECORDED = "recorded %d frames to "
REPLY_TIMEOUT = 60.0
HERE = os.path.dirname(os.path.abspath(__file__))


class OffscreenRecording(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        self.work = work.name
        self.path = support.write_path(self.work)

    def record(self, out, *options, env=None, play=True):
        args = [harness.program("pathorb"), "--record", out] + list(options) + (["--play"] if play else []) + [self.path]
        return subprocess.run(args, cwd=self.work, env=env, capture_output=True, text=True, timeout=300)

    def frame_pixels(self, folder, index):
        """A frame's pixels, by their digest (a failed comparison prints no megabytes)."""
        return hashlib.sha256(support.rgb_of(os.path.join(self.work, folder, "frame-%06d.png" % index))[2]).hexdigest()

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
        # An odd width gets one black column: H.264 wants even sides. The run says so.
        self.assertEqual(support.video_frames(os.path.join(self.work, "clip.mp4")), (6, 322, 200))
        self.assertIn("321x200 is recorded as 322x200", run.stderr)

    def test_a_recording_plays_unless_told_not_to(self):
        # Without --play the sphere moves from frame to frame: the recording plays.
        self.assert_recorded(self.record("playing", "--frames", "3", "--size", SMALL, play=False), 3)
        self.assertNotEqual(self.frame_pixels("playing", 0), self.frame_pixels("playing", 2))
        # --no-play records the waiting screen, which does not change.
        self.assert_recorded(self.record("waiting", "--frames", "3", "--size", SMALL, "--no-play", play=False), 3)
        self.assertEqual(self.frame_pixels("waiting", 0), self.frame_pixels("waiting", 2))
        self.assertNotEqual(self.frame_pixels("waiting", 0), self.frame_pixels("playing", 0))

    def test_recordings_listen_for_commands_only_when_asked(self):
        # The command port is taken, as a window would take it.
        holder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(holder.close)
        holder.bind(("127.0.0.1", harness.COMMAND_PORT))
        runs = [subprocess.Popen([harness.program("pathorb"), "--record", "batch-%d" % n, "--frames", "20", "--size",
                                  SMALL, self.path], cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 text=True) for n in range(2)]
        for run in runs:
            out, err = run.communicate(timeout=300)
            self.assertEqual(run.returncode, 0, err)
            self.assertIn(RECORDED % 20, out)
            self.assertNotIn(LISTENING, out)
        # Asked, it listens.
        run = self.record("asked", "--frames", "2", "--port", "12346")
        self.assert_recorded(run, 2)
        self.assertIn(LISTENING + " 12346", run.stdout)

    def test_a_reused_folder_keeps_only_this_run_s_frames(self):
        folder = os.path.join(self.work, "frames")
        self.assert_recorded(self.record("frames", "--frames", "6", "--size", SMALL), 6)
        # Files not named as the program names its frames stay.
        for name in ["notes.txt", "frame-7.png", "frame-000001.png.bak"]:
            with open(os.path.join(folder, name), "w") as f:
                f.write("the user's\n")
        self.assert_recorded(self.record("frames", "--frames", "3", "--size", SMALL), 3)
        self.assertEqual(sorted(os.listdir(folder)), ["frame-000000.png", "frame-000001.png", "frame-000001.png.bak",
                                                      "frame-000002.png", "frame-7.png", "notes.txt"])

    def test_gifs_faster_than_50_frames_a_second_are_refused(self):
        run = self.record("fast.gif", "--frames", "3", "--frame-rate", "60")
        self.assertEqual(run.returncode, 1)
        self.assertIn("a GIF plays at most 50 frames a second", run.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.work, "fast.gif")))

    # ---- commands sent to a recording while it runs ----

    def paced_ffmpeg(self, release):
        """An environment whose ffmpeg takes a frame every 0.1 s until release exists."""
        folder = os.path.join(self.work, "paced-bin")
        os.makedirs(folder, exist_ok=True)
        shutil.copy(os.path.join(HERE, "paced_ffmpeg.py"), os.path.join(folder, "ffmpeg"))
        return dict(os.environ, PATH=folder + os.pathsep + os.environ["PATH"], REAL_FFMPEG=shutil.which("ffmpeg"),
                    PACE_RELEASE=release)

    def command(self, peer, address, *args):
        peer.sendto(harness.osc_message(address, *args), ("127.0.0.1", harness.COMMAND_PORT))
        return harness.parse_osc_message(harness.next_datagram(peer, REPLY_TIMEOUT))

    def test_commands_during_a_recording_neither_cut_it_short_nor_start_another(self):
        release = os.path.join(self.work, "release")
        clip = os.path.join(self.work, "clip.mp4")
        frames = 200
        pathorb = harness.Running([harness.program("pathorb"), "--record", clip, "--frames", str(frames), "--size",
                                   "96x96", "--port", str(harness.COMMAND_PORT), self.path], cwd=self.work,
                                  env=self.paced_ffmpeg(release))
        self.addCleanup(pathorb.stop)
        pathorb.wait_for_output(LISTENING)
        peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(peer.close)
        peer.bind(("127.0.0.1", 0))

        shot = os.path.join(self.work, "shot.png")
        self.assertEqual(self.command(peer, "/pathorb/snapshot", shot), ("/pathorb/done", ["snapshot", shot]))
        address, args = self.command(peer, "/pathorb/record/start", os.path.join(self.work, "other.mp4"))
        self.assertEqual((address, args[0]), ("/pathorb/fail", "record/start"))
        self.assertIn("already recording", args[1])
        address, args = self.command(peer, "/pathorb/record/stop")
        self.assertEqual((address, args[0]), ("/pathorb/fail", "record/stop"))
        status = dict(zip(*[iter(self.command(peer, "/pathorb/status")[1])] * 2))
        self.assertEqual(status["recording"], clip)
        # Still under way: the paced encoder cannot have taken every frame yet.
        self.assertTrue(pathorb.alive())

        open(release, "w").close()
        self.assertEqual(pathorb.wait(timeout=300), 0, pathorb.stderr())
        self.assertIn(RECORDED % frames, pathorb.stdout())
        self.assertEqual(support.video_frames(clip), (frames, 96, 96))
        self.assertEqual(support.rgb_of(shot)[0:2], (96, 96))
        self.assertFalse(os.path.exists(os.path.join(self.work, "other.mp4")))

    def test_an_interrupted_recording_leaves_nothing(self):
        clip = os.path.join(self.work, "clip.mp4")
        pathorb = harness.Running([harness.program("pathorb"), "--record", clip, "--frames", "200", "--size", "96x96",
                                   self.path], cwd=self.work, env=self.paced_ffmpeg(os.path.join(self.work, "never")))
        self.addCleanup(pathorb.stop)
        # Under way: the encoder has begun its partial file.
        deadline = time.monotonic() + REPLY_TIMEOUT
        while not any(name.startswith(".clip.mp4.partial") for name in os.listdir(self.work)):
            self.assertTrue(pathorb.alive(), pathorb.stderr())
            self.assertLess(time.monotonic(), deadline, "the encoder never began")
            time.sleep(0.05)
        pathorb.process.terminate()
        self.assertEqual(pathorb.wait(timeout=REPLY_TIMEOUT), 128 + signal.SIGTERM)
        self.assertIn("interrupted: nothing recorded to " + clip, pathorb.stderr())
        self.assertEqual(sorted(name for name in os.listdir(self.work) if "clip" in name), [])

    # ---- a full disk ----

    def record_on_small_disk(self, kib, out, frames, prepare=""):
        """Records to out on a tmpfs of kib KiB of a mount namespace of its own; returns the
        run and what the disk holds after it (names and, for files, contents)."""
        disk = os.path.join(self.work, "disk")
        os.makedirs(disk, exist_ok=True)
        left = os.path.join(self.work, "left-on-disk")
        script = ('mount -t tmpfs -o size=%dk tmpfs disk && %s'
                  '"$@"; status=$?; (cd disk && find . -mindepth 1 | sort) > %s; '
                  'cat disk/clip.mp4 >> %s 2>/dev/null; exit $status') % (kib, prepare, left, left)
        run = subprocess.run(["unshare", "--mount", "sh", "-c", script, "sh", harness.program("pathorb"), "--record",
                              out, "--frames", str(frames), "--size", SMALL, self.path], cwd=self.work,
                             capture_output=True, text=True, timeout=300)
        with open(left, errors="replace") as f:
            return run, f.read().split()

    @unittest.skipUnless(os.geteuid() == 0, "mounting a small disk needs root")
    def test_a_full_disk_fails_the_recording_and_leaves_nothing(self):
        cases = [
            # ffmpeg buffers the little it writes: the full disk shows when it writes the index.
            ("mp4, index", "disk/clip.mp4", 16, 30, "", []),
            ("mp4, frames", "disk/clip.mp4", 64, 300, "", []),
            ("gif", "disk/clip.gif", 64, 60, "", []),
            ("png folder made by the run", "disk/frames", 256, 60, "", []),
            # A file that was there before is kept as it was.
            ("mp4 over an old one", "disk/clip.mp4", 64, 300, "printf old > disk/clip.mp4 && ", ["./clip.mp4", "old"]),
            ("png folder with the user's file", "disk/frames", 256, 60,
             "mkdir disk/frames && printf mine > disk/frames/notes.txt && ", ["./frames", "./frames/notes.txt"]),
        ]
        for name, out, kib, frames, prepare, left in cases:
            with self.subTest(name):
                run, found = self.record_on_small_disk(kib, out, frames, prepare)
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                self.assertNotIn("recorded", run.stdout)
                self.assertIn("pathorb: ", run.stderr)
                self.assertEqual(found, left)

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
                 (["--record", "frames", "--frames", "3", "--frame-rate", "-5"], "not a frame rate"),
                 (["--no-play"], "go with --record"),
                 (["--record", "frames", "--frames", "3", "--no-play", "--play"], "contradict each other")]
        for options, message in cases:
            with self.subTest(options=options):
                run = subprocess.run([harness.program("pathorb")] + options, cwd=self.work, capture_output=True,
                                     text=True, timeout=60)
                self.assertEqual(run.returncode, 2)
                self.assertIn(message, run.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.work, "frames")))


if __name__ == "__main__":
    unittest.main()
