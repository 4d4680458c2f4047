"""A trail coloured by value follows the colour map at every point, on the main path and on
a named path alike: a straight run of rows keeps only its ends as vertices, and the points
between them must still show viridis of the value there, never a blend of the two ends'
colours (which at the middle of violet to yellow is brown, where viridis is teal).

Runs under tests/support/isolated --display: the ports and the X screen are this test's own.
"""
import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "player"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import player_peer  # noqa: E402
import test_view_screens as view  # noqa: E402

# Eleven rows in a straight line along the top of the scene (the rectangle's top edge),
# coloured by row over 0..10: row r at r / 10 of the map.
ROWS = 11
LAST = ROWS - 1


def point(row):
    return (10 + 90 * row / LAST, 100, 50)


def pixel(row):
    return view.project(*view.placed(point(row)))


# viridis at a quarter, a half and three quarters, as its authors publish it; the points
# lie between rows and on one, none of them a vertex kept.
ALONG = [(2.5, (0x3b, 0x52, 0x8b)), (5.0, view.VIRIDIS_MIDDLE), (7.5, (0x5e, 0xc9, 0x62))]
# Each track's sphere held on row 0, where it covers none of those points.
TRACKS = {
    "main path": lambda file: [("/pathorb/load", file), ("/pathorb/pause",), ("/pathorb/seek", 0),
                               ("/pathorb/view/trail", -1), ("/pathorb/view/colour-by", "row", 0.0, float(LAST))],
    "named path": lambda file: [("/pathorb/path/load", "line", file), ("/pathorb/pause",),
                                ("/pathorb/path/clock", 0.0), ("/pathorb/path/trail", "line", -1),
                                ("/pathorb/path/colour-by", "line", "row", 0.0, float(LAST))],
}


class TrailColourMap(unittest.TestCase):
    def test_the_trail_between_its_vertices_takes_the_maps_colour_of_the_value_there(self):
        for track, commands in TRACKS.items():
            with self.subTest(track=track), tempfile.TemporaryDirectory() as folder:
                line = os.path.join(folder, "line.csv")
                with open(line, "w") as f:
                    f.writelines("%.6f,%.6f,%.6f\n" % point(row) for row in range(ROWS))
                pathorb = player_peer.start_pathorb(folder)
                peer = player_peer.Peer()
                try:
                    for command in commands(line):
                        reply = peer.ask(*command)
                        self.assertEqual(reply[0], "/pathorb/done", reply)
                    wanted = [(pixel(row), rgb) for row, rgb in ALONG]
                    deadline = time.monotonic() + view.PICTURE_TIMEOUT
                    # The last row's vertex first: the trail is drawn in the map's colours.
                    window = view.wait_for_picture(lambda w: w.colour_near(*pixel(LAST), view.VIRIDIS_HIGH),
                                                   "the trail's last row in the map's top colour")
                    while not all(window.colour_near(x, y, rgb, reach=2) for (x, y), rgb in wanted):
                        if time.monotonic() > deadline:
                            self.fail("%s: %s between the vertices, not the map's %s (screenshot in %s)" %
                                      (track, [window.pixel(x, y) for (x, y), _ in wanted],
                                       [rgb for _, rgb in wanted], window.save("trail-colour-map.png")))
                        time.sleep(0.1)
                        window = view.Window()
                finally:
                    peer.close()
                    pathorb.stop()


if __name__ == "__main__":
    unittest.main()
