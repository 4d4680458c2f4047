"""The visualizer's keys as a user presses them: xdotool types into the window on the
test's private X screen, and the effect is read back over OSC with /pathorb/status.
"""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import player_peer  # noqa: E402
from player_peer import harness  # noqa: E402

# The middle of the visualizer's window (placed at 400, 50; 1000 x 960).
WINDOW_MIDDLE = (400 + 500, 50 + 480)
ROWS = 50


class KeysInTheWindow(unittest.TestCase):
    def test_each_key_acts_on_the_player(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        with open(os.path.join(folder.name, "path.csv"), "w") as f:
            f.write("".join("%d,1,1\n" % row for row in range(ROWS)))
        with player_peer.start_pathorb(folder.name, "--play", "path.csv") as pathorb:
            harness.wait_for_port(harness.COMMAND_PORT)
            peer = player_peer.Peer()
            self.addCleanup(peer.close)
            peer.ask("/pathorb/rate", 16)
            peer.ask("/pathorb/seek", 20)
            # Each key, then what status must show once the key has been handled.
            presses = [
                ("space", lambda s: s["state"] == "paused"),
                ("space", lambda s: s["state"] == "playing"),
                ("Right", lambda s: s["state"] == "paused"),
                ("Home", lambda s: s["row"] == 0),
                ("Right", lambda s: s["row"] == 1),
                ("shift+Right", lambda s: s["row"] == 11),
                ("Left", lambda s: s["row"] == 10),
                ("shift+Left", lambda s: s["row"] == 0),
                ("Left", lambda s: s["row"] == ROWS - 1),  # loop mode wraps
                ("Home", lambda s: s["row"] == 0),
                ("End", lambda s: s["row"] == ROWS - 1),
                ("plus", lambda s: s["rate"] == 20.0),
                ("minus", lambda s: s["rate"] == 15.0),
                ("l", lambda s: s["loop"] == "once"),
                ("L", lambda s: s["loop"] == "pingpong"),
                ("l", lambda s: s["loop"] == "loop"),
            ]
            for key, shows in presses:
                harness.press_keys(*WINDOW_MIDDLE, key)
                try:
                    peer.wait_until(shows)
                except TimeoutError as error:
                    self.fail("after %s: %s" % (key, error))
            # Keys answer nobody: only the status replies came back.
            self.assertEqual([m for m in peer.collect(0.2) if m[0] != "/pathorb/status"], [])
            self.assertTrue(pathorb.alive())


if __name__ == "__main__":
    unittest.main()
