#!/usr/bin/env bash
# Runs a student's day on this machine: the media broker, the lesson service
# and a virtual display when none is set, as scripts/run_lesson.sh does; the
# teacher (with his courseware) and student 2 enter KestrinLive directly,
# and student 1 starts Kestrin on a machine folder of his own (Kestrin,
# KestrinLive and what they load beside themselves, one camera, microphone
# and speaker, the language zh_CN.UTF-8), where the scripted user of
# scripts/student_day.json logs in, passes the device check and installs
# Code::Blocks; the schedule page then starts KestrinLive into the lesson.
# The courseware waits 45 s before its first slide, so that student 1 is in
# the class by then. Every log line on the terminal starts with its role.
# Ctrl-C ends every
# process by its process id, and a short summary per process follows.
# Usage: scripts/run_day.sh [--rtc agora|zego] [--signal agora|nim-room|nim-team|all]
#                           [build folder]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SERVICE_OPTIONS=()
while [ $# -gt 0 ]; do
    case "$1" in
        --rtc | --signal)
            if [ $# -lt 2 ]; then
                echo "run_day: $1 needs a value" >&2
                exit 2
            fi
            SERVICE_OPTIONS+=("$1" "$2")
            shift 2
            ;;
        --*)
            echo "run_day: unknown option $1" >&2
            exit 2
            ;;
        *) break ;;
    esac
done
BUILD="${1:-${KES_RUN_BUILD:-$ROOT/build/release}}"
PROGRAM="$BUILD/live/app/KestrinLive"
KESTRIN="$BUILD/client/app/Kestrin"
SERVICE="$BUILD/tests/support/lesson_service/kes_lesson_service"
BROKER="$BUILD/platform/rtcnet/rtcnet_broker"
for built in "$PROGRAM" "$KESTRIN" "$SERVICE" "$BROKER"; do
    if [ ! -x "$built" ]; then
        echo "run_day: $built is not built" >&2
        exit 2
    fi
done

# The device check's application: its test channel's account is among the
# service's broker accounts, and student 1's Kestrin uses it.
DEVICE_CHECK_APP=kes-day-device-check
RUN_DIR="$(mktemp -d "${TMPDIR:-/tmp}/kestrin-day.XXXXXX")"
ROLES=(teacher student2 student1)
DIRECT_ROLES=(teacher student2)
declare -A CLIENT_PID=()
declare -A CLIENT_CODE=()
SERVICE_PID=""
BROKER_PID=""
XVFB_PID=""
WATCHDOG_PID=""
READER_PIDS=()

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
        echo "run_day: $name did not start (see $RUN_DIR/$name.err)" >&2
        return 1
    fi
    # From here its output goes on to the terminal (or a file), prefixed;
    # the reader takes over the open end, so no line is lost meanwhile.
    if [ "$out" = "terminal" ]; then
        service_lines <&3 &
    else
        cat <&3 >"$out" &
    fi
    # The reader holds the pipe open both ways: it never sees an end, and is
    # ended by its pid with the helpers.
    READER_PIDS+=("$!")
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

# Student 1's live clients: KestrinLive on his machine, not its browser
# sub-processes (the same program with "--type=").
live_pids() {
    local pid
    for pid in $(machine_pids); do
        if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = KestrinLive ] &&
            ! tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- "--type="; then
            echo "$pid"
        fi
    done
}

# Asks every client still running to end (SIGTERM closes its live window as
# the user would, answering its question); closing waits 30 s for the media
# engine (student 1: his live window first, then Kestrin), so one that has
# not ended 90 s later is killed by its pid.
stop_clients() {
    local role pid alive=""
    for role in "${DIRECT_ROLES[@]}"; do
        pid="${CLIENT_PID[$role]:-}"
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill -TERM "$pid" 2>/dev/null || true
            alive="$alive $pid"
        fi
    done
    # Student 1 closes his live window first, then Kestrin (which asks
    # before it leaves a live client behind).
    pid="${CLIENT_PID[student1]:-}"
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && [ -z "${KESTRIN_CLOSER_PID:-}" ]; then
        local live
        live="$(live_pids | tr '\n' ' ')"
        for live_pid in $live; do
            kill -TERM "$live_pid" 2>/dev/null || true
        done
        (
            trap '' INT
            for live_pid in $live; do
                timeout 45 tail --pid="$live_pid" -f /dev/null 2>/dev/null || true
            done
            kill -TERM "$pid" 2>/dev/null || true
        ) &
        KESTRIN_CLOSER_PID=$!
        alive="$alive $pid"
    fi
    if [ -n "$alive" ] && [ -z "$WATCHDOG_PID" ]; then
        (
            trap '' INT
            trap 'kill "$nap" 2>/dev/null; exit 0' TERM
            sleep 90 &
            nap=$!
            wait "$nap"
            for pid in $alive; do
                if kill -0 "$pid" 2>/dev/null; then
                    echo "run: pid $pid did not end within 90 s; killing it" >&2
                    kill -KILL "$pid" 2>/dev/null || true
                fi
            done
        ) &
        WATCHDOG_PID=$!
    fi
}

# The processes of student 1's machine (KestrinLive started by Kestrin, the
# browser processes) by their ids: each has the machine's runtime folder.
machine_pids() {
    if [ -n "${MACHINE:-}" ]; then
        grep -lzx "KES_RUNTIME_DIR=$MACHINE/run" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true
    fi
}

stop_machine() {
    local pid
    for pid in $(machine_pids); do
        kill -TERM "$pid" 2>/dev/null || true
    done
}

stop_helpers() {
    if [ -n "${KESTRIN_CLOSER_PID:-}" ]; then
        kill "$KESTRIN_CLOSER_PID" 2>/dev/null || true
        wait "$KESTRIN_CLOSER_PID" 2>/dev/null || true
        KESTRIN_CLOSER_PID=""
    fi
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
    local reader
    for reader in ${READER_PIDS[@]+"${READER_PIDS[@]}"}; do
        kill "$reader" 2>/dev/null || true
        wait "$reader" 2>/dev/null || true
    done
    READER_PIDS=()
}

on_exit() {
    stop_clients
    stop_machine
    stop_helpers
}
trap on_exit EXIT
trap 'echo "run: the courseware has ended; ending the lesson"; stop_clients' USR1

# The service first: it draws the run's credentials and writes the broker's
# accounts, each participant's session line and lesson link.
start_with_address kes_lesson_service terminal "$SERVICE" \
    --accounts "$RUN_DIR/accounts.txt" --sessions "$RUN_DIR/sessions.txt" --links "$RUN_DIR/links.txt" \
    --logins "$RUN_DIR/logins.txt" --second-app-id "$DEVICE_CHECK_APP" \
    --page-query "delayMs=45000&stepMs=3000" \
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
    setsid Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$RUN_DIR/display" 2>"$RUN_DIR/xvfb.log" &
    XVFB_PID=$!
    if ! read -r -t 20 DISPLAY_NUMBER <"$RUN_DIR/display"; then
        echo "run_day: the virtual display did not start (see $RUN_DIR/xvfb.log)" >&2
        exit 2
    fi
    export DISPLAY=":$DISPLAY_NUMBER"
fi

# The clients reach the service through the test environment's settings.
export KES_ApiScheme=http
export KES_ApiHostTest="$SERVICE_ADDRESS"
export KES_LOG_STDERR=1
export KES_RES_DIR="$ROOT/res"

for role in "${DIRECT_ROLES[@]}"; do
    session="$(sed -n "s/^$role //p" "$RUN_DIR/sessions.txt")"
    dir="$RUN_DIR/$role"
    mkdir -p "$dir/home" "$dir/tmp"
    mkdir -m 700 "$dir/run"
    # A session of its own: Ctrl-C reaches it once, as the script's SIGTERM.
    setsid env KES_LOG_DIR="$dir/Logs" KES_REGISTRY_FILE="$dir/registry.json" HOME="$dir/home" TMPDIR="$dir/tmp" \
        KES_RUNTIME_DIR="$dir/run" KES_WIN32_BUS_DIR="$dir/run" \
        "$PROGRAM" "$session" > >(prefix "$role") 2> >(prefix "$role" >&2) &
    CLIENT_PID[$role]=$!
    echo "run: $role started (pid ${CLIENT_PID[$role]}, folder $dir)"
done

# Student 1's machine: the programs placed in a folder of their own (a hard
# link, or a copy across file systems: a program's folder is where it keeps
# its login, configuration and plug-in files).
place() {
    mkdir -p "$(dirname "$2")"
    ln -f "$1" "$2" 2>/dev/null || cp -f "$1" "$2"
}
MACHINE="$RUN_DIR/student1"
APP="$MACHINE/Kestrin"
mkdir -p "$MACHINE/home" "$MACHINE/tmp" "$APP/DeviceCheck" "$APP/cef-extensions"
mkdir -m 700 "$MACHINE/run"
place "$KESTRIN" "$APP/Kestrin"
place "$PROGRAM" "$APP/KestrinLive"
place "$BUILD/client/app/libKesRes.so" "$APP/libKesRes.so"
place "$BUILD/cef-extensions/libkes_cef_extension.so" "$APP/cef-extensions/libkes_cef_extension.so"
place "$ROOT/res/DeviceCheck/mysoul.mp3" "$APP/DeviceCheck/mysoul.mp3"
for library in "$BUILD"/live/app/libnim*.so; do
    [ -e "$library" ] && ln -sf "$(readlink -f "$library")" "$APP/$(basename "$library")"
done
ln -sfn "$ROOT/res" "$APP/res"
cat >"$MACHINE/facts.json" <<'FACTS'
{"cameras": [{"id": "cam-1", "name": "USB Camera", "default": true}],
 "microphones": [{"id": "mic-1", "name": "Headset Microphone", "default": true}],
 "speakers": [{"id": "spk-1", "name": "Speakers", "default": true}]}
FACTS
# The scripted user types student 1's own login.
read -r _ PHONE PASSWORD < <(grep '^student1 ' "$RUN_DIR/logins.txt")
sed -e "s/@PHONE@/$PHONE/" -e "s/@PASSWORD@/$PASSWORD/" "$ROOT/scripts/student_day.json" >"$MACHINE/student_day.json"
# Production (Kestrin selects it at each login) names the run's service
# and the media application of its accounts.
RTC_APP="$(sed -n 's/^a\.\([^.]*\)\..*/\1/p' "$RUN_DIR/accounts.txt" | head -n 1)"
setsid env KES_LOG_DIR="$MACHINE/Logs" KES_REGISTRY_FILE="$MACHINE/registry.json" HOME="$MACHINE/home" \
    TMPDIR="$MACHINE/tmp" KES_RUNTIME_DIR="$MACHINE/run" KES_WIN32_BUS_DIR="$MACHINE/run" \
    KES_MACHINE_FACTS="$MACHINE/facts.json" LANG=zh_CN.UTF-8 KES_ApiHostOnline="$SERVICE_ADDRESS" \
    KES_RtcAppIdOnline="$RTC_APP" KES_RtcAppIdTest="$RTC_APP" KES_SecondAppId="$DEVICE_CHECK_APP" KES_UI_SCRIPT="$MACHINE/student_day.json" \
    "$APP/Kestrin" > >(prefix student1) 2> >(prefix student1 >&2) &
CLIENT_PID[student1]=$!
echo "run: student1's Kestrin started (pid ${CLIENT_PID[student1]}, machine $MACHINE)"
echo "run: the teacher's courseware drives the lesson; press Ctrl-C to end the day."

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
left="$(machine_pids | tr '\n' ' ')"
if [ -n "${left// /}" ]; then
    echo "run: student 1's machine still runs pids $left; ending them"
    stop_machine
fi
stop_helpers

# A short summary per process from its own log file.
echo "run: summary"
for role in "${ROLES[@]}"; do
    log="$(ls "$RUN_DIR/$role/Logs/"* 2>/dev/null | tail -n 1 || true)"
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
echo "run: everything of this run is in $RUN_DIR"
