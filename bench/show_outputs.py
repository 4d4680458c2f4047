"""The show network's outputs: the frame rate with PosiStageNet and ADM-OSC both sending
300 tracks (a long-form file of 300 paths beside the main path, each output aimed at a
socket of this run on loopback that reads and drops what comes) against the same scene
with both off, a fresh visualizer a scene in alternating order.
"""
import os
import select
import socket
import threading
import time

import frame_rate
import paths
import player
import programs

TRACKS = 300
ROWS = 2_000
QUICK_ROWS = 50
ADM_OSC_PORT = 9101
PSN_PORT = 56565
RATIO_TARGET = 0.9
OUTPUTS_ON = ("--psn", "--psn-target", "127.0.0.1:%d" % PSN_PORT, "--adm-osc", "127.0.0.1:%d" % ADM_OSC_PORT)


class Sink:
    """Sockets on the outputs' ports that read every datagram and count them."""

    def __init__(self):
        self.sockets = []
        for port in (PSN_PORT, ADM_OSC_PORT):
            sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
            sock.bind(("127.0.0.1", port))
            self.sockets.append(sock)
        self.counts = [0, 0]
        self.stopping = False
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        while not self.stopping:
            ready, _, _ = select.select(self.sockets, [], [], 0.1)
            for sock in ready:
                sock.recv(65536)
                self.counts[self.sockets.index(sock)] += 1

    def close(self):
        self.stopping = True
        self.thread.join()
        for sock in self.sockets:
            sock.close()


def show_file(path, rows):
    lines = ["id,t,x,y,z"]
    for track in range(TRACKS):
        for row in range(rows):
            lines.append("t%03d,%.2f,%.3f,%.3f,%.3f" % (track, row / 100, track % 20 * 5 + row % 7, track // 20 * 5,
                                                        1 + 99 * row / rows))
    programs.write_text(path, "\n".join(lines) + "\n")


def run_scene(settings, cwd, outputs_on, rows):
    launched = time.monotonic()
    tag = "show-outputs-" + ("on" if outputs_on else "off")
    program = programs.start_visualizer(settings, cwd, tag, args=OUTPUTS_ON if outputs_on else ())
    client = player.Client()
    try:
        client.ask("/pathorb/load", "path.csv", player.ONE_ROW_PER_FRAME_RATE)
        client.ask("/pathorb/play")
        paths.load_drone_show(client, "show.csv", TRACKS, rows)
        return {"window": paths.window_after_set_up(program, settings, launched)}
    finally:
        client.close()
        program.stop()


def run(settings):
    cwd = settings.directory("show_outputs")
    frame_rate.write_path(os.path.join(cwd, "path.csv"))
    rows = QUICK_ROWS if settings.quick else ROWS
    show_file(os.path.join(cwd, "show.csv"), rows)
    result = {"on": [], "off": [], "rows": rows}
    sink = Sink()
    try:
        for round_number in range(settings.rounds):
            order = (True, False) if round_number % 2 == 0 else (False, True)
            for outputs_on in order:
                before = list(sink.counts)
                figures = run_scene(settings, cwd, outputs_on, rows)
                figures["datagrams"] = [after - was for after, was in zip(sink.counts, before)]
                result["on" if outputs_on else "off"].append(figures)
    finally:
        sink.close()
    return result


def rows(table, result, settings):
    median = programs.median
    on = [programs.rate(r["window"]) for r in result["on"]]
    off = [programs.rate(r["window"]) for r in result["off"]]
    ratio = median(on) / median(off)
    received = [r["datagrams"] for r in result["on"]]
    command = table.command("%s %s (cwd: path.csv, /pathorb/load path.csv %g, /pathorb/play, /pathorb/path/load-long "
                            "show.csv of %d paths x %d rows) against the same without the options" %
                            (settings.program("pathorb"), " ".join(OUTPUTS_ON), player.ONE_ROW_PER_FRAME_RATE, TRACKS,
                             result["rows"]))
    table.add("Show outputs, %d tracks: frames/s with PosiStageNet and ADM-OSC on / off (ratio of medians; "
              "datagrams received a run, PSN and ADM-OSC)" % TRACKS,
              "%.3f (%.1f against %.1f frames/s; %s)" % (ratio, median(on), median(off),
                                                         ", ".join("%d+%d" % tuple(r) for r in received)),
              ">= %.1f" % RATIO_TARGET, ratio >= RATIO_TARGET, command)
