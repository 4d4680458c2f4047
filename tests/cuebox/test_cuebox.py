"""cuebox as its user and the visualizer meet it: the dialogue typed into a pipe, the
commands caught on the command port byte for byte, Done replies from a stand-in
visualizer, keys typed into its window and the panel read from screenshots.

Runs under tests/support/isolated --display: the ports and the X screen are this test's own.
"""
import os
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import harness  # noqa: E402
from geometry import CONTROLLER_WINDOW, PANEL_GREEN as GREEN  # noqa: E402

# The controller's window on the screen, as its entry point places it.
WINDOW_X, WINDOW_Y, WINDOW_WIDTH, WINDOW_HEIGHT = CONTROLLER_WINDOW
# Inside the window: with no window manager, the pointer there gives it the keys.
WINDOW_MIDDLE = CONTROLLER_WINDOW.centre()

WHITE = (255, 255, 255)

# Bitmap text cell: 8 pixels a character, from 11 rows above the baseline to 2 below.
ADVANCE = 8
ROWS_ABOVE = 11
ROWS_BELOW = 2
# Where the framework's fixed face puts ink inside a cell, which pins each line to the
# pixel: capitals and ascenders start this many rows above the baseline, ...
INK_TOP_ABOVE_BASELINE = 9
# ... and the first inked column of each line's first letter lies this far into its cell.
FIRST_INK_COLUMN = {"s": 1, "P": 1, "T": 0}

# Generous bounds that only keep a broken run from hanging the suite.
TIMEOUT = 60.0

STATUS_LINE = "sending osc messages tolocalhost12345"
CONFIRM_PROMPT = "press C to start communication.."
NAME_PROMPT = "Enter the file name.."
RATE_PROMPT = "Enter the required fps for the animation.."
PREPARING = "Sending Message and preparing for Animation.."
LISTENING = "listening for osc messages on port 12346 to get file loaded trigger..."
START_PROMPT = "Enter S to start animation.."
STARTING = "Sending Message and starting Animation.."
LINE_PROMPT = "Enter line number.."
FPS_PROMPT = "Enter fps rate.."
RESTARTING = "Sending Message and re-starting Animation.."

# The file command for "3dpoints.csv" at 30 rows per second, spelt out byte by byte:
# bundle tag, time tag 1, element size 48, then the message.
FILE_COMMAND_3DPOINTS_30 = (b"#bundle\0" + b"\0" * 7 + b"\x01" + b"\x00\x00\x00\x30" + b"localhost\0\0\0" +
                            b",ssf\0\0\0\0" + b"file\0\0\0\0" + b"3dpoints.csv\0\0\0\0" + b"\x41\xf0\x00\x00")
# The Start command, as the protocol's worked example gives it.
START_COMMAND = (b"#bundle\0" + b"\0" * 7 + b"\x01" + b"\x00\x00\x00\x18" + b"localhost\0\0\0" + b",s\0\0" +
                 b"Start\0\0\0")

# The visualizer's answer to a file command.
DONE_REPLY = harness.osc_bundle(harness.osc_message("localhost", "Done"))

# The panel: baseline and text of each line, all starting at x 10.
PANEL = [
    (20, STATUS_LINE),
    (80, "Press U to update the frame number via osc message... "),
    (100, "Then Enter the Line number in the commnad window.."),
    (120, "Press R to change the fps via osc message... "),
    (140, "Then Enter the fps rate in the commnad window.."),
    (160, "Press ESC to quit the application (The Animation will continue).."),
]
PANEL_LEFT = 10

INT_WARNING = "ofxOscMessage:getArgAsString: warning: converting int32 to string for argument 0"


def command(*args):
    return harness.osc_bundle(harness.osc_message("localhost", *args))


class Controller(harness.Running):
    """cuebox with a standard input that the test keeps open and types into as it goes."""

    def __init__(self):
        super().__init__([harness.program("cuebox")], stdin=subprocess.PIPE)

    def type(self, text):
        self.process.stdin.write(text.encode())
        self.process.stdin.flush()

    def close_input(self):
        self.process.stdin.close()

    def lines(self, stream="stdout"):
        return (self.stdout() if stream == "stdout" else self.stderr()).splitlines()

    def wait_for_lines(self, line, count, stream="stdout"):
        """Waits until line has been written count times in all."""
        deadline = time.monotonic() + TIMEOUT
        while self.lines(stream).count(line) < count:
            if time.monotonic() > deadline or not self.alive():
                raise AssertionError("%r not written %d times on %s: %r" % (line, count, stream, self.lines(stream)))
            time.sleep(0.02)

    def wait_for_complaint(self, text, count=1):
        deadline = time.monotonic() + TIMEOUT
        while sum(text in line for line in self.lines("stderr")) < count:
            if time.monotonic() > deadline or not self.alive():
                raise AssertionError("%r not on stderr %d times: %r" % (text, count, self.stderr()))
            time.sleep(0.02)

    def press(self, *keys):
        harness.press_keys(*WINDOW_MIDDLE, *keys)

    def stop(self):
        if not self.process.stdin.closed:
            self.process.stdin.close()
        super().stop()


def next_datagram(sock):
    return harness.next_datagram(sock, TIMEOUT)


pending_datagrams = harness.pending_datagrams


def window_picture():
    """The controller's window as it shows on the screen."""
    return harness.WindowPicture(WINDOW_X, WINDOW_Y, WINDOW_WIDTH, WINDOW_HEIGHT)


def wait_for_panel():
    """The first screenshot that shows the panel's background in the window's corners."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        picture = window_picture()
        corners = [(0, 0), (WINDOW_WIDTH - 1, 0), (0, WINDOW_HEIGHT - 1), (WINDOW_WIDTH - 1, WINDOW_HEIGHT - 1)]
        if all(picture.pixel(x, y) == GREEN for x, y in corners) and picture.pixels_of(WHITE):
            return picture
        if time.monotonic() > deadline:
            raise AssertionError("the panel never showed")
        time.sleep(0.1)


def band_rows(baseline):
    return range(baseline - ROWS_ABOVE, baseline + ROWS_BELOW + 1)


def cell_columns(index):
    """Columns of the index-th character of a panel line, as far as the window shows them."""
    left = PANEL_LEFT + ADVANCE * index
    return range(left, min(left + ADVANCE, WINDOW_WIDTH))


class ControllerTest(unittest.TestCase):
    def setUp(self):
        # Stands in for the visualizer's command port: everything cuebox sends lands here.
        self.commands = harness.udp_listener(harness.COMMAND_PORT)
        self.addCleanup(self.commands.close)

    def start(self):
        controller = Controller()
        self.addCleanup(controller.stop)
        return controller

    def start_through_dialogue(self):
        controller = self.start()
        controller.type("c\n3dpoints.csv\n30\n")
        self.assertEqual(next_datagram(self.commands), FILE_COMMAND_3DPOINTS_30)
        return controller

    def escape(self, controller):
        controller.press("Escape")
        self.assertEqual(controller.wait(timeout=TIMEOUT), 0)

    def test_dialogue_done_replies_and_start(self):
        controller = self.start()
        controller.type("c\n3dpoints.csv\n30\n")
        file_command = next_datagram(self.commands)
        self.assertEqual(len(file_command), 68)
        self.assertEqual(file_command, FILE_COMMAND_3DPOINTS_30)

        # None of these is a Done reply, and none prompts before one has come; the number
        # is fetched as text three times, with a warning each time.
        harness.send_datagram(command("done "), harness.REPLY_PORT)
        harness.send_datagram(command("Done", "extra"), harness.REPLY_PORT)
        harness.send_datagram(command(5), harness.REPLY_PORT)
        # Two Done replies at once: the first prompt blocks while the second waits.
        harness.send_datagram(DONE_REPLY, harness.REPLY_PORT)
        harness.send_datagram(DONE_REPLY, harness.REPLY_PORT)

        controller.wait_for_lines(START_PROMPT, 1)
        controller.type("x s\n")
        start = next_datagram(self.commands)
        self.assertEqual(len(start), 44)
        self.assertEqual(start, START_COMMAND)
        controller.wait_for_lines(START_PROMPT, 3)
        controller.type("S\n")
        self.assertEqual(next_datagram(self.commands), START_COMMAND)
        controller.wait_for_lines(STARTING, 2)

        self.assertEqual(controller.lines(), [
            STATUS_LINE, CONFIRM_PROMPT, NAME_PROMPT, RATE_PROMPT, PREPARING, LISTENING,
            START_PROMPT, START_PROMPT, STARTING, START_PROMPT, STARTING,
        ])
        self.assertEqual(controller.lines("stderr"), [INT_WARNING] * 3)
        self.escape(controller)
        self.assertEqual(pending_datagrams(self.commands), [])

    def test_typing_is_worked_through_a_character_and_a_word_at_a_time(self):
        controller = self.start()
        # x, y and c each get a prompt; "at" is the file name; "abc" is no rate.
        controller.type("x y cat\nabc\n1e2\n")
        self.assertEqual(next_datagram(self.commands), command("file", "at", 100.0))
        controller.wait_for_lines(PREPARING, 1)
        self.escape(controller)
        self.assertEqual(controller.lines(), [
            STATUS_LINE, CONFIRM_PROMPT, CONFIRM_PROMPT, CONFIRM_PROMPT, NAME_PROMPT, RATE_PROMPT, RATE_PROMPT,
            PREPARING, LISTENING,
        ])
        complaints = controller.lines("stderr")
        self.assertEqual(len(complaints), 1, complaints)
        self.assertIn("rate must be a number", complaints[0])

    def test_input_ending_in_the_dialogue_ends_the_program_with_status_1(self):
        controller = self.start()
        controller.type("c\n3dpoints.csv\n")
        controller.close_input()
        self.assertEqual(controller.wait(timeout=TIMEOUT), 1)
        self.assertEqual(controller.lines(), [STATUS_LINE, CONFIRM_PROMPT, NAME_PROMPT, RATE_PROMPT])
        complaints = controller.lines("stderr")
        self.assertEqual(len(complaints), 1, complaints)
        self.assertIn("standard input ended", complaints[0])
        self.assertEqual(pending_datagrams(self.commands), [])

    def test_taken_reply_port_ends_the_program_with_status_1(self):
        holder = harness.udp_listener(harness.REPLY_PORT)
        self.addCleanup(holder.close)
        controller = self.start()
        controller.type("c\n3dpoints.csv\n30\n")
        self.assertEqual(controller.wait(timeout=TIMEOUT), 1)
        self.assertEqual(controller.stdout(), "")
        complaints = controller.lines("stderr")
        self.assertEqual(len(complaints), 1, complaints)
        self.assertIn("12346", complaints[0])
        self.assertEqual(pending_datagrams(self.commands), [])

    def test_panel(self):
        controller = self.start_through_dialogue()
        picture = wait_for_panel()

        self.assertEqual(set(), {(x, y) for y in range(WINDOW_HEIGHT) for x in range(WINDOW_WIDTH)
                                 if picture.pixel(x, y) not in (GREEN, WHITE)})
        white = picture.pixels_of(WHITE)
        allowed = set()
        for baseline, text in PANEL:
            with self.subTest(line=text):
                band = {(x, y) for x, y in white if y in band_rows(baseline)}
                last = len(text.rstrip()) - 1
                self.assertEqual(min(y for _, y in band), baseline - INK_TOP_ABOVE_BASELINE)
                self.assertEqual(min(x for x, _ in band), PANEL_LEFT + FIRST_INK_COLUMN[text[0]])
                # No further than its last visible character.
                self.assertTrue(any(x in cell_columns(last) for x, _ in band) or not cell_columns(last))
                self.assertTrue(all(x < PANEL_LEFT + ADVANCE * (last + 1) for x, _ in band))
                allowed |= band
        self.assertEqual(white - allowed, set(), "white outside the six lines")
        # The ESC line runs past the window: its second-to-last character, partly shown,
        # reaches into the last character cell of the window.
        esc_baseline = PANEL[-1][0]
        self.assertTrue(any(x >= WINDOW_WIDTH - ADVANCE for x, y in white if y in band_rows(esc_baseline)))
        self.escape(controller)

    def test_keys(self):
        controller = self.start_through_dialogue()
        wait_for_panel()

        controller.press("u")
        controller.wait_for_lines(LINE_PROMPT, 1)
        controller.type("42\n")
        goto = next_datagram(self.commands)
        self.assertEqual(len(goto), 48)
        self.assertEqual(goto, command("Goto", 42))
        self.assertEqual(goto[-4:], struct.pack(">i", 42))

        controller.press("R")
        controller.wait_for_lines(FPS_PROMPT, 1)
        controller.type("30\n")
        fps = next_datagram(self.commands)
        self.assertEqual(len(fps), 44)
        self.assertEqual(fps, command("fps", 30.0))

        # R takes the 12 of 12.5; the .5 left behind is what the next U finds.
        controller.press("r")
        controller.wait_for_lines(FPS_PROMPT, 2)
        controller.type("12.5\n")
        self.assertEqual(next_datagram(self.commands), command("fps", 12.0))
        controller.press("U")
        controller.wait_for_complaint("line number must be a whole number")
        self.assertEqual(pending_datagrams(self.commands), [])

        # Two numbers on one line: U takes 7, R takes 9 without waiting for more.
        controller.type("7 9\n")
        controller.press("u", "r")
        self.assertEqual(next_datagram(self.commands), command("Goto", 7))
        self.assertEqual(next_datagram(self.commands), command("fps", 9.0))

        controller.press("x", "s", "Up")
        self.escape(controller)
        self.assertEqual(pending_datagrams(self.commands), [])
        self.assertEqual(controller.lines().count(RESTARTING), 5)
        self.assertEqual(controller.lines()[-1], RESTARTING)

    def test_closed_input_after_the_dialogue_sends_nothing_and_keeps_the_window(self):
        controller = self.start_through_dialogue()
        controller.close_input()
        harness.send_datagram(DONE_REPLY, harness.REPLY_PORT)
        controller.wait_for_complaint("the Start command was not sent")
        harness.send_datagram(DONE_REPLY, harness.REPLY_PORT)
        controller.wait_for_complaint("the Start command was not sent", count=2)
        wait_for_panel()
        controller.press("u")
        controller.wait_for_complaint("the Goto command was not sent")

        self.assertTrue(controller.alive())
        self.escape(controller)
        self.assertEqual(pending_datagrams(self.commands), [])
        # One prompt for each reply and key; nothing repeats by itself.
        self.assertEqual(controller.lines()[-3:], [START_PROMPT, START_PROMPT, LINE_PROMPT])
        self.assertEqual(len(controller.lines("stderr")), 3)


if __name__ == "__main__":
    unittest.main()
