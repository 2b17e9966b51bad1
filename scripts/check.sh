#!/usr/bin/env bash
# The project's rules that a compiler does not check, checked on the files of
# the repository (or of the folder given as the first argument, for the
# script's own test). Prints every breach as "file:line: rule" and exits
# non-zero when there is one.
#   format      every C++ file is as clang-format formats it with the
#               project's .clang-format.
#   struct-s    no "struct S<Upper>" outside platform/soui, other than the
#               names of scripts/check_allow/struct_names.txt.
#   free-under  no free function named "_<Upper>" other than those of
#               scripts/check_allow/free_underscore.txt (file:name).
#   banner      no "// ====" banner lines.
#   for-testing no call of a "...ForTesting" function outside tests/, bench/
#               and */testing/ folders: the product only declares and
#               defines its test hooks.
#   record-cast no cast of a message's record (the page texts, the rewards
#               records, a closed pop-up window) and no text from a message
#               parameter freed by hand in the product, outside the table of
#               record messages (live/app/messages/InProcessMessages.h) and
#               the files of scripts/check_allow/record_casts.txt: poster,
#               receiver and discard go through its PostRecord, TakeRecord
#               and discard.
set -uo pipefail
ROOT="$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}" && pwd)"
ALLOW="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/check_allow"
cd "$ROOT"

failures=0
report() {
    echo "$1"
    failures=$((failures + 1))
}

# The C++ files of the tree: tracked and new ones, never build output.
cxx_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.hpp' '*.cc'
    else
        find . -path ./build -prune -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) \
            -print | sed 's|^\./||'
    fi | while read -r f; do [ -f "$f" ] && echo "$f"; done | sort
}
mapfile -t FILES < <(cxx_files)

# format: whole files, many to one clang-format (starting it costs more than
# checking a file), several at a time; a batch that fails is checked again
# file by file to name its files.
mapfile -t UNFORMATTED < <(printf '%s\0' "${FILES[@]}" |
    xargs -0 -r -n 64 -P "$(nproc)" sh -c 'clang-format --dry-run --Werror "$@" >/dev/null 2>&1 && exit 0
        for f; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh |
    sort)
for f in "${UNFORMATTED[@]}"; do
    report "$f:1: format: differs from clang-format's (clang-format -i $f)"
done

# struct-s
while IFS=: read -r f line text; do
    case "$f" in platform/soui/*) continue ;; esac
    name="$(echo "$text" | grep -oE '\bstruct S[A-Z][A-Za-z0-9_]*' | head -1 | sed 's/^struct //')"
    if ! grep -qxF "$name" "$ALLOW/struct_names.txt"; then
        report "$f:$line: struct-s: our own structs take no S prefix ($name)"
    fi
done < <(grep -nHE '\bstruct S[A-Z][A-Za-z0-9_]*' "${FILES[@]}" /dev/null | grep -vE '^[^:]*:[0-9]+:\s*//')

# free-under: a declaration or definition that starts a line, of a function
# named _X, that is no member (Class::_X).
while IFS=: read -r f line text; do
    name="$(echo "$text" | grep -oE '[ *&]_[A-Z][A-Za-z0-9_]*\(' | head -1 | sed -E 's/^[ *&]//; s/\($//')"
    if ! grep -qxF "$f:$name" "$ALLOW/free_underscore.txt"; then
        report "$f:$line: free-under: free functions take no leading underscore ($name)"
    fi
done < <(grep -nHE '^[A-Za-z][^(=;]*[ *&]_[A-Z][A-Za-z0-9_]*\(' "${FILES[@]}" /dev/null | grep -v '::_')

# banner
while IFS=: read -r f line text; do
    report "$f:$line: banner: no '// ====' banner lines"
done < <(grep -nHE '//[[:space:]]*====' "${FILES[@]}" /dev/null)

# for-testing: every mention of a ...ForTesting( in the product that is not
# a declaration or definition (a type or a class name before the name, at
# the start of a statement) is a call.
DECL='^[[:space:]]*((static|virtual|inline|explicit|friend|constexpr)[[:space:]]+)*[A-Za-z_][A-Za-z0-9_:<>,*&[:space:]]*[[:space:]*&]((~?[A-Za-z_][A-Za-z0-9_]*::)*)[A-Za-z_][A-Za-z0-9_]*ForTesting[[:space:]]*\('
KEYWORD='^[[:space:]]*(return|delete|throw|else|case|co_return|co_await)[[:space:]]'
while IFS=: read -r f line text; do
    case "$f" in tests/* | bench/* | */testing/*) continue ;; esac
    code="${text%%//*}"
    if echo "$code" | grep -qE "$DECL" && ! echo "$code" | grep -qE "$KEYWORD"; then
        continue
    fi
    report "$f:$line: for-testing: the product calls a test hook"
done < <(grep -nHE '[A-Za-z0-9_]ForTesting[[:space:]]*\(' "${FILES[@]}" /dev/null)

# record-cast
RECORD_CAST='reinterpret_cast<[[:space:]]*(const[[:space:]]+)?(std::wstring|UsAnimationInfo|UsBlocksInfo|SOUI::SHostWnd|PopupWebWnd3?|CPopupCodingWnd)[[:space:]]*\*>'
RECORD_CAST+='|(delete\[\][[:space:]]*|unique_ptr<wchar_t\[\]>[[:space:]]*[A-Za-z_]*[({])reinterpret_cast<wchar_t[[:space:]]*\*>\((wParam|lParam)\)'
while IFS=: read -r f line text; do
    case "$f" in tests/* | bench/* | live/app/messages/InProcessMessages.h) continue ;; esac
    if grep -qxF "$f" "$ALLOW/record_casts.txt"; then
        continue
    fi
    report "$f:$line: record-cast: a message's record goes through PostRecord/TakeRecord (InProcessMessages.h)"
done < <(grep -nHE "$RECORD_CAST" "${FILES[@]}" /dev/null)

if [ "$failures" -ne 0 ]; then
    echo "check: $failures breach(es) of the project's rules"
    exit 1
fi
echo "check: the project's rules hold"
