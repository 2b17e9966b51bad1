#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test; then builds the threaded suites with ThreadSanitizer in a
# second build folder and runs them. Exits non-zero on any failure.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KES_TEST_BUILD:-$ROOT/build/asan}"
JOBS="$(nproc)"

bash "$ROOT/scripts/setup.sh"
# The benchmarks are built by the Release build of scripts/run.sh, not here.
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DKES_SANITIZE=ON -DKES_BUILD_BENCH=OFF
cmake --build "$BUILD" -j "$JOBS"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The browser engine's own libraries keep some allocations until the process
# ends; only those are not reported as leaks.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan-engine.supp:print_suppressions=0}"
# The browser engine needs an X display: a private virtual one when none is set.
run_ctest() {
    if [ -z "${DISPLAY:-}" ]; then
        (cd "$BUILD" && xvfb-run -a -s "-screen 0 1366x768x24" ctest --output-on-failure "$@")
    else
        (cd "$BUILD" && ctest --output-on-failure "$@")
    fi
}
# Every test passes the first time, except those labelled "timing" (they
# hold a real delay to a bound a busy machine can exceed): they run after
# the rest, and one that fails is run again, up to three times. The whole
# lesson (three clients, their browsers, the broker and the service) runs
# alone after the rest, three times in a row.
status=0
run_ctest -j "$JOBS" -LE '^(lesson_run_tests|timing)$' "$@" || status=1
run_ctest -j "$JOBS" -L '^timing$' -LE '^lesson_run_tests$' --repeat until-pass:3 || status=1
run_ctest -j 1 -L '^lesson_run_tests$' --repeat until-fail:3 || status=1
if [ "$status" -ne 0 ]; then
    exit 1
fi

bash "$ROOT/scripts/test_tsan.sh"
