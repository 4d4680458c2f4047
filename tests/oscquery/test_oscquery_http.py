"""The OSCQuery server's HTTP side, seen with curl and raw sockets: the tree against the
proposal's fields and against /pathorb/namespace, live values, attribute queries and
HOST_INFO, off by default, and the refusal of bad requests without stalling the frames.

Runs under tests/support/isolated --display.
"""
import json
import os
import socket
import time
import unittest

import query_peer
from query_peer import harness, player_peer

ROWS = 120
ACCESS_VALUES = (1, 2, 3)


def nodes_of(tree):
    """Every node of the tree, depth first."""
    yield tree
    for child in tree.get("CONTENTS", {}).values():
        yield from nodes_of(child)


def alternatives_of(tags):
    """",s|,si" -> ["s", "si"]: the type tag strings a command accepts, without commas; a
    trailing "*" (any number of numbers more) is left out, as TYPE leaves it out."""
    return [alternative[1:].rstrip("*") for alternative in tags.split("|")]


def type_fits_tags(osc_type, tags):
    """Whether an OSCQuery TYPE describes the tags /pathorb/namespace gives: one letter an
    argument of the longest form, f where every number type is taken, T where true and
    false are, s where a string is, b where a blob is."""
    forms = alternatives_of(tags)
    longest = max(len(form) for form in forms)
    if len(osc_type) != longest:
        return False
    for position, letter in enumerate(osc_type):
        taken = {form[position] for form in forms if len(form) > position}
        wanted = {"f": {"i", "f", "h", "d"}, "T": {"T", "F", "i", "f"}, "s": {"s"}, "b": {"b"}}[letter]
        if not wanted <= taken or (letter == "f" and "T" in taken):
            return False
    return True


class Folder:
    def setUp(self):
        self.folder = harness.temp_folder(self, {"path.csv": player_peer.path_text(ROWS)})


class OffByDefault(Folder, unittest.TestCase):
    def test_without_the_option_nothing_listens_on_tcp(self):
        pathorb = player_peer.start_pathorb(self.folder.name)
        self.addCleanup(pathorb.stop)
        peer = player_peer.Peer()
        self.addCleanup(peer.close)
        self.assertEqual(peer.ask("/pathorb/load", "path.csv")[0], "/pathorb/done")
        self.assertFalse(query_peer.tcp_listening(query_peer.QUERY_PORT))
        self.assertNotIn("oscquery", pathorb.stdout() + pathorb.stderr())

    def test_a_port_taken_ends_the_program_with_a_reason(self):
        holder = socket.socket()
        holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        holder.bind(("127.0.0.1", query_peer.QUERY_PORT))
        holder.listen()
        self.addCleanup(holder.close)
        running = harness.Running([harness.program("pathorb"), "--oscquery"], cwd=self.folder.name)
        self.addCleanup(running.stop)
        self.assertEqual(running.wait(timeout=30), 1)
        self.assertIn("oscquery: cannot listen on TCP port %d" % query_peer.QUERY_PORT, running.stderr())

    def test_the_port_may_be_chosen(self):
        for args in (("--oscquery", "12400", "path.csv"), ("--oscquery=12400", "path.csv")):
            pathorb = harness.Running([harness.program("pathorb")] + list(args), cwd=self.folder.name)
            try:
                pathorb.wait_for_output("oscquery on http://127.0.0.1:12400/")
                rows = query_peer.get_json("http://127.0.0.1:12400/pathorb/rows?VALUE")
                self.assertEqual(rows, {"VALUE": [ROWS]})
            finally:
                pathorb.stop()


class Served(Folder, unittest.TestCase):
    def setUp(self):
        super().setUp()
        self.pathorb = query_peer.start_pathorb(self.folder.name)
        self.addCleanup(self.pathorb.stop)
        self.peer = player_peer.Peer()
        self.addCleanup(self.peer.close)
        self.assertEqual(self.peer.ask("/pathorb/load", "path.csv")[0], "/pathorb/done")

    def namespace(self):
        """/pathorb/namespace's entries over UDP: {address: (tags, description)}."""
        self.peer.send("/pathorb/namespace")
        entries = {}
        while True:
            address, args = self.peer.take(lambda m: m[0] in ("/pathorb/namespace", "/pathorb/done"))
            if address == "/pathorb/done":
                self.assertEqual(args, ["namespace", len(entries)])
                return entries
            entries[args[0]] = (args[1], args[2])

    def test_the_tree_has_the_proposals_fields_and_every_command(self):
        tree = query_peer.get_json("/")
        self.assertEqual(tree["FULL_PATH"], "/")
        by_path = {}
        for node in nodes_of(tree):
            self.assertIn("FULL_PATH", node)
            by_path[node["FULL_PATH"]] = node
            for name, child in node.get("CONTENTS", {}).items():
                self.assertEqual(child["FULL_PATH"], node["FULL_PATH"].rstrip("/") + "/" + name)
            if "CONTENTS" not in node:
                self.assertIn(node["ACCESS"], ACCESS_VALUES, node)
                self.assertIsInstance(node["DESCRIPTION"], str)
            if "VALUE" in node:
                self.assertIsInstance(node["VALUE"], list)
                self.assertTrue(node["ACCESS"] & 1, node)
                self.assertEqual(len(node["VALUE"]), len(node["TYPE"]), node)
        namespace = self.namespace()
        self.assertGreater(len(namespace), 10)
        for address, (tags, description) in namespace.items():
            node = by_path[address]
            self.assertEqual(node["DESCRIPTION"], description)
            self.assertTrue(node["ACCESS"] & 2, address)
            if tags == ",":
                self.assertNotIn("TYPE", node, address)
            else:
                self.assertTrue(type_fits_tags(node["TYPE"], tags), (address, node["TYPE"], tags))
        # The live values the issue names, with their ranges where the player knows them.
        for path in ("/pathorb/row", "/pathorb/rows", "/pathorb/rate", "/pathorb/state", "/pathorb/loop",
                     "/pathorb/clock", "/pathorb/view/camera", "/pathorb/view/trail"):
            self.assertIn("VALUE", by_path[path], path)
        self.assertEqual(by_path["/pathorb/row"]["RANGE"], [{"MIN": 0, "MAX": ROWS - 1}])
        self.assertEqual(by_path["/pathorb/seek/fraction"]["RANGE"], [{"MIN": 0.0, "MAX": 1.0}])
        self.assertEqual(by_path["/pathorb/loop"]["RANGE"], [{"VALS": ["loop", "once", "pingpong"]}])
        self.assertEqual(by_path["/pathorb/state"]["RANGE"], [{"VALS": ["waiting", "playing", "paused", "ended"]}])
        self.assertEqual(by_path["/pathorb/row"]["ACCESS"], 1)
        self.assertEqual(by_path["/pathorb/rate"]["ACCESS"], 3)
        # A subtree is the same node as in the whole tree.
        self.assertEqual(query_peer.get_json("/pathorb/seek"), by_path["/pathorb/seek"])

    def test_values_are_the_players_live_state(self):
        self.assertEqual(self.peer.ask("/pathorb/pause")[0], "/pathorb/done")
        self.assertEqual(self.peer.ask("/pathorb/seek", 42), ("/pathorb/done", ["seek", 42]))
        query_peer.wait_for_value("/pathorb/row", lambda value: value == [42])
        self.assertEqual(query_peer.get_json("/pathorb/state?VALUE"), {"VALUE": ["paused"]})
        for command, argument, path, wanted in (("/pathorb/rate", 7.5, "/pathorb/rate", [7.5]),
                                                ("/pathorb/loop", "once", "/pathorb/loop", ["once"]),
                                                ("/pathorb/view/overlay", 1, "/pathorb/view/overlay", [True]),
                                                ("/pathorb/view/camera", "orbit", "/pathorb/view/camera", ["orbit"])):
            self.assertEqual(self.peer.ask(command, argument)[0], "/pathorb/done", command)
            query_peer.wait_for_value(path, lambda value, wanted=wanted: value == wanted)
        self.assertEqual(self.peer.ask("/pathorb/play")[0], "/pathorb/done")
        query_peer.wait_for_value("/pathorb/state", lambda value: value == ["playing"])

    def test_a_pushs_address_is_a_node_of_what_it_pushes(self):
        node = query_peer.get_json("/pathorb/loading")
        self.assertEqual((node["TYPE"], node["ACCESS"], node["RANGE"]), ("f", 1, [{"MIN": 0.0, "MAX": 1.0}]))
        self.assertEqual(node["DESCRIPTION"], "push: how far a load has come, 0 to 1")
        self.assertEqual(node["VALUE"], query_peer.get_json("/pathorb/progress?VALUE")["VALUE"])

    def test_a_value_read_after_its_done_is_the_value_that_done_reported(self):
        for step in range(20):
            rate = 40.0 + step
            self.assertEqual(self.peer.ask("/pathorb/rate", rate), ("/pathorb/done", ["rate", rate]))
            self.assertEqual(query_peer.get_json("/pathorb/rate?VALUE"), {"VALUE": [rate]})
        # A load's done, which comes from off the frame loop, alike.
        harness.write_text(self.folder.name, "short.csv", player_peer.path_text(7))
        self.assertEqual(self.peer.ask("/pathorb/load", "short.csv")[1][:2], ["load", 7])
        self.assertEqual(query_peer.get_json("/pathorb/rows?VALUE"), {"VALUE": [7]})

    def test_each_named_path_has_values_of_its_own_while_it_exists(self):
        self.assertEqual(self.peer.ask("/pathorb/pause")[0], "/pathorb/done")  # the paths' clock holds
        self.assertEqual(self.peer.ask("/pathorb/path/load", "drone-1", "path.csv"),
                         ("/pathorb/done", ["path/load", "drone-1", ROWS]))
        self.assertEqual(self.peer.ask("/pathorb/path/clock", 1.0)[0], "/pathorb/done")
        # The node comes with the frame that put the path in place, perhaps after its done.
        deadline = time.monotonic() + query_peer.HANG_GUARD
        while True:
            status, body = query_peer.curl("/pathorb/path/drone-1/rows?VALUE")
            if status == 200 and json.loads(body) == {"VALUE": [ROWS]}:
                break
            self.assertLess(time.monotonic(), deadline, "the path's rows never showed")
            time.sleep(0.05)
        node = query_peer.get_json("/pathorb/path/drone-1/row")
        self.assertEqual((node["TYPE"], node["ACCESS"]), ("i", 1))
        _, _, row, _, state = self.peer.ask("/pathorb/path/status", "drone-1")[1]
        self.assertEqual(node["VALUE"], [row])
        self.assertEqual(query_peer.get_json("/pathorb/path/drone-1/state?VALUE"), {"VALUE": [state]})
        # An id that is no address of its own (a pattern character, a step of a URL's path)
        # has no node; the rest do.
        for odd in ("a*b", ".", "..", "drone-2"):
            self.assertEqual(self.peer.ask("/pathorb/path/load", odd, "path.csv")[0], "/pathorb/done", odd)
        deadline = time.monotonic() + query_peer.HANG_GUARD
        while query_peer.curl("/pathorb/path/drone-2/rows")[0] != 200:
            self.assertLess(time.monotonic(), deadline, "the last path's node never showed")
            time.sleep(0.05)
        tree = query_peer.get_json("/pathorb/path")
        self.assertEqual(sorted(name for name in tree["CONTENTS"] if not tree["CONTENTS"][name].get("ACCESS")),
                         ["drone-1", "drone-2"])
        self.assertEqual(self.peer.ask("/pathorb/path/remove", "drone-1")[0], "/pathorb/done")
        deadline = time.monotonic() + query_peer.HANG_GUARD
        while query_peer.curl("/pathorb/path/drone-1/row")[0] != 404:
            self.assertLess(time.monotonic(), deadline, "the removed path's node stays")
            time.sleep(0.05)

    def test_attribute_queries_and_host_info(self):
        host = query_peer.get_json("/pathorb?HOST_INFO")
        self.assertEqual((host["OSC_IP"], host["OSC_PORT"], host["OSC_TRANSPORT"]), ("127.0.0.1", 12345, "UDP"))
        self.assertEqual(host["NAME"], "pathorb")
        for extension in ("ACCESS", "VALUE", "RANGE", "DESCRIPTION", "LISTEN"):
            self.assertIs(host["EXTENSIONS"][extension], True, extension)
        cases = [
            ("/pathorb/seek?TYPE", 200, {"TYPE": "f"}),
            ("/pathorb/seek?ACCESS", 200, {"ACCESS": 2}),
            ("/pathorb/loop?ACCESS", 200, {"ACCESS": 3}),
            ("/pathorb/rows?VALUE", 200, {"VALUE": [ROWS]}),
            ("/pathorb/seek/fraction?FULL_PATH", 200, {"FULL_PATH": "/pathorb/seek/fraction"}),
            ("/pathorb/ping?DESCRIPTION", 200, {"DESCRIPTION": "reply /pathorb/pong"}),
            ("/pathorb/play?VALUE", 204, None),
            ("/pathorb/play?TYPE", 204, None),
            ("/pathorb/seek?UNIT", 204, None),
            ("/pathorb/seek?NONSENSE", 400, None),
            ("/pathorb/nothing", 404, None),
            ("/elsewhere/row?VALUE", 404, None),
        ]
        for path, status, body in cases:
            got_status, got_body = query_peer.curl(path)
            self.assertEqual(got_status, status, path)
            if body is not None:
                self.assertEqual(json.loads(got_body), body, path)
            if status == 204:
                self.assertEqual(got_body, "", path)
        # Targets as clients may write them: absolute, percent-encoded, with a fragment.
        for target, body in (("http://127.0.0.1:%d/pathorb/rows?VALUE" % query_peer.QUERY_PORT, {"VALUE": [ROWS]}),
                             ("/pathorb/%72ows?VAL%55E", {"VALUE": [ROWS]}),
                             ("/pathorb/view%2Fcamera?VALUE", {"VALUE": ["fixed"]}),
                             ("/pathorb/rows?VALUE#here", {"VALUE": [ROWS]}),
                             ("/pathorb/rows#here", query_peer.get_json("/pathorb/rows")),
                             # A container has no TYPE: {} as the proposal has it.
                             ("/pathorb/view?TYPE", {})):
            got_status, got_body = query_peer.curl("/", "--request-target", target)
            self.assertEqual((got_status, json.loads(got_body)), (200, body), target)
        self.assertEqual(query_peer.curl("/pathorb/seek", "-X", "POST", "-d", "x")[0], 405)
        status, body = query_peer.curl("/pathorb/seek", "-I")
        self.assertEqual(status, 200)
        self.assertIn("application/json", body.lower())

    def test_bad_requests_are_refused_and_the_frames_go_on(self):
        cases = [
            (b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + b"a" * 20000 + b"\r\n\r\n", b"HTTP/1.1 431"),
            (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n" + b"b" * 100000, b"HTTP/1.1 413"),
            (b"\x16\x03\x01\x02\x00garbage that is no request\r\n\r\n", b"HTTP/1.1 400"),
        ]
        for request, status_line in cases:
            with query_peer.raw_connection() as sock:
                try:
                    sock.sendall(request)
                except (BrokenPipeError, ConnectionResetError):
                    pass
                answer = query_peer.read_until_closed(sock)
                self.assertTrue(answer.startswith(status_line), (status_line, answer[:80]))
        # A client that closes its side after its request gets its answer and nothing more.
        with query_peer.raw_connection() as sock:
            sock.sendall(b"GET /pathorb/rows?VALUE HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            sock.shutdown(socket.SHUT_WR)
            answer = query_peer.read_until_closed(sock)
            self.assertEqual(answer.count(b"HTTP/1.1 "), 1, answer)
            self.assertTrue(answer.startswith(b"HTTP/1.1 200"), answer)
        # A client that starts a request and never ends it holds no one up, and is let go.
        slow = query_peer.raw_connection()
        self.addCleanup(slow.close)
        slow.sendall(b"GET /pathorb HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        started = time.monotonic()
        self.assertEqual(self.peer.ask("/pathorb/seek", 5), ("/pathorb/done", ["seek", 5]))
        self.assertEqual(query_peer.get_json("/pathorb/rows?VALUE"), {"VALUE": [ROWS]})
        self.assertEqual(query_peer.read_until_closed(slow), b"")
        self.assertLess(time.monotonic() - started, 30)
        # Many connections at once, the frame loop and the server still answer.
        crowd = [query_peer.raw_connection() for _ in range(300)]
        for sock in crowd:
            self.addCleanup(sock.close)
        self.peer.send("/pathorb/ping")
        self.peer.wait_for("/pathorb/pong")
        for sock in crowd:
            sock.close()
        query_peer.wait_for_value("/pathorb/rows", lambda value: value == [ROWS])


class TextsThatAreNotUtf8(Folder, unittest.TestCase):
    """File names are bytes: one in Latin-1 reaches the status texts, and every text the
    server sends stays UTF-8, the bytes that are not written \\xNN."""

    LATIN1 = os.fsdecode(b"caf\xe9.csv")

    def setUp(self):
        super().setUp()
        harness.write_text(self.folder.name, self.LATIN1, player_peer.path_text(ROWS))

    def served_text_holds(self, pathorb, text):
        """Waits until the whole tree, read as UTF-8, holds text; the program must live."""
        deadline = time.monotonic() + query_peer.HANG_GUARD
        while True:
            self.assertIsNone(pathorb.process.poll(), pathorb.stderr()[-400:])
            status, body = query_peer.curl("/")
            self.assertEqual(status, 200)
            if text in json.dumps(json.loads(body), ensure_ascii=False):
                return
            self.assertLess(time.monotonic(), deadline, "never served " + text)
            time.sleep(0.05)

    def test_a_latin1_name_is_served_replaced_from_every_source(self):
        replaced = "caf\\\\xe9.csv"  # as JSON writes the backslash
        with self.subTest("the command line"):
            pathorb = query_peer.start_pathorb(self.folder.name, self.LATIN1)
            self.addCleanup(pathorb.stop)
            self.served_text_holds(pathorb, replaced)
            pathorb.stop()
        with self.subTest("a load over UDP, and a recording over a WebSocket"):
            pathorb = query_peer.start_pathorb(self.folder.name)
            self.addCleanup(pathorb.stop)
            peer = player_peer.Peer()
            self.addCleanup(peer.close)
            peer.send("/pathorb/load", ("s", b"caf\xe9.csv\0\0\0\0"))
            self.served_text_holds(pathorb, replaced)
            client = query_peer.NodePeer()
            self.addCleanup(client.close)
            client.send_osc("/pathorb/record/start", {"latin1": "rec\xff"})
            self.served_text_holds(pathorb, "rec\\\\xff")
            self.assertEqual(query_peer.curl("/pathorb/rows?VALUE"), (200, '{"VALUE":[%d]}' % ROWS))


if __name__ == "__main__":
    unittest.main(verbosity=2)
