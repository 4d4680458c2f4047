#!/usr/bin/env bash
# Usage: scripts/sanitize.sh [asan|tsan]...   (both when none is named)
#
# asan: builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
#       (PATHORB_SANITIZE=ON) in ${PATHORB_BUILD_PREFIX:-build}-asan and runs the whole
#       test suite there, with LeakSanitizer wherever no window is opened (see below).
# tsan: builds the receivers' tests with ThreadSanitizer (PATHORB_TSAN=ON) in
#       ${PATHORB_BUILD_PREFIX:-build}-tsan and runs them: the OSC receiver's own, the
#       robustness test of its two threads, and the OSC over TCP server's.
#
# Every sanitizer report fails the test it happens in. Ends with "N passed, N failed"
# over the tests of both runs and exits non-zero when any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
prefix=${PATHORB_BUILD_PREFIX:-build}
runs=("$@")
[ ${#runs[@]} -eq 0 ] && runs=(asan tsan)
jobs=2

passed=0
failed=0

# Adds the counts of ctest's closing line in log to the totals; a run that ended
# without one (a build or configure failure) counts as one failure.
count_results() {
  local summary
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  if [ -z "$summary" ]; then
    failed=$((failed + 1))
    return
  fi
  local failing total
  failing=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$summary")
  passed=$((passed + total - failing))
  failed=$((failed + failing))
}

configure_and_build() {
  local build=$1
  shift
  mkdir -p "$build"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPATHORB_BENCH=OFF "$@" >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; return 1; }
}

# LeakSanitizer stops the process's threads with ptrace to look at them; that works as
# root and in the tests' network namespaces. It cannot judge a program that opened a
# window, though: Mesa unloads its GL driver at exit before the leak check runs, so the
# driver's own blocks look leaked, and as their frames can no longer be named no
# suppression can single them out. The tests that need a screen therefore run with the
# leak check off (every other check on); all others run with it on.
asan_options="detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
# The flood test's 100,000 commands take minutes under AddressSanitizer; a fifth of them
# exercises the same paths.
export ROBUST_FLOOD_COUNT=${ROBUST_FLOOD_COUNT:-20000}

# The names of build's tests that run on a private screen, as one ctest regex.
screen_tests() {
  ctest --test-dir "$1" --show-only=json-v1 | python3 -c '
import json, re, sys
names = [t["name"] for t in json.load(sys.stdin)["tests"] if "--display" in t.get("command", [])]
print("^(" + "|".join(re.escape(n) for n in names) + ")$" if names else "^$")'
}

mkdir -p "$prefix-sanitize-logs"
for run in "${runs[@]}"; do
  log="$prefix-sanitize-logs/$run.log"
  case $run in
    asan)
      build=$prefix-asan
      echo "== AddressSanitizer and UndefinedBehaviorSanitizer: whole suite in $build"
      if configure_and_build "$build" -DPATHORB_SANITIZE=ON && cmake --build "$build" -j"$jobs"; then
        screens=$(screen_tests "$build")
        ASAN_OPTIONS="$asan_options:detect_leaks=1" ctest --test-dir "$build" --output-on-failure -j"$jobs" \
          -E "$screens" 2>&1 | tee "$log"
        if [ "$screens" != '^$' ]; then
          count_results "$log"
          log="$prefix-sanitize-logs/$run-screens.log"
          # The demo spends its time in ImageMagick and ffmpeg making pictures; the screen
          # tests drive the same program paths.
          ASAN_OPTIONS="$asan_options:detect_leaks=0" ctest --test-dir "$build" --output-on-failure -j"$jobs" \
            -R "$screens" -E '^e2e_demo$' 2>&1 | tee "$log"
        fi
      else
        echo "build failed" >"$log"
      fi
      ;;
    tsan)
      build=$prefix-tsan
      echo "== ThreadSanitizer: the receivers' tests in $build"
      if configure_and_build "$build" -DPATHORB_TSAN=ON &&
        cmake --build "$build" -j"$jobs" --target osc_receiver_test robust_receiver_threads_test osc_tcp_server_test; then
        ctest --test-dir "$build" --output-on-failure -R '^(osc_receiver|robust_receiver_threads|osc_tcp_server)$' 2>&1 |
          tee "$log"
      else
        echo "build failed" >"$log"
      fi
      ;;
    *)
      echo "unknown run '$run': use asan or tsan" | tee "$log"
      ;;
  esac
  count_results "$log"
done

echo "sanitize: $passed passed, $failed failed"
[ "$failed" = 0 ]
