"""Recording's memory: the peak resident memory of ffmpeg and of pathorb while
`pathorb --record` writes a GIF and an MP4 of 300 and of 3,000 frames of the default
size (1000 x 960). Neither may grow with the frames: the encoder streams (a GIF takes
its palette from each frame alone), and pathorb's writer queue is bounded, so its peak
grows at most by that queue filling up when the encoder falls behind. ffmpeg is
measured by a stand-in on PATH that runs it as its child; pathorb by its VmHWM, read
until it ends.
"""
import os
import shutil
import subprocess
import time

import programs

# ffmpeg's peak at the longer recording over its peak at the shorter, at most.
GROWTH_TARGET = 1.25
# pathorb's peak may grow by its writer's queue filling up, and no more: 32 frames
# (recorder.cpp) of 1000 x 960 x 3 bytes.
QUEUE_MIB = 32 * 1000 * 960 * 3 / 2**20
FRAMES = (300, 3000)
QUICK_FRAMES = (20, 200)
FORMATS = ("gif", "mp4")
# 40 rows a lap of a short path: every frame differs from the one before.
PATH_ROWS = ["%d,%d,%d" % (10 + (row * 37) % 90, 5 + (row * 53) % 95, 1 + (row * 29) % 99) for row in range(40)]


def peak_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def record(settings, cwd, out, frames):
    """(ffmpeg's peak, pathorb's peak) in KiB of one recording."""
    peak_file = os.path.join(cwd, "ffmpeg-peak")
    env = dict(os.environ, PATH=os.path.join(cwd, "bin") + os.pathsep + os.environ["PATH"],
               REAL_FFMPEG=shutil.which("ffmpeg"), PEAK_FILE=peak_file)
    env.pop("DISPLAY", None)
    process = subprocess.Popen([settings.program("pathorb"), "--record", out, "--frames", str(frames), "path.csv"],
                               cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    pathorb_peak = 0
    while process.poll() is None:
        pathorb_peak = max(pathorb_peak, peak_kib(process.pid) or 0)
        time.sleep(0.05)
    if process.returncode != 0:
        raise RuntimeError("pathorb --record %s failed: %s" % (out, process.stderr.read().decode(errors="replace")))
    with open(peak_file) as f:
        return int(f.read()), pathorb_peak


def run(settings):
    cwd = settings.directory("recording_memory")
    programs.write_text(os.path.join(cwd, "path.csv"), "\n".join(PATH_ROWS) + "\n")
    os.makedirs(os.path.join(cwd, "bin"), exist_ok=True)
    shutil.copy(os.path.join(programs.BENCH_DIR, "ffmpeg_peak_memory.py"), os.path.join(cwd, "bin", "ffmpeg"))
    counts = QUICK_FRAMES if settings.quick else FRAMES
    peaks = {(kind, frames): record(settings, cwd, "clip." + kind, frames) for kind in FORMATS for frames in counts}
    return {"counts": counts, "peaks": peaks}


def rows(table, result, settings):
    short, long = result["counts"]
    command = table.command("DISPLAY= PATH=<ffmpeg_peak_memory.py as ffmpeg>:$PATH %s --record clip.gif|clip.mp4 "
                            "--frames %d|%d path.csv (a 40-row path, playing)" %
                            (settings.program("pathorb"), short, long))
    for kind in FORMATS:
        for index, program in enumerate(("ffmpeg", "pathorb")):
            low = result["peaks"][(kind, short)][index]
            high = result["peaks"][(kind, long)][index]
            measure = "Recording memory: %s's peak writing a %s, %s frames / %s frames (1000 x 960)" % (
                program, kind.upper(), format(short, ","), format(long, ","))
            figure = "%.0f MiB / %.0f MiB (x%.2f, %+.0f MiB)" % (low / 1024, high / 1024, high / low,
                                                                  (high - low) / 1024)
            if program == "ffmpeg":
                table.add(measure, figure, "x <= %.2f" % GROWTH_TARGET, high / low <= GROWTH_TARGET, command)
            else:
                table.add(measure, figure, "<= +%.0f MiB (the writer's queue full)" % QUEUE_MIB,
                          (high - low) / 1024 <= QUEUE_MIB, command)
