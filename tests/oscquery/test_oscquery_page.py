"""The example control page (examples/oscquery_page.html) in headless Chromium: built
from the JSON alone, it shows a button for play and pause and a fader for the row,
drives the player with them, follows the row over LISTEN, and its screenshot shows the
controls. Chromium is driven over its DevTools protocol with node's ws package.

Runs under tests/support/isolated. Set OSCQUERY_PAGE_SHOT to keep the screenshot.
"""
import json
import os
import shutil
import subprocess
import threading
import queue
import time
import unittest

import query_peer
from query_peer import harness, player_peer

ROWS = 300
DEVTOOLS_PORT = 9333
PAGE = os.path.join(query_peer.HERE, "..", "..", "examples", "oscquery_page.html")
BACKGROUND = (0x1D, 0x20, 0x26)
BUTTON_BLUE = (0x3C, 0x6F, 0xD1)


def chromium():
    for name in ("chromium", "chromium-browser"):
        if shutil.which(name):
            return name
    return None


class Driver:
    """page_driver.mjs, one order a line."""

    def __init__(self):
        self.process = subprocess.Popen(["node", os.path.join(query_peer.HERE, "page_driver.mjs"), str(DEVTOOLS_PORT)],
                                        cwd=query_peer.HERE, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=lambda: [self.lines.put(json.loads(line)) for line in self.process.stdout],
                         daemon=True).start()
        self.answer()

    def answer(self):
        answer = self.lines.get(timeout=query_peer.HANG_GUARD)
        if "error" in answer:
            raise AssertionError(answer["error"])
        return answer

    def eval(self, expression):
        self.process.stdin.write(json.dumps({"eval": expression}) + "\n")
        self.process.stdin.flush()
        return self.answer()["result"]

    def wait_for(self, expression, timeout=query_peer.HANG_GUARD):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.eval(expression)
            if value:
                return value
            time.sleep(0.05)
        raise TimeoutError("the page never had " + expression)

    def shot(self, path):
        self.process.stdin.write(json.dumps({"shot": path}) + "\n")
        self.process.stdin.flush()
        self.answer()

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)


@unittest.skipIf(chromium() is None, "no Chromium (scripts/deps installs it)")
class ControlPage(unittest.TestCase):
    def setUp(self):
        self.folder = harness.temp_folder(self, {"path.csv": player_peer.path_text(ROWS)})
        # A page opened from a file has the origin "null".
        self.pathorb = query_peer.start_pathorb(self.folder.name, "--oscquery-origin", "null", "path.csv")
        self.addCleanup(self.pathorb.stop)
        self.peer = player_peer.Peer()
        self.addCleanup(self.peer.close)
        self.assertEqual(self.peer.ask("/pathorb/pause")[0], "/pathorb/done")
        url = "file://%s?server=127.0.0.1:%d" % (os.path.abspath(PAGE), query_peer.QUERY_PORT)
        self.browser = harness.Running([chromium(), "--headless", "--no-sandbox", "--disable-gpu",
                                        "--hide-scrollbars", "--window-size=1280,900",
                                        "--remote-debugging-port=%d" % DEVTOOLS_PORT,
                                        "--user-data-dir=" + os.path.join(self.folder.name, "profile"), url])
        self.addCleanup(self.browser.stop)
        self.driver = Driver()
        self.addCleanup(self.driver.close)
        self.driver.wait_for("!!document.body && document.body.dataset.ready === 'yes'")

    def click(self, command):
        self.driver.eval("[...document.querySelectorAll('#buttons button')]"
                         ".find(b => b.textContent === '%s').click()" % command)

    def test_the_page_builds_its_controls_from_the_json_and_drives_the_player(self):
        buttons = self.driver.eval("[...document.querySelectorAll('#buttons button')].map(b => b.textContent)")
        for command in ("play", "pause", "stop", "toggle", "ping"):
            self.assertIn(command, buttons)
        fader = "document.querySelector('[data-path=\"/pathorb/seek\"] input[type=range]')"
        self.assertEqual(self.driver.eval(fader + ".max"), str(ROWS - 1))
        self.assertEqual(self.driver.eval("document.querySelector('[data-path=\"/pathorb/loop\"] select').value"),
                         "loop")
        # Play and pause from the page; the row follows over LISTEN.
        self.click("play")
        self.peer.wait_until(lambda status: status["state"] == "playing")
        self.click("pause")
        status = self.peer.wait_until(lambda status: status["state"] == "paused")
        readout = "document.querySelector('[data-path=\"/pathorb/row\"] .readout').textContent"
        self.driver.wait_for("%s === '%d'" % (readout, status["row"]))
        # Seek with the fader.
        self.driver.eval(fader + ".value = 123; " + fader + ".dispatchEvent(new Event('input'))")
        self.peer.wait_until(lambda status: status["row"] == 123)
        self.driver.wait_for("%s === '123'" % readout)
        self.driver.wait_for("document.querySelector('[data-path=\"/pathorb/state\"] .readout').textContent"
                             " === 'paused'")
        # A rate fader, and a menu of the cameras.
        self.assertEqual(self.driver.eval("document.querySelector('[data-path=\"/pathorb/rate\"] input').max"),
                         "1000")
        self.assertEqual(self.driver.eval("[...document.querySelectorAll('[data-path=\"/pathorb/view/camera\"] option')]"
                                          ".map(o => o.value).join()"), "fixed,orbit,follow,fit")
        # A table of other rows: the seek fader's range follows it (PATH_CHANGED).
        harness.write_text(self.folder.name, "short.csv", player_peer.path_text(50))
        self.assertEqual(self.peer.ask("/pathorb/load", "short.csv"), ("/pathorb/done", ["load", 50, 0]))
        self.driver.wait_for(fader + ".max === '49'")
        # Numbers read as the 32-bit floats they travel as hold them, not to 17 digits.
        for value, shown in (("0.10000000149011612", "0.1"), ("29.987199783325195", "29.9872"), ("42", "42"),
                             ("'loop'", "loop")):
            self.assertEqual(self.driver.eval("readoutText(%s)" % value), shown)
        # The picture: the page's background, its blue buttons, drawn.
        shot = os.environ.get("OSCQUERY_PAGE_SHOT") or os.path.join(self.folder.name, "page.png")
        self.driver.shot(shot)
        ppm = subprocess.run(["convert", shot, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
        width, height = map(int, ppm.split(b"\n")[1].split())
        pixels = ppm[len(ppm) - width * height * 3:]
        colours = {}
        for index in range(0, len(pixels), 3 * 7):
            colour = tuple(pixels[index:index + 3])
            colours[colour] = colours.get(colour, 0) + 1
        self.assertGreater(colours.get(BACKGROUND, 0), len(pixels) // 3 // 7 // 4)
        self.assertGreater(colours.get(BUTTON_BLUE, 0), 50)


if __name__ == "__main__":
    unittest.main(verbosity=2)
