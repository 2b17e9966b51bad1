#!/usr/bin/env bash
# Sets up, builds a Release build and runs the main job: a student's day on
# this machine (scripts/run_day.sh): the whole sample lesson of a teacher and
# two students, student 1 entering it through Kestrin (login, device check,
# plug-in install) on a machine folder of his own. scripts/run_lesson.sh runs
# the lesson alone.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=compiler_cache.sh
. "$ROOT/scripts/compiler_cache.sh"
BUILD="${KES_RUN_BUILD:-$ROOT/build/release}"

bash "$ROOT/scripts/setup.sh"
# The programs and what the run starts beside them (the lesson service, the
# broker, the recorder stand-in, the picture tool); no tests, no benchmarks.
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKES_BUILD_TESTS=OFF -DKES_BUILD_BENCH=OFF
# KES_RUN_JOBS: the build's job count (all processors by default).
cmake --build "$BUILD" -j "${KES_RUN_JOBS:-$(nproc)}"

# The lesson service, the broker, a virtual display when none is set,
# KestrinLive for the teacher and student 2 and Kestrin for student 1, with
# their logs on the terminal; the teacher's courseware drives the lesson, and
# its end (or Ctrl-C) ends every process with a summary.
exec "$ROOT/scripts/run_day.sh" "$BUILD"
