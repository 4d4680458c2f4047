#!/usr/bin/env python3
"""The include layout check passes on the visualizer's sources and catches each breach
it exists for, on small trees made for the purpose."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "include_layout.py")
SOURCES = os.path.normpath(os.path.join(HERE, "..", "..", "pathorb"))


def run_check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


def write_tree(root, files):
    """Each file (relative to root) holding only its quoted includes."""
    for name, included in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
        with open(os.path.join(root, name), "w") as source:
            source.writelines(f'#include "{header}"\n' for header in included)


class IncludeLayout(unittest.TestCase):
    def test_the_visualizer_keeps_the_layout(self):
        result = run_check(SOURCES)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_breach_is_caught(self):
        # (files with their includes, the line the check must print)
        cases = [
            ({"player/a.h": ["loading/b.h"], "loading/b.h": ["player/a.h"]},
             "include cycle loading -> player -> loading"),
            # Beside the including file first, as the compiler looks.
            ({"view/a.cpp": ["b.h", "loading/c.h"], "view/b.h": [], "loading/c.h": ["recording/d.h"],
              "recording/d.h": ["view/b.h"]},
             "include cycle loading -> recording -> view -> loading"),
            ({"scene.cpp": ["view/a.h"], "view/a.h": []}, "scene.cpp includes view/a.h"),
            ({"floor.cpp": ["testApp.h"], "testApp.h": []}, "floor.cpp includes testApp.h"),
            ({"recording/a.cpp": ["session.h"], "session.h": []},
             "recording/a.cpp includes session.h"),
        ]
        for files, expected in cases:
            with self.subTest(expected=expected), tempfile.TemporaryDirectory() as root:
                write_tree(root, files)
                result = run_check(root)
                self.assertEqual(result.returncode, 1)
                self.assertIn(expected, result.stdout)

    def test_allowed_includes_pass(self):
        # Extensions on the core and on each other one way; the program on everything; headers
        # from elsewhere (the framework's) are not ours to check.
        files = {"state.h": [], "player/a.h": ["state.h"], "loading/b.h": ["player/a.h", "state.h"],
                 "testApp.cpp": ["loading/b.h", "state.h"], "session.cpp": ["player/a.h", "loading/b.h"],
                 "scene.cpp": ["state.h", "ofGraphics.h"]}
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, files)
            result = run_check(root)
            self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
