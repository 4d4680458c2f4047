"""The OSC layer: encoding and decoding of each catalog message (Google Benchmark), and
the rate at which ofxOscReceiver takes a flood of datagrams into its queue, against
liblo's oscdump taking the same flood. Datagrams the kernel drops for a full receive
buffer are counted apart (UDP RcvbufErrors of the run's own network namespace), so that
sent = received + dropped by the kernel + lost by the receiver.
"""
import json
import os
import platform
import shutil
import signal
import subprocess
import time

import programs
import report

harness = programs.harness

FLOOD_PORT = harness.COMMAND_PORT
CATALOG = ("file", "Start", "Goto", "fps", "Done")
FLOOD_SECONDS = 3.0
QUICK_FLOOD_SECONDS = 1.0
# oscdump waits for datagrams in poll(2) (ppoll underneath on some machines): their
# system call numbers. Two looks this far apart tell whether it still works on what it took.
POLL_SYSCALLS = {"x86_64": ("7", "271"), "aarch64": ("73",)}.get(platform.machine(), ())
IDLE_LOOK_INTERVAL = 0.1
# ofxOscReceiver's end of the flood stops once nothing has come for this long after it.
QUIET_MS = 1000
# Bound on one process of the flood; only keeps a broken run from hanging.
PROCESS_TIMEOUT = 120
MIN_BENCHMARK_SECONDS = 0.5
QUICK_MIN_BENCHMARK_SECONDS = 0.05


def codec(settings):
    min_time = QUICK_MIN_BENCHMARK_SECONDS if settings.quick else MIN_BENCHMARK_SECONDS
    args = [settings.program("bench_osc_codec"), "--benchmark_format=json", "--benchmark_min_time=%g" % min_time]
    report = json.loads(subprocess.run(args, check=True, capture_output=True, text=True).stdout)
    figures = {}
    for benchmark in report["benchmarks"]:
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6}[benchmark["time_unit"]]
        figures[benchmark["name"]] = benchmark["cpu_time"] * scale
    return {"nanoseconds": figures, "command": " ".join(args)}


def udp_counters():
    """The UDP counters of /proc/net/snmp by name."""
    with open("/proc/net/snmp") as f:
        lines = [line.split() for line in f if line.startswith("Udp:")]
    names, values = lines[0][1:], lines[1][1:]
    return dict(zip(names, (int(value) for value in values)))


def send_flood(settings):
    seconds = QUICK_FLOOD_SECONDS if settings.quick else FLOOD_SECONDS
    args = [settings.program("udp_flood"), "send", str(FLOOD_PORT), "start", "%gs" % seconds]
    result = subprocess.run(args, check=True, capture_output=True, text=True, timeout=PROCESS_TIMEOUT)
    return json.loads(result.stdout), " ".join(args)


def flood_ofx(settings):
    args = [settings.program("udp_flood"), "receive", str(FLOOD_PORT), str(QUIET_MS)]
    receiver = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        if receiver.stdout.readline().strip() != "ready":
            raise RuntimeError("the flood receiver did not start")
        sent, send_command = send_flood(settings)
        # Closing its standard input tells the receiver that the flood is over.
        received = json.loads(receiver.communicate(timeout=PROCESS_TIMEOUT)[0])
    finally:
        if receiver.poll() is None:
            receiver.kill()
            receiver.wait()
    return sent, received["received"], received["peak_queue"], " ".join(args) + " < flood-over & " + send_command


def waiting_in_poll(pid):
    """(whether the process is blocked in poll(2), its CPU time in clock ticks)."""
    with open("/proc/%d/syscall" % pid) as f:
        syscall = f.read().split()[0]
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return syscall in POLL_SYSCALLS, int(fields[11]) + int(fields[12])


def wait_until_taken_in(pid):
    """Waits until oscdump has taken in the whole flood: every datagram that reached its
    socket is off it, and oscdump waits in poll for more without spending CPU time
    between two looks (it is done with what it took)."""
    deadline = time.monotonic() + PROCESS_TIMEOUT
    while time.monotonic() < deadline:
        harness.wait_until_socket_drained(FLOOD_PORT, timeout=PROCESS_TIMEOUT)
        polling, cpu = waiting_in_poll(pid)
        time.sleep(IDLE_LOOK_INTERVAL)
        if polling and waiting_in_poll(pid) == (True, cpu):
            return
    raise TimeoutError("oscdump never finished taking in the flood")


def flood_oscdump(settings):
    output_path = os.path.join(settings.directory("osc"), "oscdump.out")
    args = ["oscdump", str(FLOOD_PORT)]
    with open(output_path, "w") as output:
        receiver = subprocess.Popen(args, stdout=output, stderr=subprocess.DEVNULL)
    try:
        harness.wait_for_port(FLOOD_PORT, timeout=programs.START_TIMEOUT, process=receiver)
        sent, send_command = send_flood(settings)
        wait_until_taken_in(receiver.pid)
    finally:
        # oscdump writes out what it holds when interrupted.
        receiver.send_signal(signal.SIGINT)
        receiver.wait(timeout=PROCESS_TIMEOUT)
    with open(output_path) as f:
        received = sum(1 for line in f if "Start" in line)
    return sent, received, None, " ".join(args) + " > oscdump.out & " + send_command


def flood(settings, receiver):
    before = udp_counters()
    sent, received, peak_queue, command = receiver(settings)
    after = udp_counters()
    dropped = after["RcvbufErrors"] - before["RcvbufErrors"]
    return {
        "sent": sent["sent"],
        "offered_per_second": sent["sent"] / sent["seconds"],
        "received": received,
        "received_per_second": received / sent["seconds"],
        "kernel_drops": dropped,
        "lost_by_receiver": sent["sent"] - received - dropped,
        "peak_queue": peak_queue,
        "command": command,
    }


def run(settings):
    receivers = {"ofxOscReceiver": flood_ofx}
    if shutil.which("oscdump"):
        receivers["oscdump"] = flood_oscdump
    floods = {name: [] for name in receivers}
    for _ in range(settings.rounds):
        for name, receiver in receivers.items():
            floods[name].append(flood(settings, receiver))
    return {"codec": codec(settings), "floods": floods}


def rows(table, result, settings):
    codec = result["codec"]
    command = table.command(codec["command"])
    for operation in ("encode", "decode"):
        figures = ", ".join("%s %.0f" % (name, codec["nanoseconds"]["%s/%s" % (operation, name)]) for name in CATALOG)
        table.add("OSC %s of each catalog message, ns (CPU time)" % operation, figures, command=command)
    for receiver, runs in result["floods"].items():
        received = programs.median([run["received_per_second"] for run in runs])
        offered = programs.median([run["offered_per_second"] for run in runs])
        drops = sum(run["kernel_drops"] for run in runs)
        lost = sum(run["lost_by_receiver"] for run in runs)
        sent = sum(run["sent"] for run in runs)
        peaks = [run["peak_queue"] for run in runs if run["peak_queue"] is not None]
        queue = "; longest queue %d messages" % max(peaks) if peaks else ""
        table.add("OSC flood into %s, messages/s (median of %d)" % (receiver, len(runs)),
                  "%s received of %s offered; kernel drops %d of %d sent; lost by the receiver %d%s" %
                  (report.millions(received), report.millions(offered), drops, sent, lost, queue),
                  command=table.command(runs[0]["command"]))
