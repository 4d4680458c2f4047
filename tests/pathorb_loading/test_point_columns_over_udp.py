"""Columns of named point files seen from outside: the real pathorb over loopback
datagrams. A file with a header is read by its columns' names, and the load's done says
which it read; a time column first is the time (the "time" clock plays it), a value
column after x, y and z is none, a text column after them is not read; the user's names
(/pathorb/columns, --columns) choose the columns, and one the header lacks is refused
naming it, the table kept. Named paths and the file on the command line are read the
same way.

Runs under tests/support/isolated --display; every wait is a guard against hanging.
"""
import os
import select
import socket
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

HANG_GUARD = 60.0


class PointColumnsOverUdp(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.peer.bind(("127.0.0.1", 0))
        self.addCleanup(self.peer.close)

    def start(self, *args):
        self.pathorb = harness.Running([harness.program("pathorb")] + list(args), cwd=self.folder.name)
        self.addCleanup(self.pathorb.stop)
        self.pathorb.wait_for_output("listening for osc messages on port 12345")
        harness.wait_for_port(harness.COMMAND_PORT)

    def write(self, name, text):
        with open(os.path.join(self.folder.name, name), "w") as f:
            f.write(text)

    def answer(self, address, *args):
        """Sends a /pathorb/ command and gives its done or fail reply, skipping pushes."""
        self.peer.sendto(harness.osc_bundle(harness.osc_message(address, *args)), ("127.0.0.1", harness.COMMAND_PORT))
        while True:
            ready, _, _ = select.select([self.peer], [], [], HANG_GUARD)
            if not ready:
                self.fail("nothing arrived; stderr %r" % self.pathorb.stderr())
            reply = harness.parse_osc_message(self.peer.recv(65536))
            if reply[0] in ("/pathorb/done", "/pathorb/fail", "/pathorb/status"):
                return reply

    def status(self):
        address, values = self.answer("/pathorb/status")
        self.assertEqual(address, "/pathorb/status")
        return dict(zip(values[0::2], values[1::2]))

    def test_loads_say_the_columns_they_read(self):
        self.start()
        # z goes back: read as times (by position) it would keep the "time" clock out.
        self.write("time-first.csv", "t,x,y,z\n0,1,2,9\n0.5,4,5,3\n1,7,8,1\n")
        self.write("speed.csv", "x,y,z,speed\n1,2,3,9\n4,5,6,1\n")
        self.write("label.csv", "x,y,z,label\n1,2,3,start\n4,5,6,end\n")
        self.write("drone.csv", "Time [msec],x [m],y [m],z [m]\n0,1,2,3\n20,4,5,6\n")
        self.write("plain.csv", "0,1,2,3\n1,4,5,6\n")
        self.assertEqual(self.answer("/pathorb/load", "time-first.csv"),
                         ("/pathorb/done", ["load", 3, 1, "x=x,y=y,z=z,t=t"]))
        self.assertEqual(self.status()["times"], 1)
        self.assertEqual(self.answer("/pathorb/clock", "time"), ("/pathorb/done", ["clock", "time"]))
        self.assertEqual(self.answer("/pathorb/clock", "frames"), ("/pathorb/done", ["clock", "frames"]))
        self.assertEqual(self.answer("/pathorb/load", "speed.csv"), ("/pathorb/done", ["load", 2, 1, "x=x,y=y,z=z"]))
        self.assertEqual(self.status()["times"], 0)
        self.assertEqual(self.answer("/pathorb/load", "label.csv"), ("/pathorb/done", ["load", 2, 1, "x=x,y=y,z=z"]))
        self.assertEqual(self.answer("/pathorb/load", "drone.csv"),
                         ("/pathorb/done", ["load", 2, 1, "x=x [m],y=y [m],z=z [m],t=Time [msec]"]))
        # A file without a header answers as it always did.
        self.assertEqual(self.answer("/pathorb/load", "plain.csv"), ("/pathorb/done", ["load", 2, 0]))
        self.assertEqual(self.answer("/pathorb/path/load", "drone", "drone.csv"),
                         ("/pathorb/done", ["path/load", "drone", 2]))
        # A named path keeps the other columns of numbers, to be coloured by.
        self.assertEqual(self.answer("/pathorb/path/load", "fast", "speed.csv"),
                         ("/pathorb/done", ["path/load", "fast", 2]))
        self.assertEqual(self.answer("/pathorb/path/colour-by", "fast", "speed")[0], "/pathorb/done")
        self.assertEqual(self.answer("/pathorb/path/colour-by", "fast", "label")[0], "/pathorb/fail")

    def test_the_users_names_choose_the_columns(self):
        self.start()
        self.write("enu.csv", "stamp,up,north,east\n0,3,2,1\n1,6,5,4\n")
        self.write("xyz.csv", "x,y,z\n1,2,3\n")
        self.assertEqual(self.answer("/pathorb/load", "xyz.csv"), ("/pathorb/done", ["load", 1, 1, "x=x,y=y,z=z"]))
        self.assertEqual(self.answer("/pathorb/columns", "x=east,y=north,z=up,t=stamp"),
                         ("/pathorb/done", ["columns", "x=east,y=north,z=up,t=stamp"]))
        self.assertEqual(self.status()["columns"], "x=east,y=north,z=up,t=stamp")
        self.assertEqual(self.answer("/pathorb/load", "enu.csv"),
                         ("/pathorb/done", ["load", 2, 1, "x=east,y=north,z=up,t=stamp"]))
        self.assertEqual(self.answer("/pathorb/load", "xyz.csv"),
                         ("/pathorb/fail", ["load", 'xyz.csv: the header names no column "east" (x=east)']))
        self.assertEqual(self.status()["rows"], 2)
        self.assertEqual(self.answer("/pathorb/columns", "w=east")[0], "/pathorb/fail")
        self.assertEqual(self.answer("/pathorb/columns", ""), ("/pathorb/done", ["columns", ""]))
        self.assertEqual(self.answer("/pathorb/load", "xyz.csv"), ("/pathorb/done", ["load", 1, 1, "x=x,y=y,z=z"]))

    def test_times_as_they_come(self):
        self.start()
        self.write("iso.csv", "time,x,y,z\n2026-03-01T12:00:00Z,1,2,3\n2026-03-01T12:00:00.5Z,4,5,6\n")
        self.write("ms.csv", "t,x,y,z\n0,1,2,3\n500,4,5,6\n")
        self.assertEqual(self.answer("/pathorb/load", "iso.csv"), ("/pathorb/done", ["load", 2, 1, "x=x,y=y,z=z,t=time"]))
        self.assertEqual(self.answer("/pathorb/clock", "time"), ("/pathorb/done", ["clock", "time"]))
        # Half a second from the first row to the second: row 1 alone lies within 0.4 to 0.6.
        self.assertEqual(self.answer("/pathorb/range", 0.4, 0.6), ("/pathorb/done", ["range", 1, 1]))
        self.assertEqual(self.answer("/pathorb/range")[0], "/pathorb/done")
        self.assertEqual(self.answer("/pathorb/clock", "frames")[0], "/pathorb/done")
        self.assertEqual(self.answer("/pathorb/time-unit", "ms"), ("/pathorb/done", ["time-unit", "ms"]))
        self.assertEqual(self.status()["time-unit"], "ms")
        self.assertEqual(self.answer("/pathorb/time-unit", "minutes")[0], "/pathorb/fail")
        self.assertEqual(self.answer("/pathorb/load", "ms.csv"), ("/pathorb/done", ["load", 2, 1, "x=x,y=y,z=z,t=t"]))
        self.assertEqual(self.answer("/pathorb/clock", "time"), ("/pathorb/done", ["clock", "time"]))
        self.assertEqual(self.answer("/pathorb/range", 0.4, 0.6), ("/pathorb/done", ["range", 1, 1]))

    def test_refusals_name_the_line_and_the_column(self):
        self.start()
        self.write("words.csv", "t,x,y,z\n0,1,2,3\nsoon,4,5,6\n")
        self.assertEqual(self.answer("/pathorb/load", "words.csv"),
                         ("/pathorb/fail", ["load", 'words.csv: line 3: "soon,4,5,6" holds a field that is not a '
                                                    'number in column 1 ("t")']))

    def test_the_command_lines_file_by_the_names_given(self):
        self.write("enu.csv", "stamp,up,north,east\n0,3,2,1\n1,6,5,4\n")
        refused = subprocess.run([harness.program("pathorb"), "--columns", "x=west", "enu.csv"], cwd=self.folder.name,
                                 capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=HANG_GUARD)
        self.assertEqual(refused.returncode, 1)
        self.assertIn('enu.csv: the header names no column "west" (x=west)', refused.stderr)
        self.start("--columns", "x=east,y=north,z=up,t=stamp", "enu.csv")
        status = self.status()
        self.assertEqual((status["rows"], status["times"], status["file"]), (2, 1, "enu.csv"))


if __name__ == "__main__":
    unittest.main()
