"""The OSCQuery server's DNS-SD advertisement, as a real Avahi daemon takes it and
avahi-browse sees it: advertised only where the server can be reached, under the next
name when a second instance or another host has the name, and again after the daemon
restarts or once it starts.

Runs under tests/support/isolated --display. The namespace gets three veth pairs, the
far end of one in a namespace of its own with a daemon of its own (another host); each
daemon gets its own D-Bus bus and its own /run (a mount namespace), so that nothing of
the machine's own Avahi or D-Bus is met.
"""
import os
import queue
import select
import subprocess
import tempfile
import threading
import time
import unittest

import query_peer

HANG_GUARD = query_peer.HANG_GUARD
SERVICE_TYPE = "_oscjson._tcp"
# The interfaces the daemon serves (one end of each veth pair) and their addresses. The
# far end of the last is in a namespace of its own, another host on that link.
INTERFACES = {"dnssda0": "10.77.0.1", "dnssdb0": "10.77.1.1", "dnssdc0": "10.77.2.1"}
OTHER_HOST = ("dnssdc1", "10.77.2.2")
# A second instance's ports, beside the defaults the first takes.
SECOND_COMMAND_PORT = 12355
SECOND_QUERY_PORT = 12357

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>{address}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
"""

# IPv4 alone, the host's IPv6 link-local addresses kept out of the IPv4 records, so that
# a service resolves to the IPv4 address it is reached at.
AVAHI_CONFIG = """[server]
host-name={host_name}
use-ipv4=yes
use-ipv6=no
allow-interfaces={interfaces}
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
publish-aaaa-on-ipv4=no
"""


def run(*command):
    subprocess.run(command, check=True)


other_host = None


def enter_other_host():
    """The command prefix that runs a program in the other host's network namespace."""
    return ["nsenter", "--net=/proc/%d/ns/net" % other_host.pid]


def setUpModule():
    global other_host
    # Holds the other host's namespace open; it says so once in there.
    other_host = subprocess.Popen(["unshare", "--net", "sh", "-c", "echo in; exec sleep infinity"],
                                  stdout=subprocess.PIPE, text=True)
    if not other_host.stdout.readline():
        raise RuntimeError("the other host's namespace was not made")
    for name, address in INTERFACES.items():
        peer = name[:-1] + "1"
        run("ip", "link", "add", name, "type", "veth", "peer", "name", peer)
        run("ip", "addr", "add", address + "/24", "dev", name)
        run("ip", "link", "set", name, "up")
        if peer == OTHER_HOST[0]:
            run("ip", "link", "set", peer, "netns", str(other_host.pid))
            run(*enter_other_host(), "ip", "addr", "add", OTHER_HOST[1] + "/24", "dev", peer)
            run(*enter_other_host(), "ip", "link", "set", peer, "up")
        else:
            run("ip", "link", "set", peer, "up")


def tearDownModule():
    stop(other_host)
    other_host.stdout.close()


def first_line(stream):
    """The first line of a process's output (stderr, which is not buffered), or "" when
    it ends first."""
    ready, _, _ = select.select([stream], [], [], HANG_GUARD)
    if not ready:
        raise TimeoutError("no line came")
    return stream.readline()


def stop(process):
    """Ends a process the test started, by its PID."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class PrivateAvahi:
    """A D-Bus system bus and an Avahi daemon on it, both the test's own, serving
    interfaces under host_name; with enter (a command prefix), in another namespace."""

    def __init__(self, folder, interfaces=tuple(INTERFACES), host_name="pathorb-test", enter=()):
        self.bus_address = "unix:path=" + os.path.join(folder, host_name + ".bus")
        self.bus_config = os.path.join(folder, host_name + ".bus.conf")
        self.avahi_config = os.path.join(folder, host_name + ".avahi-daemon.conf")
        with open(self.bus_config, "w") as config:
            config.write(BUS_CONFIG.format(address=self.bus_address))
        with open(self.avahi_config, "w") as config:
            config.write(AVAHI_CONFIG.format(interfaces=",".join(interfaces), host_name=host_name))
        self.env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.bus_address)
        self.enter = list(enter)
        self.bus = None
        self.daemon = None

    def start_bus(self):
        self.bus = subprocess.Popen(self.enter + ["dbus-daemon", "--nofork", "--config-file=" + self.bus_config,
                                     "--address=" + self.bus_address, "--print-address=1"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        # The address is printed once the bus takes connections.
        if not self.bus.stdout.readline():
            raise RuntimeError("dbus-daemon ended at start")

    def start_daemon(self):
        """avahi-daemon, once it holds its name on the bus. Its /run is a tmpfs of its own
        (for the PID file), so it meets no other daemon's."""
        self.daemon = subprocess.Popen(
            self.enter + ["unshare", "--mount", "sh", "-c", 'mount -t tmpfs tmpfs /run && exec avahi-daemon -f "$0" '
             "--no-drop-root --no-chroot --no-rlimits", self.avahi_config],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait_for_name(True)

    def stop_daemon(self):
        stop(self.daemon)
        self.wait_for_name(False)

    def has_name(self):
        reply = subprocess.run(["dbus-send", "--system", "--print-reply=literal", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                "string:org.freedesktop.Avahi"], env=self.env, capture_output=True, text=True,
                               check=True)
        return reply.stdout.split()[-1] == "true"

    def wait_for_name(self, held):
        deadline = time.monotonic() + HANG_GUARD
        while self.has_name() != held:
            if held and self.daemon.poll() is not None:
                raise RuntimeError("avahi-daemon ended (exit %s) before taking its name" % self.daemon.returncode)
            if time.monotonic() > deadline:
                raise TimeoutError("org.freedesktop.Avahi never %s" % ("appeared" if held else "went"))
            time.sleep(0.02)

    def close(self):
        if self.daemon:
            stop(self.daemon)
        if self.bus:
            stop(self.bus)
            self.bus.stdout.close()


def unescape(label):
    """A name as avahi-browse -p prints it, with \\DDD for bytes outside letters and digits."""
    out = bytearray()
    index = 0
    raw = label.encode()
    while index < len(raw):
        if raw[index:index + 1] == b"\\" and raw[index + 1:index + 4].isdigit():
            out.append(int(raw[index + 1:index + 4]))
            index += 4
        else:
            out.append(raw[index])
            index += 1
    return out.decode()


class Browser:
    """avahi-browse -rp for _oscjson._tcp, running: the services resolved, by (interface,
    name), as (address, port), kept up to date from its lines."""

    def __init__(self, env):
        self.process = subprocess.Popen(["avahi-browse", "-rp", "--no-db-lookup", SERVICE_TYPE], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.lines = queue.Queue()
        self.resolved = {}
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def _take(self, line):
        fields = line.split(";")
        if fields[0] == "=" and fields[2] == "IPv4":
            self.resolved[(fields[1], unescape(fields[3]))] = (fields[7], int(fields[8]))
        elif fields[0] == "-":
            self.resolved.pop((fields[1], unescape(fields[3])), None)

    def wait_until(self, condition, what):
        """The resolved services once condition(resolved) holds."""
        deadline = time.monotonic() + HANG_GUARD
        while not condition(self.resolved):
            try:
                line = self.lines.get(timeout=max(deadline - time.monotonic(), 0))
            except queue.Empty:
                raise TimeoutError("never %s; resolved %r" % (what, self.resolved))
            if line is None:
                raise AssertionError("avahi-browse ended; resolved %r" % (self.resolved,))
            self._take(line)
        return dict(self.resolved)

    def wait_for(self, name, interfaces=tuple(INTERFACES)):
        """{interface: (address, port)} of name once resolved on each of interfaces."""
        found = self.wait_until(lambda resolved: all((interface, name) in resolved for interface in interfaces),
                                "resolved %r on %s" % (name, ", ".join(interfaces)))
        return {interface: where for (interface, found_name), where in found.items() if found_name == name}

    def wait_for_gone(self, name):
        self.wait_until(lambda resolved: all(found_name != name for _, found_name in resolved),
                        "saw %r withdrawn" % name)

    def close(self):
        stop(self.process)
        self.process.stdout.close()


class Advertisement(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="dnssd-")
        self.addCleanup(self.folder.cleanup)
        self.avahi = PrivateAvahi(self.folder.name)
        self.addCleanup(self.avahi.close)
        self.avahi.start_bus()
        os.environ["DBUS_SYSTEM_BUS_ADDRESS"] = self.avahi.bus_address
        self.addCleanup(os.environ.pop, "DBUS_SYSTEM_BUS_ADDRESS")
        self.markers = 0

    def start_pathorb(self, *args):
        pathorb = query_peer.start_pathorb(self.folder.name, *args)
        self.addCleanup(pathorb.stop)
        return pathorb

    def browse(self):
        browser = Browser(self.avahi.env)
        self.addCleanup(browser.close)
        return browser

    def mark(self, browser):
        """Publishes a marker service, and waits for it on every interface: whatever was
        committed before it has been seen by then."""
        self.markers += 1
        name = "marker %d" % self.markers
        marker = subprocess.Popen(["avahi-publish", "-s", name, SERVICE_TYPE, "9"], env=self.avahi.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop, marker)
        browser.wait_for(name)

    def test_only_an_address_that_can_be_reached_is_advertised(self):
        self.avahi.start_daemon()
        browser = self.browse()
        # The default listen address is loopback: not advertised, and said so once.
        loopback = self.start_pathorb()
        loopback.wait_for_output("pathorb: oscquery: not advertised over DNS-SD (listening on 127.0.0.1 only, "
                                 "which no other machine reaches)\n", stream="stderr")
        self.mark(browser)
        self.assertEqual([key for key in browser.resolved if not key[1].startswith("marker")], [])
        self.assertEqual(loopback.stderr().count("DNS-SD"), 1)
        loopback.stop()
        cases = [
            # One address: on its interface alone, which names that address.
            (("--listen", "10.77.1.1"), {"dnssdb0": ("10.77.1.1", query_peer.QUERY_PORT)}),
            # Every address: on every interface.
            (("--listen", "0.0.0.0"), {name: (address, query_peer.QUERY_PORT) for name, address in INTERFACES.items()}),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                pathorb = query_peer.start_pathorb(self.folder.name, *args)
                try:
                    self.assertEqual(browser.wait_for("pathorb", tuple(expected)), expected)
                    self.mark(browser)
                    self.assertEqual({interface: where for (interface, name), where in browser.resolved.items()
                                      if name == "pathorb"}, expected)
                    self.assertNotIn("DNS-SD", pathorb.stderr())
                    # A discovery client reaches the server where the advertisement says.
                    for address, port in expected.values():
                        self.assertEqual(query_peer.curl("http://%s:%d/?HOST_INFO" % (address, port))[0], 200)
                finally:
                    pathorb.stop()
                browser.wait_for_gone("pathorb")

    def test_a_second_instance_takes_the_next_name(self):
        self.avahi.start_daemon()
        browser = self.browse()
        self.start_pathorb("--listen", "0.0.0.0")
        browser.wait_for("pathorb")
        second = self.start_pathorb("--listen", "0.0.0.0", "--port", str(SECOND_COMMAND_PORT),
                                    "--oscquery", str(SECOND_QUERY_PORT))
        self.assertEqual(set(browser.wait_for("pathorb #2").values()), {(address, SECOND_QUERY_PORT)
                                                                        for address in INTERFACES.values()})
        self.assertEqual(set(browser.resolved[(interface, "pathorb")][1] for interface in INTERFACES),
                         {query_peer.QUERY_PORT})
        self.assertNotIn("DNS-SD", second.stderr())

    def test_a_name_taken_by_another_host_gives_way_to_the_next(self):
        other = PrivateAvahi(self.folder.name, (OTHER_HOST[0],), "pathorb-other", enter_other_host())
        self.addCleanup(other.close)
        other.start_bus()
        other.start_daemon()
        publisher = subprocess.Popen(["avahi-publish", "-s", "pathorb", SERVICE_TYPE, "9"], env=other.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.addCleanup(publisher.stderr.close)
        self.addCleanup(stop, publisher)
        self.assertEqual(first_line(publisher.stderr), "Established under name 'pathorb'\n")
        self.avahi.start_daemon()
        browser = self.browse()
        self.assertEqual(browser.wait_for("pathorb", ("dnssdc0",)), {"dnssdc0": (OTHER_HOST[1], 9)})
        # Probing on that link finds the name taken.
        pathorb = self.start_pathorb("--listen", INTERFACES["dnssdc0"])
        self.assertEqual(browser.wait_for("pathorb #2", ("dnssdc0",)),
                         {"dnssdc0": (INTERFACES["dnssdc0"], query_peer.QUERY_PORT)})
        self.assertEqual(browser.resolved[("dnssdc0", "pathorb")], (OTHER_HOST[1], 9))
        self.assertNotIn("DNS-SD", pathorb.stderr())

    def test_the_service_is_advertised_again_after_the_daemon_restarts(self):
        self.avahi.start_daemon()
        browser = self.browse()
        self.start_pathorb("--listen", "0.0.0.0")
        browser.wait_for("pathorb")
        browser.close()
        self.avahi.stop_daemon()
        self.avahi.start_daemon()
        self.assertEqual(set(self.browse().wait_for("pathorb").values()),
                         {(address, query_peer.QUERY_PORT) for address in INTERFACES.values()})

    def test_a_daemon_started_later_is_given_the_service(self):
        pathorb = self.start_pathorb("--listen", "0.0.0.0")
        pathorb.wait_for_output("pathorb: oscquery: not advertised over DNS-SD (the Avahi daemon is not running; "
                                "advertised once it starts)\n", stream="stderr")
        self.avahi.start_daemon()
        self.browse().wait_for("pathorb")


if __name__ == "__main__":
    unittest.main(verbosity=2)
