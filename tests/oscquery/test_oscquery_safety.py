"""What the OSCQuery server lets others do: web pages from other origins get no
WebSocket and cannot read its answers, a WebSocket client is a remote sender (the files
it names stay in the working directory, no line of a file is quoted to it) unless the
user says otherwise, and idle WebSocket clients neither lock HTTP out nor stay forever.

Runs under tests/support/isolated --display.
"""
import socket
import subprocess
import time
import unittest

import query_peer
from query_peer import harness, player_peer

ROWS = 50
OWN_ORIGIN = "http://127.0.0.1:%d" % query_peer.QUERY_PORT
ELSEWHERE = "http://elsewhere.example"
ALLOWED = "http://page.example:8080"
BAD_LINE = "1,2,three\n"
ALLOW_HEADER = "access-control-allow-origin"


def headers_of(path, origin=None):
    """The response headers of a GET of path (names lowercased), sent with that Origin."""
    options = ["-H", "Origin: " + origin] if origin else []
    result = subprocess.run(["curl", "-sS", "--max-time", "30", "-D", "-", "-o", "/dev/null"] + options
                            + [query_peer.BASE + path], capture_output=True, text=True, check=True)
    headers = {}
    for line in result.stdout.splitlines()[1:]:
        name, _, value = line.partition(":")
        if value:
            headers[name.strip().lower()] = value.strip()
    return headers


class Folder:
    def setUp(self):
        self.folder = harness.temp_folder(self, {"path.csv": player_peer.path_text(ROWS), "bad.csv": BAD_LINE})

    def start(self, *args):
        pathorb = query_peer.start_pathorb(self.folder.name, *args)
        self.addCleanup(pathorb.stop)
        return pathorb

    def client(self, origin=None):
        client = query_peer.NodePeer(origin=origin)
        self.addCleanup(client.close)
        return client


class Origins(Folder, unittest.TestCase):
    def test_only_allowed_origins_get_a_websocket_and_read_answers(self):
        self.start("--oscquery-origin", ALLOWED, "path.csv")
        # Programs send no Origin; the server's own page and the pages allowed do.
        for origin in (None, OWN_ORIGIN, "http://localhost:%d" % query_peer.QUERY_PORT, ALLOWED):
            client = self.client(origin)
            self.assertIsNone(client.refused, origin)
            self.assertEqual(client.ask("/pathorb/seek", 4), ("/pathorb/done", ["seek", 4]), origin)
        for origin in (ELSEWHERE, "null", ALLOWED + "0", "http://127.0.0.1:8000"):
            self.assertEqual(self.client(origin).refused, 403, origin)
        # HTTP: the answer names the origin only for a page allowed to read it.
        self.assertEqual(headers_of("/pathorb/row", ALLOWED).get(ALLOW_HEADER), ALLOWED)
        self.assertEqual(headers_of("/pathorb/row", OWN_ORIGIN).get(ALLOW_HEADER), OWN_ORIGIN)
        for origin in (ELSEWHERE, None):
            self.assertNotIn(ALLOW_HEADER, headers_of("/pathorb/row", origin), origin)

    def test_a_name_rebound_to_this_machine_is_refused(self):
        """A page whose name a DNS server points at 127.0.0.1 sends its own name as the
        Host, and no Origin for a GET: it reads nothing, nor opens a WebSocket."""
        self.start("--oscquery-origin", ALLOWED, "path.csv")
        port = query_peer.QUERY_PORT
        for host in ("elsewhere.example:%d" % port, "elsewhere.example", "127.0.0.1.elsewhere.example"):
            with self.subTest(host=host):
                self.assertEqual(query_peer.curl("/pathorb/row?VALUE", "-H", "Host: " + host)[0], 403)
        names = ["127.0.0.1:%d" % port, "localhost:%d" % port, "LocalHost.", "[::1]:%d" % port, "page.example:%d" % port,
                 "%s.local:%d" % (socket.gethostname(), port)]
        for host in names:
            with self.subTest(host=host):
                self.assertEqual(query_peer.curl("/pathorb/row?VALUE", "-H", "Host: " + host)[0], 200)

    def test_any_origin_when_the_user_says_so(self):
        self.start("--oscquery-origin", "*")
        for origin in (ELSEWHERE, "null"):
            self.assertIsNone(self.client(origin).refused, origin)
            self.assertEqual(headers_of("/", origin).get(ALLOW_HEADER), origin)


class RemoteSenders(Folder, unittest.TestCase):
    def test_a_websocket_client_is_confined_and_told_no_line(self):
        self.start()
        client = self.client()
        peer = player_peer.Peer()
        self.addCleanup(peer.close)
        refused = "absolute paths are refused from WebSocket clients"
        self.assertEqual(client.ask("/pathorb/load", "/etc/passwd"), ("/pathorb/fail", ["load", refused]))
        self.assertEqual(client.ask("/pathorb/path/load", "a", "../path.csv"),
                         ("/pathorb/fail", ["path/load", "\"..\" is refused from WebSocket clients"]))
        self.assertEqual(client.ask("/pathorb/record/start", "/tmp/frames")[1][1],
                         "absolute paths are refused from WebSocket clients")
        # The file's line goes to the peer on loopback, not to the WebSocket client.
        told_client = client.ask("/pathorb/load", "bad.csv")
        told_peer = peer.ask("/pathorb/load", "bad.csv")
        self.assertEqual(told_client[0], "/pathorb/fail")
        self.assertEqual(told_client[1][1], "bad.csv: line 1")
        self.assertIn("three", told_peer[1][1])
        # A UDP peer on loopback is not confined.
        self.assertEqual(peer.ask("/pathorb/load", self.folder.name + "/path.csv")[1][:2], ["load", ROWS])
        self.assertEqual(client.ask("/pathorb/load", "path.csv")[1][:2], ["load", ROWS])

    def test_local_clients_when_the_user_says_so(self):
        self.start("--oscquery-local-clients")
        client = self.client()
        self.assertEqual(client.ask("/pathorb/load", self.folder.name + "/path.csv")[1][:2], ["load", ROWS])
        self.assertIn("three", client.ask("/pathorb/load", "bad.csv")[1][1])


class IdleClients(Folder, unittest.TestCase):
    def test_websockets_that_hold_every_connection_leave_room_for_http(self):
        self.start("path.csv")
        statuses = []
        for _ in range(300):
            sock = query_peer.raw_connection()
            self.addCleanup(sock.close)
            try:
                statuses.append(query_peer.websocket_handshake(sock, refusal_allowed=True))
            except (AssertionError, ConnectionResetError):
                statuses.append(None)  # closed at once: every connection taken
        self.assertIn(101, statuses)
        self.assertIn(503, statuses)
        self.assertEqual(query_peer.get_json("/pathorb/rows?VALUE"), {"VALUE": [ROWS]})

    def test_a_client_that_answers_no_ping_is_closed_and_one_that_does_stays(self):
        self.start("path.csv")
        answering = self.client()  # node's ws answers pings by itself
        silent = query_peer.raw_connection()
        self.addCleanup(silent.close)
        query_peer.websocket_handshake(silent)
        started = time.monotonic()
        # The server pings it, waits, and closes it: a ping frame, then a close or nothing.
        answer = query_peer.read_until_closed(silent, timeout=query_peer.HANG_GUARD)
        self.assertLess(time.monotonic() - started, query_peer.HANG_GUARD)
        self.assertEqual(answer[0], 0x89, answer[:16])
        # The one that answered its pings, silent as long, is still served.
        self.assertEqual(answering.ask("/pathorb/seek", 2), ("/pathorb/done", ["seek", 2]))
        self.assertFalse([event for event in answering.drain() if "closed" in event])


if __name__ == "__main__":
    unittest.main(verbosity=2)
