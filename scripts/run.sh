#!/usr/bin/env bash
# Sets up, builds a Release build and runs the main job: KestrinLive for a
# sample lesson.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KES_RUN_BUILD:-$ROOT/build/release}"

bash "$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKES_BUILD_TESTS=OFF
cmake --build "$BUILD" -j "$(nproc)"

# KestrinLive for the sample lesson of scripts/sample_lesson.txt, with its log
# on the terminal; Ctrl-C ends the lesson cleanly.
exec "$ROOT/scripts/run_sample_lesson.sh" "$BUILD"
