"""A peer of pathorb's OSC over TCP for the process-level tests: one connection on
loopback (or from another local address), framed with a size before each packet or with
SLIP, and a deframer of its own for what comes back, written independently of the
program's. Messages are built and parsed with the harness's OSC code.
"""
import os
import select
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

# Only keeps a broken run from hanging: nothing waits this long when things work.
HANG_GUARD = 60.0
TCP_PORT = 12350
END, ESC, ESC_END, ESC_ESC = 0xC0, 0xDB, 0xDC, 0xDD


def size_framed(packet):
    return struct.pack(">i", len(packet)) + packet


def slip_framed(packet):
    body = packet.replace(bytes([ESC]), bytes([ESC, ESC_ESC])).replace(bytes([END]), bytes([ESC, ESC_END]))
    return bytes([END]) + body + bytes([END])


def slip_unescaped(body):
    out = bytearray()
    escaped = False
    for byte in body:
        if escaped:
            out.append({ESC_END: END, ESC_ESC: ESC}.get(byte, byte))
            escaped = False
        elif byte == ESC:
            escaped = True
        else:
            out.append(byte)
    return bytes(out)


class TcpPeer:
    def __init__(self, port=TCP_PORT, framing="size", source=None, receive_buffer=None):
        self.framing = framing
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if receive_buffer:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        if source:
            self.sock.bind((source, 0))
        self.sock.connect(("127.0.0.1" if source is None else source, port))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.pending = b""
        self.held = []

    def close(self):
        self.sock.close()

    def frame(self, packet):
        return size_framed(packet) if self.framing == "size" else slip_framed(packet)

    def send(self, address, *args):
        self.sock.sendall(self.frame(harness.osc_message(address, *args)))

    def send_raw(self, data):
        self.sock.sendall(data)

    def _packets(self):
        """The whole packets in what has come so far."""
        packets = []
        while True:
            if self.framing == "size":
                if len(self.pending) < 4:
                    return packets
                size = struct.unpack(">i", self.pending[:4])[0]
                if len(self.pending) < 4 + size:
                    return packets
                packets.append(self.pending[4:4 + size])
                self.pending = self.pending[4 + size:]
            else:
                end = self.pending.find(bytes([END]))
                if end < 0:
                    return packets
                body, self.pending = self.pending[:end], self.pending[end + 1:]
                if body:
                    packets.append(slip_unescaped(body))

    def receive(self, timeout=HANG_GUARD):
        """The next message, or None when the server ended the connection."""
        deadline = time.monotonic() + timeout
        while True:
            if self.held:
                return self.held.pop(0)
            self.held.extend(harness.parse_osc_message(p) for p in self._packets())
            if self.held:
                continue
            ready, _, _ = select.select([self.sock], [], [], max(deadline - time.monotonic(), 0))
            if not ready:
                raise TimeoutError("nothing came; %d bytes pending" % len(self.pending))
            data = self.sock.recv(65536)
            if not data:
                return None
            self.pending += data

    def take(self, wanted):
        """The first message for which wanted holds; those before it are dropped."""
        while True:
            message = self.receive()
            if message is None:
                raise EOFError("the connection ended")
            if wanted(message):
                return message

    def ask(self, address, *args):
        self.send(address, *args)
        return self.take(lambda message: message[0] in ("/pathorb/done", "/pathorb/fail"))

    def status(self):
        self.send("/pathorb/status")
        _, args = self.take(lambda message: message[0] == "/pathorb/status")
        return dict(zip(args[0::2], args[1::2]))
