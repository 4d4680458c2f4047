"""Command latency: from sending a file command for a one-row file to receiving its Done
reply over loopback, while the visualizer shows the waiting screen and while it
animates, against its frame period measured by the frame counter in the same run.

The same preloaded shim (bench_measure_shim, with BENCH_TRACE_FILE) timestamps each step
inside the visualizer, which splits every round trip into its phases: the kernel and the listener thread,
the wait for the next update hook, the handling (load, reply address, send), and the
reply's way back.
"""
import bisect
import os
import subprocess

import programs

REQUESTS = 300
QUICK_REQUESTS = 30
ONE_ROW_TABLE = "5,5,5"
PLAYBACK_RATE = 30.0
# Pauses before each request are drawn from 0 to this many frame periods, so that the
# requests fall at every phase of the frame instead of right after an update hook.
PAUSE_IN_FRAME_PERIODS = 2.0
MICROS_PER_SECOND = 1e6
# Bound on a whole latency run; only keeps a broken run from hanging.
RUN_TIMEOUT = 600
PHASES = ("listener", "wait_for_update", "handling", "reply")
# Targets of the issue the latency serves, in frame periods.
LATENCY_MEDIAN_TARGET = 0.6
LATENCY_P99_TARGET = 1.1


def read_trace(path):
    events = {"recv": [], "load": [], "send": [], "swap": []}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                seconds, event = line.split()
                events[event].append(float(seconds))
    return events


def first_at_or_after(times, moment):
    index = bisect.bisect_left(times, moment)
    return times[index] if index < len(times) else None


def split_round_trip(sent, latency, events):
    """The phases of one round trip, or None when the trace does not hold all its steps."""
    done = sent + latency
    received = first_at_or_after(events["recv"], sent)
    loaded = first_at_or_after(events["load"], received) if received else None
    replied = first_at_or_after(events["send"], loaded) if loaded else None
    if replied is None or replied > done:
        return None
    # An update hook follows every presented frame at once: a frame presented between
    # the send and the listener's taking of the datagram is an update hook that the
    # command reached the machine in time for, but the queue too late.
    swaps = events["swap"]
    missed = bisect.bisect_left(swaps, received) - bisect.bisect_left(swaps, sent)
    return {"listener": received - sent, "wait_for_update": loaded - received, "handling": replied - loaded,
            "reply": done - replied, "missed_updates": missed}


def frame_times(swaps):
    return [later - earlier for earlier, later in zip(swaps, swaps[1:])]


def wait_from_frames_alone(swaps, fraction):
    """The wait for the next update hook at the given quantile if commands fell at
    uniformly random moments and the frames were exactly those traced: a frame is hit in
    proportion to its length, and the wait is what is left of it. What the measured wait
    exceeds this by is the listener's and the scheduler's doing, not the frames'."""
    frames = sorted(frame_times(swaps))
    if not frames:
        return float("nan")
    # P(wait > w) = sum over frames of max(0, length - w) / total length, decreasing in w.
    total = sum(frames)
    low, high = 0.0, frames[-1]
    for _ in range(50):
        middle = (low + high) / 2
        beyond = sum(length - middle for length in frames if length > middle) / total
        if beyond > 1 - fraction:
            low = middle
        else:
            high = middle
    return high


def profile(round_trips, events):
    phases = [trip for trip in (split_round_trip(sent, latency, events) for sent, latency in round_trips) if trip]
    summary = {"traced": len(phases), "missed_update": sum(1 for trip in phases if trip["missed_updates"] > 0)}
    for phase in PHASES:
        values = [trip[phase] for trip in phases]
        summary[phase] = (programs.median(values), programs.percentile(values, 0.99))
    swaps = [moment for moment in events["swap"] if round_trips and round_trips[0][0] <= moment <= round_trips[-1][0]]
    frames = frame_times(swaps)
    summary["frame_time"] = (programs.median(frames), programs.percentile(frames, 0.99),
                             max(frames) if frames else float("nan"))
    summary["wait_from_frames"] = (wait_from_frames_alone(swaps, 0.5), wait_from_frames_alone(swaps, 0.99))
    return summary


def measure(settings, cwd, animated):
    tag = "latency-animated" if animated else "latency-waiting"
    trace_file = os.path.join(cwd, tag + ".trace")
    if os.path.exists(trace_file):
        os.remove(trace_file)
    program = programs.start_visualizer(settings, cwd, tag, {"BENCH_TRACE_FILE": trace_file})
    try:
        if animated:
            programs.load_and_start(PLAYBACK_RATE)
        first = program.wait_for_windows(1, programs.window_timeout(settings, 1))
        period_guess = 1.0 / programs.rate(first[-1])
        requests = QUICK_REQUESTS if settings.quick else REQUESTS
        args = [settings.program("bench_command_latency"), str(requests),
                "%.3f" % (PAUSE_IN_FRAME_PERIODS * period_guess * 1000)]
        output = subprocess.run(args, check=True, capture_output=True, text=True, timeout=RUN_TIMEOUT).stdout
        windows = program.windows()[len(first):] or first
    finally:
        program.stop()
    lines = [line.split() for line in output.splitlines()]
    round_trips = [(float(sent), float(result) / MICROS_PER_SECOND) for sent, result in lines if result != "lost"]
    latencies = [latency for _, latency in round_trips]
    period = 1.0 / programs.median([programs.rate(window) for window in windows])
    return {
        "requests": len(lines),
        "lost": len(lines) - len(round_trips),
        "median": programs.median(latencies),
        "p99": programs.percentile(latencies, 0.99),
        "frame_period": period,
        "profile": profile(round_trips, read_trace(trace_file)),
        "command": " ".join(args),
    }


def run(settings):
    cwd = settings.directory("latency")
    programs.write_text(os.path.join(cwd, "3dpoints.csv"), ONE_ROW_TABLE)
    return {"waiting": measure(settings, cwd, animated=False), "animated": measure(settings, cwd, animated=True)}


def rows(table, result, settings):
    for state, figure in result.items():
        period = figure["frame_period"]
        command = table.command("%s   (pathorb %s, one-row 3dpoints.csv)" % (figure["command"], state))
        lost = ", %d lost" % figure["lost"] if figure["lost"] else ""
        table.add("Command latency %s: median (%d requests%s; frame period %.2f ms)" %
                  (state, figure["requests"], lost, period * 1000),
                  "%.2f ms = %.2f frame periods" % (figure["median"] * 1000, figure["median"] / period),
                  "<= %.1f periods" % LATENCY_MEDIAN_TARGET, figure["median"] / period <= LATENCY_MEDIAN_TARGET,
                  command)
        table.add("Command latency %s: 99th percentile" % state,
                  "%.2f ms = %.2f frame periods" % (figure["p99"] * 1000, figure["p99"] / period),
                  "<= %.1f periods" % LATENCY_P99_TARGET, figure["p99"] / period <= LATENCY_P99_TARGET, command)
        trace = figure["profile"]
        phases = "; ".join("%s %.2f / %.2f" % (name.replace("_", " "), trace[name][0] * 1000, trace[name][1] * 1000)
                           for name in PHASES)
        table.add("Command latency %s: where the time goes, ms (median / p99 of %d traced)" % (state, trace["traced"]),
                  "%s; queued after an update hook it arrived in time for: %d; frame time median / p99 / max "
                  "%.2f / %.2f / %.2f; wait for update from these frames alone %.2f / %.2f" %
                  ((phases, trace["missed_update"]) + tuple(t * 1000 for t in trace["frame_time"]) +
                   tuple(t * 1000 for t in trace["wait_from_frames"])),
                  command=command)
