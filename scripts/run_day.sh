#!/usr/bin/env bash
# Runs a student's day on this machine: the media broker, the lesson service
# and a virtual display when none is set, as scripts/run_lesson.sh does; the
# teacher (with his courseware) and student 2 enter KestrinLive directly,
# and student 1 starts Kestrin on a machine folder of his own (Kestrin,
# KestrinLive and what they load beside themselves, one camera, microphone
# and speaker, the language zh_CN.UTF-8), where the scripted user of
# scripts/student_day.json logs in, passes the device check and installs
# Code::Blocks; the schedule page then starts KestrinLive into the lesson.
# The teacher's machine has the recorder, and he starts the class (a
# scripted click) once both students are in, as in scripts/run_lesson.sh.
# The courseware waits 45 s before its first slide, so that student 1 is in
# the class by then. Each participant has a third of the screen (teacher,
# student 1, student 2 from the left); on the virtual display the run saves
# a picture of student 1's windows at each step of his day and of every
# classroom. Every log line on the terminal starts with its role. Ctrl-C
# ends every process by its process id, and a short summary per program
# follows (exit code, ERROR lines of each log, the pictures).
# Usage: scripts/run_day.sh [--rtc agora|zego] [--signal agora|nim-room|nim-team|all]
#                           [build folder]
set -euo pipefail
RUN_NAME=run_day
source "$(dirname "${BASH_SOURCE[0]}")/lesson_env.sh"
lesson_options "$@"
KESTRIN="$BUILD/client/app/Kestrin"
lesson_require_built "$PROGRAM" "$KESTRIN" "$SERVICE" "$BROKER" "$XSHOT" "$RECORDER"

# The device check's application: its test channel's account is among the
# service's broker accounts, and student 1's Kestrin uses it.
DEVICE_CHECK_APP=kes-day-device-check
lesson_run_dir kestrin-day
ROLES=(teacher student2 student1)
DIRECT_ROLES=(teacher student2)
SCREEN_ROLES=(teacher student1 student2)
CLIENT_PROGRAM[student1]=Kestrin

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
    local pid alive
    close_clients "${DIRECT_ROLES[@]}"
    alive="$CLOSED_PIDS"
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
    start_watchdog 90 $alive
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
    stop_lesson_helpers
}

on_exit() {
    stop_clients
    stop_machine
    stop_recorder
    stop_helpers
}
trap on_exit EXIT
trap 'echo "run: the courseware has ended; ending the lesson"; take_pictures end "${SCREEN_ROLES[@]}"; stop_clients' USR1

# The schedule page asks Kestrin for the lesson again after 15 s (not 2 s):
# asked again, Kestrin ends a live client that has no window yet, and on a
# busy machine one takes longer than 2 s to show it.
start_service_and_broker --logins "$RUN_DIR/logins.txt" --second-app-id "$DEVICE_CHECK_APP" \
    --page-query "delayMs=45000&stepMs=3000&askAgainMs=15000"
lesson_screen "${SCREEN_ROLES[@]}"
export_client_settings

# Student 1's day, a picture of his part of the screen at each step: the
# login typed, the main window with the schedule page (the device check's
# welcome page over it), each page of the device check as the dialog turns
# to it, the install dialog. The click that leaves a pictured page waits for
# its picture (a file of the run, "<moment>-seen"); the camera and network
# pages turn by themselves, but stay for seconds.
SETTLE=1
watch_day() {
    local page
    # The login window closes soon after the click.
    wait_log student1 "user: step 2 "
    take_pictures login student1
    : >"$RUN_DIR/login-seen"
    # The page and the dialog log before they draw: each picture waits for
    # the window's next frames (SETTLE).
    wait_log service "page student1/home: schedule page loaded"
    sleep "$SETTLE"
    take_pictures main student1
    : >"$RUN_DIR/main-seen"
    for page in 1 2 3 4 5; do
        wait_log student1 "CDeviceCheckDlg::_GoPage(cPage[$page])"
        sleep "$SETTLE"
        take_pictures "device-check-$page" student1
        : >"$RUN_DIR/device-check-$page-seen"
    done
    wait_log student1 "user: step 9 "
    take_pictures install student1
}

# The classroom of everybody once the class has started and both students
# see the teacher, then while student 1's reward plays.
watch_class() {
    wait_class_in student1 student2
    take_pictures classroom "${SCREEN_ROLES[@]}"
    wait_log student1 "pAnimatePlayer->PlayAPNGFile("
    take_pictures reward "${SCREEN_ROLES[@]}"
}

for role in "${DIRECT_ROLES[@]}"; do
    start_live_client "$role"
done

# Student 1's machine: the programs placed in a folder of their own.
MACHINE="$RUN_DIR/student1"
APP="$MACHINE/Kestrin"
client_folder "$MACHINE"
place "$KESTRIN" "$APP/Kestrin"
place "$ROOT/res/DeviceCheck/mysoul.mp3" "$APP/DeviceCheck/mysoul.mp3"
place_live "$APP"
cat >"$MACHINE/facts.json" <<FACTS
{$(screen_facts student1),
 "cameras": [{"id": "cam-1", "name": "USB Camera", "default": true, "person": "student1"}],
 "microphones": [{"id": "mic-1", "name": "Headset Microphone", "default": true}],
 "speakers": [{"id": "spk-1", "name": "Speakers", "default": true}]}
FACTS
# The scripted user types student 1's own login.
read -r _ PHONE PASSWORD < <(grep '^student1 ' "$RUN_DIR/logins.txt")
# A click that leaves a pictured window or page waits for its picture (a
# file of the run, made at once when no pictures are taken): "log in" for
# the login window, "check" for the main window, the speaker's "OK", the
# microphone's "record", the network's "result" and the end page's "OK".
SEEN_AFTER=(btn_login:login btn_docheck:main btn_device_speaker_ok:device-check-1
    btn_device_microphone_open:device-check-2 check_result:device-check-4 btn_deviceOkEnd:device-check-5)
WHEN_FILES=()
for pair in "${SEEN_AFTER[@]}"; do
    WHEN_FILES+=(-e "/\"${pair%%:*}\"/ s|\"action\": \"click\"|&, \"whenFile\": \"$RUN_DIR/${pair#*:}-seen\"|")
    if [ "$PICTURES" = 0 ]; then
        : >"$RUN_DIR/${pair#*:}-seen"
    fi
done
sed -e "s/@PHONE@/$PHONE/" -e "s/@PASSWORD@/$PASSWORD/" "${WHEN_FILES[@]}" \
    "$ROOT/scripts/student_day.json" >"$MACHINE/student_day.json"
# Production (Kestrin selects it at each login) names the run's service
# and the media application of its accounts.
RTC_APP="$(sed -n 's/^a\.\([^.]*\)\..*/\1/p' "$RUN_DIR/accounts.txt" | head -n 1)"
setsid env "${CLIENT_ENV[@]}" KES_MACHINE_FACTS="$MACHINE/facts.json" LANG=zh_CN.UTF-8 KES_ApiHostOnline="$SERVICE_ADDRESS" \
    KES_RtcAppIdOnline="$RTC_APP" KES_RtcAppIdTest="$RTC_APP" KES_SecondAppId="$DEVICE_CHECK_APP" KES_UI_SCRIPT="$MACHINE/student_day.json" \
    "$APP/Kestrin" > >(prefix student1) 2> >(prefix student1 >&2) &
CLIENT_PID[student1]=$!
echo "run: student1's Kestrin started (pid ${CLIENT_PID[student1]}, machine $MACHINE)"
echo "run: the teacher's courseware drives the lesson; press Ctrl-C to end the day."
start_watcher start_class 2
if [ "$PICTURES" = 1 ]; then
    start_watcher watch_day
    start_watcher watch_class
fi

trap 'echo "run: ending the lesson"; stop_clients' INT TERM
wait_clients "${ROLES[@]}"
trap - INT TERM USR1
left="$(machine_pids | tr '\n' ' ')"
if [ -n "${left// /}" ]; then
    echo "run: student 1's machine still runs pids $left; ending them"
    stop_machine
fi
stop_recorder
stop_helpers

print_summary "${ROLES[@]}"
echo "run: everything of this run is in $RUN_DIR"
