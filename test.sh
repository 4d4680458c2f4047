#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
# Every test that needs a screen starts a private Xvfb of its own, and every test that
# binds the programs' ports runs in a network namespace of its own.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps --tests
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPATHORB_TESTS=ON
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
