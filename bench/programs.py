"""What the benchmark sections share: where the programs are, starting the visualizer and
the plain scene with the frame counter preloaded, driving the visualizer over OSC, and
the statistics the table reports.

Runs inside tests/support/isolated --display: the ports and the X screen are the run's own.
"""
import math
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import harness  # noqa: E402

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))

# Generous bounds that only keep a broken run from hanging; no speed is judged by them.
START_TIMEOUT = 30.0
REPLY_TIMEOUT = 30.0


class Settings:
    """Where things are and how long to measure; --quick shortens everything."""

    def __init__(self, bin_dir, work_dir, python, quick):
        self.bin_dir = bin_dir
        # An interpreter that has numpy and pandas, for the reference loaders.
        self.python = python
        self.work_dir = work_dir
        self.quick = quick
        self.rounds = 1 if quick else 5
        self.warmup_seconds = 1.0 if quick else 2.0
        self.window_seconds = 2.0 if quick else 5.0

    def program(self, name):
        return os.path.join(self.bin_dir, name)

    def renderer_file(self):
        return os.path.join(self.work_dir, "renderer.txt")

    def shim(self):
        return os.path.join(self.bin_dir, "bench_measure_shim.so")

    def directory(self, name):
        path = os.path.join(self.work_dir, name)
        os.makedirs(path, exist_ok=True)
        return path


def median(values):
    return statistics.median(values) if values else float("nan")


def percentile(values, fraction):
    """Nearest-rank percentile: the smallest value with at least `fraction` of the values
    at or below it."""
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    # The small allowance keeps 300 * 0.99 from rounding up to rank 298.
    rank = max(1, math.ceil(len(ordered) * fraction - 1e-9))
    return ordered[rank - 1]


def wrapper():
    """A command put before the measured GL programs (BENCH_WRAPPER, e.g. "nice -n -10"),
    to try how they fare when the machine's other work weighs less on them."""
    return os.environ.get("BENCH_WRAPPER", "").split()


def write_text(path, text):
    with open(path, "w") as f:
        f.write(text)


class CountedProgram:
    """A GL program started with the frame counter preloaded. Its rate windows land in
    rate_file, one line "frames seconds cpu_seconds" each."""

    def __init__(self, settings, args, cwd, tag, extra_env=None):
        self.rate_file = os.path.join(cwd, tag + ".rate")
        if os.path.exists(self.rate_file):
            os.remove(self.rate_file)
        env = dict(os.environ)
        env.update({
            "LD_PRELOAD": settings.shim(),
            "BENCH_FPS_FILE": self.rate_file,
            "BENCH_FPS_WARMUP": str(settings.warmup_seconds),
            "BENCH_FPS_WINDOW": str(settings.window_seconds),
            "BENCH_RENDERER_FILE": settings.renderer_file(),
        })
        env.update(extra_env or {})
        self.running = harness.Running(wrapper() + args, cwd=cwd, env=env)

    def windows(self):
        """(frames, seconds, CPU seconds) of every window closed so far."""
        if not os.path.exists(self.rate_file):
            return []
        with open(self.rate_file) as f:
            return [(int(frames), float(seconds), float(cpu))
                    for frames, seconds, cpu in (line.split() for line in f if line.strip())]

    def wait_for_windows(self, count, timeout):
        deadline = time.monotonic() + timeout
        while len(self.windows()) < count:
            if not self.running.alive():
                raise RuntimeError("program ended early: " + self.running.stderr())
            if time.monotonic() > deadline:
                raise TimeoutError("no frame-rate window after %.0f s" % timeout)
            time.sleep(0.05)
        return self.windows()

    def stop(self):
        self.running.stop()
        for path in (self.running.out_path, self.running.err_path):
            os.remove(path)


def rate(window):
    frames, seconds, _ = window
    return frames / seconds


def cpu_per_frame(window):
    frames, _, cpu = window
    return cpu / frames


def window_timeout(settings, count):
    """Time to allow for `count` windows even when frames come slowly."""
    return START_TIMEOUT + 10 * (settings.warmup_seconds + count * settings.window_seconds)


def start_visualizer(settings, cwd, tag, extra_env=None, args=()):
    program = CountedProgram(settings, [settings.program("pathorb")] + list(args), cwd, tag, extra_env)
    harness.wait_for_port(harness.COMMAND_PORT, timeout=START_TIMEOUT, process=program.running)
    return program


def file_command(rate):
    return harness.osc_bundle(harness.osc_message("localhost", "file", "3dpoints.csv", float(rate)))


def file_command_to_done(rate, timeout=REPLY_TIMEOUT):
    """Sends the file command as the controller does and waits for its Done reply; gives
    the (sent, done) moments on the monotonic clock."""
    with harness.udp_listener(harness.REPLY_PORT) as replies:
        replies.settimeout(timeout)
        sent = time.monotonic()
        harness.send_datagram(file_command(rate))
        data = replies.recv(65536)
        done = time.monotonic()
    if harness.parse_single_message_bundle(data)[1] != ["Done"]:
        raise RuntimeError("unexpected reply %r" % data)
    return sent, done


def load_and_start(rate):
    """Sends the file command, waits for its Done reply, then sends the Start command, as
    the controller does."""
    file_command_to_done(rate)
    harness.send_datagram(harness.osc_bundle(harness.osc_message("localhost", "Start")))
