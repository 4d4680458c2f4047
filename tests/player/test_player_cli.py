"""The visualizer's command line: --help and --version, mistakes answered with the usage
on standard error and status 2, --port, FILE loaded at start (or the reason it was not,
status 1), --play.
"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import player_peer  # noqa: E402
from player_peer import harness  # noqa: E402

USAGE = ("usage: pathorb [--port N] [--reply-port N] [--listen ADDR] [--play] [--rate R] [--clock MODE] [--trail N] "
         "[--overlay] [--camera MODE] [--placement RULE] [--up AXIS] [--time-column N] [--columns x=NAME,...] "
         "[--time-unit UNIT] [--watch] [--max-rows N] "
         "[--record OUT] [--frames N] [--frame-rate R] [--size WxH] [--no-play] [--clock-source WORD] "
         "[--jack-server NAME] [--clock-port PORT] [--clock-offset TIMECODE] [--clock-delay MS] "
         "[--clock-free-wheel SECONDS] [--oscquery [PORT]] [--oscquery-origin ORIGIN] [--oscquery-local-clients] "
         "[--psn] [--psn-target ADDRESS[:PORT]] [--psn-scale F] [--psn-origin X,Y,Z] [--psn-rate HZ] "
         "[--adm-osc HOST:PORT] [--adm-osc-rate HZ] [--adm-osc-box X0,Y0,Z0,X1,Y1,Z1] [--tcp PORT] "
         "[--tcp-framing size|slip|auto] [FILE...]")
OTHER_PORT = 9700
TIMEOUT = 20.0


def run(*args, cwd=None):
    return subprocess.run([harness.program("pathorb")] + list(args), capture_output=True, text=True, cwd=cwd,
                          stdin=subprocess.DEVNULL, timeout=TIMEOUT)


def project_version():
    with open(os.path.join(os.environ["SOURCE_DIR"], "CMakeLists.txt")) as f:
        for line in f:
            if line.startswith("project(") and " VERSION " in line:
                return line.split(" VERSION ")[1].split()[0]
    raise AssertionError("no project version")


class CommandLine(unittest.TestCase):
    def test_help_lists_options_keys_and_messages(self):
        done = run("--help")
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertTrue(done.stdout.startswith(USAGE + "\n"))
        for text in ["--port N", "--listen ADDR", "--play", "--rate R", "--clock MODE", "--placement RULE", "--up AXIS",
                     "FILE", "--version", "Space", "Shift+Left", "Home",
                     "End", "Escape", "/pathorb/load s[n]", "/pathorb/seek/fraction n", "/pathorb/namespace"]:
            self.assertIn(text, done.stdout)

    def test_version(self):
        done = run("--version")
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, "pathorb %s\n" % project_version(), ""))

    def test_mistakes_give_the_usage_and_status_2(self):
        for args in (["--bogus"], ["--port"], ["--port", "x"], ["--listen", "example.org"], ["a.csv", "b.csv", "sub/b.csv"],
                     ["a.csv", "main.csv"], ["--rate", "fast"], ["--play=1"]):
            done = run(*args)
            self.assertEqual(done.returncode, 2, args)
            self.assertEqual(done.stdout, "", args)
            self.assertTrue(done.stderr.startswith("pathorb: "), args)
            self.assertIn(USAGE, done.stderr, args)

    def test_port_file_and_play(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        with open(os.path.join(folder.name, "path.tsv"), "w") as f:
            f.write("x\ty\tz\n" + "".join("%d\t0\t0\n" % row for row in range(30)))
        with player_peer.start_pathorb(folder.name, "--port", str(OTHER_PORT), "--play", "path.tsv") as pathorb:
            self.assertIn("listening for osc messages on port %d\n" % OTHER_PORT, pathorb.stdout())
            harness.wait_for_port(OTHER_PORT)
            self.assertFalse(harness.port_bound(harness.COMMAND_PORT))
            peer = player_peer.Peer(target=OTHER_PORT)
            self.addCleanup(peer.close)
            status = peer.status()
            self.assertEqual((status["state"], status["rows"], status["file"]), ("playing", 30, "path.tsv"))

    def test_every_file_a_track_and_the_rate_and_clock_as_their_messages(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        for name, rows in (("main-track.csv", 30), ("drone-2.csv", 12), ("drone-3.csv", 5)):
            with open(os.path.join(folder.name, name), "w") as f:
                f.write("".join("%d,%d,0,%g\n" % (row, row, row / 10) for row in range(rows)))
        with player_peer.start_pathorb(folder.name, "--port", str(OTHER_PORT), "--play", "--rate", "25", "--clock",
                                       "time", "--placement", "fit", "main-track.csv", "drone-2.csv",
                                       "drone-3.csv") as pathorb:
            harness.wait_for_port(OTHER_PORT)
            peer = player_peer.Peer(target=OTHER_PORT)
            self.addCleanup(peer.close)
            status = peer.status()
            self.assertEqual((status["state"], status["rows"], status["file"], status["rate"], status["clock"],
                              status["paths"], status["placement"]),
                             ("playing", 30, "main-track.csv", 25.0, "time", 2, "fit"))
            self.assertEqual(peer.done("/pathorb/path/list"), ["drone-2", "drone-3"])
            for track, rows in (("drone-2", 12), ("drone-3", 5)):
                self.assertEqual(peer.done("/pathorb/path/status", track)[2], rows)
            self.assertEqual(pathorb.stderr(), "")

    def test_a_track_far_from_the_origin_gets_a_hint_at_the_fit_placement(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        with open(os.path.join(folder.name, "survey.csv"), "w") as f:
            f.write("".join("%d,%d,%d\n" % (500000 + row, 5270000 - row, 400 + row % 3) for row in range(40)))
        hint = ("pathorb: survey.csv: each axis placed by its largest value puts every row within a sphere's width; "
                "--placement fit shows them in true proportions\n")
        for options, said in (((), hint), (("--placement", "fit"), "")):
            with self.subTest(options=options):
                with player_peer.start_pathorb(folder.name, "--port", str(OTHER_PORT), *options,
                                               "survey.csv") as pathorb:
                    harness.wait_for_port(OTHER_PORT)
                    self.assertEqual(pathorb.stderr(), said)

    def test_a_start_message_refused_ends_the_program_saying_why(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        with open(os.path.join(folder.name, "a.csv"), "w") as f:
            f.write("1,2,3\n4,5,6\n")
        here = os.path.realpath(folder.name)
        for args, reason in ((["--rate", "0", "a.csv"], "--rate 0: the rate must be greater than 0"),
                             (["--clock", "exac", "a.csv"], '--clock exac: expects "frames", "exact" or "time"'),
                             (["--clock", "time", "a.csv"], "--clock time: the table has no time column"),
                             (["a.csv", "gone.csv"], "gone.csv: cannot be opened: No such file or directory (looked "
                              "for in %s)" % here),
                             (["a.csv", "two words.csv"],
                              "two words.csv: the id must be 1 to 64 printable characters without spaces")):
            done = run(*args, cwd=folder.name)
            self.assertEqual((done.returncode, done.stderr), (1, "pathorb: %s\n" % reason), args)
            self.assertNotIn("listening", done.stdout)

    def test_a_file_that_cannot_be_loaded_ends_the_program(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        with open(os.path.join(folder.name, "words.csv"), "w") as f:
            f.write("1,2,3\nfour,5,6\n")
        # A spreadsheet's "Unicode text" export, with its byte-order mark and without.
        for name, encoding in (("unicode.csv", "utf-16"), ("big-endian.csv", "utf-16-be")):
            with open(os.path.join(folder.name, name), "w", encoding=encoding, newline="\r\n") as f:
                f.write("x,y,z\n1,2,3\n4,5,6\n")
        here = os.path.realpath(folder.name)
        utf16 = 'holds UTF-16 text (a "Unicode text" export): save it as UTF-8 ("CSV UTF-8") and load it again'
        for name, reason in (("missing.csv", "missing.csv: cannot be opened: No such file or directory (looked for in "
                              "%s)" % here),
                             ("sub/missing.csv", "sub/missing.csv: cannot be opened: No such file or directory (looked "
                              "for in %s/sub)" % here),
                             ("unicode.csv", "unicode.csv: " + utf16),
                             ("big-endian.csv", "big-endian.csv: " + utf16),
                             ("words.csv", 'words.csv: line 2: "four,5,6" holds a field that is not a number')):
            done = run(name, cwd=folder.name)
            self.assertEqual(done.returncode, 1, name)
            self.assertEqual(done.stderr, "pathorb: %s\n" % reason)
            self.assertNotIn("listening", done.stdout)

    def test_without_a_display_the_first_line_says_so_and_names_record(self):
        env = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
        for display, which in ((None, "DISPLAY is not set"), (":97", "DISPLAY=:97 cannot be opened")):
            with self.subTest(display=display):
                if display:
                    env["DISPLAY"] = display
                done = subprocess.run([harness.program("pathorb")], capture_output=True, text=True, env=env,
                                      stdin=subprocess.DEVNULL, timeout=TIMEOUT)
                self.assertNotEqual(done.returncode, 0)
                lines = done.stderr.splitlines()
                self.assertEqual(lines[0], "pathorb: no display found (%s): the window needs an X display; --record "
                                 "OUT --frames N draws off screen and needs none" % which)
                # freeglut's own line follows, as ever.
                self.assertIn("failed to open display", lines[1])


if __name__ == "__main__":
    unittest.main()
