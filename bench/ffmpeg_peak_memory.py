#!/usr/bin/env python3
"""Stands in for ffmpeg (as `ffmpeg` in a folder put first on PATH) to measure it: runs
the real one (REAL_FFMPEG) on the same arguments and standard input, then writes its
peak resident memory in KiB to PEAK_FILE and exits with its status.
"""
import os
import resource
import subprocess
import sys

status = subprocess.run([os.environ["REAL_FFMPEG"]] + sys.argv[1:]).returncode
with open(os.environ["PEAK_FILE"], "w") as f:
    f.write("%d\n" % resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
sys.exit(status)
