"""The OSC layer against an independent OSC implementation, liblo's command-line tools:
what ofxOscSender sends, oscdump reads as the same message, and what oscsend sends,
ofxOscReceiver queues as the same message. Byte for byte, the message inside our
bundle is the message oscsend encodes.
"""
import os
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import harness  # noqa: E402

# Ports of this test's own network namespace.
DUMP_PORT = 9400
RECEIVER_PORT = 9401
CAPTURE_PORT = 9402

# Generous bounds that only keep a broken run from hanging the suite.
TIMEOUT = 20.0

# The five messages of the programs: the arguments for osc_send_tool, the types and
# values for oscsend, and the line both sides should agree on (oscdump's form).
MESSAGES = [
    (["s:Start"], ["s", "Start"], 'localhost s "Start"'),
    (["s:Done"], ["s", "Done"], 'localhost s "Done"'),
    (["s:file", "s:3dpoints.csv", "f:30"], ["ssf", "file", "3dpoints.csv", "30"],
     'localhost ssf "file" "3dpoints.csv" 30.000000'),
    (["s:Goto", "i:5"], ["si", "Goto", "5"], 'localhost si "Goto" 5'),
    (["s:fps", "f:-12.5"], ["sf", "fps", "-12.5"], 'localhost sf "fps" -12.500000'),
]


def send_with_our_sender(port, tool_args):
    subprocess.run([harness.program("osc_send_tool"), "localhost", str(port), "localhost"] + tool_args,
                   check=True, timeout=TIMEOUT)


def liblo_message_bytes(oscsend_args):
    """The bare message as liblo encodes it (oscsend writes it to standard output with -)."""
    return subprocess.run(["oscsend", "-", "localhost"] + oscsend_args, check=True, capture_output=True,
                          timeout=TIMEOUT).stdout


class OurSenderToOscdumpTest(unittest.TestCase):
    def test_oscdump_reads_each_message_as_sent(self):
        with harness.Running(["oscdump", "-L", str(DUMP_PORT)]) as dump:
            harness.wait_for_port(DUMP_PORT, timeout=TIMEOUT, process=dump)
            for tool_args, _, _ in MESSAGES:
                send_with_our_sender(DUMP_PORT, tool_args)
            expected = [line for _, _, line in MESSAGES]
            dump.wait_for_output(expected[-1], timeout=TIMEOUT)
            # oscdump starts each line with the time it received the message.
            lines = [line.split(" ", 1)[1] for line in dump.stdout().splitlines()]
        self.assertEqual(lines, expected)


class OscsendToOurReceiverTest(unittest.TestCase):
    def test_receiver_queues_what_oscsend_sends_and_drops_what_it_cannot_hold(self):
        def oscsend(*args):
            subprocess.run(["oscsend", "127.0.0.1", str(RECEIVER_PORT), "localhost"] + list(args), check=True,
                           timeout=TIMEOUT)

        expected = ["127.0.0.1 " + line for _, _, line in MESSAGES] + ["127.0.0.1 localhost s \"after\""]
        with harness.Running([harness.program("osc_receive_tool"), str(RECEIVER_PORT), str(len(expected))]) as tool:
            tool.wait_for_output("ready", timeout=TIMEOUT)
            for _, oscsend_args, _ in MESSAGES:
                oscsend(*oscsend_args)
            # int64 and double are OSC types the programs do not hold: the message is dropped.
            oscsend("sh", "odd", "5")
            oscsend("d", "2.5")
            oscsend("s", "after")
            self.assertEqual(tool.wait(timeout=TIMEOUT), 0)
            self.assertEqual(tool.stdout().splitlines(), ["ready"] + expected)


class WireBytesTest(unittest.TestCase):
    def test_our_datagram_is_liblos_message_in_a_bundle_with_time_tag_one(self):
        with harness.udp_listener(CAPTURE_PORT) as capture:
            for tool_args, oscsend_args, line in MESSAGES:
                with self.subTest(message=line):
                    send_with_our_sender(CAPTURE_PORT, tool_args)
                    # The tool has ended: its datagram is queued already.
                    datagrams = harness.pending_datagrams(capture)
                    self.assertEqual(len(datagrams), 1)
                    message = liblo_message_bytes(oscsend_args)
                    expected = b"#bundle\0" + struct.pack(">Qi", 1, len(message)) + message
                    self.assertEqual(datagrams[0], expected)


if __name__ == "__main__":
    unittest.main(verbosity=2)
