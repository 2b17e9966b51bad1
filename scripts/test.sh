#!/usr/bin/env bash
# Usage: scripts/test.sh [SUITE...] [-- CTEST_ARGS...]
# Without suites: sets up, checks the project's rules (scripts/check.sh),
# builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# test; runs the Release whole-lesson step (scripts/test_release.sh) when
# there is one; then builds the threaded suites with ThreadSanitizer in a
# second build folder and runs them (scripts/test_tsan.sh).
# With suites (test executables, which are also their tests' labels, e.g.
# live_role_tests): checks the rules, builds only those executables in the
# ASan build and runs only their tests.
# Each step prints its duration. Exits non-zero on any failure.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=compiler_cache.sh
. "$ROOT/scripts/compiler_cache.sh"
BUILD="${KES_TEST_BUILD:-$ROOT/build/asan}"
JOBS="${KES_TEST_JOBS:-$(nproc)}"
# Most of a test's time is spent waiting (for a process, a page, a bounded
# event), so twice as many tests as cores run at once; every test passes the
# first time on a loaded machine. Timing tests still run one per core.
CTEST_JOBS="${KES_TEST_CTEST_JOBS:-$((JOBS * 2))}"

SUITES=()
CTEST_ARGS=()
while [ "$#" -gt 0 ]; do
    case "$1" in
        --) shift; CTEST_ARGS=("$@"); break ;;
        -*) CTEST_ARGS+=("$1") ;;
        *) SUITES+=("$1") ;;
    esac
    shift
done

START_ALL="$(date +%s)"
# step NAME COMMAND...: runs a step and prints how long it took.
step() {
    local name="$1"
    shift
    local start rc
    start="$(date +%s)"
    echo "=== $name"
    set +e
    "$@"
    rc=$?
    set -e
    echo "=== $name: $(( $(date +%s) - start )) s$([ "$rc" -ne 0 ] && echo ", FAILED")"
    return "$rc"
}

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
configure() {
    # The benchmarks are built by scripts/bench.sh, not here.
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DKES_SANITIZE=ON -DKES_BUILD_BENCH=OFF >/dev/null
}

# The product's build as scripts/run.sh makes it (no tests, no benchmarks):
# only configured here, so that a part of the tree that only a build with
# the tests can configure is found at once.
configure_product() {
    cmake -S "$ROOT" -B "$ROOT/build/configure-product" -DCMAKE_BUILD_TYPE=Release -DKES_BUILD_TESTS=OFF \
        -DKES_BUILD_BENCH=OFF >/dev/null
}

status=0
if [ "${#SUITES[@]}" -gt 0 ]; then
    step "rules (scripts/check.sh)" bash "$ROOT/scripts/check.sh"
    step "configure" configure
    # The suites that are executables are built; the others (script tests
    # such as check_rules) need nothing built.
    TARGETS=()
    # make lists them as "... name", Ninja as "name: phony".
    KNOWN="$(cmake --build "$BUILD" --target help | sed -nE 's/^\.\.\. ([^ ]+).*/\1/p; s/^([^ :\/]+): phony$/\1/p')"
    for suite in "${SUITES[@]}"; do
        if echo "$KNOWN" | grep -qxF "$suite"; then
            TARGETS+=("$suite")
        fi
    done
    if [ "${#TARGETS[@]}" -gt 0 ]; then
        step "build ${TARGETS[*]}" cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]}"
    fi
    LABELS="^($(printf '%s\n' "${SUITES[@]}" | paste -sd'|'))\$"
    step "tests" run_ctest -j "$CTEST_JOBS" -L "$LABELS" -LE '^timing$' "${CTEST_ARGS[@]}" || status=1
    # A suite without timing tests leaves ctest nothing to run here.
    step "timing tests" run_ctest -j "$JOBS" -L "$LABELS" -L '^timing$' --repeat until-pass:3 \
        --no-tests=ignore "${CTEST_ARGS[@]}" || status=1
    echo "=== all: $(( $(date +%s) - START_ALL )) s"
    exit "$status"
fi

# The set-up installs what the rule check needs too; the check comes before
# any build.
step "setup (scripts/setup.sh)" bash "$ROOT/scripts/setup.sh"
step "rules (scripts/check.sh)" bash "$ROOT/scripts/check.sh"
step "configure" configure
step "configure without the tests (as scripts/run.sh)" configure_product
step "build (ASan)" cmake --build "$BUILD" -j "$JOBS"

# Every test passes the first time, except those labelled "timing" (they
# hold a real delay to a bound a busy machine can exceed): they run after
# the rest, and one that fails is run again, up to three times. The whole
# lesson (three clients, their browsers, the broker and the service) runs
# alone after the rest, twice in a row; its run over the other
# services once; then a student's day through Kestrin, alone, once.
step "tests (ASan)" run_ctest -j "$CTEST_JOBS" -LE '^(lesson_run_tests|student_day_tests|timing)$' "${CTEST_ARGS[@]}" ||
    status=1
step "timing tests (ASan)" run_ctest -j "$JOBS" -L '^timing$' -LE '^lesson_run_tests$' \
    --repeat until-pass:3 "${CTEST_ARGS[@]}" || status=1
step "whole lesson x2 (ASan)" run_ctest -j 1 -L '^lesson_run_tests$' -E 'ZegoMedia' --repeat until-fail:2 || status=1
# The same lesson over the other media and signalling services, once.
step "whole lesson on ZEGO and NetEase IM (ASan)" run_ctest -j 1 -L '^lesson_run_tests$' -R 'ZegoMedia' || status=1
step "a student's day (ASan)" run_ctest -j 1 -L '^student_day_tests$' || status=1
# The whole lesson once more on the Release build that users run.
if [ -f "$ROOT/scripts/test_release.sh" ]; then
    step "whole lesson (Release, scripts/test_release.sh)" bash "$ROOT/scripts/test_release.sh" || status=1
fi
if [ "$status" -ne 0 ]; then
    echo "=== all: $(( $(date +%s) - START_ALL )) s, FAILED"
    exit 1
fi

step "ThreadSanitizer (scripts/test_tsan.sh)" bash "$ROOT/scripts/test_tsan.sh" || status=1
echo "=== all: $(( $(date +%s) - START_ALL )) s$([ "$status" -ne 0 ] && echo ", FAILED")"
exit "$status"
