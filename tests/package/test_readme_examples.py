"""The README's shell examples that drive pathorb with liblo's oscsend, run as written:
from a copy of the sources' top folder, with pathorb started in its examples/ as the
README says. Every /pathorb/ command of a block is sent as oscsend sends it (the same
address, type tags and arguments) from a peer that reads the answer, which must be no
fail; other lines (oscdump, the example scripts, awk) run as the shell runs them.

Runs under tests/support/isolated --display: the ports and the X screen are this test's own.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "player"))
import player_peer  # noqa: E402
from player_peer import harness  # noqa: E402

OSCSEND = "oscsend localhost %d " % harness.COMMAND_PORT
# Answers that are no done or fail: the command's own reply alone.
OWN_REPLIES = {"/pathorb/status": "/pathorb/status", "/pathorb/ping": "/pathorb/pong"}
# Generous bound that only keeps a broken run from hanging the suite.
TIMEOUT = 120


def shell_blocks():
    with open(os.path.join(SOURCE_DIR, "README.md")) as f:
        text = f.read()
    return re.findall(r"^```sh\n(.*?)^```", text, re.M | re.S)


def oscsend_blocks():
    return [block for block in shell_blocks() if OSCSEND + "/pathorb/" in block]


def arguments(types, values):
    convert = {"i": int, "f": float, "s": str}
    if len(types) != len(values):
        raise AssertionError("type tags %r for %r" % (types, values))
    return [convert[tag](value) for tag, value in zip(types, values)]


class ReadmeExamples(unittest.TestCase):
    def run_block(self, block, scratch):
        top = os.path.join(scratch, "top")
        shutil.copytree(os.path.join(SOURCE_DIR, "examples"), os.path.join(top, "examples"))
        pathorb = player_peer.start_pathorb(os.path.join(top, "examples"))
        self.addCleanup(pathorb.stop)
        peer = player_peer.Peer()
        self.addCleanup(peer.close)
        for line in block.splitlines():
            words = shlex.split(line, comments=True)
            if not words:
                continue
            # Files the README writes to /tmp go to this test's own folder.
            words = [os.path.join(scratch, word[len("/tmp/"):]) if word.startswith("/tmp/") else word
                     for word in words]
            with self.subTest(line=line):
                if words[0] == "oscdump":
                    # Started in the background, as "&" asks; a user types on once it listens.
                    dump = harness.Running([word for word in words if word != "&"], cwd=top)
                    self.addCleanup(dump.stop)
                    harness.wait_for_port(int(words[1]), timeout=TIMEOUT, process=dump)
                elif line.startswith(OSCSEND):
                    address, types, values = words[3], (words[4] if len(words) > 4 else ""), words[5:]
                    if not address.startswith("/pathorb/"):
                        # The controller's messages: a bundle, as oscsend sends none, still acted on.
                        peer.send(address, *arguments(types, values))
                        continue
                    # A user types the next line a frame or more later.
                    peer.held = []
                    peer.done("/pathorb/snapshot", os.path.join(scratch, "frame-drawn.png"))
                    peer.send(address, *arguments(types, values))
                    wanted = ("/pathorb/fail", OWN_REPLIES.get(address, "/pathorb/done"))
                    reply = peer.take(lambda message: message[0] in wanted)
                    self.assertNotEqual(reply[0], "/pathorb/fail", reply)
                else:
                    done = subprocess.run(line, shell=True, cwd=top, capture_output=True, text=True,
                                          stdin=subprocess.DEVNULL, timeout=TIMEOUT)
                    self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertTrue(pathorb.alive())

    def test_every_oscsend_block_runs_without_a_fail(self):
        blocks = oscsend_blocks()
        self.assertTrue(blocks)
        for number, block in enumerate(blocks):
            with self.subTest(block=block.splitlines()[0]):
                scratch = tempfile.mkdtemp(prefix="readme-%d-" % number)
                self.addCleanup(shutil.rmtree, scratch, ignore_errors=True)
                self.run_block(block, scratch)
                self.doCleanups()


if __name__ == "__main__":
    unittest.main()
