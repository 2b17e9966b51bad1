#!/usr/bin/env bash
# Sets up, builds a Release build and runs the main job: KestrinLive for a
# sample lesson.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KES_RUN_BUILD:-$ROOT/build/release}"

bash "$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKES_BUILD_TESTS=OFF
cmake --build "$BUILD" -j "$(nproc)"

if [ -x "$BUILD/live/app/KestrinLive" ]; then
    exec "$ROOT/scripts/run_sample_lesson.sh" "$BUILD"
fi
echo "run: the build is complete. KestrinLive itself (start-up, composition root"
echo "run: and the live window) is not built yet; the libraries built so far are"
echo "run: exercised by scripts/test.sh."
