#!/usr/bin/env bash
# Usage: scripts/bench.sh [BENCH...]
# Builds the benchmarks in a Release build of their own (build/bench, with
# the test-support targets some of them start: stand-in tools, the signalling
# peer, the lesson's service) and runs them all, or those named, one after
# the other on an otherwise idle machine. Each program's own output is kept
# in build/bench/bench-logs/<name>.log; then one line per figure tells its
# value, its target and MET or MISSED, and the machine's load (the 1-minute
# load average of /proc/loadavg) when its benchmark started and ended, so
# that a reader can tell a busy machine from a slow program. Exits non-zero
# when a figure missed its target or a benchmark failed.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KES_BENCH_BUILD:-$ROOT/build/bench}"
JOBS="${KES_BENCH_JOBS:-$(nproc)}"
LOGS="$BUILD/bench-logs"

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKES_BUILD_TESTS=ON -DKES_BUILD_BENCH=ON >/dev/null
mapfile -t ALL < <(cmake --build "$BUILD" --target help | sed -nE 's/^\.\.\. ([a-z_]+_bench)$/\1/p' | sort)
if [ "$#" -gt 0 ]; then
    BENCHES=("$@")
else
    BENCHES=("${ALL[@]}")
fi
cmake --build "$BUILD" -j "$JOBS" --target "${BENCHES[@]}"

# The browser and the whole lesson need an X display: a private virtual one
# when none is set.
run_bench() {
    if [ -z "${DISPLAY:-}" ]; then
        xvfb-run -a -s "-screen 0 1366x768x24" "$@"
    else
        "$@"
    fi
}

# The 1-minute load average.
load() {
    cut -d' ' -f1 /proc/loadavg
}

rm -rf "$LOGS"
mkdir -p "$LOGS"
echo "load at start: $(load) on $(nproc) cores"
failed=()
for bench in "${BENCHES[@]}"; do
    program="$(find "$BUILD/bench" -type f -name "$bench" -perm -u+x | head -1)"
    before="$(load)"
    echo "=== $bench (load $before)"
    start="$(date +%s)"
    if [ -z "$program" ] || ! (cd "$(dirname "$program")" && run_bench "$program") >"$LOGS/$bench.log" 2>&1; then
        failed+=("$bench")
        tail -20 "$LOGS/$bench.log" 2>/dev/null || true
    fi
    after="$(load)"
    printf '%s\n%s\n' "$before" "$after" >"$LOGS/$bench.load"
    echo "=== $bench: $(( $(date +%s) - start )) s (load $after)"
done

status=0
python3 "$ROOT/scripts/bench_figures.py" "$LOGS" "${BENCHES[@]}" || status=1
for bench in "${failed[@]}"; do
    echo "$bench: the program failed (see $LOGS/$bench.log)  MISSED"
    status=1
done
exit "$status"
