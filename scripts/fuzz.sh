#!/usr/bin/env bash
# Usage: scripts/fuzz.sh [SECONDS]
#
# Builds the libFuzzer targets of fuzz/ with clang++ (AddressSanitizer and
# UndefinedBehaviorSanitizer on), replays the inputs of fuzz/regressions/, then fuzzes
# each target for SECONDS (default 60) from a seed corpus of the programs' own datagrams
# and point files. Exits non-zero when any target crashes, hangs, leaks or trips a
# sanitizer; the failing input is kept under the build folder and named in the output.
#
# The build folder is ${PATHORB_BUILD_PREFIX:-build}-fuzz; the corpus grown there is
# reused by the next run.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${PATHORB_BUILD_PREFIX:-build}-fuzz
targets=(osc_datagram_fuzzer point_file_fuzzer decimal_field_fuzzer long_form_file_fuzzer oscquery_server_fuzzer
  many_path_file_fuzzer osc_stream_fuzzer)

# Longest input for each target: the listener's datagram buffer, a point file of a few
# hundred lines, a field of any plausible length, a long-form file a little past the
# long-form reader's first read buffer, so that lines cross from one read to the next,
# a request past the OSCQuery server's header and body limits together, a GPX file past
# the GPX reader's first read buffer, and a stream of a few packets past the stream
# fuzzer's packet bound.
declare -A max_len=([osc_datagram_fuzzer]=65507 [point_file_fuzzer]=16384 [decimal_field_fuzzer]=256
  [long_form_file_fuzzer]=70000 [oscquery_server_fuzzer]=16384 [many_path_file_fuzzer]=70000
  [osc_stream_fuzzer]=16384)
# A single input taking this long is reported as a hang.
per_input_timeout=10

mkdir -p "$build"
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; echo "fuzz: 0 passed, ${#targets[@]} failed"; exit 1; }
cmake --build "$build" -j2 || { echo "fuzz: 0 passed, ${#targets[@]} failed"; exit 1; }

seeds=$build/seeds
rm -rf "$seeds"
python3 fuzz/make_seed_corpus.py "$seeds/osc_datagram_fuzzer" "$seeds/point_file_fuzzer" "$seeds/decimal_field_fuzzer" \
  "$seeds/long_form_file_fuzzer" "$seeds/oscquery_server_fuzzer" "$seeds/many_path_file_fuzzer" \
  "$seeds/osc_stream_fuzzer" ||
  { echo "fuzz: 0 passed, ${#targets[@]} failed"; exit 1; }

# The sanitizers' reports stop the target at the first finding; the leak check runs at
# the end of every run. The quarantine is kept small: the point loader's read buffers are
# a megabyte each, and the default would hold hundreds of them.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=32:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

passed=0
failed=0
for target in "${targets[@]}"; do
  binary=$build/bin/$target
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target/
  log=$build/$target.log
  mkdir -p "$corpus" "$artifacts"

  regressions=(fuzz/regressions/"$target"/*)
  if [ -e "${regressions[0]}" ]; then
    echo "== $target: replaying ${#regressions[@]} regression input(s)"
    if ! "$binary" -close_fd_mask=2 -timeout="$per_input_timeout" "${regressions[@]}" >"$log.replay" 2>&1; then
      tail -n 40 "$log.replay"
      echo "== $target: FAILED on a regression input"
      failed=$((failed + 1))
      continue
    fi
  fi

  echo "== $target: fuzzing for $seconds s"
  "$binary" -close_fd_mask=2 -max_total_time="$seconds" -timeout="$per_input_timeout" -rss_limit_mb=2560 \
    -max_len="${max_len[$target]}" -print_final_stats=1 -artifact_prefix="$artifacts" \
    "$corpus" "$seeds/$target" >"$log" 2>&1
  status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
  if [ "$status" = 0 ]; then
    echo "== $target: passed, ${runs:-?} executions in $seconds s, ${coverage:-no coverage line}, corpus $(ls "$corpus" | wc -l) inputs"
    passed=$((passed + 1))
  else
    tail -n 60 "$log"
    echo "== $target: FAILED (exit $status); the input is in $artifacts; replay with: $binary <input>"
    failed=$((failed + 1))
  fi
done

echo "fuzz: $passed passed, $failed failed"
[ "$failed" = 0 ]
