"""The Debian package as a user gets it: made by CPack from this build, checked by lintian
and the manual-page tools, unpacked with dpkg-deb into a temporary root, and both
programs run from that root end to end (dialogue, Done reply, S prompt, Start); then
every example it installs, run as the README runs it, against the installed pathorb.

Runs under tests/support/isolated --display: the ports and the X screen are this test's own.
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import harness  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "player"))
import player_peer  # noqa: E402

BUILD_DIR = os.environ["BUILD_DIR"]
PROGRAMS = ["pathorb", "cuebox"]

# Everything the package installs, below the root; the install target puts the same
# files below its prefix (without "usr/").
PACKAGE_FILES = {
    "usr/bin/pathorb",
    "usr/bin/cuebox",
    "usr/share/man/man1/pathorb.1.gz",
    "usr/share/man/man1/cuebox.1.gz",
    "usr/share/doc/pathorb/README.md",
    "usr/share/doc/pathorb/copyright",
    "usr/share/doc/pathorb/changelog.Debian.gz",
    "usr/share/doc/pathorb/examples/3dpoints.csv",
    "usr/share/doc/pathorb/examples/drones.csv",
    "usr/share/doc/pathorb/examples/ride.gpx",
    "usr/share/doc/pathorb/examples/capture.c3d",
    "usr/share/doc/pathorb/examples/capture.trc",
    "usr/share/doc/pathorb/examples/player.pd",
    "usr/share/doc/pathorb/examples/oscquery_page.html",
    "usr/share/doc/pathorb/examples/oscquery_page.png",
    "usr/share/doc/pathorb/examples/player_client.py",
    "usr/share/doc/pathorb/examples/live_stream.py",
    "usr/share/doc/pathorb/examples/cue_start.py",
    "usr/share/doc/pathorb/examples/make_path.py",
}

# The pictures the README shows, by the paths its links give: the installed README must
# show them too, so they go beside it.
def readme_pictures():
    with open(os.path.join(SOURCE_DIR, "README.md")) as f:
        links = re.findall(r"!\[[^\]]*\]\(([^)\s]+)\)", f.read())
    return {link for link in links if "://" not in link}


PACKAGE_FILES |= {"usr/share/doc/pathorb/" + picture for picture in readme_pictures()}
EXAMPLES = "usr/share/doc/pathorb/examples"
SAMPLE = EXAMPLES + "/3dpoints.csv"
SAMPLE_ROWS = 400
# The README runs these as commands.
EXAMPLE_COMMANDS = ["player_client.py", "live_stream.py", "cue_start.py", "make_path.py"]
OSCQUERY_PORT = 12347

MANUAL_SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "OSC MESSAGES", "FILES", "EXIT STATUS",
                   "EXAMPLES", "SEE ALSO"]

# The visualizer's window on a screen without a window manager, and a pixel of it that
# no sphere reaches and the controller's window does not cover: white while waiting for
# Start, the near-black lit background once the scene is drawn.
VISUALIZER_WINDOW = (400, 50, 1000, 960)
BACKGROUND_PROBE = (10, 300)
WHITE = (255, 255, 255)
NEAR_BLACK_LIMIT = 20
# A moving sphere changes at least this many pixels between two screenshots.
MOVED_PIXELS = 300

# Generous bound that only keeps a broken run from hanging the suite.
TIMEOUT = 60.0

START_PROMPT = "Enter S to start animation.."
STARTING = "Sending Message and starting Animation.."


def run(*args, **kwargs):
    return subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True, **kwargs)


def checked(*args, **kwargs):
    result = run(*args, **kwargs)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (" ".join(args), result.returncode, result.stdout,
                                                         result.stderr))
    return result.stdout


def generated_version(program):
    """The version the program's generated header gives it."""
    with open(os.path.join(BUILD_DIR, program, "generated", program + "Version.h")) as f:
        return re.search(r'kVersion = "([^"]+)"', f.read()).group(1)


def files_below(top):
    return {os.path.relpath(os.path.join(folder, name), top) for folder, _, names in os.walk(top) for name in names}


def package_names(field):
    """Package names of a Depends-style field, alternatives included."""
    return {re.sub(r"[\s(].*", "", alternative.strip()) for entry in field.split(",") for alternative in
            entry.split("|") if alternative.strip()}


def owning_package(library_path):
    """Debian package of an installed shared library, found by its path as ld.so gives it
    or with /usr in front or taken away (merged /usr lists either)."""
    path = os.path.realpath(library_path)
    candidates = {library_path, path}
    for name in list(candidates):
        candidates.add(name[4:] if name.startswith("/usr/") else "/usr" + name)
    for candidate in sorted(candidates):
        result = run("dpkg-query", "-S", candidate)
        if result.returncode == 0:
            return result.stdout.split(":")[0]
    raise AssertionError("no package holds " + library_path)


def needed_libraries(binary):
    """Paths of the shared libraries that binary names directly (its NEEDED entries)."""
    needed = re.findall(r"NEEDED\s+Shared library: \[([^\]]+)\]", checked("readelf", "-d", binary))
    resolved = dict(re.findall(r"^\s*(\S+) => (\S+)", checked("ldd", binary), re.M))
    missing = [name for name in needed if name not in resolved]
    if missing:
        raise AssertionError("%s: libraries not found: %s" % (binary, missing))
    return [resolved[name] for name in needed]


def liblo_python():
    """An interpreter that imports liblo (Debian's python3-liblo is for its own python3)."""
    for candidate in (sys.executable, "/usr/bin/python3"):
        if run(candidate, "-c", "import liblo").returncode == 0:
            return candidate
    raise AssertionError("no python3 imports liblo (python3-liblo, scripts/deps --tests)")


def chromium():
    found = shutil.which("chromium") or shutil.which("chromium-browser")
    if not found:
        raise AssertionError("no Chromium (scripts/deps --tests installs it)")
    return found


def rendered_manual(page):
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    return checked("man", "-l", page, env=env)


def documented_paths(page):
    """The installed documentation paths a manual page names, as its reader sees them."""
    env = dict(os.environ, MANWIDTH="400", LC_ALL="C.UTF-8")
    text = checked("man", "-l", page, env=env)
    return {path.rstrip(".,") for path in re.findall(r"(/\S*/share/doc/pathorb\S*)", text)}


def manual_section(text, heading):
    """The lines of one section of a rendered manual page."""
    lines = text.splitlines()
    start = lines.index(heading) + 1
    end = next((i for i in range(start, len(lines)) if lines[i] and not lines[i][0].isspace()), len(lines))
    return lines[start:end]


def visualizer_pixel(x, y):
    return harness.WindowPicture(*VISUALIZER_WINDOW).pixel(x, y)


def wait_for_pixel(x, y, condition, what):
    deadline = time.monotonic() + TIMEOUT
    while True:
        pixel = visualizer_pixel(x, y)
        if condition(pixel):
            return
        if time.monotonic() > deadline:
            raise AssertionError("%s never showed; the pixel is %s" % (what, pixel))
        time.sleep(0.1)


def window_rows(shot):
    x, y, width, height = VISUALIZER_WINDOW
    return [shot.pixels[((y + row) * shot.width + x) * 3:((y + row) * shot.width + x + width) * 3]
            for row in range(height)]


def changed_pixels(before, after):
    return sum(1 for a, b in zip(window_rows(before), window_rows(after)) if a != b
               for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="package-")
        out = os.path.join(cls.scratch, "out")
        checked(os.environ["CPACK"], "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", out)
        debs = [name for name in os.listdir(out) if name.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb_name = debs[0]
        cls.deb = os.path.join(out, cls.deb_name)
        cls.root = os.path.join(cls.scratch, "root")
        checked("dpkg-deb", "-x", cls.deb, cls.root)
        cls.version = generated_version("pathorb")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def field(self, name):
        return checked("dpkg-deb", "-f", self.deb, name).strip()

    def unpacked(self, path):
        return os.path.join(self.root, path)

    def test_one_version_in_the_headers_package_changelog_and_manual_pages(self):
        self.assertRegex(self.version, r"^\d+\.\d+\.\d+$")
        self.assertEqual(generated_version("cuebox"), self.version)
        package_version = self.field("Version")
        self.assertTrue(package_version.startswith(self.version + "-"), package_version)
        architecture = checked("dpkg", "--print-architecture").strip()
        self.assertEqual(self.field("Architecture"), architecture)
        self.assertEqual(self.deb_name, "pathorb_%s_%s.deb" % (package_version, architecture))
        with gzip.open(self.unpacked("usr/share/doc/pathorb/changelog.Debian.gz"), "rt") as f:
            self.assertTrue(f.readline().startswith("pathorb (%s) " % package_version))
        for program in PROGRAMS:
            footer = rendered_manual(self.unpacked("usr/share/man/man1/%s.1.gz" % program)).splitlines()[-1]
            self.assertTrue(footer.startswith("%s %s " % (program, self.version)), footer)

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "pathorb")
        self.assertEqual(self.field("Section"), "graphics")
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^<>@]+@[^<>]+>$")
        description = self.field("Description").splitlines()
        self.assertGreater(len(description), 2, "a synopsis and a long description")
        for feature in ("named paths", "cues", "live data", "OSCQuery", "recording"):
            self.assertIn(feature, " ".join(description), feature)

    def test_depends_name_the_package_of_every_library_the_programs_link(self):
        depends = package_names(self.field("Depends"))
        for program in PROGRAMS:
            for library in needed_libraries(self.unpacked("usr/bin/" + program)):
                with self.subTest(program=program, library=library):
                    self.assertIn(owning_package(library), depends)

    def test_files_and_the_install_target(self):
        self.assertEqual(files_below(self.root), PACKAGE_FILES)
        for program in PROGRAMS:
            self.assertTrue(os.access(self.unpacked("usr/bin/" + program), os.X_OK), program)
        pictures = [("usr/share/doc/pathorb/" + picture, picture) for picture in readme_pictures()]
        self.assertTrue(pictures)
        for packaged, source in [(SAMPLE, "examples/3dpoints.csv"), ("usr/share/doc/pathorb/README.md", "README.md")
                                 ] + pictures:
            with open(self.unpacked(packaged), "rb") as a, open(os.path.join(SOURCE_DIR, source), "rb") as b:
                self.assertEqual(a.read(), b.read(), packaged)
        with open(self.unpacked("usr/share/doc/pathorb/copyright")) as f:
            self.assertTrue(f.readline().startswith("Format: https://www.debian.org/doc/packaging-manuals/"))

        # Underscores and stars in the prefix are marks to the page's formatter: the page must still
        # name the folder as it is.
        prefix = os.path.join(self.scratch, "a_prefix_*")
        checked(os.environ["CMAKE"], "--install", BUILD_DIR, "--prefix", prefix)
        self.assertEqual(files_below(prefix), {path[len("usr/"):] for path in PACKAGE_FILES})

        # The manual pages name the documentation where each install put it.
        for program in PROGRAMS:
            with self.subTest(program=program):
                packaged = documented_paths(self.unpacked("usr/share/man/man1/%s.1.gz" % program))
                self.assertTrue(packaged)
                for path in packaged:
                    self.assertTrue(path.startswith("/usr/share/doc/pathorb/"), path)
                    self.assertTrue(os.path.exists(self.root + path), path)
                installed = documented_paths(os.path.join(prefix, "share/man/man1/%s.1.gz" % program))
                self.assertEqual(installed, {prefix + path[len("/usr"):] for path in packaged})
                for path in installed:
                    self.assertTrue(os.path.exists(path), path)

    def test_lintian_reports_no_errors(self):
        result = run("lintian", "--fail-on", "error", self.deb)
        tags = [line for line in result.stdout.splitlines() if re.match(r"^[EWIP]: ", line)]
        # Shown in the test's log, for the record.
        sys.stderr.write("lintian:\n" + "".join("  %s\n" % tag for tag in tags))
        self.assertEqual([tag for tag in tags if tag.startswith("E: ")], [])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_manual_pages(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                page = self.unpacked("usr/share/man/man1/%s.1.gz" % program)
                warnings = run("man", "--warnings", "-l", page, env=dict(os.environ, MANWIDTH="80"))
                self.assertEqual((warnings.returncode, warnings.stderr), (0, ""))
                self.assertRegex(checked("lexgrog", page), r'^[^:]+: "%s - \S.*"\n$' % program)

                text = rendered_manual(page)
                headings = [line for line in text.splitlines() if re.match(r"^[A-Z]", line)]
                self.assertEqual([h for h in headings if h in MANUAL_SECTIONS], MANUAL_SECTIONS)
                # Every option of the synopsis is described under OPTIONS.
                synopsis = " ".join(manual_section(text, "SYNOPSIS"))
                options = re.findall(r"--[a-z-]+", synopsis)
                self.assertIn("--version", options)
                described = [line.strip() for line in manual_section(text, "OPTIONS")]
                for option in options:
                    self.assertTrue(any(line.startswith(option) for line in described), option)
                if program == "pathorb":
                    # Underscores the formatter would take for marks, shown as they are.
                    oscquery = " ".join(manual_section(text, "OSCQUERY"))
                    self.assertIn("_oscjson._tcp", oscquery)
                    self.assertIn('"-", "_" and "."', oscquery)
                see_also = " ".join(manual_section(text, "SEE ALSO"))
                self.assertIn("oscsend(1)", see_also)
                self.assertIn("oscdump(1)", see_also)

    def test_unpacked_programs_run_end_to_end(self):
        work = os.path.join(self.scratch, "work")
        os.mkdir(work)
        shutil.copy(self.unpacked(SAMPLE), work)
        with harness.Running([self.unpacked("usr/bin/pathorb")], cwd=work) as visualizer:
            harness.wait_for_port(harness.COMMAND_PORT, timeout=TIMEOUT)
            wait_for_pixel(*BACKGROUND_PROBE, lambda p: p == WHITE, "the waiting screen")
            with harness.Running([self.unpacked("usr/bin/cuebox")], cwd=work, stdin=subprocess.PIPE) as controller:
                controller.process.stdin.write(b"c\n3dpoints.csv\n30\n")
                controller.process.stdin.flush()
                # The prompt comes only with the visualizer's Done reply.
                controller.wait_for_output(START_PROMPT, timeout=TIMEOUT)
                self.assertEqual(visualizer_pixel(*BACKGROUND_PROBE), WHITE, "started before Start was sent")
                controller.process.stdin.write(b"s\n")
                controller.process.stdin.flush()
                controller.wait_for_output(STARTING, timeout=TIMEOUT)

                wait_for_pixel(*BACKGROUND_PROBE, lambda p: max(p) < NEAR_BLACK_LIMIT, "the scene")
                # The sphere moves along the loaded sample.
                first = harness.Screenshot()
                deadline = time.monotonic() + TIMEOUT
                while changed_pixels(first, harness.Screenshot()) < MOVED_PIXELS:
                    self.assertLess(time.monotonic(), deadline, "the sphere never moved")
                    time.sleep(0.1)
                self.assertTrue(visualizer.alive() and controller.alive())
                controller.process.stdin.close()

    # The installed examples, each as the README runs it, against the installed pathorb.

    def installed_example(self, name):
        return self.unpacked(EXAMPLES + "/" + name)

    def start_installed_pathorb(self, *args):
        """The installed pathorb in a fresh folder holding the sample, its port bound, and a
        peer of its namespace."""
        work = tempfile.mkdtemp(prefix="work-", dir=self.scratch)
        shutil.copy(self.unpacked(SAMPLE), work)
        visualizer = harness.Running([self.unpacked("usr/bin/pathorb")] + list(args), cwd=work)
        self.addCleanup(visualizer.stop)
        visualizer.wait_for_output("listening for osc messages on port", timeout=TIMEOUT)
        peer = player_peer.Peer()
        self.addCleanup(peer.close)
        return visualizer, peer

    def test_example_scripts_are_commands(self):
        for name in EXAMPLE_COMMANDS:
            with self.subTest(example=name):
                path = self.installed_example(name)
                self.assertTrue(os.access(path, os.X_OK), name)
                with open(path) as f:
                    self.assertEqual(f.readline(), "#!/usr/bin/env python3\n")

    def test_make_path_writes_the_sample(self):
        work = tempfile.mkdtemp(prefix="make-path-", dir=self.scratch)
        checked(self.installed_example("make_path.py"), cwd=work)
        with open(os.path.join(work, "3dpoints.csv"), "rb") as made, open(self.unpacked(SAMPLE), "rb") as shipped:
            self.assertEqual(made.read(), shipped.read())

    def test_the_peers_play_the_sample(self):
        visualizer, peer = self.start_installed_pathorb()
        lines = checked(self.installed_example("player_client.py"), "--rows", "5", timeout=TIMEOUT).splitlines()
        self.assertIn("done load %d 0" % SAMPLE_ROWS, lines)
        self.assertIn("done play playing", lines)
        patch = run("pd", "-nogui", "-noaudio", "-nomidi", "-stderr", self.installed_example("player.pd"),
                    timeout=TIMEOUT)
        self.assertEqual(patch.returncode, 0, patch.stderr)
        self.assertFalse([line for line in patch.stderr.splitlines() if "error" in line.lower()], patch.stderr)
        self.assertIn("state: playing", patch.stderr)
        self.assertEqual(peer.status()["file"], "3dpoints.csv")

    def test_the_drone_show_loads(self):
        visualizer, peer = self.start_installed_pathorb()
        reply = peer.ask("/pathorb/path/load-long", self.installed_example("drones.csv"))
        self.assertEqual(reply[0], "/pathorb/done", reply)
        self.assertEqual(reply[1][0], "path/load-long")
        self.assertGreater(reply[1][1], 1, "paths")
        self.assertEqual(peer.status()["paths"], reply[1][1])

    def test_the_gps_ride_and_the_capture_load(self):
        visualizer, peer = self.start_installed_pathorb()
        for example, paths, rows in [("ride.gpx", 2, 240), ("capture.c3d", 3, 900), ("capture.trc", 3, 900)]:
            with self.subTest(example=example):
                self.assertEqual(peer.ask("/pathorb/path/load-long", self.installed_example(example)),
                                 ("/pathorb/done", ["path/load-long", paths, rows]))

    def test_the_live_stream_goes_on_from_the_table_it_finds(self):
        visualizer, peer = self.start_installed_pathorb()
        stream = [self.installed_example("live_stream.py"), "--rows", "50", "--rate", "500", "--bulk", "10"]
        # An empty table, the same stream's rows again, then the sample's rows without times.
        for before, load in [(0, None), (50, None), (SAMPLE_ROWS, "3dpoints.csv")]:
            with self.subTest(rows_before=before, load=load):
                if load:
                    self.assertEqual(peer.done("/pathorb/load", load)[0], SAMPLE_ROWS)
                done = run(*stream, timeout=TIMEOUT)
                self.assertEqual((done.returncode, done.stderr), (0, ""))
                self.assertEqual(done.stdout.splitlines()[-1], "rows in the table: %d" % (before + 50))
                status = peer.status()
                self.assertEqual((status["rows"], status["live"]), (before + 50, 1))

    def test_the_cued_start_starts_the_player(self):
        visualizer, peer = self.start_installed_pathorb()
        done = run(liblo_python(), self.installed_example("cue_start.py"), "--in", "0.5", "--load", "3dpoints.csv",
                   timeout=TIMEOUT)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertIn("play", done.stdout)
        status = peer.status()
        self.assertEqual((status["rows"], status["state"]), (SAMPLE_ROWS, "playing"))

    def test_the_control_page_builds_its_controls_from_the_installed_pathorb(self):
        # A page opened from a file comes from the origin "null", which the user allows.
        visualizer, peer = self.start_installed_pathorb("3dpoints.csv", "--oscquery", "--oscquery-origin", "null")
        visualizer.wait_for_output("oscquery on http://127.0.0.1:%d/" % OSCQUERY_PORT, timeout=TIMEOUT)
        url = "file://%s?server=127.0.0.1:%d" % (self.installed_example("oscquery_page.html"), OSCQUERY_PORT)
        profile = tempfile.mkdtemp(prefix="profile-", dir=self.scratch)
        page = checked(chromium(), "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + profile,
                       "--virtual-time-budget=10000", "--dump-dom", url, timeout=TIMEOUT)
        buttons = re.findall(r"<button[^>]*>([^<]*)</button>", page)
        self.assertIn("play", buttons, page[-3000:])
        self.assertIn("pause", buttons)


if __name__ == "__main__":
    unittest.main()
