"""What the timecode sources (LTC from a JACK audio input, MTC from a JACK MIDI input)
share in their tests: a generator of the timecode on a JACK output of its own, driven
over its standard input, and the tests themselves, which each source's file runs with
its generator. Rows are checked against the timecode the same status reports, to
within two frames; the timecode is counted here on its own.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "player"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import player_peer  # noqa: E402
from player_peer import harness  # noqa: E402
from jack_server import JackServer  # noqa: E402

ROWS = 8000
RATE = 100.0  # rows a second


def timecode_seconds(text, fps, drop_frame):
    """Real seconds at the start of a timecode's frame, counted here on their own."""
    hours, minutes, seconds, frames = (int(part) for part in text.replace(";", ":").split(":"))
    total_minutes = hours * 60 + minutes
    count = (total_minutes * 60 + seconds) * fps + frames
    if drop_frame:
        count -= 2 * (total_minutes - total_minutes // 10)
        return count * 1001 / 30000
    return count / fps


class Generator:
    def __init__(self, program, server, fps, start):
        self.process = subprocess.Popen([harness.program(program), server.name, fps, start],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=server.env)
        self.expect("ready")

    def expect(self, line):
        got = self.process.stdout.readline().strip()
        if got != line:
            raise AssertionError("the generator said %r, not %r" % (got, line))

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        self.expect("ok")

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.terminate()
            self.process.wait(timeout=10)
        self.process.stdout.close()


class FollowsTimecode:
    """The tests, mixed into a TestCase with SOURCE (the word /pathorb/clock/source
    takes), GENERATOR (its program) and FORWARD_LEAD (how many frames past a timecode's
    start the clock is when that timecode is read going forward)."""

    def start(self, fps, start, offset, drop_frame=False):
        self.fps = 30 if drop_frame else int(fps)
        self.drop_frame = drop_frame
        self.offset = timecode_seconds(offset, self.fps, drop_frame)
        self.server = JackServer()
        self.addCleanup(self.server.stop)
        self.generator = Generator(self.GENERATOR, self.server, fps, start)
        self.addCleanup(self.generator.stop)
        folder = harness.temp_folder(self, {"path.csv": player_peer.path_text(ROWS + 1)})
        pathorb = player_peer.start_pathorb(folder.name, "--jack-server", self.server.name, "--clock-offset", offset)
        self.addCleanup(pathorb.stop)
        self.peer = player_peer.Peer()
        self.addCleanup(self.peer.close)
        self.peer.done("/pathorb/subscribe")
        self.peer.done("/pathorb/load", "path.csv", RATE)
        self.assertEqual(self.peer.done("/pathorb/clock/source", self.SOURCE, self.GENERATOR + ":out"), [self.SOURCE])

    def predicted_row(self, status):
        """The row at the start of the status's timecode, as a float."""
        seconds = timecode_seconds(status["clock-timecode"], self.fps, self.drop_frame)
        return (seconds - self.offset) * RATE

    def frame_rows(self, frames):
        return frames * RATE / (30000 / 1001 if self.drop_frame else self.fps)

    def on_timecode(self, status, forward=True):
        """Whether the row is where the timecode says, within two frames either way
        (forward, FORWARD_LEAD frames past its start; in reverse at its start)."""
        if status["clock-state"] != "locked" or status["state"] != "playing" or not status["clock-timecode"]:
            return False
        predicted = self.predicted_row(status) + (self.frame_rows(self.FORWARD_LEAD) if forward else 0)
        return abs(status["row"] - predicted) <= self.frame_rows(2)

    def wait_near(self, row, forward=True):
        return self.peer.wait_until(lambda status: self.on_timecode(status, forward)
                                    and abs(status["row"] - row) < RATE)

    def test_25_forward_reverse_jumps_and_a_drop_out(self):
        self.start("25", "01:00:10:00", "01:00:00:00")
        status = self.wait_near(1000)
        self.assertEqual((status["clock-source"], status["clock-offset"]), (self.SOURCE, "01:00:00:00"))
        # Jumps back and forward: the row goes where the timecode says at once.
        for to, row in (("01:00:02:00", 200), ("01:00:20:00", 2000)):
            with self.subTest(jump=to):
                self.generator.command("jump " + to)
                self.wait_near(row)
        # In reverse the rows count down, on the timecode.
        self.generator.command("reverse")
        first = self.peer.wait_until(lambda status: self.on_timecode(status, forward=False)
                                     and status["row"] < 2000)
        self.peer.wait_until(lambda status: self.on_timecode(status, forward=False)
                             and status["row"] < first["row"] - 10)
        self.generator.command("forward")
        before = self.peer.wait_until(lambda status: self.on_timecode(status) and status["row"] > first["row"])
        # A drop-out: free-wheel at the last speed, then hold, paused.
        self.peer.collect(0)
        self.generator.command("silence")
        self.peer.take(lambda message: message == ("/pathorb/clock/state", ["free-wheel"]))
        wheeling = self.peer.status()
        self.assertEqual(wheeling["state"], "playing")
        self.peer.take(lambda message: message == ("/pathorb/clock/state", ["lost"]))
        held = self.peer.wait_until(lambda status: status["state"] == "paused")
        self.assertEqual(held["clock-state"], "lost")
        # Held where the last frame read, run on for the lock's 0.2 s and the free-wheel's 1 s, puts it.
        self.assertLessEqual(abs(held["row"] - (self.predicted_row(held) + self.frame_rows(self.FORWARD_LEAD) + 1.2 * RATE)),
                             self.frame_rows(2))
        self.assertGreater(held["row"], before["row"])
        self.assertEqual(self.peer.status()["row"], held["row"])
        # The signal back: where the generator's timecode has run to meanwhile.
        self.generator.command("sound")
        self.peer.take(lambda message: message == ("/pathorb/clock/state", ["locked"]))
        self.peer.wait_until(lambda status: self.on_timecode(status) and status["row"] > held["row"])

    def test_29_97_drop_frame_across_a_minute(self):
        self.start("29.97", "00:00:58;00", "00:00:00:00", drop_frame=True)
        status = self.peer.wait_until(lambda status: self.on_timecode(status)
                                      and status["clock-timecode"] >= "00:01:00;10")
        self.assertRegex(status["clock-timecode"], r"^00:01:0\d;\d\d$")
        # Past the numbers left out, the row is the real time's: 60 s in, not 60.07.
        self.assertLess(abs(status["row"] - self.predicted_row(status) - self.frame_rows(self.FORWARD_LEAD)),
                        self.frame_rows(2))
        self.generator.command("jump 00:00:30;00")
        self.peer.wait_until(lambda status: self.on_timecode(status) and status["row"] < 3300)
        self.generator.command("reverse")
        self.peer.wait_until(lambda status: self.on_timecode(status, forward=False) and status["row"] < 2990)

    def test_a_port_that_does_not_exist_changes_nothing(self):
        self.start("25", "01:00:00:00", "01:00:00:00")
        self.assertEqual(self.peer.done("/pathorb/clock/source", "transport"), ["transport"])
        self.assertEqual(self.peer.ask("/pathorb/clock/source", self.SOURCE, "nobody:out"),
                         ("/pathorb/fail", ["clock/source", 'no JACK port "nobody:out"']))
        self.assertNotIn("clock-source", self.peer.status())
