#!/usr/bin/env python3
"""Reads the benchmarks' logs (scripts/bench.sh) and prints one line per
figure: benchmark, figure, value, target, MET or MISSED, and the machine's
load when the benchmark started and ended (<name>.load, written by
bench.sh). A figure printed several times (one per run or size) counts with
its worst value. Figures without a target are shown as such. Exits 1 when a
figure missed."""
import os
import re
import sys

NUM = r"([-+]?[0-9]+(?:\.[0-9]+)?)"

# benchmark, figure, pattern (group 1 is the value), comparison, target
# (None: no target set, the figure is shown only).
FIGURES = [
    ("apng_bench", "skin / libav time a frame (worst file)", r"^\S+\.png\s+\d+\s+\S+\s+\S+\s+" + NUM, "<=", 1.2),
    ("browser_bench", "call median stack / raw", r"ratio stack/raw: call median " + NUM, "<=", 1.5),
    ("classroom_msg_bench", "session median us", r"^session .*median " + NUM + " us", "<=", 20),
    ("day_bench", "Kestrin adds s (median)", r"Kestrin adds at the median: " + NUM + " s", "<=", 2.5),
    ("face_bench", "fps ours / libjpeg-turbo", r"^ratio\s+" + NUM, ">=", 0.8),
    ("grid_bench", "worst ratio grid / floor", r"worst ratio " + NUM, "<=", 2),
    ("lesson_bench", "launch to all joined s (N = 1)", r"launch to all joined: " + NUM + r" s  \(target <= 1\.0 s", "<=", 1),
    ("lesson_bench", "launch to all joined s (N = 8)", r"launch to all joined: " + NUM + r" s  \(target <= 2\.0 s", "<=", 2),
    ("lesson_bench", "page turn overhead p50 ms", r"overhead above the pacing: p50 " + NUM + " ms", "<=", 5),
    ("lesson_bench", "largest KestrinLive with its engines MiB PSS", r"with its engine processes " + NUM + " MiB PSS", "<=", 250),
    ("live_events_bench", "live window ms a burst", r"live window " + NUM + " ms per burst", "<", 20),
    ("archive_bench", "extractor / libarchive seconds (worst kind)", r"ratio " + NUM + r" \(target at most", "<=", 1.3),
    ("idle_bench", "drawn / headless CPU", r"drawn / headless: " + NUM, "<=", 1.1),
    ("media_drawn_bench", "drawn / received", r"drawn/received " + NUM, ">=", 0.98),
    ("media_drawn_bench", "window thread % of a core", r"window thread busy " + NUM + " %", "<", 25),
    ("media_drawn_bench", "CPU drawn / bare cairo", r"bare cairo \S+ s: ratio " + NUM, "<=", 1.3),
    ("media_bench", "frames fps ratio (flat out)", r"^\s+fps ratio " + NUM, ">=", 0.8),
    ("media_bench", "classroom fps ratio (9 senders at 15 fps)", r"classroom fps ratio " + NUM, ">=", 0.95),
    ("media_bench", "frames p50 difference ms", r"p50 difference " + NUM + " ms", "<=", 2),
    ("media_bench", "events throughput ratio", r"throughput ratio " + NUM, ">=", 0.5),
    ("media_bench", "events posted p99 ms", r"posted p99 " + NUM + " ms", "<", 1),
    ("paint_bench", "full repaint / cairo median", r"full ratio " + NUM, "<=", 1.5),
    ("paint_bench", "full repaint p99 ms", r"full p99 " + NUM + " ms", "<=", 8),
    ("paint_bench", "one-tile repaint median ms", r"one tile median " + NUM + " ms", "<", 1),
    ("plugin_bench", "ratio helper / floor", r"ratio helper / floor: " + NUM, "<=", 1.5),
    ("plugin_bench", "helper round ms", r"CheckPluginWnd, no window yet:\s+" + NUM + " ms", "<", 5),
    ("rest_bench", "requests client / libcurl", r"requests client/libcurl " + NUM, ">=", 0.9),
    ("rest_bench", "encoding curl / ours", r"encoding curl/ours " + NUM, ">=", 1),
    ("role_bench", "rate at 100000 msg/s", r"rate at 100000: " + NUM + " msg/s", ">=", 10000),
    ("role_bench", "growth 100000 vs 1000", r"growth 100000 vs 1000: " + NUM, "<=", 1.5),
    ("signal_bench", "stand-in / raw median (worst channel)", r"median / raw median at most 1\.3 \(worst " + NUM, "<=", 1.3),
    ("signal_bench", "stand-in / raw p99 (worst channel)", r"p99 / raw p99 at most 2 \(worst " + NUM, "<=", 2),
    ("speech_bench", "ResampleS16 / SRC_LINEAR", r"ResampleS16 / SRC_LINEAR = " + NUM, None, None),
    ("speech_bench", "ResampleS16 / soxr quick", r"ResampleS16 / soxr quick = " + NUM, None, None),
    ("transfer_bench", "download pool / libcurl", r"ratios pool/libcurl: download " + NUM, ">=", 0.9),
    ("transfer_bench", "upload pool / libcurl", r"ratios pool/libcurl: download \S+ upload " + NUM, ">=", 0.9),
]

OPS = {
    "<=": (lambda v, t: v <= t, max),
    "<": (lambda v, t: v < t, max),
    ">=": (lambda v, t: v >= t, min),
    ">": (lambda v, t: v > t, min),
}


def load_of(logs, bench):
    """ "  [load A -> B on N cores]" from the bench's load file, "" without
    one."""
    try:
        with open(f"{logs}/{bench}.load", encoding="utf-8") as f:
            lines = [line.strip() for line in f if line.strip()]
    except OSError:
        return ""
    return f"  [load {' -> '.join(lines)} on {os.cpu_count()} cores]" if lines else ""


def main():
    logs, benches = sys.argv[1], sys.argv[2:]
    missed = False
    for bench, figure, pattern, op, target in FIGURES:
        if bench not in benches:
            continue
        load = load_of(logs, bench)
        try:
            with open(f"{logs}/{bench}.log", encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            text = ""
        values = [float(m) for m in re.findall(pattern, text, re.MULTILINE)]
        if op is None:
            shown = ", ".join(f"{v:g}" for v in values) if values else "not reported"
            print(f"{bench}: {figure} = {shown}  (no target set){load}")
            continue
        check, worst = OPS[op]
        if not values:
            print(f"{bench}: {figure} not reported  (target {op} {target:g})  MISSED{load}")
            missed = True
            continue
        value = worst(values)
        met = check(value, target)
        missed = missed or not met
        print(f"{bench}: {figure} = {value:g}  (target {op} {target:g})  {'MET' if met else 'MISSED'}{load}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
