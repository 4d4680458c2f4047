"""Pieces shared by the robustness tests: a running visualizer with a reply catcher,
the kernel's UDP counters of the test's own network namespace, and process memory.

Tests run inside tests/support/isolated, so the counters in /proc/net count their own
datagrams only.
"""
import os
import select
import socket
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

# Guards against hanging only; nothing is timed.
HANG_GUARD = 60.0
# How often a wait looks whether the program is still there.
POLL_INTERVAL = 0.2
# A small table for the file commands of tests that are not about the point file.
SMALL_TABLE = "1,2,3\n4,5,6\n7,8,9\n"
# Words in standard error that only a sanitizer writes.
SANITIZER_WORDS = ("AddressSanitizer", "LeakSanitizer", "ThreadSanitizer", "runtime error:")


def file_command(address, name="3dpoints.csv", rate=30.0):
    return harness.osc_bundle(harness.osc_message(address, "file", name, rate))


# Where the kernel's table of this namespace's sockets is read: shared with the other tests.
socket_queue = harness.socket_queue


def wait_until_socket_drained(port, timeout=HANG_GUARD):
    """Waits until the program listening on port has taken every datagram waiting there
    (or no longer listens), so that the next ones do not overflow its receive buffer."""
    harness.wait_until_socket_drained(port, timeout)


def udp_counter(name):
    """One of the kernel's UDP counters of this namespace (/proc/net/snmp), by name."""
    with open("/proc/net/snmp") as snmp:
        lines = [line.split() for line in snmp if line.startswith("Udp:")]
    return int(lines[1][lines[0].index(name)])


def memory_kib(pid):
    """(VmRSS, VmHWM) of a process in KiB: its resident memory now and at its peak."""
    values = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0])
    return values["VmRSS"], values["VmHWM"]


class Visualizer:
    """pathorb (or a stand-in with its command port and frame loop) started in a fresh
    folder holding 3dpoints.csv, with a socket catching replies on every loopback
    address. Stopped by cleanup()."""

    def __init__(self, table=SMALL_TABLE, program="pathorb"):
        self.folder = tempfile.TemporaryDirectory()
        if table is not None:
            self.write_table(table)
        self.replies = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.replies.bind(("", harness.REPLY_PORT))
        self.process = harness.Running([harness.program(program)], cwd=self.folder.name)
        self.process.wait_for_output(harness.LISTENING_LINE, timeout=HANG_GUARD)
        harness.wait_for_port(harness.COMMAND_PORT, timeout=HANG_GUARD, process=self.process)

    @property
    def table_path(self):
        return os.path.join(self.folder.name, "3dpoints.csv")

    def write_table(self, content):
        with open(self.table_path, "wb" if isinstance(content, bytes) else "w") as f:
            f.write(content)

    def send(self, datagram):
        harness.send_datagram(datagram)

    def replies_through(self, marker, timeout=HANG_GUARD):
        """Sends a file command whose address pattern is marker and returns every
        datagram caught up to and including its Done reply. Commands are handled in
        arrival order, so the replies of all earlier commands come before it. It goes
        out once the command socket has room: after a flood, the kernel would drop it."""
        wait_until_socket_drained(harness.COMMAND_PORT, timeout)
        self.send(file_command(marker))
        caught = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.process.alive():
            ready, _, _ = select.select([self.replies], [], [], POLL_INTERVAL)
            if ready:
                caught.append(self.replies.recv(65536))
                if caught[-1] == harness.done_reply(marker):
                    return caught
        raise AssertionError("no Done reply to the file command %r; alive %s; caught %r; stderr ends %r" %
                             (marker, self.process.alive(), caught[-5:], self.process.stderr()[-2000:]))

    def sanitizer_report(self):
        """What a sanitizer wrote to the program's standard error, if anything."""
        err = self.process.stderr()
        return err if any(word in err for word in SANITIZER_WORDS) else None

    def cleanup(self):
        self.process.stop()
        self.replies.close()
        self.folder.cleanup()
