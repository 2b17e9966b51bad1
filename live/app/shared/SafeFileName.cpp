#include "SafeFileName.h"

namespace {

bool IsSafeCharacter(wchar_t c) {
    if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')) {
        return true;
    }
    switch (c) {
        case L' ':
        case L'-':
        case L'_':
        case L'.':
        case L'(':
        case L')':
        case L'[':
        case L']':
            return true;
        default:
            break;
    }
    // Letters of other scripts (lesson names are mostly Chinese); not the
    // C1 controls, the line separators or the surrogate range.
    return c >= 0xA0 && c != 0x2028 && c != 0x2029 && !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFEFF &&
           c <= 0x10FFFF;
}

}  // namespace

std::wstring MakeSafeFileName(const std::wstring& name) {
    std::wstring safe;
    safe.reserve(name.size());
    for (wchar_t c : name) {
        safe.push_back(IsSafeCharacter(c) ? c : L'_');
    }
    size_t first = safe.find_first_not_of(L". ");
    if (first == std::wstring::npos) {
        return safe.empty() ? safe : std::wstring(L"_");
    }
    size_t last = safe.find_last_not_of(L". ");
    return safe.substr(first, last - first + 1);
}

bool IsPlainFileName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") {
        return false;
    }
    for (wchar_t c : name) {
        if (c == L'/' || c == L'\\' || c == L':' || c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}
