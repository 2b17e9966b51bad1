# The set-up that scripts/run_lesson.sh and scripts/run_day.sh share, sourced
# by both after `set -euo pipefail`: their options, the built programs, the
# run's folder, the lesson service and the media broker with their output,
# a virtual display when none is set, the clients' settings, the waits and
# the summary. RUN_NAME names the script in its messages.
#
# Both runs also share the screen (each participant's part of it, the
# pictures of the virtual display) and the teacher's machine (his recorder
# and his click on "start class").
#
# Sets ROOT and, through the functions below, SERVICE_OPTIONS, BUILD,
# PROGRAM, SERVICE, BROKER, XSHOT, RECORDER, RUN_DIR, SERVICE_PID,
# SERVICE_ADDRESS, BROKER_PID, XVFB_PID, WATCHDOG_PID, CLIENT_ENV,
# CLIENT_PID, CLIENT_CODE, the screen's SCREEN_WIDTH, SCREEN_HEIGHT,
# PART_WIDTH, PART_LEFT and PICTURES, and the teacher's TEACHER_APP,
# TEACHER_PROGRAM and TEACHER_ENV.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SCRIPT_PID=$$
SERVICE_OPTIONS=()
declare -A CLIENT_PID=()
declare -A CLIENT_CODE=()
# The program whose exit code a role's summary names (KestrinLive unless set).
declare -A CLIENT_PROGRAM=()
# The roles whose client this run closed (SIGTERM, as another process closes
# a lesson): their summary says so beside the code.
declare -A CLOSED_BY_RUN=()
SERVICE_PID=""
BROKER_PID=""
XVFB_PID=""
WATCHDOG_PID=""
READER_PIDS=()
# Background watchers of the run (the class start, the pictures' moments),
# ended by their pids with the helpers.
WATCHER_PIDS=()
declare -A PART_LEFT=()
PICTURES=0
TEACHER_APP=""

# Reads "--rtc" and "--signal" (handed to the lesson service) and the build
# folder; sets BUILD and the programs every run needs.
lesson_options() {
    while [ $# -gt 0 ]; do
        case "$1" in
            --rtc | --signal)
                if [ $# -lt 2 ]; then
                    echo "$RUN_NAME: $1 needs a value" >&2
                    exit 2
                fi
                SERVICE_OPTIONS+=("$1" "$2")
                shift 2
                ;;
            --*)
                echo "$RUN_NAME: unknown option $1" >&2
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
    RECORDER="$BUILD/tests/live/app/shared/Record/bin/32bit/obs32"
}

# Ends the script when one of the programs is not built.
lesson_require_built() {
    local built
    for built in "$@"; do
        if [ ! -x "$built" ]; then
            echo "$RUN_NAME: $built is not built" >&2
            exit 2
        fi
    done
}

# The run's folder: everything of the run stays there.
lesson_run_dir() {
    RUN_DIR="$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")"
}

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
        echo "$RUN_NAME: $name did not start (see $RUN_DIR/$name.err)" >&2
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
        # Kept in the run's folder too: the pictures' moments are read there.
        printf '%s\n' "$line" >>"$RUN_DIR/service.log"
        case "$line" in
            *"courseware ended"*) kill -USR1 "$SCRIPT_PID" 2>/dev/null || true ;;
        esac
    done
}

stop_pid() {
    local pid="$1"
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
}

# The service first: it draws the run's credentials and writes the broker's
# accounts, each participant's session line and lesson link (more service
# arguments may follow). Then the broker with those accounts.
start_service_and_broker() {
    start_with_address kes_lesson_service terminal "$SERVICE" \
        --accounts "$RUN_DIR/accounts.txt" --sessions "$RUN_DIR/sessions.txt" --links "$RUN_DIR/links.txt" \
        "$@" ${SERVICE_OPTIONS[@]+"${SERVICE_OPTIONS[@]}"}
    SERVICE_PID=$STARTED_PID
    SERVICE_ADDRESS=$STARTED_ADDRESS
    echo "run: lesson service at $SERVICE_ADDRESS"

    start_with_address rtcnet_broker "$RUN_DIR/rtcnet_broker.log" "$BROKER" "$RUN_DIR/rtcnet" "$RUN_DIR/accounts.txt"
    BROKER_PID=$STARTED_PID
    echo "run: media broker at $STARTED_ADDRESS"
    export KES_RTCNET_ADDRESS="$STARTED_ADDRESS"
}

# The browser engine needs an X display: without one, a private virtual one
# of the given size ("WxH") runs for the lesson and tells its number through
# a pipe. Sets XVFB_PID when it started one.
start_display() {
    if [ -n "${DISPLAY:-}" ]; then
        return 0
    fi
    mkfifo "$RUN_DIR/display"
    # In a session of its own: an X server ends on SIGINT, and the clients
    # must keep their display until they have closed.
    setsid Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$RUN_DIR/display" 2>"$RUN_DIR/xvfb.log" &
    XVFB_PID=$!
    local number
    if ! read -r -t 20 number <"$RUN_DIR/display"; then
        echo "$RUN_NAME: the virtual display did not start (see $RUN_DIR/xvfb.log)" >&2
        exit 2
    fi
    export DISPLAY=":$number"
}

# The screen, shared side by side among the roles given (left to right):
# without DISPLAY a virtual one of 3840 x 720 starts and the run takes
# pictures of it; on a display of the user's its size is read. Each role's
# machine facts (screen_facts) give it its part as its work area, so that
# every program of that machine opens its windows there.
lesson_screen() {
    SCREEN_WIDTH=3840
    SCREEN_HEIGHT=720
    if [ -z "${DISPLAY:-}" ]; then
        start_display "${SCREEN_WIDTH}x$SCREEN_HEIGHT"
        PICTURES=1
    else
        local dimensions
        dimensions="$(xdpyinfo 2>/dev/null | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p' | head -n 1)"
        if [ -n "$dimensions" ]; then
            read -r SCREEN_WIDTH SCREEN_HEIGHT <<<"$dimensions"
        fi
    fi
    PART_WIDTH=$((SCREEN_WIDTH / $#))
    local index=0 role
    for role in "$@"; do
        PART_LEFT[$role]=$((index * PART_WIDTH))
        index=$((index + 1))
    done
}

# The screen and work area entries of a role's machine facts.
screen_facts() {
    local left="${PART_LEFT[$1]}"
    echo "\"screen\": [$SCREEN_WIDTH, $SCREEN_HEIGHT], \"workArea\": [$left, 0, $((left + PART_WIDTH)), $SCREEN_HEIGHT]"
}

# Saves each given role's part of the virtual screen as
# pictures/<moment>-<role>.png (nothing on a display of the user's).
take_pictures() {
    [ "$PICTURES" = 1 ] || return 0
    local moment="$1" role
    shift
    mkdir -p "$RUN_DIR/pictures"
    for role in "$@"; do
        "$XSHOT" "$RUN_DIR/pictures/$moment-$role.png" "${PART_LEFT[$role]}" 0 "$PART_WIDTH" "$SCREEN_HEIGHT" \
            2>>"$RUN_DIR/pictures.err" || true
    done
}

# The number of lines holding a text in a role's log files (every program of
# its machine: Kestrin's and KestrinLive's), or in the service's lines for
# the role "service"; 0 before they exist.
log_count() {
    local files
    if [ "$1" = service ]; then
        files=("$RUN_DIR/service.log")
    else
        files=("$RUN_DIR/$1/Logs/"*)
    fi
    cat "${files[@]}" 2>/dev/null | grep -c -F -- "$2" || true
}

# Waits until a role's logs hold a text (at least the given number of
# times, 1 by default).
wait_log() {
    while [ "$(log_count "$1" "$2")" -lt "${3:-1}" ]; do
        sleep 0.2
    done
}

# Starts a watcher in the background, which Ctrl-C leaves to the script;
# it is ended with the helpers.
start_watcher() {
    (
        trap '' INT
        "$@"
    ) &
    WATCHER_PIDS+=("$!")
}

# The teacher's machine in his folder: KestrinLive in a program folder of its
# own with the recorder where the live client looks for it (the tests'
# stand-in, which records nothing, stays off the screen and reports
# "recording" to his live window), and his scripted click on "start class"
# once the run says everybody is in (start_class). Sets TEACHER_APP,
# TEACHER_PROGRAM and TEACHER_ENV.
teacher_machine() {
    TEACHER_APP="$1/Kestrin"
    place_live "$TEACHER_APP"
    place "$RECORDER" "$TEACHER_APP/Record/bin/32bit/obs32"
    TEACHER_PROGRAM="$TEACHER_APP/KestrinLive"
    cat >"$RUN_DIR/teacher.json" <<EOF
{"program": "KestrinLive", "steps": [{"window": "XML_LIVECONTROLWND", "control": "btn_classStart",
  "action": "click", "whenFile": "$RUN_DIR/class-start", "timeout": 600000}]}
EOF
    TEACHER_ENV=(KES_UI_SCRIPT="$RUN_DIR/teacher.json" KES_FIXTURE_OBSERVER=live KES_FAKE_RECORDER_TRAY=1)
}

# The teacher starts the class once he sees every student in (the given
# number of students' first frames reached him): his scripted click waits
# for this file.
start_class() {
    wait_log teacher "CLiveDlg::OnFirstRemoteVideoFrame(" "$1"
    : >"$RUN_DIR/class-start"
}

# Waits until the class has started and each given student sees the
# teacher's first frame.
wait_class_in() {
    local role
    wait_log teacher "CLiveControlDlg::OnClassStart"
    for role in "$@"; do
        wait_log "$role" "CLiveDlg::OnFirstRemoteVideoFrame(20001)"
    done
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

# The clients reach the service through the test environment's settings.
export_client_settings() {
    export KES_ApiScheme=http
    export KES_ApiHostTest="$SERVICE_ADDRESS"
    export KES_LOG_STDERR=1
    export KES_RES_DIR="$ROOT/res"
}

# A client's own folder in the run (logs, home, temporary files, registry,
# runtime folder), as if on a machine of its own; sets CLIENT_ENV to the
# environment assignments that put the client there.
client_folder() {
    local dir="$1"
    mkdir -p "$dir/home" "$dir/tmp"
    mkdir -m 700 "$dir/run"
    CLIENT_ENV=("KES_LOG_DIR=$dir/Logs" "KES_REGISTRY_FILE=$dir/registry.json" "HOME=$dir/home" "TMPDIR=$dir/tmp"
        "KES_RUNTIME_DIR=$dir/run" "KES_WIN32_BUS_DIR=$dir/run")
}

# Starts KestrinLive for `role` directly with its session line, in a folder
# of its own and its part of the screen (the teacher on his machine with its
# recorder); its pid goes to CLIENT_PID.
start_live_client() {
    local role="$1" session dir program
    local -a role_env=()
    session="$(sed -n "s/^$role //p" "$RUN_DIR/sessions.txt")"
    dir="$RUN_DIR/$role"
    client_folder "$dir"
    program="$PROGRAM"
    if [ "$role" = teacher ]; then
        teacher_machine "$dir"
        program="$TEACHER_PROGRAM"
        role_env=("${TEACHER_ENV[@]}")
    fi
    cat >"$dir/machine.json" <<EOF
{$(screen_facts "$role"),
 "cameras": [{"id": "camera-0", "name": "Camera", "default": true, "person": "$role"}],
 "microphones": [{"id": "microphone-0", "name": "Microphone", "default": true}],
 "speakers": [{"id": "speaker-0", "name": "Speaker", "default": true}]}
EOF
    # A session of its own: Ctrl-C reaches it once, as the script's SIGTERM.
    setsid env "${CLIENT_ENV[@]}" ${role_env[@]+"${role_env[@]}"} KES_MACHINE_FACTS="$dir/machine.json" \
        "$program" "$session" > >(prefix "$role") 2> >(prefix "$role" >&2) &
    CLIENT_PID[$role]=$!
    echo "run: $role started (pid ${CLIENT_PID[$role]}, folder $dir)"
}

# Places a program file at a path (a hard link, or a copy across file
# systems: a program's folder is where it keeps its login, configuration and
# plug-in files).
place() {
    mkdir -p "$(dirname "$2")"
    ln -f "$1" "$2" 2>/dev/null || cp -f "$1" "$2"
}

# KestrinLive and what it loads beside itself, in a program folder of its
# own (on a machine that also has programs beside it, such as a recorder).
place_live() {
    local app="$1" library
    mkdir -p "$app/cef-extensions"
    place "$PROGRAM" "$app/KestrinLive"
    place "$BUILD/client/app/libKesRes.so" "$app/libKesRes.so"
    place "$BUILD/cef-extensions/libkes_cef_extension.so" "$app/cef-extensions/libkes_cef_extension.so"
    for library in "$BUILD"/live/app/libnim*.so; do
        [ -e "$library" ] && ln -sf "$(readlink -f "$library")" "$app/$(basename "$library")"
    done
    ln -sfn "$ROOT/res" "$app/res"
}

# The ids of the processes running the program file at this path.
pids_of_program() {
    local exe pid
    for exe in /proc/[0-9]*/exe; do
        if [ "$(readlink "$exe" 2>/dev/null)" = "$1" ]; then
            pid="${exe#/proc/}"
            echo "${pid%/exe}"
        fi
    done
}

# Closes each named role's client that still runs with SIGTERM, as another
# process closes a lesson, and notes it for the summary; CLOSED_PIDS holds
# the pids it signalled.
close_clients() {
    local role pid
    CLOSED_PIDS=""
    for role in "$@"; do
        pid="${CLIENT_PID[$role]:-}"
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill -TERM "$pid" 2>/dev/null || true
            CLOSED_BY_RUN[$role]=1
            CLOSED_PIDS="$CLOSED_PIDS $pid"
        fi
    done
}

# Kills, after the given number of seconds, each of the given pids that
# still runs (closing waits 30 s for the media engine).
start_watchdog() {
    local seconds="$1"
    shift
    local alive="$*"
    if [ -z "${alive// /}" ] || [ -n "$WATCHDOG_PID" ]; then
        return 0
    fi
    (
        trap '' INT
        trap 'kill "$nap" 2>/dev/null; exit 0' TERM
        sleep "$seconds" &
        nap=$!
        wait "$nap"
        for pid in $alive; do
            if kill -0 "$pid" 2>/dev/null; then
                echo "run: pid $pid did not end within $seconds s; killing it" >&2
                kill -KILL "$pid" 2>/dev/null || true
            fi
        done
    ) &
    WATCHDOG_PID=$!
}

# Ends the watchers, the watchdog, the service, the broker, the display and
# the readers of their output.
stop_lesson_helpers() {
    local watcher
    for watcher in ${WATCHER_PIDS[@]+"${WATCHER_PIDS[@]}"}; do
        stop_pid "$watcher"
    done
    WATCHER_PIDS=()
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

# Waits for each role's client and keeps its exit code in CLIENT_CODE.
wait_clients() {
    local role pid code
    for role in "$@"; do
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
}

# A short summary per role: its program's exit code, then one line for each
# log file of its machine (Kestrin's and KestrinLive's, the recorder's) with
# its ERROR lines, and for KestrinLive's the classroom messages sent and
# handled, the joins seen and the video frames rendered per remote user;
# then the pictures taken.
print_summary() {
    local role log errors sent handled joined frames
    echo "run: summary"
    for role in "$@"; do
        local closed=""
        if [ -n "${CLOSED_BY_RUN[$role]:-}" ] && [ "${CLIENT_CODE[$role]}" = 1 ]; then
            closed=", closed by this run: a lesson closed from another process ends with 1"
        fi
        echo "run:   $role: exit code ${CLIENT_CODE[$role]} (${CLIENT_PROGRAM[$role]:-KestrinLive}$closed)"
        for log in "$RUN_DIR/$role/Logs/"*; do
            [ -f "$log" ] || continue
            errors=$(grep -c " ERROR " "$log" || true)
            if [ "$(basename "$log")" != KestrinLive.log ]; then
                echo "run:     $(basename "$log"): ERROR lines $errors ($log)"
                continue
            fi
            sent=$(grep -c "CLoginLogic::_SendMsgThread\[" "$log" || true)
            handled=$(grep -c "DealMsg(" "$log" || true)
            joined=$(grep -c "CLiveDlg::OnEIDUserJoined(" "$log" || true)
            frames="$(sed -n 's/.*frames rendered per remote user://p' "$log" | tail -n 1)"
            echo "run:     $(basename "$log"): ERROR lines $errors, messages sent $sent, handled $handled," \
                "joins seen $joined, frames rendered per remote user:${frames:- none} ($log)"
        done
    done
    if [ -d "$RUN_DIR/pictures" ]; then
        echo "run:   pictures: $(cd "$RUN_DIR/pictures" && ls *.png 2>/dev/null | tr '\n' ' ')(in $RUN_DIR/pictures)"
    fi
}
