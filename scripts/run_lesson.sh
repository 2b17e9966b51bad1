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
lesson_require_built "$PROGRAM" "$SERVICE" "$BROKER" "$XSHOT" "$RECORDER"

lesson_run_dir kestrin-lesson
ROLES=(teacher student1 student2)

# Asks every client still running to end (SIGTERM closes its live window as
# the user would, answering its question); closing waits 30 s for the media
# engine, so one that has not ended 45 s later is killed by its pid.
stop_clients() {
    close_clients "${ROLES[@]}"
    start_watchdog 45 $CLOSED_PIDS
}

stop_helpers() {
    stop_lesson_helpers
}

on_exit() {
    stop_clients
    stop_recorder
    stop_helpers
}
trap on_exit EXIT
trap 'echo "run: the courseware has ended; ending the lesson"; take_pictures end "${ROLES[@]}"; stop_clients' USR1

start_service_and_broker
# The screen is shared side by side: each client takes its part of it as
# its work area (the facts file of its machine), and its camera shows its
# role.
lesson_screen "${ROLES[@]}"
export_client_settings

# The pictures' moments: everybody in (the class started, the first frames
# of the others on the screen, the teacher's among them), and the reward
# playing for student 1. The end's pictures come with the courseware's end.
watch_moments() {
    wait_class_in student1 student2
    take_pictures everybody-in "${ROLES[@]}"
    wait_log student1 "pAnimatePlayer->PlayAPNGFile("
    take_pictures reward "${ROLES[@]}"
}

for role in "${ROLES[@]}"; do
    start_live_client "$role"
done
echo "run: the teacher's courseware drives the lesson; press Ctrl-C to end it."
start_watcher start_class $((${#ROLES[@]} - 1))
if [ "$PICTURES" = 1 ]; then
    start_watcher watch_moments
fi

trap 'echo "run: ending the lesson"; stop_clients' INT TERM
wait_clients "${ROLES[@]}"
trap - INT TERM USR1
stop_recorder
stop_helpers
print_summary "${ROLES[@]}"
echo "run: everything of this run is in $RUN_DIR"
