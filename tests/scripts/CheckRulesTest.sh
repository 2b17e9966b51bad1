#!/usr/bin/env bash
# scripts/check.sh on a small tree of its own: a clean tree passes, and each
# breach below fails it with its rule named. Each case starts from the clean
# tree in a git repository of its own.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
CHECK="$ROOT/scripts/check.sh"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/kes-check-test.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

make_tree() {
    local dir="$1"
    mkdir -p "$dir/live/app" "$dir/live/app/testing" "$dir/tests/live" "$dir/platform/soui"
    cp "$ROOT/.clang-format" "$dir/"
    cat >"$dir/live/app/CClock.h" <<'CPP'
#pragma once

class CClock {
public:
    int Now() const;
    // Tests: starts the clock again.
    static void ResetForTesting();
};
CPP
    cat >"$dir/live/app/CClock.cpp" <<'CPP'
#include "CClock.h"

int CClock::Now() const {
    return 1;
}

void CClock::ResetForTesting() {}
CPP
    cat >"$dir/tests/live/ClockTest.cpp" <<'CPP'
#include "CClock.h"

void Check() {
    CClock::ResetForTesting();
}
CPP
    cat >"$dir/live/app/testing/ClockProbe.cpp" <<'CPP'
#include "CClock.h"

void Probe() {
    CClock::ResetForTesting();
}
CPP
    cat >"$dir/platform/soui/SPoint.h" <<'CPP'
#pragma once

struct SPoint {
    int x;
};
CPP
    (cd "$dir" && git init -q && git add -A && git -c user.name=t -c user.email=t@t commit -qm base)
}

make_tree "$WORK/clean"
failed=0

# name | rule expected in the output (empty: passes) | change to the tree
cases=(
    "clean tree||true"
    "line of a committed file formatted the other way|format|sed -i 's/^int CClock::Now() const {/int CClock::Now() const{ /' live/app/CClock.cpp"
    "new file formatted the other way|format|printf 'int  Twice(int x){return 2*x;}\n' >live/app/Twice.cpp"
    "new struct SFoo|struct-s|printf 'struct SFoo {\n    int x;\n};\n' >live/app/Foo.h"
    "free function with a leading underscore|free-under|printf 'static int _Twice(int x) {\n    return 2 * x;\n}\n' >live/app/Twice.cpp"
    "banner line|banner|printf '// ==== Clock ====\n' >>live/app/CClock.h"
    "product call of a test hook|for-testing|printf 'void Start() {\n    CClock::ResetForTesting();\n}\n' >>live/app/CClock.cpp"
    "product call of a test hook in an expression|for-testing|printf 'bool Started() {\n    return CClock::ResetForTesting(), true;\n}\n' >>live/app/CClock.cpp"
    "page text taken by a hand cast|record-cast|printf 'void Take(long wParam) {\n    delete reinterpret_cast<std::wstring*>(wParam);\n}\n' >live/app/Take.cpp"
    "text freed by hand from a message|record-cast|printf 'void Drop(long lParam) {\n    delete[] reinterpret_cast<wchar_t*>(lParam);\n}\n' >live/app/Drop.cpp"
    "hand cast in a test||printf 'void Take(long wParam) {\n    delete reinterpret_cast<std::wstring*>(wParam);\n}\n' >tests/live/Take.cpp"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name rule change <<<"$entry"
    dir="$WORK/case"
    rm -rf "$dir"
    cp -a "$WORK/clean" "$dir"
    (cd "$dir" && eval "$change")
    out="$(bash "$CHECK" "$dir" 2>&1)"
    rc=$?
    if [ -z "$rule" ]; then
        if [ "$rc" -ne 0 ]; then
            echo "FAIL: $name: check failed:"; echo "$out"; failed=1
        else
            echo "ok: $name"
        fi
    # The output goes to grep as a here-string, not through a pipe: bash's
    # echo writes line by line, so a grep -q that has matched the first line
    # and left makes the echo die of SIGPIPE, and under pipefail the found
    # breach would read as missing.
    elif [ "$rc" -eq 0 ] || ! grep -q ": $rule: \|^$rule: " <<<"$out"; then
        echo "FAIL: $name: expected a '$rule' breach, got (rc $rc):"; echo "$out"; failed=1
    else
        echo "ok: $name"
    fi
done
exit "$failed"
