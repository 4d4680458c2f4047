"""Each program started with one of its standard streams closed outright (as with
"<&-", ">&-" or "2>&-" in a shell). The descriptor must not go to the program's own X
connection or sockets: the console would read the X server's bytes as typed input, and
prompts and warnings written there would corrupt the connection, leaving a window that
never draws. So each program must still draw its window and do its work.
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import robust_support as support  # noqa: E402
from robust_support import harness  # noqa: E402
from geometry import CONTROLLER_WINDOW, PANEL_GREEN, VISUALIZER_WINDOW  # noqa: E402

# Pixels that show each program's window is drawn: the controller's green panel well
# away from its text; the visualizer's waiting screen, a black bar at the top and white
# below it.
CUEBOX_CORNER = CONTROLLER_WINDOW.screen(5, 235)
PATHORB_BAR = VISUALIZER_WINDOW.screen(600, 15)
PATHORB_BELOW_BAR = VISUALIZER_WINDOW.screen(100, 300)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
PICTURE_TIMEOUT = 60.0

CONFIRM_PROMPT = "press C to start communication.."
INPUT_ENDED = "standard input ended before the start-up dialogue was complete; nothing was sent"


def start(program, closed_fd, stdin_data=b"", cwd=None):
    """Starts program with descriptor closed_fd closed and the other standard streams
    on files; returns (process, {fd: path of the file it writes})."""
    folder = tempfile.mkdtemp(prefix="closed-streams-")
    paths = {1: os.path.join(folder, "stdout"), 2: os.path.join(folder, "stderr")}
    input_path = os.path.join(folder, "stdin")
    with open(input_path, "wb") as f:
        f.write(stdin_data)
    streams = {0: open(input_path, "rb"), 1: open(paths[1], "wb"), 2: open(paths[2], "wb")}
    try:
        process = subprocess.Popen([harness.program(program)], cwd=cwd or folder,
                                   stdin=streams[0], stdout=streams[1], stderr=streams[2],
                                   preexec_fn=lambda: os.close(closed_fd))
    finally:
        for stream in streams.values():
            stream.close()
    return process, paths


def read(path):
    with open(path, "rb") as f:
        return f.read().decode(errors="replace")


def wait_for_pixels(expected):
    """Screenshots until every (position, colour) of expected shows; the last pixels."""
    deadline = time.monotonic() + PICTURE_TIMEOUT
    while True:
        shot = harness.Screenshot()
        seen = {position: shot.pixel(*position) for position in expected}
        if seen == expected or time.monotonic() > deadline:
            return seen
        time.sleep(support.POLL_INTERVAL)


class ClosedStreams(unittest.TestCase):
    def catch_commands(self):
        """Stands in for the visualizer: what the controller sends lands here."""
        self.commands = harness.udp_listener(harness.COMMAND_PORT)
        self.addCleanup(self.commands.close)

    def stop_at_cleanup(self, process):
        def stop():
            if process.poll() is None:
                process.kill()
            process.wait()
        self.addCleanup(stop)

    def test_controller_without_standard_input_ends_the_dialogue(self):
        self.catch_commands()
        process, paths = start("cuebox", 0)
        self.stop_at_cleanup(process)
        self.assertEqual(process.wait(timeout=support.HANG_GUARD), 1)
        self.assertEqual(read(paths[1]).splitlines().count(CONFIRM_PROMPT), 1, read(paths[1]))
        self.assertIn(INPUT_ENDED, read(paths[2]))
        # It has ended: whatever it sent is already queued.
        self.assertEqual(harness.pending_datagrams(self.commands), [])

    def test_controller_without_standard_output_or_error_still_works(self):
        self.catch_commands()
        # The rate "abc" makes a complaint on standard error before 30 is read.
        for closed_fd in (1, 2):
            with self.subTest(closed=closed_fd):
                process, _ = start("cuebox", closed_fd, b"c\n3dpoints.csv\nabc\n30\n")
                self.stop_at_cleanup(process)
                self.assertEqual(harness.next_datagram(self.commands, support.HANG_GUARD),
                                 support.file_command("localhost"))
                self.assertEqual(wait_for_pixels({CUEBOX_CORNER: PANEL_GREEN}), {CUEBOX_CORNER: PANEL_GREEN})
                # The panel draws once the dialogue is over: the file command was its only one.
                self.assertEqual(harness.pending_datagrams(self.commands), [])
                self.assertIsNone(process.poll())
                process.kill()
                process.wait()

    def test_visualizer_without_standard_output_or_error_still_works(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        with open(os.path.join(folder.name, "3dpoints.csv"), "w") as f:
            f.write(support.SMALL_TABLE)
        replies = harness.udp_listener(harness.REPLY_PORT)
        self.addCleanup(replies.close)
        waiting_screen = {PATHORB_BAR: BLACK, PATHORB_BELOW_BAR: WHITE}
        for closed_fd in (1, 2):
            with self.subTest(closed=closed_fd):
                process, _ = start("pathorb", closed_fd, cwd=folder.name)
                self.stop_at_cleanup(process)
                harness.wait_for_port(harness.COMMAND_PORT, timeout=support.HANG_GUARD, process=process)
                # An fps command with an int32 rate makes two warning lines on standard
                # error, and the file command is answered behind it.
                harness.send_datagram(harness.osc_bundle(harness.osc_message("localhost", "fps", 12)))
                harness.send_datagram(support.file_command("localhost"))
                self.assertEqual(harness.next_datagram(replies, support.HANG_GUARD), harness.done_reply("localhost"))
                self.assertEqual(wait_for_pixels(waiting_screen), waiting_screen)
                # Drawn frames come after the answer: had there been a second, it would be here.
                self.assertEqual(harness.pending_datagrams(replies), [])
                self.assertIsNone(process.poll())
                process.kill()
                process.wait()


if __name__ == "__main__":
    unittest.main()
