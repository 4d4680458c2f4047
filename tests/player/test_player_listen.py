"""Listening beyond loopback (--listen 0.0.0.0): named loads, snapshots and recordings
stay inside the working directory, symbolic links that lead out of it included; replies
still go to the sender alone, a failed load tells a sender beyond loopback the bad
line's number and not what it holds, and the file command's Done reply still goes only
to loopback. The visualizer runs in this test's own network namespace
and every datagram is sent from 127.0.0.1 (or an address put on its loopback device),
so nothing leaves loopback.
"""
import os
import socket
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import player_peer  # noqa: E402
from player_peer import harness  # noqa: E402

# Reserved for documentation; put on this namespace's loopback device to stand for a
# tablet on the stage.
STAGE_HOST = "192.0.2.7"
POINTS = "1,2,3\n4,5,6\n"
OUTSIDE = "paths that lead outside the working directory are refused while listening beyond loopback"
LINK_TO_WRITE = "writing through a symbolic link is refused while listening beyond loopback"


def bound_on_every_interface(port):
    with open("/proc/net/udp") as table:
        next(table)
        return any(line.split()[1] == "00000000:%04X" % port for line in table)


class ListeningBeyondLoopback(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.TemporaryDirectory()
        self.addCleanup(self.root.cleanup)
        self.work = os.path.join(self.root.name, "work")
        os.makedirs(os.path.join(self.work, "sub"))
        for path in ("outside.csv", "work/inside.csv", "work/sub/deeper.csv", "work/3dpoints.csv"):
            with open(os.path.join(self.root.name, path), "w") as f:
                f.write(POINTS)
        # Links in the working directory: to a file and a folder outside it, to a file
        # inside it, and one whose target does not exist yet.
        for name, target in (("link.csv", "../outside.csv"), ("away", self.root.name), ("inlink.csv", "inside.csv"),
                             ("planted.png", os.path.join(self.root.name, "planted.png"))):
            os.symlink(target, os.path.join(self.work, name))

    def add_stage_address(self):
        subprocess.run(["ip", "addr", "add", STAGE_HOST + "/32", "dev", "lo"], check=True)
        self.addCleanup(subprocess.run, ["ip", "addr", "del", STAGE_HOST + "/32", "dev", "lo"], check=True)

    def start(self, *args):
        pathorb = player_peer.start_pathorb(self.work, *args)
        self.addCleanup(pathorb.stop)
        harness.wait_for_port(harness.COMMAND_PORT)
        peer = player_peer.Peer()
        self.addCleanup(peer.close)
        return pathorb, peer

    def test_named_loads_are_confined_to_the_working_directory(self):
        pathorb, peer = self.start("--listen", "0.0.0.0")
        self.assertTrue(bound_on_every_interface(harness.COMMAND_PORT))
        refused = [
            (os.path.join(self.work, "inside.csv"), "absolute paths are refused while listening beyond loopback"),
            ("/etc/hostname", "absolute paths are refused while listening beyond loopback"),
            ("../outside.csv", '".." is refused while listening beyond loopback'),
            ("sub/../../outside.csv", '".." is refused while listening beyond loopback'),
            ("sub/..", '".." is refused while listening beyond loopback'),
        ]
        for path, reason in refused:
            self.assertEqual(peer.ask("/pathorb/load", path), ("/pathorb/fail", ["load", reason]), path)
        self.assertEqual(peer.status()["rows"], 0)
        self.assertEqual(peer.ask("/pathorb/load", "inside.csv"), ("/pathorb/done", ["load", 2, 0]))
        self.assertEqual(peer.ask("/pathorb/load", "sub/deeper.csv"), ("/pathorb/done", ["load", 2, 0]))
        self.assertEqual(peer.status()["file"], "sub/deeper.csv")
        self.assertTrue(pathorb.alive())

    def test_symbolic_links_do_not_lead_out_of_the_working_directory(self):
        pathorb, peer = self.start("--listen", "0.0.0.0")
        cases = [
            ("/pathorb/load", "link.csv", OUTSIDE),
            ("/pathorb/load", "away/outside.csv", OUTSIDE),
            ("/pathorb/load", "away/missing.csv", OUTSIDE),
            ("/pathorb/snapshot", "away/shot.png", OUTSIDE),
            ("/pathorb/snapshot", "planted.png", LINK_TO_WRITE),
            ("/pathorb/snapshot", "inlink.csv", LINK_TO_WRITE),
            ("/pathorb/record/start", "away/frames", OUTSIDE),
            ("/pathorb/record/start", "away/new/frames", OUTSIDE),
            ("/pathorb/record/start", "away", LINK_TO_WRITE),
            ("/pathorb/record/start", "away/", LINK_TO_WRITE),
        ]
        for address, path, reason in cases:
            self.assertEqual(peer.ask(address, path), ("/pathorb/fail", [address[len("/pathorb/"):], reason]),
                             (address, path))
        self.assertEqual(peer.status()["rows"], 0)
        self.assertEqual(sorted(os.listdir(self.root.name)), ["outside.csv", "work"], "nothing written outside")

        # Inside, links and all, everything works as before.
        self.assertEqual(peer.ask("/pathorb/load", "inlink.csv"), ("/pathorb/done", ["load", 2, 0]))
        self.assertEqual(peer.ask("/pathorb/snapshot", "sub/shot.png"), ("/pathorb/done", ["snapshot", "sub/shot.png"]))
        self.assertEqual(peer.ask("/pathorb/record/start", "sub/new/frames"),
                         ("/pathorb/done", ["record/start", "sub/new/frames"]))
        self.assertEqual(peer.ask("/pathorb/record/stop")[0], "/pathorb/done")
        self.assertTrue(os.path.isfile(os.path.join(self.work, "sub", "shot.png")))
        self.assertTrue(os.path.isdir(os.path.join(self.work, "sub", "new", "frames")))
        self.assertTrue(pathorb.alive())

    def test_a_failed_load_tells_a_peer_beyond_loopback_only_the_line(self):
        self.add_stage_address()
        with open(os.path.join(self.work, "secrets.txt"), "w") as f:
            f.write("1,2,3\npassword=hunter2\n")
        _, peer = self.start("--listen", "0.0.0.0")
        tablet = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(tablet.close)
        tablet.bind((STAGE_HOST, 0))
        tablet.settimeout(player_peer.HANG_GUARD)
        tablet.sendto(harness.osc_message("/pathorb/load", "secrets.txt"), (STAGE_HOST, harness.COMMAND_PORT))
        address, args = harness.parse_osc_message(tablet.recv(65536))
        self.assertEqual((address, args), ("/pathorb/fail", ["load", "secrets.txt: line 2"]))
        # On loopback the reason goes on to quote the line, as the user at the machine
        # may see the file anyway.
        address, args = peer.ask("/pathorb/load", "secrets.txt")
        self.assertEqual(address, "/pathorb/fail")
        self.assertTrue(args[1].startswith("secrets.txt: line 2") and "hunter2" in args[1], args)

        # A reload that fails: the same to each subscriber.
        tablet.sendto(harness.osc_message("/pathorb/subscribe"), (STAGE_HOST, harness.COMMAND_PORT))
        self.assertEqual(harness.parse_osc_message(tablet.recv(65536))[0], "/pathorb/done")
        self.assertEqual(peer.ask("/pathorb/subscribe")[0], "/pathorb/done")
        self.assertEqual(peer.ask("/pathorb/load", "inside.csv"), ("/pathorb/done", ["load", 2, 0]))
        self.assertEqual(peer.ask("/pathorb/watch", 1), ("/pathorb/done", ["watch", 1]))
        with open(os.path.join(self.work, "inside.csv"), "w") as f:
            f.write("1,2,3\npassword=hunter2\n")
        self.assertIn("hunter2", peer.wait_for("/pathorb/reload-failed")[1][0])
        while True:
            address, args = harness.parse_osc_message(tablet.recv(65536))
            if address == "/pathorb/reload-failed":
                break
        self.assertEqual(args, ["inside.csv: line 2"])

    def tablet(self):
        """A sender beyond loopback: a socket on the stage address."""
        self.add_stage_address()
        tablet = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(tablet.close)
        tablet.bind((STAGE_HOST, 0))
        tablet.settimeout(player_peer.HANG_GUARD)
        return tablet

    @staticmethod
    def ask_from(tablet, address, *args):
        tablet.sendto(harness.osc_message(address, *args), (STAGE_HOST, harness.COMMAND_PORT))
        while True:
            reply = harness.parse_osc_message(tablet.recv(65536))
            if reply[0] in ("/pathorb/done", "/pathorb/fail"):
                return reply

    def test_every_command_that_reads_a_file_refuses_paths_out_of_the_working_directory(self):
        with open(os.path.join(self.root.name, "outside.csv"), "w") as f:
            f.write("id,x,y,z\nsecret,1,2,3\n")
        tablet = self.tablet()
        pathorb, _ = self.start("--listen", "0.0.0.0")
        hostile = ["/etc/passwd", "/proc/self/environ", "../outside.csv", "sub/../../outside.csv", "link.csv",
                   "away/outside.csv", "away/missing.csv", "sub" + "/" * 30000 + "deeper.csv",
                   "a/" * 3000 + "x.csv"]
        loads = [("/pathorb/load", ()), ("/pathorb/path/load", ("p",)), ("/pathorb/path/load-long", ())]
        for address, before in loads:
            for path in hostile:
                with self.subTest(address=address, path=path[:40]):
                    reply, args = self.ask_from(tablet, address, *before, path)
                    self.assertEqual(reply, "/pathorb/fail")
                    self.assertIn("refused while listening beyond loopback", args[1])
                    self.assertNotIn("secret", args[1])
                    self.assertNotIn("root:", args[1])
        self.assertTrue(pathorb.alive())
        self.assertEqual(self.ask_from(tablet, "/pathorb/path/list"), ("/pathorb/done", ["path/list"]))
        # Inside, through a link that stays inside, every one of them loads.
        with open(os.path.join(self.work, "long.csv"), "w") as f:
            f.write("id,x,y,z\na,1,2,3\nb,4,5,6\n")
        self.assertEqual(self.ask_from(tablet, "/pathorb/load", "inlink.csv"), ("/pathorb/done", ["load", 2, 0]))
        self.assertEqual(self.ask_from(tablet, "/pathorb/path/load", "p", "inlink.csv"),
                         ("/pathorb/done", ["path/load", "p", 2]))
        self.assertEqual(self.ask_from(tablet, "/pathorb/path/load-long", "sub/../long.csv")[0], "/pathorb/fail")
        self.assertEqual(self.ask_from(tablet, "/pathorb/path/load-long", "long.csv"),
                         ("/pathorb/done", ["path/load-long", 2, 2]))

    def test_a_named_path_that_fails_tells_a_peer_beyond_loopback_only_the_line(self):
        with open(os.path.join(self.work, "secrets.txt"), "w") as f:
            f.write("1,2,3\npassword=hunter2\n")
        with open(os.path.join(self.work, "secrets-long.txt"), "w") as f:
            f.write("id,x,y,z\na,1,2,3\na,1,2,hunter2\n")
        tablet = self.tablet()
        _, peer = self.start("--listen", "0.0.0.0")
        cases = [("/pathorb/path/load", ("p", "secrets.txt"), "secrets.txt: line 2"),
                 ("/pathorb/path/load-long", ("secrets-long.txt",), "secrets-long.txt: line 3")]
        for address, args, cut in cases:
            word = address[len("/pathorb/"):]
            self.assertEqual(self.ask_from(tablet, address, *args), ("/pathorb/fail", [word, cut]))
            reply, told = peer.ask(address, *args)
            self.assertEqual(reply, "/pathorb/fail")
            self.assertTrue(told[1].startswith(cut) and "hunter2" in told[1], told)

    def test_a_watched_file_turned_into_a_link_out_is_not_reloaded(self):
        with open(os.path.join(self.root.name, "outside.csv"), "w") as f:
            f.write("1,2,3\n4,5,6\n7,8,9\n")
        _, peer = self.start("--listen", "0.0.0.0")
        self.assertEqual(peer.ask("/pathorb/subscribe")[0], "/pathorb/done")
        self.assertEqual(peer.ask("/pathorb/load", "inside.csv"), ("/pathorb/done", ["load", 2, 0]))
        self.assertEqual(peer.ask("/pathorb/watch", 1), ("/pathorb/done", ["watch", 1]))
        link = os.path.join(self.work, "inside.csv.new")
        os.symlink("../outside.csv", link)
        os.replace(link, os.path.join(self.work, "inside.csv"))
        _, (reason,) = peer.wait_for("/pathorb/reload-failed")
        self.assertIn("refused while listening beyond loopback", reason)
        self.assertEqual(peer.status()["rows"], 2, "the table read before stays")

    def test_a_link_swapped_while_files_load_never_leads_out(self):
        with open(os.path.join(self.root.name, "outside.csv"), "w") as f:
            f.write("1,2,3\n4,5,6\n7,8,9\n")
        pathorb, peer = self.start("--listen", "0.0.0.0")
        swapping = os.path.join(self.work, "swapping.csv")
        stop = []

        def swap():
            targets = ("inside.csv", "../outside.csv")
            turn = 0
            while not stop:
                spare = swapping + ".new"
                os.symlink(targets[turn % 2], spare)
                os.replace(spare, swapping)
                turn += 1

        import threading
        swapper = threading.Thread(target=swap)
        os.symlink("inside.csv", swapping)
        swapper.start()
        try:
            replies = [peer.ask(address, *before, "swapping.csv")
                       for _ in range(300)
                       for address, before in (("/pathorb/load", ()), ("/pathorb/path/load", ("p",)))]
        finally:
            stop.append(True)
            swapper.join()
        loaded = [args for reply, args in replies if reply == "/pathorb/done"]
        refused = [args for reply, args in replies if reply == "/pathorb/fail"]
        self.assertTrue(loaded and refused, "the swap was never seen both ways")
        self.assertEqual({args[-1] if args[0] == "path/load" else args[1] for args in loaded}, {2},
                         "a load read the file outside")
        for args in refused:
            self.assertTrue(args[1].endswith(("refused while listening beyond loopback", "changed while it was read")),
                            args)
        self.assertTrue(pathorb.alive())

    def test_the_time_clock_tells_a_peer_beyond_loopback_only_the_line(self):
        self.add_stage_address()
        with open(os.path.join(self.work, "timed.csv"), "w") as f:
            f.write("0,0,0,0\n1,1,1,1\n2,2,2,0.5\n")
        _, peer = self.start("--listen", "0.0.0.0")
        self.assertEqual(peer.ask("/pathorb/load", "timed.csv"), ("/pathorb/done", ["load", 3, 0]))
        tablet = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(tablet.close)
        tablet.bind((STAGE_HOST, 0))
        tablet.settimeout(player_peer.HANG_GUARD)
        tablet.sendto(harness.osc_message("/pathorb/clock", "time"), (STAGE_HOST, harness.COMMAND_PORT))
        self.assertEqual(harness.parse_osc_message(tablet.recv(65536)), ("/pathorb/fail", ["clock", "line 3"]))
        address, args = peer.ask("/pathorb/clock", "time")
        self.assertEqual(address, "/pathorb/fail")
        self.assertTrue(args[1].startswith("line 3: ") and "0.5" in args[1], args)

    def test_on_loopback_named_loads_may_go_anywhere(self):
        _, peer = self.start()
        self.assertFalse(bound_on_every_interface(harness.COMMAND_PORT))
        self.assertEqual(peer.ask("/pathorb/load", "../outside.csv")[0], "/pathorb/done")
        self.assertEqual(peer.ask("/pathorb/load", os.path.join(self.root.name, "outside.csv"))[0], "/pathorb/done")

    def test_replies_go_to_the_sender_and_done_stays_on_loopback(self):
        self.add_stage_address()
        pathorb, peer = self.start("--listen", "0.0.0.0")
        # A tablet: its commands come from its own address, to the stage address.
        tablet = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(tablet.close)
        tablet.bind((STAGE_HOST, 0))
        tablet.settimeout(player_peer.HANG_GUARD)
        tablet.sendto(harness.osc_message("/pathorb/ping"), (STAGE_HOST, harness.COMMAND_PORT))
        data, source = tablet.recvfrom(65536)
        self.assertEqual(harness.parse_osc_message(data), ("/pathorb/pong", []))
        self.assertEqual(peer.collect(0.2), [], "a reply reached someone other than the sender")

        # The file command: Done to loopback as always, never to the stage address.
        done = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(done.close)
        done.bind(("", harness.REPLY_PORT))
        for host in (STAGE_HOST, "localhost"):
            harness.send_datagram(harness.osc_bundle(harness.osc_message(host, "file", "x", 30.0)))
        datagram, _ = done.recvfrom(65536)
        self.assertEqual(harness.parse_single_message_bundle(datagram), ("localhost", ["Done"]))
        self.assertIn(STAGE_HOST, pathorb.stderr())


if __name__ == "__main__":
    unittest.main()
