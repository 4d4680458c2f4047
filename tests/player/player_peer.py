"""An OSC peer of the player's namespace for the process-level tests: a UDP socket of its
own on loopback that sends commands to the visualizer and reads what comes back to its
source port, parsed with the harness's own OSC code (independent of the programs).
"""
import os
import select
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

# Only keeps a broken run from hanging: nothing waits this long when things work.
HANG_GUARD = 60.0


class Peer:
    def __init__(self, port=0, target=harness.COMMAND_PORT):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", port))
        self.port = self.sock.getsockname()[1]
        self.target = target
        self.held = []  # messages read while looking for another

    def close(self):
        self.sock.close()

    def send(self, address, *args):
        self.sock.sendto(harness.osc_bundle(harness.osc_message(address, *args)), ("127.0.0.1", self.target))

    def send_bare(self, address, *args):
        self.sock.sendto(harness.osc_message(address, *args), ("127.0.0.1", self.target))

    def _receive(self, timeout):
        ready, _, _ = select.select([self.sock], [], [], max(timeout, 0))
        if not ready:
            return None
        return harness.parse_osc_message(self.sock.recv(65536))

    def take(self, wanted, timeout=HANG_GUARD):
        """The first message (address, args) for which wanted holds, from those held or
        arriving; the others stay held in arrival order."""
        for index, message in enumerate(self.held):
            if wanted(message):
                return self.held.pop(index)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            message = self._receive(deadline - time.monotonic())
            if message is None:
                break
            if wanted(message):
                return message
            self.held.append(message)
        raise TimeoutError("nothing wanted arrived; holding %r" % (self.held,))

    def wait_for(self, address, timeout=HANG_GUARD):
        return self.take(lambda message: message[0] == address, timeout)

    def collect(self, seconds):
        """Every message held or arriving within seconds, in arrival order."""
        messages, self.held = self.held, []
        deadline = time.monotonic() + seconds
        while True:
            message = self._receive(deadline - time.monotonic())
            if message is None and time.monotonic() >= deadline:
                return messages
            if message is not None:
                messages.append(message)

    def ask(self, address, *args):
        """Sends a command and gives its done or fail reply as (address, args)."""
        self.send(address, *args)
        return self.take(lambda message: message[0] in ("/pathorb/done", "/pathorb/fail"))

    def done(self, address, *args):
        """Sends a command that must be done; gives the values after the command word."""
        reply = self.ask(address, *args)
        if reply[0] != "/pathorb/done":
            raise AssertionError("%s %r: %r" % (address, args, reply))
        return reply[1][1:]

    def status(self):
        """The status reply as a dict."""
        self.send("/pathorb/status")
        _, args = self.wait_for("/pathorb/status")
        return dict(zip(args[0::2], args[1::2]))

    def wait_until(self, predicate, timeout=HANG_GUARD):
        """Asks for status until predicate(status) holds; gives that status."""
        deadline = time.monotonic() + timeout
        status = None
        while time.monotonic() < deadline:
            status = self.status()
            if predicate(status):
                return status
            time.sleep(0.02)
        raise TimeoutError("status never fitted; last %r" % (status,))


def path_text(rows):
    """A path of rows rows in the file command's own format: x counts up from 0, y and z
    cycle through 7 and 5 values, so that each row is told apart."""
    return "".join("%d,%d,%d\n" % (row, row % 7, row % 5) for row in range(rows))


def start_pathorb(folder, *args, env=None):
    """pathorb started in folder with args (and env's variables beside the test's own),
    once its port is bound."""
    running = harness.Running([harness.program("pathorb")] + list(args), cwd=folder,
                              env=dict(os.environ, **env) if env else None)
    running.wait_for_output("listening for osc messages on port")
    return running
