#!/usr/bin/env python3
"""Stands in for ffmpeg (as `ffmpeg` in a folder put first on PATH): hands the frames it
reads to the real one (REAL_FFMPEG) one every PACE_SECONDS until the file PACE_RELEASE
exists, then at full speed. A recording behind it stays under way, frame by frame, for
as long as a test needs to send it commands.
"""
import os
import subprocess
import sys
import time


def frame_bytes(arguments):
    width, height = arguments[arguments.index("-video_size") + 1].split("x")
    return int(width) * int(height) * 3


def main():
    arguments = sys.argv[1:]
    size = frame_bytes(arguments)
    pace = float(os.environ.get("PACE_SECONDS", "0.1"))
    release = os.environ["PACE_RELEASE"]
    encoder = subprocess.Popen([os.environ["REAL_FFMPEG"]] + arguments, stdin=subprocess.PIPE)
    source = sys.stdin.buffer
    while True:
        frame = source.read(size)
        if not frame:
            break
        if not os.path.exists(release):
            time.sleep(pace)
        encoder.stdin.write(frame)
    encoder.stdin.close()
    sys.exit(encoder.wait())


if __name__ == "__main__":
    main()
