"""Shared pieces of the process-level tests: the programs, OSC bytes, UDP sockets on
loopback and screenshots of the (private) X screen.

Tests run inside tests/support/isolated, so the fixed ports are theirs alone.
"""
import atexit
import os
import select
import socket
import struct
import subprocess
import tempfile
import time

COMMAND_PORT = 12345
REPLY_PORT = 12346


def program(name):
    """Path of a built program: BIN_DIR is set by ctest."""
    return os.path.join(os.environ["BIN_DIR"], name)


# ---- OSC bytes, written independently of the programs' own encoder ----

def osc_string(text):
    data = text.encode() + b"\0"
    return data + b"\0" * (-len(data) % 4)


def osc_message(address, *args):
    """A bare OSC message. int -> i, float -> f, str -> s; (tag, bytes) passes raw."""
    tags = ","
    payload = b""
    for arg in args:
        if isinstance(arg, tuple):
            tags += arg[0]
            payload += arg[1]
        elif isinstance(arg, bool):
            raise TypeError("no OSC type for bool")
        elif isinstance(arg, int):
            tags += "i"
            payload += struct.pack(">i", arg)
        elif isinstance(arg, float):
            tags += "f"
            payload += struct.pack(">f", arg)
        else:
            tags += "s"
            payload += osc_string(arg)
    return osc_string(address) + osc_string(tags) + payload


def osc_bundle(*elements, time_tag=1):
    data = b"#bundle\0" + struct.pack(">Q", time_tag)
    for element in elements:
        data += struct.pack(">i", len(element)) + element
    return data


def parse_osc_message(data):
    """(address, [args]) of a bare message; raises ValueError on anything else."""
    def read_string(offset):
        end = data.index(b"\0", offset)
        text = data[offset:end].decode()
        return text, (end + 4) & ~3

    address, offset = read_string(0)
    tags, offset = read_string(offset)
    if not tags.startswith(","):
        raise ValueError("no type tags")
    args = []
    for tag in tags[1:]:
        if tag == "i":
            args.append(struct.unpack_from(">i", data, offset)[0])
            offset += 4
        elif tag == "f":
            args.append(struct.unpack_from(">f", data, offset)[0])
            offset += 4
        elif tag == "s":
            text, offset = read_string(offset)
            args.append(text)
        else:
            raise ValueError("unexpected tag " + tag)
    if offset != len(data):
        raise ValueError("trailing bytes")
    return address, args


def parse_single_message_bundle(data):
    """(address, [args]) of a bundle holding exactly one message, as the programs send."""
    if data[:8] != b"#bundle\0" or struct.unpack_from(">Q", data, 8)[0] != 1:
        raise ValueError("not a bundle with time tag 1")
    size = struct.unpack_from(">i", data, 16)[0]
    if 20 + size != len(data):
        raise ValueError("bundle holds more or less than one element")
    return parse_osc_message(data[20:])


# ---- UDP on loopback ----

def udp_listener(port):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", port))
    return sock


def send_datagram(data, port=COMMAND_PORT):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        sock.sendto(data, ("127.0.0.1", port))


def receive_datagrams(sock, timeout):
    """Every datagram that arrives on sock within timeout seconds."""
    received = []
    deadline = time.monotonic() + timeout
    while True:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            return received
        ready, _, _ = select.select([sock], [], [], remaining)
        if ready:
            received.append(sock.recv(65536))


def next_message(sock, timeout):
    """(address, [args]) of the next datagram on sock, which must be a one-message bundle
    as the programs send; fails when nothing arrives within timeout seconds."""
    ready, _, _ = select.select([sock], [], [], timeout)
    if not ready:
        raise AssertionError("no datagram arrived within %g s" % timeout)
    return parse_single_message_bundle(sock.recv(65536))


def port_is_bound(port):
    """Whether some socket is bound to UDP port on 127.0.0.1 or the wildcard address, as
    the kernel lists them: looking must never take the port from the program that is
    about to bind it."""
    wanted = {"0100007F:%04X" % port, "00000000:%04X" % port}
    with open("/proc/net/udp") as table:
        next(table)
        return any(line.split()[1] in wanted for line in table)


def wait_for_port(port, timeout=10.0):
    """Waits until some program has bound UDP port on 127.0.0.1."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if port_is_bound(port):
            return
        time.sleep(0.02)
    raise TimeoutError("nothing listens on port %d" % port)


# ---- processes ----

class Running:
    """A started program whose standard streams are files, stopped by stop() or at exit
    of the with-block (by its PID only)."""

    def __init__(self, args, cwd=None, stdin=subprocess.DEVNULL, env=None):
        self.out_path = _temp_path("stdout")
        self.err_path = _temp_path("stderr")
        self._out = open(self.out_path, "wb")
        self._err = open(self.err_path, "wb")
        self.process = subprocess.Popen(args, cwd=cwd, stdin=stdin, stdout=self._out, stderr=self._err, env=env)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stdout(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode(errors="replace")

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode(errors="replace")

    def wait_for_output(self, text, timeout=10.0, stream="stdout"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if text in (self.stdout() if stream == "stdout" else self.stderr()):
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.02)
        raise TimeoutError("%r not seen on %s; it holds %r" % (text, stream, self.stdout() if stream == "stdout" else self.stderr()))

    def alive(self):
        return self.process.poll() is None

    def wait(self, timeout=10.0):
        return self.process.wait(timeout=timeout)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._out.close()
        self._err.close()


_temp_paths = []


def _temp_path(kind):
    handle, path = tempfile.mkstemp(prefix="harness-" + kind + "-")
    os.close(handle)
    _temp_paths.append(path)
    return path


@atexit.register
def _remove_temp_paths():
    for path in _temp_paths:
        try:
            os.remove(path)
        except OSError:
            pass


# ---- the X screen ----

class Screenshot:
    """The whole X screen as RGB pixels; pixel(x, y) in screen coordinates."""

    def __init__(self):
        ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                             check=True, capture_output=True).stdout
        # P6 header: magic, width, height, maxval, each followed by white space.
        fields = []
        offset = 0
        while len(fields) < 4:
            while ppm[offset:offset + 1].isspace():
                offset += 1
            start = offset
            while not ppm[offset:offset + 1].isspace():
                offset += 1
            fields.append(ppm[start:offset])
        offset += 1
        self.width = int(fields[1])
        self.height = int(fields[2])
        self.pixels = ppm[offset:]

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def save(self, path):
        header = b"P6\n%d %d\n255\n" % (self.width, self.height)
        subprocess.run(["convert", "ppm:-", path], input=header + self.pixels, check=True)


class WindowPicture:
    """One window's area of a fresh screenshot; pixel(x, y) in window pixels."""

    def __init__(self, x, y, width, height):
        self.shot = Screenshot()
        self.x, self.y, self.width, self.height = x, y, width, height

    def pixel(self, x, y):
        return self.shot.pixel(self.x + x, self.y + y)

    def pixels_of(self, colour):
        return {(x, y) for y in range(self.height) for x in range(self.width) if self.pixel(x, y) == colour}

    def pixels_not(self, colour):
        return {(x, y) for y in range(self.height) for x in range(self.width) if self.pixel(x, y) != colour}


def press_keys(x, y, *keys):
    """Moves the pointer to screen (x, y), which gives that window the keyboard focus on
    a screen without a window manager, and types keys (xdotool key names)."""
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)
    for key in keys:
        subprocess.run(["xdotool", "key", key], check=True)
