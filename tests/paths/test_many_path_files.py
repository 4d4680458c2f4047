"""Files of many paths as users have them, loaded over OSC into the real program: a GPX
1.1 file of two tracks recorded together, and gpsbabel's GPX 1.0 rewrite of it, give the
same paths, rows and times, so the two tracks play together on the clock; motion captures
(C3D from the tests' own writer, TRC) give a path a marker, drawn with their gaps. Each run
has its own network namespace and X screen (tests/support/isolated).
"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "player"))
import player_peer  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
C3D_WRITER = os.path.join(HERE, "c3d_writer.py")
POINTS = 12
# The second track starts this many seconds after the first.
LATER = 3


def track(name, start_second, latitude):
    points = "".join(
        '<trkpt lat="%.6f" lon="%.6f"><ele>%.1f</ele><time>2026-07-01T10:%02d:%02dZ</time></trkpt>\n' %
        (latitude + row * 1e-4, 11.5 + row * 1e-4, 500 + row, (start_second + row) // 60, (start_second + row) % 60)
        for row in range(POINTS))
    return "<trk><name>%s</name><trkseg>\n%s</trkseg></trk>\n" % (name, points)


class FilesOfManyPaths(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        gpx = ('<?xml version="1.0" encoding="UTF-8"?>\n'
               '<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">\n' +
               track("lead rider", 0, 48.1) + track("second", LATER, 48.2) + "</gpx>\n")
        with open(os.path.join(self.folder.name, "ride.gpx"), "w") as f:
            f.write(gpx)
        converted = subprocess.run(["gpsbabel", "-i", "gpx", "-f", "ride.gpx", "-o", "gpx,gpxver=1.0", "-F",
                                    "babel.gpx"], cwd=self.folder.name, capture_output=True, text=True,
                                   stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual(converted.returncode, 0, converted.stderr)
        pathorb = player_peer.start_pathorb(self.folder.name)
        self.addCleanup(pathorb.stop)
        self.peer = player_peer.Peer()
        self.addCleanup(self.peer.close)

    def path_status(self, path):
        return self.peer.done("/pathorb/path/status", path)[1:]

    def test_both_files_give_the_same_tracks_playing_together(self):
        for name in ("ride.gpx", "babel.gpx"):
            with self.subTest(file=name):
                self.assertEqual(self.peer.done("/pathorb/path/load-long", name), [2, 2 * POINTS])
                self.assertEqual(self.peer.done("/pathorb/path/list"), ["lead_rider", "second"])
                self.peer.done("/pathorb/clock", "time")
                self.peer.done("/pathorb/play")
                self.peer.done("/pathorb/pause")
                # On the file's clock (half-way between two points' times, so that no
                # rounding of the clock moves a row): the second track waits for its first.
                self.peer.done("/pathorb/path/clock", 1.5)
                self.assertEqual(self.path_status("lead_rider"), [1, POINTS, "playing"])
                self.assertEqual(self.path_status("second")[0::2], [0, "waiting"])
                self.peer.done("/pathorb/path/clock", LATER + 5.5)
                self.assertEqual(self.path_status("lead_rider")[0], LATER + 5)
                self.assertEqual(self.path_status("second")[0::2], [5, "playing"])

    def test_captures_give_a_path_a_marker(self):
        subprocess.run([sys.executable, C3D_WRITER, os.path.join(self.folder.name, "walk.c3d"), "--processor", "dec",
                        "--frames", "20"], check=True, stdin=subprocess.DEVNULL, timeout=60)
        with open(os.path.join(self.folder.name, "walk.trc"), "w") as f:
            f.write("PathFileType\t4\t(X/Y/Z)\twalk.trc\nNumFrames\tNumMarkers\tUnits\n2\t2\tmm\n"
                    "Frame#\tTime\tA\t\t\tB\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\n"
                    "1\t0\t1\t2\t3\t4\t5\t6\n2\t0.01\t\t\t\t4\t5\t7\n")
        self.assertEqual(self.peer.done("/pathorb/path/load-long", "walk.c3d"), [3, 60])
        self.assertEqual(self.peer.done("/pathorb/path/list"), ["LASI", "R_ASI", "point-3"])
        self.assertEqual(self.peer.done("/pathorb/path/load-long", "walk.trc"), [2, 4])
        self.assertEqual(self.peer.done("/pathorb/path/list"), ["LASI", "R_ASI", "point-3", "A", "B"])
        # Every marker drawn, with the whole trails and the hidden frames among them.
        for path in ("LASI", "A"):
            self.peer.done("/pathorb/path/trail", path, -1)
        self.peer.done("/pathorb/clock", "time")
        self.peer.done("/pathorb/play")
        self.peer.done("/pathorb/pause")
        self.peer.done("/pathorb/path/clock", 0.035)
        self.assertEqual(self.path_status("LASI"), [3, 20, "playing"], "on its hidden frame")
        self.assertEqual(self.peer.done("/pathorb/snapshot", "markers.png")[0], "markers.png")

    def test_a_file_that_is_not_gpx_is_refused_with_its_line(self):
        with open(os.path.join(self.folder.name, "route.kml"), "w") as f:
            f.write('<?xml version="1.0"?>\n<kml xmlns="http://www.opengis.net/kml/2.2">\n</kml>\n')
        self.assertEqual(self.peer.ask("/pathorb/path/load-long", "route.kml"),
                         ("/pathorb/fail", ["path/load-long",
                                            "route.kml: line 2: not a GPX file: its root element is <kml>"]))


if __name__ == "__main__":
    unittest.main()
