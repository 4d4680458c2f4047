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

from geometry import COMMAND_PORT, LISTENING_LINE, REPLY_PORT  # noqa: F401  (used by the tests through here)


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


def done_reply(address):
    """The Done reply to a file command from address, as the protocol has it, built
    independently of the programs."""
    return osc_bundle(osc_message(address, "Done"))


def parse_osc_message(data):
    """(address, [args]) of a bare message (i, f, s and t arguments); raises ValueError on
    anything else."""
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
        elif tag == "t":  # NTP's 64-bit count
            args.append(struct.unpack_from(">Q", data, offset)[0])
            offset += 8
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


# Local addresses of a socket that takes datagrams sent to 127.0.0.1, as the kernel's
# tables write them (the address's bytes in host order, in hex): 127.0.0.1 and 0.0.0.0,
# and for a dual-stack socket :: and ::ffff:127.0.0.1.
_LOOPBACK_ADDRESSES = {
    "/proc/net/udp": ("0100007F", "00000000"),
    "/proc/net/udp6": ("00000000000000000000000000000000", "0000000000000000FFFF00000100007F"),
}


def port_bound(port):
    """Whether some socket of this network namespace is bound to UDP port on 127.0.0.1
    (or on every address). Reads the kernel's tables, so it never takes the port itself:
    a probe that bound the port would make the program it waits for fail to bind it."""
    for path, addresses in _LOOPBACK_ADDRESSES.items():
        try:
            with open(path) as table:
                next(table)
                for line in table:
                    address, hex_port = line.split()[1].split(":")
                    if int(hex_port, 16) == port and address in addresses:
                        return True
        except FileNotFoundError:
            # A kernel without IPv6 has no udp6 table.
            continue
    return False


def next_datagram(sock, timeout=30.0):
    """The next datagram to arrive on sock; fails after timeout seconds without one."""
    ready, _, _ = select.select([sock], [], [], timeout)
    if not ready:
        raise AssertionError("no datagram arrived within %.0f s" % timeout)
    return sock.recv(65536)


def next_message(sock, timeout=30.0):
    """(address, [args]) of the next datagram on sock, which must be a one-message bundle
    as the programs send."""
    return parse_single_message_bundle(next_datagram(sock, timeout))


def pending_datagrams(sock):
    """What has arrived on sock and not been read yet, without waiting. A datagram sent
    over loopback is queued at its socket before the sender's sendto returns."""
    received = []
    while select.select([sock], [], [], 0)[0]:
        received.append(sock.recv(65536))
    return received


def socket_queue(port):
    """(bytes waiting, datagrams dropped) of the socket bound to 127.0.0.1:port, from
    /proc/net/udp; None when no such socket exists."""
    local = "0100007F:%04X" % port
    with open("/proc/net/udp") as table:
        next(table)
        for line in table:
            fields = line.split()
            if fields[1] == local:
                return int(fields[4].split(":")[1], 16), int(fields[-1])
    return None


def wait_until_socket_drained(port, timeout=60.0):
    """Waits until the program listening on port has taken every datagram waiting there
    (or no longer listens)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        queue = socket_queue(port)
        if queue is None or queue[0] == 0:
            return
        time.sleep(0.001)
    raise TimeoutError("port %d never drained" % port)


def wait_for_port(port, timeout=30.0, process=None):
    """Waits until some program has bound UDP port on 127.0.0.1. With process (a Running
    or a Popen), gives up at once when that process has ended."""
    deadline = time.monotonic() + timeout
    while not port_bound(port):
        popen = getattr(process, "process", process)
        if popen is not None and popen.poll() is not None:
            raise RuntimeError("the process ended (exit %s) before port %d was bound" % (popen.returncode, port))
        if time.monotonic() > deadline:
            raise TimeoutError("nothing listens on port %d" % port)
        time.sleep(0.02)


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

    def wait_for_output(self, text, timeout=30.0, stream="stdout"):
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

    def wait(self, timeout=30.0):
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


def _root_window():
    info = subprocess.run(["xwininfo", "-root"], check=True, capture_output=True, text=True).stdout
    return int(info.split("Window id:")[1].split()[0], 16)


def window_under_pointer():
    """The id of the top-level window under the pointer, or None over the bare screen."""
    shell = subprocess.run(["xdotool", "getmouselocation", "--shell"], check=True, capture_output=True,
                           text=True).stdout
    window = int(dict(line.split("=", 1) for line in shell.split())["WINDOW"])
    return None if window == _root_window() else window


def press_keys(x, y, *keys, timeout=30.0):
    """Moves the pointer to screen (x, y), which gives the window there the keyboard focus
    on a screen without a window manager, waits until a window is mapped there (a key
    typed over the bare screen is lost), and types keys (xdotool key names)."""
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)
    deadline = time.monotonic() + timeout
    while window_under_pointer() is None:
        if time.monotonic() > deadline:
            raise TimeoutError("no window at (%d, %d) to type %s into" % (x, y, " ".join(keys)))
        time.sleep(0.05)
    for key in keys:
        subprocess.run(["xdotool", "key", key], check=True)


def wait_for_screen(condition, what, timeout=30.0, interval=0.1):
    """The first screenshot for which condition(shot) holds; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        shot = Screenshot()
        if condition(shot):
            return shot
        if time.monotonic() > deadline:
            raise AssertionError("the screen never showed " + what)
        time.sleep(interval)


def temp_folder(test, files=None):
    """A folder of the test's own under the system's temporary folder, removed when test
    ends, holding files (name: text, written as given, line ends and all). Gives the
    TemporaryDirectory: its name is the folder."""
    folder = tempfile.TemporaryDirectory()
    test.addCleanup(folder.cleanup)
    for name, text in (files or {}).items():
        write_text(folder.name, name, text)
    return folder


def write_text(folder, name, text):
    """Writes text to folder/name as given, CR LF and all, replacing what was there."""
    with open(os.path.join(folder, name), "w", newline="") as f:
        f.write(text)
