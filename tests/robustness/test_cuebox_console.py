"""The controller's console under hostile input: the input ending at every prompt of
the dialogue, and random bytes and random mixes of words, numbers, blanks and control
bytes.

What the dialogue must do with any input is worked out here by a model of its reads
(the console's whitespace rules, a word, and a float read by the C++ stream's rules
through the C library's strtof): either the file command the model reads, sent once,
or, when the input ends first, exit status 1 with nothing sent. Prompts are counted
too, so that a prompt repeating by itself shows.
"""
import ctypes
import os
import random
import struct
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import robust_support as support  # noqa: E402
from robust_support import harness  # noqa: E402

SEED = int(os.environ.get("ROBUST_SEED", "20240517"))
# Random inputs: half mixes of pieces, half noisy answers, then a quarter as many of
# raw bytes.
RANDOM_RUNS = 40

CONFIRM_PROMPT = "press C to start communication.."
RATE_PROMPT = "Enter the required fps for the animation.."
PREPARING = "Sending Message and preparing for Animation.."
INPUT_ENDED = "standard input ended before the start-up dialogue was complete; nothing was sent"

# The console's blanks: isspace in the C locale.
BLANKS = b" \t\n\v\f\r"
# The pieces random mixes are made of.
PIECES = [b"c", b"C", b"x", b"cat", b" ", b"\n", b"\t", b"\r\n", b"3dpoints.csv", b"30", b"12.5", b"-5", b"1e2",
          b"1e99", b"1e-50", b".5", b".", b"e5", b"1e", b"1e+", b"+", b"-", b"nan", b"inf", b"0x10", b"\0", b"\xff",
          b"\x1b[A", b"abc", b"999999999999999999999", b"00012"]

_libc = ctypes.CDLL(None)
_libc.strtof.restype = ctypes.c_float
_libc.strtof.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_char_p)]
# The largest finite float: beyond it the stream's float read fails.
FLOAT_MAX = struct.unpack(">f", b"\x7f\x7f\xff\xff")[0]


class Reader:
    """The dialogue's reads over bytes, as std::istream in the C locale does them."""

    def __init__(self, data):
        self.data = data
        self.at = 0

    def skip_blanks(self):
        while self.at < len(self.data) and self.data[self.at] in BLANKS:
            self.at += 1
        return self.at < len(self.data)

    def char(self):
        if not self.skip_blanks():
            return None
        self.at += 1
        return self.data[self.at - 1:self.at]

    def word(self):
        if not self.skip_blanks():
            return None
        start = self.at
        while self.at < len(self.data) and self.data[self.at] not in BLANKS:
            self.at += 1
        return self.data[start:self.at]

    def number(self):
        """('read', value), ('not understood', None) or ('ended', None), the way
        num_get<char>::do_get(float) and the console's recovery take it."""
        if not self.skip_blanks():
            return "ended", None
        text, ended = self.number_text()
        if ended:
            return ("read" if self.converts(text) else "ended"), self.value(text)
        if self.converts(text):
            return "read", self.value(text)
        # The rest of the line is dropped; a line without a line feed ends the input.
        line_feed = self.data.find(b"\n", self.at)
        self.at = len(self.data) if line_feed < 0 else line_feed + 1
        return "not understood", None

    def number_text(self):
        """The characters the stream gathers for a float, and whether it met the end."""
        data = self.data
        text = b""
        if self.at < len(data) and data[self.at:self.at + 1] in (b"+", b"-"):
            text += data[self.at:self.at + 1]
            self.at += 1
        seen_digit = seen_point = seen_exponent = False
        while self.at < len(data):
            c = data[self.at:self.at + 1]
            if c.isdigit():
                text += c
                seen_digit = True
            elif c == b"." and not seen_point and not seen_exponent:
                text += c
                seen_point = True
            elif c in (b"e", b"E") and not seen_exponent and seen_digit:
                text += b"e"
                seen_exponent = True
                if self.at + 1 < len(data) and data[self.at + 1:self.at + 2] in (b"+", b"-"):
                    self.at += 1
                    text += data[self.at:self.at + 1]
            else:
                return text, False
            self.at += 1
        return text, True

    @staticmethod
    def converts(text):
        """Whether strtof takes all of text to a finite float."""
        end = ctypes.c_char_p()
        buffer = ctypes.create_string_buffer(text)
        value = _libc.strtof(buffer, ctypes.byref(end))
        consumed = ctypes.cast(end, ctypes.c_void_p).value - ctypes.addressof(buffer)
        return len(text) > 0 and consumed == len(text) and abs(value) <= FLOAT_MAX

    @staticmethod
    def value(text):
        return _libc.strtof(text, None)


def dialogue(data):
    """What the dialogue makes of data: (file name, rate) or None when the input ends
    first; and the number of confirmation and rate prompts it writes."""
    reader = Reader(data)
    confirm_prompts = rate_prompts = 0
    while True:
        confirm_prompts += 1
        c = reader.char()
        if c is None:
            return None, confirm_prompts, rate_prompts
        if c in (b"c", b"C"):
            break
    name = reader.word()
    if name is None:
        return None, confirm_prompts, rate_prompts
    while True:
        rate_prompts += 1
        outcome, rate = reader.number()
        if outcome == "read":
            return (name, rate), confirm_prompts, rate_prompts
        if outcome == "ended":
            return None, confirm_prompts, rate_prompts


def random_mix(rng, most=12):
    pieces = [rng.choice(PIECES) if rng.random() < 0.85 else rng.randbytes(rng.randint(1, 4))
              for _ in range(rng.randint(0, most))]
    return b"".join(pieces)


def random_answers(rng):
    """Noise around a C, a name and a number, so that many runs complete the dialogue
    (or fail late in it)."""
    return (random_mix(rng, 4) + b" c " + random_mix(rng, 2) + b" " + rng.choice(PIECES) + b"\n" +
            random_mix(rng, 3) + b"\n" + random_mix(rng, 3))


def osc_bytes(text):
    """An OSC string of raw bytes. It ends at its first zero byte: a name typed with a
    NUL in it goes out cut there, as no OSC string can hold one."""
    text = text.split(b"\0")[0] + b"\0"
    return text + b"\0" * (-len(text) % 4)


def file_command(name, rate):
    """The file command for name and rate, byte for byte."""
    message = osc_bytes(b"localhost") + osc_bytes(b",ssf") + osc_bytes(b"file") + osc_bytes(name) + \
        struct.pack(">f", rate)
    return b"#bundle\0" + struct.pack(">Qi", 1, len(message)) + message


class ConsoleUnderHostileInput(unittest.TestCase):
    def setUp(self):
        self.commands = harness.udp_listener(harness.COMMAND_PORT)
        self.addCleanup(self.commands.close)
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def run_dialogue(self, data):
        """Runs the controller on data as its whole standard input; returns its exit
        status (None while it runs on in its frame loop), its stdout lines, its stderr
        and the commands it sent."""
        expected, _, _ = dialogue(data)
        path = os.path.join(self.folder.name, "input")
        with open(path, "wb") as f:
            f.write(data)
        with open(path, "rb") as stdin:
            controller = harness.Running([harness.program("cuebox")], stdin=stdin)
        # Stopped here already, so that the next run can have the reply port.
        with controller:
            if expected is None:
                status = controller.wait(timeout=support.HANG_GUARD)
                # It has ended: whatever it sent is queued already.
                sent = harness.pending_datagrams(self.commands)
            else:
                sent = self.first_command_of(controller)
                controller.wait_for_output(PREPARING, timeout=support.HANG_GUARD)
                status = controller.process.poll()
            return status, controller.stdout().splitlines(), controller.stderr(), sent

    def first_command_of(self, controller):
        """The first datagram the controller sends, or nothing once it has ended."""
        deadline = time.monotonic() + support.HANG_GUARD
        while time.monotonic() < deadline and controller.alive():
            received = harness.receive_datagrams(self.commands, support.POLL_INTERVAL)
            if received:
                return received
        return harness.pending_datagrams(self.commands)

    def check_against_model(self, data):
        expected, confirm_prompts, rate_prompts = dialogue(data)
        status, lines, errors, sent = self.run_dialogue(data)
        context = "input %r: stdout %r, stderr %r" % (data, lines, errors)
        self.assertEqual(lines.count(CONFIRM_PROMPT), confirm_prompts, context)
        self.assertEqual(lines.count(RATE_PROMPT), rate_prompts, context)
        self.assertNotIn("Sanitizer", errors, context)
        if expected is None:
            self.assertEqual(status, 1, context)
            self.assertEqual(sent, [], context)
            self.assertIn(INPUT_ENDED, errors, context)
            return
        self.assertIsNone(status, "the controller ended after sending its file command: " + context)
        name, rate = expected
        self.assertEqual(sent[:1], [file_command(name, rate)], context)
        # run_dialogue has stopped the controller: whatever else it sent is queued already.
        self.assertEqual(sent[1:] + harness.pending_datagrams(self.commands), [], context)

    def test_input_ending_at_every_prompt_ends_the_program_and_sends_nothing(self):
        for data in [b"", b"x y z", b"c", b"c\n", b"c\n3dpoints.csv", b"c\n3dpoints.csv\n", b"c\nname\nabc\n",
                     b"c\nname\n1e99\n", b"c\nname\n1e", b"c\nname\n.\n-\n+\n", b"\n\n\n \t \r\n"]:
            with self.subTest(input=data):
                self.check_against_model(data)

    def test_random_input_is_read_as_typed_or_ends_the_program(self):
        rng = random.Random(SEED)
        inputs = ([random_mix(rng) for _ in range(RANDOM_RUNS // 2)] +
                  [random_answers(rng) for _ in range(RANDOM_RUNS // 2)] +
                  [rng.randbytes(rng.randint(1, 64)) for _ in range(RANDOM_RUNS // 4)])
        completed = 0
        for data in inputs:
            with self.subTest(input=data):
                self.check_against_model(data)
                completed += dialogue(data)[0] is not None
        print("seed %d: %d inputs, %d of them complete the dialogue" % (SEED, len(inputs), completed))
        # The mixes are made to complete the dialogue now and then; the seed must give
        # some of each.
        self.assertGreater(completed, 0)
        self.assertLess(completed, len(inputs))


if __name__ == "__main__":
    unittest.main()
