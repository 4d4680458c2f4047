#!/usr/bin/env bash
# Builds what the benchmarks need, runs them all (frame rate, loading, command latency,
# the OSC layer, the player's status round trip and pushes) on a private X screen in a network
# namespace of their own, and prints one table of figures.
#
# Usage: bench/run.sh [--quick] [--only SECTION...]
#   BENCH_BUILD_DIR   build folder (default: build-bench beside the sources)
#   BENCH_WRAPPER     a command put before the measured GL programs, e.g. "nice -n -10"
#   BENCH_MACHINE_KIND  a name for the machine, printed in the table's header
# The figures are reported, never judged: the exit status is non-zero only when a
# benchmark could not run or the animated picture differs from the plain scene's.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BENCH_BUILD_DIR:-$PWD/build-bench}
scripts/deps --tests
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPATHORB_TESTS=ON -DPATHORB_BENCH=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target pathorb bench_measure_shim bench_plain_scene bench_load_probe \
  bench_command_latency bench_osc_codec udp_flood \
  bench_offscreen_frames >/dev/null

# The reference loaders need numpy and pandas, which Debian installs for its own python3.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
exec tests/support/isolated --display "$python" bench/bench.py --bin "$build_dir/bin" --work "$build_dir/bench-work" \
  --python "$python" "$@"
