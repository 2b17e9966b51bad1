#!/usr/bin/env bash
# Builds the test executables of the threaded code with ThreadSanitizer in a
# build folder of their own (build/tsan) and runs their tests. Only these
# targets are built, so that the run stays short. Every report of
# ThreadSanitizer fails the run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=compiler_cache.sh
. "$ROOT/scripts/compiler_cache.sh"
BUILD="${KES_TSAN_BUILD:-$ROOT/build/tsan}"
JOBS="${KES_TSAN_JOBS:-$(nproc)}"
# The tests mostly wait: twice as many as cores run at once (see test.sh).
CTEST_JOBS="${KES_TSAN_CTEST_JOBS:-$((JOBS * 2))}"

# The threaded suites are the test executables declared THREADED
# (kes_gtest ... THREADED): their tests carry the label "tsan", and the
# configure step lists the executables in tsan_targets.txt. (The live
# window's tests stay out: they load real pages, and the browser engine's own
# libraries, built without the sanitizer, make it report their threads.)
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DKES_TSAN=ON -DKES_BUILD_BENCH=OFF
mapfile -t TARGETS < "$BUILD/tsan_targets.txt"
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]}"

# Reports go to files, so that every report fails the run, even one in a
# test that passes when it is run again.
REPORTS="$BUILD/tsan-reports"
rm -rf "$REPORTS"
mkdir -p "$REPORTS"
# The C library's time zone: libarchive converts entry times with mktime,
# and with TZ unset glibc's mktime sets the zone up again on every call,
# freeing and copying the zone name under a lock of its own that the
# sanitizer does not see. Two install runs listing their archives on
# threads of their own then look like a race inside glibc, and only glibc's
# debug symbols would name it for a suppression. With TZ set, the set-up
# finds the same name each time and touches no memory; ":/etc/localtime"
# is the zone glibc takes when TZ is unset, so local times stay the same.
# A TZ given to the run (even an empty one) is kept.
export TZ="${TZ-:/etc/localtime}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1:history_size=4:suppressions=$ROOT/scripts/tsan.supp}:log_path=$REPORTS/report"
cd "$BUILD"
# The threaded tests run side by side, once. Those bound by real time
# (label "timing": a delay held to a few real milliseconds, which a busy
# machine and the sanitizer's own cost can exceed) run alone afterwards, and
# one that misses its time is run again, up to three times.
status=0
ctest --output-on-failure -j "$CTEST_JOBS" -L '^tsan$' -LE '^timing$' || status=1
ctest --output-on-failure -j 1 -L '^tsan$' -L '^timing$' --repeat until-pass:3 || status=1
if compgen -G "$REPORTS/report.*" >/dev/null; then
    echo "ThreadSanitizer reported:"
    cat "$REPORTS"/report.*
    status=1
fi
exit "$status"
