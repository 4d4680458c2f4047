"""A flood of 100,000 valid commands (Goto and fps in turn), sent over loopback as fast
as the socket takes them while the visualizer animates. The visualizer must stay alive
and still answer a file command afterwards; and the frame loop with a queue that can be
looked at (robust_flood_probe: the visualizer's update and draw hooks around a receiver
of its own) must hand every datagram that reached its socket to the command handler.

Figures are written to standard output, not asserted (the machine is shared): the rate
sent and handled, the kernel's drops, the queue's peak length, and resident memory
before the flood, at its peak and after the queue has drained.
"""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import robust_support as support  # noqa: E402
from robust_support import harness  # noqa: E402

# ROBUST_FLOOD_COUNT makes it smaller where every message costs more (sanitizer builds).
FLOOD_COUNT = int(os.environ.get("ROBUST_FLOOD_COUNT", "100000"))
# Resident memory counts as settled when it grew less than this (KiB) in this many
# seconds, or after the limit.
RSS_SETTLED_KIB = 1024
RSS_SETTLE_INTERVAL = 1.0
RSS_SETTLE_LIMIT = 10.0
SAMPLE_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "3dpoints.csv")


def sample_table():
    with open(SAMPLE_PATH) as f:
        return f.read()


class Flood(unittest.TestCase):
    def start_animating(self, program):
        visualizer = support.Visualizer(sample_table(), program)
        self.addCleanup(visualizer.cleanup)
        visualizer.send(harness.osc_bundle(harness.osc_message("localhost", "Start")))
        # Commands are handled in order: once this is answered, the table is loaded and
        # the Start command taken.
        visualizer.replies_through("127.0.0.1")
        return visualizer

    def flood(self, visualizer):
        """Floods the visualizer and waits for the answer to a file command behind the
        flood; returns the figures."""
        pid = visualizer.process.process.pid
        rss_before = settled_rss(pid)
        rcvbuf_before = support.udp_counter("RcvbufErrors")
        socket_drops_before = support.socket_queue(harness.COMMAND_PORT)[1]

        started = time.monotonic()
        sender = subprocess.run([harness.program("udp_flood"), "send", str(harness.COMMAND_PORT), "mixed", str(FLOOD_COUNT)],
                                capture_output=True, text=True, timeout=support.HANG_GUARD)
        sent_at = time.monotonic()
        self.assertEqual(sender.returncode, 0, sender.stdout + sender.stderr)
        caught = visualizer.replies_through("127.0.0.5", timeout=300)
        drained_at = time.monotonic()

        rss_after, rss_peak = support.memory_kib(pid)
        socket_drops = support.socket_queue(harness.COMMAND_PORT)[1] - socket_drops_before
        figures = {
            "sent": FLOOD_COUNT,
            "send_rate": FLOOD_COUNT / (sent_at - started),
            "rcvbuf_errors": support.udp_counter("RcvbufErrors") - rcvbuf_before,
            "socket_drops": socket_drops,
            "handled_rate": (FLOOD_COUNT - socket_drops) / (drained_at - started),
            "rss_before_kib": rss_before,
            "rss_peak_kib": rss_peak,
            "rss_after_kib": rss_after,
            "caught": caught,
        }
        print("%s: sent %d at %.0f/s; kernel drops %d (RcvbufErrors %d); %d reached it, handled at %.0f/s up to "
              "the file command's reply; RSS %d KiB before, %d KiB peak, %d KiB after" %
              (os.path.basename(visualizer.process.process.args[0]), FLOOD_COUNT, figures["send_rate"], socket_drops,
               figures["rcvbuf_errors"], FLOOD_COUNT - socket_drops, figures["handled_rate"], rss_before, rss_peak,
               rss_after))
        return figures

    def test_visualizer_survives_a_flood_and_still_answers(self):
        visualizer = self.start_animating("pathorb")
        figures = self.flood(visualizer)
        self.assertTrue(visualizer.process.alive())
        self.assertIsNone(visualizer.sanitizer_report())
        # The flood holds no file command, so the marker's is the only reply.
        self.assertEqual(figures["caught"], [harness.done_reply("127.0.0.5")])

    def test_every_datagram_that_reaches_the_socket_is_handled(self):
        visualizer = self.start_animating("robust_flood_probe")
        # The Start command and the file command; the probe writes its count once the
        # update that handled them is over.
        handled_before = self.wait_for_handled(visualizer, 2)
        backlog_before = backlog_drops()
        figures = self.flood(visualizer)
        reached = FLOOD_COUNT + 1 - figures["socket_drops"]
        backlog = backlog_drops() - backlog_before
        # Every datagram that reached the socket must be handled, give or take what the
        # kernel dropped before any socket (counted for the whole machine).
        handled = self.wait_for_handled(visualizer, handled_before + reached - backlog) - handled_before
        peak = int(visualizer.process.stdout().strip().splitlines()[-1].split("peak queue ")[1])
        print("probe: %d handled (the flood and the file command), peak queue %d messages, %d datagrams dropped "
              "machine-wide before any socket" % (handled, peak, backlog))

        self.assertTrue(visualizer.process.alive())
        self.assertLessEqual(handled, reached)
        self.assertGreaterEqual(handled, reached - backlog)
        self.assertGreaterEqual(peak, 1)

    @staticmethod
    def wait_for_handled(visualizer, least):
        """The probe's count of handled messages once it is at least least, or the count
        it has when the wait gives up."""
        deadline = time.monotonic() + support.HANG_GUARD
        while True:
            lines = [line for line in visualizer.process.stdout().splitlines() if line.startswith("handled ")]
            handled = int(lines[-1].split()[1].rstrip(",")) if lines else 0
            if handled >= least or time.monotonic() > deadline or not visualizer.process.alive():
                return handled
            time.sleep(support.POLL_INTERVAL)


def settled_rss(pid):
    """Resident memory once animating has stopped growing it (the GL driver takes its
    share over the first frames): the first reading that grew less than RSS_SETTLED_KIB
    since the one before. A build that never settles (a sanitizer's quarantine fills up
    for long) gives its reading after RSS_SETTLE_LIMIT seconds."""
    deadline = time.monotonic() + RSS_SETTLE_LIMIT
    previous, _ = support.memory_kib(pid)
    while True:
        time.sleep(RSS_SETTLE_INTERVAL)
        rss, _ = support.memory_kib(pid)
        if rss - previous < RSS_SETTLED_KIB or time.monotonic() > deadline:
            return rss
        previous = rss


def backlog_drops():
    """Datagrams the kernel dropped before any socket, on every CPU of the machine."""
    with open("/proc/net/softnet_stat") as stats:
        return sum(int(line.split()[1], 16) for line in stats)


if __name__ == "__main__":
    unittest.main()
