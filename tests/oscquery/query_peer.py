"""Independent clients of pathorb's OSCQuery server for the process tests: curl for HTTP,
node's ws package (ws_peer.mjs) for WebSocket, raw sockets for what no well-behaved
client sends. Tests run inside tests/support/isolated, so the ports are theirs alone.
"""
import json
import os
import queue
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "player"))
import harness  # noqa: E402
import player_peer  # noqa: E402

QUERY_PORT = 12347
BASE = "http://127.0.0.1:%d" % QUERY_PORT
HANG_GUARD = player_peer.HANG_GUARD


def start_pathorb(folder, *args):
    """pathorb with --oscquery (unless args name it) once both its ports are bound."""
    if not any(arg == "--oscquery" or arg.startswith("--oscquery=") for arg in args):
        args = ("--oscquery",) + args
    running = player_peer.start_pathorb(folder, *args)
    running.wait_for_output("oscquery on http://")
    return running


def curl(path, *options):
    """(status, body) of curl's request for path (a URL, or a path on the server)."""
    url = path if path.startswith("http") else BASE + path
    result = subprocess.run(["curl", "-sS", "--max-time", "30", "-o", "-", "-w", "\n%{http_code}"] + list(options)
                            + [url], capture_output=True, text=True, check=True)
    body, _, status = result.stdout.rpartition("\n")
    return int(status), body


def get_json(path):
    status, body = curl(path)
    if status != 200:
        raise AssertionError("GET %s answered %d: %s" % (path, status, body))
    return json.loads(body)


def wait_for_value(path, predicate, timeout=HANG_GUARD):
    """The node's VALUE once predicate(VALUE) holds (values are published each frame)."""
    deadline = time.monotonic() + timeout
    value = None
    while time.monotonic() < deadline:
        value = get_json(path + "?VALUE")["VALUE"]
        if predicate(value):
            return value
        time.sleep(0.02)
    raise TimeoutError("%s never fitted; last %r" % (path, value))


def tcp_listening(port):
    """Whether a socket of this network namespace listens on TCP port (from the kernel's
    tables, without connecting)."""
    for path in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(path) as table:
                next(table)
                for line in table:
                    fields = line.split()
                    if int(fields[1].split(":")[1], 16) == port and fields[3] == "0A":
                        return True
        except FileNotFoundError:
            continue
    return False


class NodePeer:
    """A WebSocket client in node (ws_peer.mjs), its events read on a thread."""

    def __init__(self, url="ws://127.0.0.1:%d/" % QUERY_PORT, origin=None):
        """Opened, or refused: then refused is the status the server answered with."""
        self.process = subprocess.Popen(["node", os.path.join(HERE, "ws_peer.mjs"), url] + ([origin] if origin else []),
                                        cwd=HERE, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.events = queue.Queue()
        self.held = []
        threading.Thread(target=self._read, daemon=True).start()
        self.refused = self.take(lambda event: "open" in event or "refused" in event).get("refused")

    def _read(self):
        for line in self.process.stdout:
            self.events.put(json.loads(line))
        self.events.put({"ended": True})

    def order(self, **order):
        self.process.stdin.write(json.dumps(order) + "\n")
        self.process.stdin.flush()

    def listen(self, path):
        self.order(text=json.dumps({"COMMAND": "LISTEN", "DATA": path}))

    def ignore(self, path):
        self.order(text=json.dumps({"COMMAND": "IGNORE", "DATA": path}))

    def send_osc(self, address, *args):
        self.order(osc=[address] + list(args))

    def take(self, wanted, timeout=HANG_GUARD):
        """The first event for which wanted holds; the others stay held in order."""
        for index, event in enumerate(self.held):
            if wanted(event):
                return self.held.pop(index)
        deadline = time.monotonic() + timeout
        while True:
            try:
                event = self.events.get(timeout=max(deadline - time.monotonic(), 0))
            except queue.Empty:
                raise TimeoutError("nothing wanted arrived; holding %r" % (self.held[-20:],))
            if wanted(event):
                return event
            if "ended" in event:
                raise AssertionError("the client ended; holding %r" % (self.held[-20:],))
            self.held.append(event)

    def take_osc(self, address, timeout=HANG_GUARD):
        """(address, args) of the next OSC message at address."""
        return tuple(self.take(lambda event: "osc" in event and event["osc"][0] == address, timeout)["osc"])

    def ask(self, address, *args):
        """A command over the WebSocket; its done or fail reply as (address, args)."""
        self.send_osc(address, *args)
        event = self.take(lambda event: "osc" in event and event["osc"][0] in ("/pathorb/done", "/pathorb/fail"))
        return tuple(event["osc"])

    def drain(self):
        """Every event held or waiting now."""
        drained, self.held = self.held, []
        while True:
            try:
                drained.append(self.events.get_nowait())
            except queue.Empty:
                return drained

    def close(self):
        if self.process.poll() is None:
            try:
                self.order(close=True)
                self.process.wait(timeout=10)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        self.process.stdin.close()


def raw_connection(timeout=HANG_GUARD):
    sock = socket.create_connection(("127.0.0.1", QUERY_PORT), timeout=timeout)
    return sock


def read_until_closed(sock, timeout=HANG_GUARD):
    """Everything the server sends until it closes the connection."""
    sock.settimeout(timeout)
    data = b""
    while True:
        try:
            chunk = sock.recv(65536)
        except ConnectionResetError:
            return data
        if not chunk:
            return data
        data += chunk


def websocket_handshake(sock, refusal_allowed=False):
    """Upgrades a raw connection to a WebSocket (the key is the example in RFC 6455).
    Gives the status the server answered with (101); another is an error unless
    refusal_allowed."""
    sock.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
    reply = b""
    while b"\r\n\r\n" not in reply:
        chunk = sock.recv(4096)
        if not chunk:
            raise AssertionError("closed during the handshake: %r" % reply)
        reply += chunk
    status = int(reply.split(b" ", 2)[1])
    if status != 101 and not refusal_allowed:
        raise AssertionError("no upgrade: %r" % reply)
    return status
