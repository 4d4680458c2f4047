"""pathorb follows MTC read from its JACK MIDI input: quarter frames (and a full frame at
each jump) at 25 and 29.97 drop-frame, forward, in reverse, after a jump either way, and
through a drop-out, as it follows LTC. The generator is tests/support/mtc_generator.cpp
on a JACK MIDI output of its own; each test runs a jackd of its own with the dummy driver.

Runs under tests/support/isolated --display and private_shm: the ports, the X screen and
the JACK servers are this test's own.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from timecode_follow import FollowsTimecode  # noqa: E402


class FollowsMtc(FollowsTimecode, unittest.TestCase):
    SOURCE = "mtc"
    GENERATOR = "mtc_generator"
    # A set of quarter frames is read at its last, seven quarters into the frame it names.
    FORWARD_LEAD = 1.75


if __name__ == "__main__":
    unittest.main()
