"""Recording against the window, on the test's private X screen: a frame of an off-screen
recording is, pixel for pixel, what the window shows at the same frame number (held on
the screen by a preloaded shim and taken with a screenshot); and snapshot and record
over OSC from a running window, answered done or fail.
"""
import os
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

WINDOW = (400, 50, 1000, 960)
# The framework erases its first frames: recording frame k is window frame k + 3.
ERASED_FRAMES = 3
REPLY_TIMEOUT = 60.0
RECORDING_RATE = 30
LISTENING = "listening for osc messages on port 12345"


def window_pixels(shot):
    x, y, width, height = WINDOW
    rows = []
    for row in range(y, y + height):
        start = (row * shot.width + x) * 3
        rows.append(shot.pixels[start:start + width * 3])
    return b"".join(rows)


def contents(path):
    """The bytes of a file, or None for anything else."""
    if not os.path.isfile(path):
        return None
    with open(path, "rb") as f:
        return f.read()


class WindowRecording(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        self.work = work.name
        self.path = support.write_path(self.work)

    def start_window(self, env=None):
        pathorb = harness.Running([harness.program("pathorb"), "--play", self.path], cwd=self.work, env=env)
        self.addCleanup(pathorb.stop)
        return pathorb

    # ---- the recording's frames are the window's ----

    def test_recorded_frames_are_what_the_window_shows(self):
        frames = [0, 17]
        run = subprocess.run([harness.program("pathorb"), "--record", "frames", "--frames", str(frames[-1] + 1),
                              "--play", self.path], cwd=self.work, capture_output=True, text=True, timeout=300)
        self.assertEqual(run.returncode, 0, run.stderr)
        for k in frames:
            with self.subTest(frame=k):
                marker = os.path.join(self.work, "frozen-%d" % k)
                env = dict(os.environ, LD_PRELOAD=harness.program("test_freeze_frame.so"),
                           FREEZE_FRAME=str(k + ERASED_FRAMES), FREEZE_MARKER=marker)
                pathorb = self.start_window(env)
                deadline = time.monotonic() + REPLY_TIMEOUT
                while not os.path.exists(marker):
                    self.assertTrue(pathorb.alive(), pathorb.stderr())
                    self.assertLess(time.monotonic(), deadline, "the window never reached frame %d" % k)
                    time.sleep(0.05)
                shown = window_pixels(harness.Screenshot())
                pathorb.stop()
                width, height, recorded = support.rgb_of(os.path.join(self.work, "frames", "frame-%06d.png" % k))
                self.assertEqual((width, height), WINDOW[2:])
                differing = sum(1 for i in range(0, len(shown), 3) if shown[i:i + 3] != recorded[i:i + 3])
                self.assertEqual(differing, 0, "%d pixels differ in frame %d" % (differing, k))
                # Not an empty match: the lit spheres' many shades are in the picture.
                self.assertGreater(len({recorded[i:i + 3] for i in range(0, len(recorded), 3)}), 20)

    # ---- snapshot and record over OSC ----

    def command(self, peer, address, *args):
        """Sends one command from peer and returns the reply (address, arguments)."""
        peer.sendto(harness.osc_message(address, *args), ("127.0.0.1", harness.COMMAND_PORT))
        replies = harness.receive_datagrams(peer, 0.2)
        deadline = time.monotonic() + REPLY_TIMEOUT
        while not replies and time.monotonic() < deadline:
            replies = harness.receive_datagrams(peer, 0.2)
        self.assertEqual(len(replies), 1, "no single reply to %s" % address)
        return harness.parse_osc_message(replies[0])

    def peer(self):
        peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        peer.bind(("127.0.0.1", 0))
        self.addCleanup(peer.close)
        return peer

    def wait_for_scene(self):
        """Until the window shows the scene (the frames before are erased to black)."""
        deadline = time.monotonic() + REPLY_TIMEOUT
        while harness.Screenshot().pixel(WINDOW[0], WINDOW[1]) != (8, 8, 8):
            self.assertLess(time.monotonic(), deadline, "the window never showed the scene")
            time.sleep(0.05)

    def test_snapshot_asked_for_before_the_first_frame_shown(self):
        """Asked for while the window still shows the erased first frames: the picture
        is of the first frame shown, not a black one."""
        marker, release = os.path.join(self.work, "frozen"), os.path.join(self.work, "go-on")
        env = dict(os.environ, LD_PRELOAD=harness.program("test_freeze_frame.so"), FREEZE_FRAME="0",
                   FREEZE_MARKER=marker, FREEZE_RELEASE=release)
        pathorb = self.start_window(env)
        deadline = time.monotonic() + REPLY_TIMEOUT
        while not os.path.exists(marker):
            self.assertTrue(pathorb.alive(), pathorb.stderr())
            self.assertLess(time.monotonic(), deadline, "the window never drew its first frame")
            time.sleep(0.05)
        peer = self.peer()
        picture = os.path.join(self.work, "early.png")
        peer.sendto(harness.osc_message("/pathorb/snapshot", picture), ("127.0.0.1", harness.COMMAND_PORT))
        open(release, "w").close()
        replies = harness.receive_datagrams(peer, 0.2)
        while not replies and time.monotonic() < deadline:
            replies = harness.receive_datagrams(peer, 0.2)
        self.assertEqual([harness.parse_osc_message(reply) for reply in replies],
                         [("/pathorb/done", ["snapshot", picture])])
        width, height, pixels = support.rgb_of(picture)
        self.assertEqual((width, height), WINDOW[2:])
        self.assertEqual(pixels[0:3], bytes([8, 8, 8]))  # the scene's background, not the erased black

    def test_snapshot_over_osc(self):
        pathorb = self.start_window()
        pathorb.wait_for_output(LISTENING)
        self.wait_for_scene()
        peer = self.peer()
        picture = os.path.join(self.work, "shot.png")
        self.assertEqual(self.command(peer, "/pathorb/snapshot", picture), ("/pathorb/done", ["snapshot", picture]))
        width, height, pixels = support.rgb_of(picture)
        self.assertEqual((width, height), WINDOW[2:])
        self.assertEqual(pixels[0:3], bytes([8, 8, 8]))  # the scene's background

        missing = os.path.join(self.work, "missing", "shot.png")
        address, args = self.command(peer, "/pathorb/snapshot", missing)
        self.assertEqual((address, args[0]), ("/pathorb/fail", "snapshot"))
        self.assertIn("cannot write " + missing, args[1])
        address, args = self.command(peer, "/pathorb/snapshot")
        self.assertEqual((address, args[0]), ("/pathorb/fail", "snapshot"))

        # A snapshot replaces only a picture the program wrote, and writes only .png names.
        self.assertEqual(self.command(peer, "/pathorb/snapshot", picture)[0], "/pathorb/done")
        foreign_png = os.path.join(self.work, "foreign.png")
        support.write_plain_png(foreign_png)
        os.mkdir(os.path.join(self.work, "folder.png"))
        cases = [(self.path, "must end in .png"), (os.path.join(self.work, "table.png"), "not a picture pathorb wrote"),
                 (foreign_png, "not a picture pathorb wrote"), (os.path.join(self.work, "shot.txt"), "must end in .png"),
                 (os.path.join(self.work, "folder.png"), "not a picture pathorb wrote")]
        with open(os.path.join(self.work, "table.png"), "w") as f:
            f.write("1,2,3\n")
        for target, reason in cases:
            with self.subTest(target=target):
                before = contents(target)
                address, args = self.command(peer, "/pathorb/snapshot", target)
                self.assertEqual((address, args[0]), ("/pathorb/fail", "snapshot"))
                self.assertIn(reason, args[1])
                self.assertEqual(contents(target), before)
        self.assertFalse(os.path.exists(os.path.join(self.work, "shot.txt")))

    def test_record_over_osc(self):
        pathorb = self.start_window()
        pathorb.wait_for_output(LISTENING)
        peer = self.peer()
        self.assertEqual(self.command(peer, "/pathorb/record/stop")[1], ["record/stop", "not recording"])

        clip = os.path.join(self.work, "clip.mp4")
        self.assertEqual(self.command(peer, "/pathorb/record/start", clip), ("/pathorb/done", ["record/start", clip]))
        started = time.monotonic()
        address, args = self.command(peer, "/pathorb/record/start", os.path.join(self.work, "other.gif"))
        self.assertEqual((address, args[0]), ("/pathorb/fail", "record/start"))
        self.assertIn("already recording", args[1])
        status = dict(zip(*[iter(self.command(peer, "/pathorb/status")[1])] * 2))
        self.assertEqual(status["recording"], clip)
        # Recording spans wall time: frames are timed as drawn, 30 a second.
        time.sleep(1.5)
        address, args = self.command(peer, "/pathorb/record/stop")
        elapsed = time.monotonic() - started
        self.assertEqual((address, args[0]), ("/pathorb/done", "record/stop"))
        frames = args[1]
        self.assertGreaterEqual(frames, RECORDING_RATE)
        self.assertLessEqual(frames, (elapsed + 1) * RECORDING_RATE)
        self.assertEqual(support.video_frames(clip), (frames, 1000, 960))

        address, args = self.command(peer, "/pathorb/record/start", os.path.join(self.work, "clip.webm"))
        self.assertEqual((address, args[0]), ("/pathorb/fail", "record/start"))
        self.assertIn("unknown extension", args[1])
        # A folder of PNG files, one file per frame of the recording.
        folder = os.path.join(self.work, "window-frames")
        self.assertEqual(self.command(peer, "/pathorb/record/start", folder)[0], "/pathorb/done")
        deadline = time.monotonic() + REPLY_TIMEOUT
        while len(os.listdir(folder)) < 5 and time.monotonic() < deadline:
            time.sleep(0.05)
        address, args = self.command(peer, "/pathorb/record/stop")
        self.assertEqual((address, args[0]), ("/pathorb/done", "record/stop"))
        self.assertEqual(len(os.listdir(folder)), args[1])
        self.assertGreaterEqual(args[1], 5)
        self.assertTrue(pathorb.alive())

    def test_recording_whose_encoder_is_killed_ends(self):
        """The encoder killed under a recording: status no longer names it, and record/stop
        says why it ended."""
        pathorb = self.start_window()
        pathorb.wait_for_output(LISTENING)
        peer = self.peer()
        clip = os.path.join(self.work, "clip.mp4")
        self.assertEqual(self.command(peer, "/pathorb/record/start", clip), ("/pathorb/done", ["record/start", clip]))
        deadline = time.monotonic() + REPLY_TIMEOUT
        encoders = []
        while not encoders:
            self.assertLess(time.monotonic(), deadline, "no encoder started")
            encoders = [child for child in children_of(pathorb.process.pid) if process_name(child) == "ffmpeg"]
            time.sleep(0.05)
        os.kill(encoders[0], signal.SIGKILL)
        while self.status(peer)["recording"] != "":
            self.assertLess(time.monotonic(), deadline, "status names the recording after its encoder died")
            time.sleep(0.05)
        address, args = self.command(peer, "/pathorb/record/stop")
        self.assertEqual((address, args[0]), ("/pathorb/fail", "record/stop"))
        self.assertIn("the recording to %s failed" % clip, args[1])
        self.assertEqual(self.command(peer, "/pathorb/record/stop")[1], ["record/stop", "not recording"])
        self.assertFalse(os.path.exists(clip))
        self.assertTrue(pathorb.alive())

    def status(self, peer):
        return dict(zip(*[iter(self.command(peer, "/pathorb/status")[1])] * 2))


def children_of(pid):
    children = []
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/children" % (pid, task)) as f:
            children += [int(child) for child in f.read().split()]
    return children


def process_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except FileNotFoundError:
        return None


if __name__ == "__main__":
    unittest.main()
