#!/usr/bin/env bash
# Usage: ./run.sh [--demo | FILE]
#
# Installs what is missing, builds, and runs the system.
#
# With FILE (a CSV of points, x,y,z a line): plays it at once in true proportions in the fit
# camera, the whole trail drawn; without a display it records that to demo/NAME.mp4 instead.
# With a display (and a terminal): the visualizer starts beside the sample path in
# examples/, and the controller runs in this terminal for you to answer its dialogue.
# Without one (a server, CI, a container), or with --demo: a scripted run on a private
# X screen that saves screenshots and an animated GIF under demo/.
set -euo pipefail

file=
if [ $# -gt 0 ] && [ "$1" != "--demo" ]; then
  if [ ! -f "$1" ]; then
    echo "run.sh: $1: no such file (usage: ./run.sh [--demo | FILE])" >&2
    exit 2
  fi
  file=$(realpath "$1")
fi
cd "$(dirname "$0")"

# Only what running needs: no test tools, no npm packages, no tests or benchmarks built
# (./test.sh adds them to the same build folder).
scripts/deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPATHORB_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"

# One's own file, framed: in true proportions (a circle round, a GPS track far from the
# origin in view), every row in view, the whole path drawn behind the sphere.
framed=(--placement fit --camera fit --trail -1)
if [ -n "$file" ]; then
  if [ -n "${DISPLAY:-}" ]; then
    exec build/bin/pathorb --play "${framed[@]}" "$file"
  fi
  mkdir -p demo
  recording="demo/$(basename "${file%.*}").mp4"
  echo "No display: recording 300 frames of $file to $recording"
  exec build/bin/pathorb --record "$recording" --frames 300 "${framed[@]}" "$file"
fi

if [ "${1:-}" = "--demo" ] || [ -z "${DISPLAY:-}" ] || [ ! -t 0 ]; then
  rm -rf demo
  exec tests/support/isolated --display python3 scripts/demo.py "$PWD/build/bin" "$PWD/examples" "$PWD/demo"
fi

(cd examples && exec ../build/bin/pathorb) &
visualizer=$!
until [ -e /proc/$visualizer ] && ss -uln 2>/dev/null | grep -q '127.0.0.1:12345'; do
  kill -0 $visualizer 2>/dev/null || { echo "pathorb did not start" >&2; exit 1; }
  sleep 0.1
done
echo "pathorb is running (pid $visualizer). Answer the controller: c, 3dpoints.csv, a rate such as 30, then s."
build/bin/cuebox || true
echo "The controller has ended; the visualizer keeps running. Stop it with Escape in its window or: kill $visualizer"
