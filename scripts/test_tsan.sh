#!/usr/bin/env bash
# Builds the test executables of the threaded code with ThreadSanitizer in a
# build folder of their own (build/tsan) and runs their tests. Only these
# targets are built, by name, so that the run stays short. Every report of
# ThreadSanitizer fails the run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KES_TSAN_BUILD:-$ROOT/build/tsan}"
JOBS="$(nproc)"

# The threaded suites: the Win32 queues, timers, multimedia timers and window
# bus, the one-shot timers, the log, the download and upload pools, the
# SpeechRelay workers (also through the loaded library, whose unloading
# joins them), and the real-time core with the media stand-in and the media
# subsystem over a local broker; the MFC subset's modal loop with a sending
# thread, the helper's dialog on a thread of its own, and the helper run
# as a process (its window bus and engine, and this side's window thread
# and participant); the signalling stand-ins (the IM one as the libraries
# it loads by name) and the signalling channels, manager and callback window; the tool helpers' wait and watch
# threads; the lesson session's sender and expiry threads; the rewards model's
# observers, request tasks and picture cache over the pools; the session
# entering a lesson through the lesson service, with signalling and the media
# join over the run's broker; the main client's session data and its
# client-facts worker. (The live window's
# tests stay out: they load real pages, and the browser engine's own
# libraries, built without the sanitizer, make it report their threads.)
TARGETS=(
    win32_tests
    live_app_shared_tests
    loglane_tests
    speech_tests
    speech_exports_test
    rtcnet_tests
    agora_tests
    zego_tests
    live_rtc_tests
    mfc_tests
    multirtc_tests
    multirtc_process_tests
    agora_sig_tests
    nim_tests
    live_rtc_signal_tests
    live_plugins_tests
    live_session_tests
    live_session_signal_tests
    live_rewards_service_tests
    live_role_tests
    live_ui_windows_tests
    live_ui_video_tests
    live_rewards_class_tests
    lesson_service_tests
    client_app_tests
)

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DKES_TSAN=ON -DKES_BUILD_BENCH=OFF
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]}"

# Reports go to files, so that every report fails the run, even one in a
# test that passes when it is run again.
REPORTS="$BUILD/tsan-reports"
rm -rf "$REPORTS"
mkdir -p "$REPORTS"
export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1:history_size=4:suppressions=$ROOT/scripts/tsan.supp}:log_path=$REPORTS/report"
cd "$BUILD"
# The one-shot timer tests bound the delay of an action by a few real
# milliseconds, which a busy machine (and the sanitizer's own cost) can
# exceed: they run alone, and a test that misses its time is run again, up
# to three times. The others run side by side, once.
SERIAL="live_app_shared_tests"
PARALLEL="$(printf '%s\n' "${TARGETS[@]}" | grep -vx "$SERIAL" | paste -sd'|')"
status=0
ctest --output-on-failure -j 1 --repeat until-pass:3 -L "^($SERIAL)\$" || status=1
ctest --output-on-failure -j "$JOBS" -L "^($PARALLEL)\$" || status=1
if compgen -G "$REPORTS/report.*" >/dev/null; then
    echo "ThreadSanitizer reported:"
    cat "$REPORTS"/report.*
    status=1
fi
exit "$status"
