#!/usr/bin/env bash
# Runs the sample lesson on this machine: the media broker, the lesson
# service, a virtual display when none is set, then KestrinLive for the
# teacher and two students, each in a folder of its own (logs, home,
# temporary files, registry, runtime folder) as if on a machine of its own.
# Every log line on the terminal starts with its role. The teacher's
# courseware page drives the lesson; Ctrl-C ends every process by its
# process id, and a short summary per process follows. The three clients
# share the screen side by side, each camera showing its role's name; on
# the virtual display each client's part of the screen is saved as a PNG
# when everybody is in, while the reward plays and just before the end.
# Usage: scripts/run_lesson.sh [--rtc agora|zego] [--signal agora|nim-room|nim-team|all]
#                              [build folder]
# --rtc names the media SDK and --signal the signalling channels (a
# comma-separated list is taken too) that the lesson service hands out;
# Agora for both by default.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SERVICE_OPTIONS=()
while [ $# -gt 0 ]; do
    case "$1" in
        --rtc | --signal)
            if [ $# -lt 2 ]; then
                echo "run_lesson: $1 needs a value" >&2
                exit 2
            fi
            SERVICE_OPTIONS+=("$1" "$2")
            shift 2
            ;;
        --*)
            echo "run_lesson: unknown option $1" >&2
            exit 2
            ;;
        *) break ;;
    esac
done
BUILD="${1:-${KES_RUN_BUILD:-$ROOT/build/release}}"
PROGRAM="$BUILD/live/app/KestrinLive"
SERVICE="$BUILD/tests/support/lesson_service/kes_lesson_service"
BROKER="$BUILD/platform/rtcnet/rtcnet_broker"
XSHOT="$BUILD/platform/video/kes_xshot"
for built in "$PROGRAM" "$SERVICE" "$BROKER" "$XSHOT"; do
    if [ ! -x "$built" ]; then
        echo "run_lesson: $built is not built" >&2
        exit 2
    fi
done

RUN_DIR="$(mktemp -d "${TMPDIR:-/tmp}/kestrin-lesson.XXXXXX")"
ROLES=(teacher student1 student2)
declare -A CLIENT_PID=()
declare -A CLIENT_CODE=()
SERVICE_PID=""
BROKER_PID=""
XVFB_PID=""
WATCHDOG_PID=""
PICTURES_PID=""
PICTURES=0

# Prefixes each line with its role. Ctrl-C reaches the script's whole
# process group: the prefixers ignore it, so that the programs' last lines
# still show.
prefix() {
    trap '' INT
    exec sed -u "s/^/[$1] /"
}

# Starts a helper in the background and reads the "<name>: address" line it
# prints when ready (at most 15 s); sets STARTED_PID and STARTED_ADDRESS.
start_with_address() {
    local name="$1" out="$2"
    shift 2
    local fifo="$RUN_DIR/$name.fifo"
    mkfifo "$fifo"
    exec 3<>"$fifo"
    "$@" >"$fifo" 2>"$RUN_DIR/$name.err" &
    STARTED_PID=$!
    STARTED_ADDRESS=""
    local line
    while read -r -t 15 -u 3 line; do
        case "$line" in
            "$name: address "*) STARTED_ADDRESS="${line#"$name: address "}"; break ;;
        esac
    done
    if [ -z "$STARTED_ADDRESS" ]; then
        exec 3<&-
        echo "run_lesson: $name did not start (see $RUN_DIR/$name.err)" >&2
        return 1
    fi
    # From here its output goes on to the terminal (or a file), prefixed;
    # the reader takes over the open end, so no line is lost meanwhile.
    if [ "$out" = "terminal" ]; then
        service_lines <&3 &
    else
        cat <&3 >"$out" &
    fi
    exec 3<&-
}

# The service's lines, prefixed; the end of the teacher's courseware (which
# the page reports to the service) ends the lesson as Ctrl-C does.
service_lines() {
    trap '' INT
    local line
    while IFS= read -r line; do
        printf '[service] %s\n' "$line"
        case "$line" in
            *"courseware ended"*) kill -USR1 "$SCRIPT_PID" 2>/dev/null || true ;;
        esac
    done
}
SCRIPT_PID=$$

stop_pid() {
    local pid="$1"
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
}

# Asks every client still running to end (SIGTERM closes its live window as
# the user would, answering its question); closing waits 30 s for the media
# engine, so one that has not ended 45 s later is killed by its pid.
stop_clients() {
    local role pid alive=""
    for role in "${ROLES[@]}"; do
        pid="${CLIENT_PID[$role]:-}"
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill -TERM "$pid" 2>/dev/null || true
            alive="$alive $pid"
        fi
    done
    if [ -n "$alive" ] && [ -z "$WATCHDOG_PID" ]; then
        (
            trap '' INT
            trap 'kill "$nap" 2>/dev/null; exit 0' TERM
            sleep 45 &
            nap=$!
            wait "$nap"
            for pid in $alive; do
                if kill -0 "$pid" 2>/dev/null; then
                    echo "run: pid $pid did not end within 45 s; killing it" >&2
                    kill -KILL "$pid" 2>/dev/null || true
                fi
            done
        ) &
        WATCHDOG_PID=$!
    fi
}

stop_helpers() {
    stop_pid "$PICTURES_PID"
    PICTURES_PID=""
    if [ -n "$WATCHDOG_PID" ]; then
        kill "$WATCHDOG_PID" 2>/dev/null || true
        wait "$WATCHDOG_PID" 2>/dev/null || true
        WATCHDOG_PID=""
    fi
    stop_pid "$SERVICE_PID"
    SERVICE_PID=""
    stop_pid "$BROKER_PID"
    BROKER_PID=""
    stop_pid "$XVFB_PID"
    XVFB_PID=""
}

on_exit() {
    stop_clients
    stop_helpers
}
trap on_exit EXIT
trap 'echo "run: the courseware has ended; ending the lesson"; take_pictures end; stop_clients' USR1

# The service first: it draws the run's credentials and writes the broker's
# accounts, each participant's session line and lesson link.
start_with_address kes_lesson_service terminal "$SERVICE" \
    --accounts "$RUN_DIR/accounts.txt" --sessions "$RUN_DIR/sessions.txt" --links "$RUN_DIR/links.txt" \
    ${SERVICE_OPTIONS[@]+"${SERVICE_OPTIONS[@]}"}
SERVICE_PID=$STARTED_PID
SERVICE_ADDRESS=$STARTED_ADDRESS
echo "run: lesson service at $SERVICE_ADDRESS"

start_with_address rtcnet_broker "$RUN_DIR/rtcnet_broker.log" "$BROKER" "$RUN_DIR/rtcnet" "$RUN_DIR/accounts.txt"
BROKER_PID=$STARTED_PID
echo "run: media broker at $STARTED_ADDRESS"
export KES_RTCNET_ADDRESS="$STARTED_ADDRESS"

# The browser engine needs an X display: without one, a private virtual one
# runs for the lesson and tells its number through a pipe.
if [ -z "${DISPLAY:-}" ]; then
    mkfifo "$RUN_DIR/display"
    # In a session of its own: an X server ends on SIGINT, and the clients
    # must keep their display until they have closed.
    setsid Xvfb -displayfd 3 -screen 0 3840x720x24 -nolisten tcp 3>"$RUN_DIR/display" 2>"$RUN_DIR/xvfb.log" &
    XVFB_PID=$!
    if ! read -r -t 20 DISPLAY_NUMBER <"$RUN_DIR/display"; then
        echo "run_lesson: the virtual display did not start (see $RUN_DIR/xvfb.log)" >&2
        exit 2
    fi
    export DISPLAY=":$DISPLAY_NUMBER"
    PICTURES=1
fi

# The screen is shared side by side: each client takes a third of it as its
# work area (the facts file of its machine), and its camera shows its role.
SCREEN_WIDTH=3840
SCREEN_HEIGHT=720
if [ "$PICTURES" = 0 ]; then
    dimensions="$(xdpyinfo 2>/dev/null | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p' | head -n 1)"
    if [ -n "$dimensions" ]; then
        read -r SCREEN_WIDTH SCREEN_HEIGHT <<<"$dimensions"
    fi
fi
PART_WIDTH=$((SCREEN_WIDTH / ${#ROLES[@]}))
declare -A PART_LEFT=()
index=0
for role in "${ROLES[@]}"; do
    PART_LEFT[$role]=$((index * PART_WIDTH))
    index=$((index + 1))
done

# Saves each client's part of the virtual screen as <moment>-<role>.png.
take_pictures() {
    [ "$PICTURES" = 1 ] || return 0
    local moment="$1" role
    mkdir -p "$RUN_DIR/pictures"
    for role in "${ROLES[@]}"; do
        "$XSHOT" "$RUN_DIR/pictures/$moment-$role.png" "${PART_LEFT[$role]}" 0 "$PART_WIDTH" "$SCREEN_HEIGHT" \
            2>>"$RUN_DIR/pictures.err" || true
    done
}

# The number of lines of a client's log that hold a text (0 before its log
# exists).
log_count() {
    local log
    log="$(ls "$RUN_DIR/$1/Logs/"* 2>/dev/null | head -n 1 || true)"
    if [ -z "$log" ]; then
        echo 0
        return
    fi
    grep -c -F "$2" "$log" || true
}

# Watches the clients' logs for the moments of the pictures: everybody in
# (the first frames of the others are on the screen), and the reward
# playing for student 1. The end's pictures come with the courseware's end.
watch_moments() {
    trap '' INT
    local role ready want
    while :; do
        ready=1
        # The teacher sees every student; a student sees the teacher.
        for role in "${ROLES[@]}"; do
            want=1
            [ "$role" = teacher ] && want=$((${#ROLES[@]} - 1))
            if [ "$(log_count "$role" "CLiveDlg::OnFirstRemoteVideoFrame(")" -lt "$want" ]; then
                ready=0
            fi
        done
        [ "$ready" = 1 ] && break
        sleep 0.2
    done
    take_pictures everybody-in
    while [ "$(log_count student1 "pAnimatePlayer->PlayAPNGFile(")" -lt 1 ]; do
        sleep 0.2
    done
    take_pictures reward
}

# The clients reach the service through the test environment's settings.
export KES_ApiScheme=http
export KES_ApiHostTest="$SERVICE_ADDRESS"
export KES_LOG_STDERR=1
export KES_RES_DIR="$ROOT/res"

for role in "${ROLES[@]}"; do
    session="$(sed -n "s/^$role //p" "$RUN_DIR/sessions.txt")"
    dir="$RUN_DIR/$role"
    mkdir -p "$dir/home" "$dir/tmp"
    mkdir -m 700 "$dir/run"
    left="${PART_LEFT[$role]}"
    cat >"$dir/machine.json" <<EOF
{"screen": [$SCREEN_WIDTH, $SCREEN_HEIGHT], "workArea": [$left, 0, $((left + PART_WIDTH)), $SCREEN_HEIGHT],
 "cameras": [{"id": "camera-0", "name": "Camera", "default": true, "person": "$role"}],
 "microphones": [{"id": "microphone-0", "name": "Microphone", "default": true}],
 "speakers": [{"id": "speaker-0", "name": "Speaker", "default": true}]}
EOF
    # A session of its own: Ctrl-C reaches it once, as the script's SIGTERM.
    setsid env KES_LOG_DIR="$dir/Logs" KES_REGISTRY_FILE="$dir/registry.json" HOME="$dir/home" TMPDIR="$dir/tmp" \
        KES_RUNTIME_DIR="$dir/run" KES_WIN32_BUS_DIR="$dir/run" KES_MACHINE_FACTS="$dir/machine.json" \
        "$PROGRAM" "$session" > >(prefix "$role") 2> >(prefix "$role" >&2) &
    CLIENT_PID[$role]=$!
    echo "run: $role started (pid ${CLIENT_PID[$role]}, folder $dir)"
done
echo "run: the teacher's courseware drives the lesson; press Ctrl-C to end it."
if [ "$PICTURES" = 1 ]; then
    watch_moments &
    PICTURES_PID=$!
fi

trap 'echo "run: ending the lesson"; stop_clients' INT TERM
for role in "${ROLES[@]}"; do
    pid="${CLIENT_PID[$role]}"
    # wait returns early (above 128) when a trapped signal arrives: wait
    # again while the client still runs.
    while :; do
        set +e
        wait "$pid"
        code=$?
        set -e
        if [ "$code" -le 128 ] || ! kill -0 "$pid" 2>/dev/null; then
            break
        fi
    done
    CLIENT_CODE[$role]=$code
done
trap - INT TERM USR1
stop_helpers

# A short summary per process from its own log file.
echo "run: summary"
for role in "${ROLES[@]}"; do
    log="$(ls "$RUN_DIR/$role/Logs/"* 2>/dev/null | head -n 1 || true)"
    sent=0
    handled=0
    joined=0
    frames=" none"
    errors=0
    if [ -n "$log" ]; then
        errors=$(grep -c " ERROR " "$log" || true)
        sent=$(grep -c "CLoginLogic::_SendMsgThread\[" "$log" || true)
        handled=$(grep -c "DealMsg(" "$log" || true)
        joined=$(grep -c "CLiveDlg::OnEIDUserJoined(" "$log" || true)
        frames="$(sed -n 's/.*frames rendered per remote user://p' "$log" | tail -n 1)"
    fi
    echo "run:   $role: exit code ${CLIENT_CODE[$role]}, messages sent $sent, handled $handled, joins seen $joined," \
        "frames rendered per remote user:${frames:- none}, ERROR lines $errors, log ${log:-none}"
done
if [ -d "$RUN_DIR/pictures" ]; then
    echo "run:   pictures: $(cd "$RUN_DIR/pictures" && ls *.png 2>/dev/null | tr '\n' ' ')(in $RUN_DIR/pictures)"
fi
echo "run: everything of this run is in $RUN_DIR"
