// BSTR: the length in bytes sits in the four bytes before the text, as OLE
// lays it out, so SysStringLen needs no scan.
#include "OleAuto.h"

#include <cstdlib>
#include <cstring>

namespace {

const size_t kPrefix = sizeof(uint64_t);  // keeps the text aligned for wchar_t

}  // namespace

BSTR SysAllocStringLen(LPCWSTR text, UINT length) {
    size_t bytes = static_cast<size_t>(length) * sizeof(WCHAR);
    auto* block = static_cast<unsigned char*>(malloc(kPrefix + bytes + sizeof(WCHAR)));
    if (block == nullptr) {
        return nullptr;
    }
    uint32_t stored = static_cast<uint32_t>(bytes);
    memset(block, 0, kPrefix);
    memcpy(block + kPrefix - sizeof(stored), &stored, sizeof(stored));
    auto* chars = reinterpret_cast<WCHAR*>(block + kPrefix);
    if (text != nullptr) {
        memcpy(chars, text, bytes);
    } else {
        memset(chars, 0, bytes);
    }
    chars[length] = L'\0';
    return chars;
}

BSTR SysAllocString(LPCWSTR text) {
    if (text == nullptr) {
        return nullptr;
    }
    return SysAllocStringLen(text, static_cast<UINT>(wcslen(text)));
}

void SysFreeString(BSTR text) {
    if (text != nullptr) {
        free(reinterpret_cast<unsigned char*>(text) - kPrefix);
    }
}

UINT SysStringLen(BSTR text) {
    if (text == nullptr) {
        return 0;
    }
    uint32_t stored = 0;
    memcpy(&stored, reinterpret_cast<unsigned char*>(text) - sizeof(stored), sizeof(stored));
    return stored / sizeof(WCHAR);
}
