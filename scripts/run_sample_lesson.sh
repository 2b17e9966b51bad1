#!/usr/bin/env bash
# Starts the built KestrinLive for the sample lesson of scripts/sample_lesson.txt
# in a folder of its own (logs, home, temporary files, registry), shows its log
# as it is written, and ends the lesson cleanly on Ctrl-C.
# Usage: scripts/run_sample_lesson.sh [build folder]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-${KES_RUN_BUILD:-$ROOT/build/release}}"
PROGRAM="$BUILD/live/app/KestrinLive"
if [ ! -x "$PROGRAM" ]; then
    echo "run_sample_lesson: $PROGRAM is not built" >&2
    exit 2
fi

SESSION="$(grep -v '^#' "$ROOT/scripts/sample_lesson.txt" | tr -d '\r\n')"
RUN_DIR="$(mktemp -d "${TMPDIR:-/tmp}/kestrin-sample-lesson.XXXXXX")"
mkdir -p "$RUN_DIR/home" "$RUN_DIR/tmp"

export KES_LOG_STDERR=1
export KES_LOG_DIR="$RUN_DIR/Logs"
export KES_RES_DIR="$ROOT/res"
export KES_REGISTRY_FILE="$RUN_DIR/registry.json"
export HOME="$RUN_DIR/home"
export TMPDIR="$RUN_DIR/tmp"

# The media participants meet through a private broker started in the run's
# own folder with the sample accounts; it is stopped by its pid on exit.
BROKER="$BUILD/platform/rtcnet/rtcnet_broker"
BROKER_PID=""
stop_broker() {
    if [ -n "$BROKER_PID" ]; then
        kill "$BROKER_PID" 2>/dev/null || true
        wait "$BROKER_PID" 2>/dev/null || true
        BROKER_PID=""
    fi
}
trap stop_broker EXIT
if [ -x "$BROKER" ]; then
    FIFO="$RUN_DIR/rtcnet_broker.fifo"
    mkfifo "$FIFO"
    exec 3<>"$FIFO"
    "$BROKER" "$RUN_DIR/rtcnet" "$ROOT/scripts/sample_accounts.txt" >"$FIFO" 2>"$RUN_DIR/rtcnet_broker.err" &
    BROKER_PID=$!
    ADDRESS=""
    if read -r -t 15 -u 3 LINE; then
        case "$LINE" in
            "rtcnet_broker: address "*) ADDRESS="${LINE#rtcnet_broker: address }" ;;
        esac
    fi
    exec 3<&-
    if [ -z "$ADDRESS" ]; then
        echo "run_sample_lesson: the media broker did not start (see $RUN_DIR/rtcnet_broker.err)" >&2
        exit 2
    fi
    export KES_RTCNET_ADDRESS="$ADDRESS"
    echo "run: media broker at $KES_RTCNET_ADDRESS"
else
    echo "run_sample_lesson: $BROKER is not built; the lesson runs without media" >&2
fi

echo "run: KestrinLive starts the sample lesson; press Ctrl-C to end it."
echo "run: it asks first whether to leave the lesson: press Ctrl-C again to answer OK."
echo "run: after that, the lesson waits 30 s (real time) for the media engine to be released before it ends."
echo "run: logs go to $KES_LOG_DIR"
# Ctrl-C reaches KestrinLive, which closes its live window as the user's
# close would: with no reason to leave set, the window asks first, and a
# further Ctrl-C while the question is open answers it with OK. The window
# then leaves the lesson, waits for the media engine and ends; this script
# only waits for it. (KES_CLOCK_SCALE, when set, speeds that wait up.)
# The browser engine needs an X display: without one, a private virtual one
# (Xvfb) runs for the lesson; it tells its display number through a pipe and
# is stopped by its process id. (It ignores Ctrl-C as a background job.)
XVFB_PID=""
if [ -z "${DISPLAY:-}" ]; then
    mkfifo "$RUN_DIR/display"
    Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$RUN_DIR/display" 2>"$RUN_DIR/xvfb.log" &
    XVFB_PID=$!
    if ! read -r -t 20 DISPLAY_NUMBER <"$RUN_DIR/display"; then
        echo "run: the virtual display did not start (see $RUN_DIR/xvfb.log)" >&2
        kill "$XVFB_PID" 2>/dev/null || true
        exit 2
    fi
    export DISPLAY=":$DISPLAY_NUMBER"
fi
trap ':' INT
set +e
"$PROGRAM" "$SESSION"
CODE=$?
set -e
trap - INT
if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
fi
stop_broker

# A lesson process always ends with 1; 0 means it did not start a lesson.
case "$CODE" in
    1) echo "run: the lesson ended (exit code 1)"; exit 0 ;;
    *) echo "run: KestrinLive ended with exit code $CODE" >&2; exit "$CODE" ;;
esac
