"""The README's first command on a machine that has never run it: ./run.sh in a fresh
copy of the sources (no build folder, no npm packages), with no display, no terminal and
no network beyond loopback, so that no package registry can be reached. It must install
and build only what running needs and play the headless demo to its end; npm is never
called, and neither tests nor benchmarks are built. Then the quick start, ./run.sh FILE
with one's own CSV: recorded without a display, played in a window with one.

Runs under tests/support/isolated --display (a network namespace and an X screen of its
own); run.sh's demo starts another private X screen of its own.
"""
import math
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_package as package  # noqa: E402

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# What a fresh clone has not got: build folders, a demo's output, installed npm packages.
NOT_IN_A_CLONE = shutil.ignore_patterns("build", "build-*", "demo", "node_modules", ".git", "__pycache__")
# Generous bound that only keeps a broken run from hanging the suite.
TIMEOUT = 900
# What the demo leaves under demo/, among others.
DEMO_FILES = ["pathorb-waiting.png", "pathorb-scene.png", "cuebox-panel.png", "pathorb.gif",
              "pathorb-named-paths.png", "pathorb-recording.mp4", "pathorb-recording.gif"]

# One's own file as a spreadsheet writes it: a header, semicolons and decimal commas,
# CRLF line ends; a spiral climbing away.
OWN_FILE = "x;y;z\r\n" + "".join("%s;%s;%s\r\n" % tuple(("%.3f" % v).replace(".", ",") for v in (
    100 + 60 * math.cos(row / 20), 50 + row / 4, 100 + 60 * math.sin(row / 20))) for row in range(600))

FAKE_NPM = """#!/bin/sh
echo "$0 $*" >>"%s"
echo "npm: the registry cannot be reached" >&2
exit 1
"""


class FirstRun(unittest.TestCase):
    def test_run_sh_shows_the_demo_without_npm_or_the_test_tools_then_plays_ones_own_file(self):
        scratch = tempfile.mkdtemp(prefix="first-run-")
        self.addCleanup(shutil.rmtree, scratch, ignore_errors=True)
        clone = os.path.join(scratch, "pathorb")
        shutil.copytree(SOURCE_DIR, clone, ignore=NOT_IN_A_CLONE, symlinks=True)

        # An npm that fails as one with no registry does, and says that it was called.
        tools = os.path.join(scratch, "tools")
        os.mkdir(tools)
        npm_calls = os.path.join(scratch, "npm-calls")
        fake_npm = os.path.join(tools, "npm")
        with open(fake_npm, "w") as f:
            f.write(FAKE_NPM % npm_calls)
        os.chmod(fake_npm, os.stat(fake_npm).st_mode | stat.S_IXUSR)

        env = {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["PATH"] = tools + os.pathsep + env.get("PATH", "/usr/bin:/bin")
        result = subprocess.run(["./run.sh"], cwd=clone, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=TIMEOUT)
        self.assertEqual(result.returncode, 0, result.stdout[-6000:])
        self.assertFalse(os.path.exists(npm_calls), "npm was called")

        for name in DEMO_FILES:
            path = os.path.join(clone, "demo", name)
            self.assertTrue(os.path.isfile(path) and os.path.getsize(path) > 0, name)

        built = os.listdir(os.path.join(clone, "build", "bin"))
        self.assertIn("pathorb", built)
        self.assertIn("cuebox", built)
        self.assertEqual([name for name in built if name.endswith("_test") or name.startswith("bench_")], [])
        self.assertFalse(os.path.exists(os.path.join(clone, "build", "CTestTestfile.cmake")), "tests configured")

        # The quick start: one's own file, from wherever it lies.
        own = os.path.join(scratch, "my-path.csv")
        with open(own, "w", newline="") as f:
            f.write(OWN_FILE)
        recorded = subprocess.run([os.path.join(clone, "run.sh"), "my-path.csv"], cwd=scratch, env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  text=True, timeout=TIMEOUT)
        self.assertEqual(recorded.returncode, 0, recorded.stdout[-6000:])
        self.assertIn("No display: recording 300 frames of %s to demo/my-path.mp4" % os.path.realpath(own),
                      recorded.stdout)
        self.assertGreater(os.path.getsize(os.path.join(clone, "demo", "my-path.mp4")), 0)

        with package.harness.Running([os.path.join(clone, "run.sh"), own], cwd=scratch,
                                     env=dict(env, DISPLAY=os.environ["DISPLAY"])) as window:
            package.wait_for_pixel(*package.BACKGROUND_PROBE, lambda p: max(p) < package.NEAR_BLACK_LIMIT,
                                   "the scene")
            first = package.harness.Screenshot()
            deadline = time.monotonic() + package.TIMEOUT
            while package.changed_pixels(first, package.harness.Screenshot()) < package.MOVED_PIXELS:
                self.assertLess(time.monotonic(), deadline, "the sphere never moved")
                time.sleep(0.1)
            self.assertTrue(window.alive())

    def test_the_running_packages_leave_out_what_only_testing_needs(self):
        def packages(*options):
            return subprocess.run([os.path.join(SOURCE_DIR, "scripts", "deps"), "--list", *options], check=True,
                                  capture_output=True, text=True, stdin=subprocess.DEVNULL).stdout.split()

        running, testing = packages(), packages("--tests")
        for package in ("npm", "nodejs", "clang", "chromium", "lintian", "libgtest-dev", "libbenchmark-dev",
                        "python3-pandas"):
            with self.subTest(package=package):
                self.assertNotIn(package, running)
        self.assertIn("libgtest-dev", testing)
        self.assertTrue(set(running) <= set(testing))


if __name__ == "__main__":
    unittest.main()
