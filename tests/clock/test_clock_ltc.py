"""pathorb follows LTC read from its JACK audio input: at 25 and 29.97 drop-frame, forward,
in reverse, after a jump either way, and through a drop-out (free-wheel, then hold, then
the signal back where it says). The generator is libltc's encoder on a JACK output of
its own (tests/support/ltc_generator.cpp); each test runs a jackd of its own with the
dummy driver.

Runs under tests/support/isolated --display and private_shm: the ports, the X screen and
the JACK servers are this test's own.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from timecode_follow import FollowsTimecode  # noqa: E402


class FollowsLtc(FollowsTimecode, unittest.TestCase):
    SOURCE = "ltc"
    GENERATOR = "ltc_generator"
    # A frame is read once it has sounded whole: at the next one's start.
    FORWARD_LEAD = 1


if __name__ == "__main__":
    unittest.main()
