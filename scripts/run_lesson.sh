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
# Once everybody is in, the teacher starts the class (a scripted click on
# his start button): his camera comes on for the class and the recorder on
# his machine (a stand-in that records nothing) starts.
# Usage: scripts/run_lesson.sh [--rtc agora|zego] [--signal agora|nim-room|nim-team|all]
#                              [build folder]
# --rtc names the media SDK and --signal the signalling channels (a
# comma-separated list is taken too) that the lesson service hands out;
# Agora for both by default.
set -euo pipefail
RUN_NAME=run_lesson
source "$(dirname "${BASH_SOURCE[0]}")/lesson_env.sh"
lesson_options "$@"
XSHOT="$BUILD/platform/video/kes_xshot"
RECORDER="$BUILD/tests/live/app/shared/Record/bin/32bit/obs32"
lesson_require_built "$PROGRAM" "$SERVICE" "$BROKER" "$XSHOT" "$RECORDER"

lesson_run_dir kestrin-lesson
ROLES=(teacher student1 student2)
PICTURES_PID=""
PICTURES=0
CLASS_START_PID=""
TEACHER_APP=""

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
    start_watchdog 45 $alive
}

stop_helpers() {
    stop_pid "$PICTURES_PID"
    PICTURES_PID=""
    stop_pid "$CLASS_START_PID"
    CLASS_START_PID=""
    stop_lesson_helpers
}

# The recorder outlives the teacher's live client (his main client would end
# it after the lesson): closing its window ends it (SIGTERM, by its pid).
stop_recorder() {
    [ -n "$TEACHER_APP" ] || return 0
    local pid tries
    for pid in $(pids_of_program "$TEACHER_APP/Record/bin/32bit/obs32"); do
        kill -TERM "$pid" 2>/dev/null || true
        # Not this script's child: its end is watched for (10 s at most).
        for tries in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.2
        done
        if kill -0 "$pid" 2>/dev/null; then
            echo "run: the recorder (pid $pid) did not end; killing it" >&2
            kill -KILL "$pid" 2>/dev/null || true
        fi
    done
}

on_exit() {
    stop_clients
    stop_recorder
    stop_helpers
}
trap on_exit EXIT
trap 'echo "run: the courseware has ended; ending the lesson"; take_pictures end; stop_clients' USR1

start_service_and_broker
if [ -z "${DISPLAY:-}" ]; then
    start_display 3840x720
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

# The teacher starts the class once he sees every student in (their first
# frames reached him): his scripted click waits for this file.
start_class() {
    trap '' INT
    while [ "$(log_count teacher "CLiveDlg::OnFirstRemoteVideoFrame(")" -lt $((${#ROLES[@]} - 1)) ]; do
        sleep 0.2
    done
    : >"$RUN_DIR/class-start"
}

# Watches the clients' logs for the moments of the pictures: everybody in
# (the class started, the first frames of the others on the screen, the
# teacher's among them), and the reward playing for student 1. The end's
# pictures come with the courseware's end.
watch_moments() {
    trap '' INT
    local role ready
    while :; do
        ready=1
        [ "$(log_count teacher "CLiveControlDlg::OnClassStart")" -ge 1 ] || ready=0
        for role in "${ROLES[@]}"; do
            [ "$role" = teacher ] && continue
            [ "$(log_count "$role" "CLiveDlg::OnFirstRemoteVideoFrame(20001)")" -ge 1 ] || ready=0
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

export_client_settings
# The teacher's click on "start class", when the run says everybody is in.
cat >"$RUN_DIR/teacher.json" <<EOF
{"program": "KestrinLive", "steps": [{"window": "XML_LIVECONTROLWND", "control": "btn_classStart",
  "action": "click", "whenFile": "$RUN_DIR/class-start", "timeout": 600000}]}
EOF
for role in "${ROLES[@]}"; do
    session="$(sed -n "s/^$role //p" "$RUN_DIR/sessions.txt")"
    dir="$RUN_DIR/$role"
    client_folder "$dir"
    program="$PROGRAM"
    role_env=()
    if [ "$role" = teacher ]; then
        # His machine has the recorder where the live client looks for it;
        # it records from the tray and reports to his live window.
        TEACHER_APP="$dir/Kestrin"
        place_live "$TEACHER_APP"
        place "$RECORDER" "$TEACHER_APP/Record/bin/32bit/obs32"
        program="$TEACHER_APP/KestrinLive"
        role_env=(KES_UI_SCRIPT="$RUN_DIR/teacher.json" KES_FIXTURE_OBSERVER=live KES_FAKE_RECORDER_TRAY=1)
    fi
    left="${PART_LEFT[$role]}"
    cat >"$dir/machine.json" <<EOF
{"screen": [$SCREEN_WIDTH, $SCREEN_HEIGHT], "workArea": [$left, 0, $((left + PART_WIDTH)), $SCREEN_HEIGHT],
 "cameras": [{"id": "camera-0", "name": "Camera", "default": true, "person": "$role"}],
 "microphones": [{"id": "microphone-0", "name": "Microphone", "default": true}],
 "speakers": [{"id": "speaker-0", "name": "Speaker", "default": true}]}
EOF
    # A session of its own: Ctrl-C reaches it once, as the script's SIGTERM.
    setsid env "${CLIENT_ENV[@]}" ${role_env[@]+"${role_env[@]}"} KES_MACHINE_FACTS="$dir/machine.json" \
        "$program" "$session" > >(prefix "$role") 2> >(prefix "$role" >&2) &
    CLIENT_PID[$role]=$!
    echo "run: $role started (pid ${CLIENT_PID[$role]}, folder $dir)"
done
echo "run: the teacher's courseware drives the lesson; press Ctrl-C to end it."
start_class &
CLASS_START_PID=$!
if [ "$PICTURES" = 1 ]; then
    watch_moments &
    PICTURES_PID=$!
fi

trap 'echo "run: ending the lesson"; stop_clients' INT TERM
wait_clients "${ROLES[@]}"
trap - INT TERM USR1
stop_recorder
stop_helpers
print_summary first "${ROLES[@]}"
if [ -d "$RUN_DIR/pictures" ]; then
    echo "run:   pictures: $(cd "$RUN_DIR/pictures" && ls *.png 2>/dev/null | tr '\n' ' ')(in $RUN_DIR/pictures)"
fi
echo "run: everything of this run is in $RUN_DIR"
