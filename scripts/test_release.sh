#!/usr/bin/env bash
# Builds the Release build that users run (the one scripts/run.sh builds),
# with its tests and without the benchmarks, in build/release, and runs the
# whole-lesson tests on it once: the usual lesson and the one with ZEGO media
# and the NetEase IM channels. Expects scripts/setup.sh to have run. Exits
# non-zero on any failure.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=compiler_cache.sh
. "$ROOT/scripts/compiler_cache.sh"
BUILD="${KES_RELEASE_BUILD:-$ROOT/build/release}"
JOBS="$(nproc)"

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKES_BUILD_BENCH=OFF
cmake --build "$BUILD" -j "$JOBS" --target lesson_run_tests

# The test program starts a private display itself when none is set.
cd "$BUILD"
ctest --output-on-failure -j 1 -L '^lesson_run_tests$'
