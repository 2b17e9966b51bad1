#!/usr/bin/env bash
# Sets up, builds a Release build and runs the main job: a whole sample
# lesson on this machine, a teacher and two students (scripts/run_lesson.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KES_RUN_BUILD:-$ROOT/build/release}"

bash "$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKES_BUILD_TESTS=OFF
cmake --build "$BUILD" -j "$(nproc)"

# The lesson service, the broker, a virtual display when none is set and
# KestrinLive for the teacher and two students, with their logs on the
# terminal; the teacher's courseware drives the lesson, and its end (or
# Ctrl-C) ends every process with a summary.
exec "$ROOT/scripts/run_lesson.sh" "$BUILD"
