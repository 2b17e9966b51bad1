/*
 * Gives SStringW its Windows-style formatting, caseless comparison, lower-casing and trimming,
 * plus conversion to and from UTF-8. Format and Fmt share VFormat, which first rewrites the format
 * string with ToPlatformFormat and then prints into a growing buffer. Callers can thus keep
 * Windows format strings while vswprintf does the work.
 */
#include "SStringW.h"

#include <cstdarg>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "KesWideText.h"

namespace SOUI {

namespace {

// The program's formats follow the Windows wide printf: "%s" and "%c" take
// wide text, "%S" and "%C" narrow text, "I64" is a 64-bit length. Rewritten
// into this platform's form ("%ls", "%s", "ll") before formatting.
std::wstring ToPlatformFormat(const wchar_t* format) {
    std::wstring out;
    const wchar_t* p = format;
    while (*p) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        out += *p++;
        // "%%" is copied whole, so its second sign does not start a new conversion.
        if (*p == L'%') {
            out += *p++;
            continue;
        }
        while (*p && wcschr(L"-+ #0123456789.*", *p)) {
            out += *p++;
        }
        // Set once a length prefix was seen; an explicit length then decides the text width, and
        // "%hs" or "%ls" pass through unchanged.
        bool sized = false;
        while (*p && wcschr(L"hlLqjztI", *p)) {
            if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
                out += L"ll";
                p += 3;
            } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
                p += 3;
            } else if (*p == L'I') {
                out += L'z';
                ++p;
            } else {
                out += *p++;
            }
            sized = true;
        }
        // The format ended inside a conversion; what was copied so far is kept.
        if (!*p) {
            break;
        }
        wchar_t conv = *p++;
        if (!sized && (conv == L's' || conv == L'c')) {
            out += L'l';
            out += conv;
        } else if (!sized && (conv == L'S' || conv == L'C')) {
            out += static_cast<wchar_t>(conv == L'S' ? L's' : L'c');
        } else {
            out += conv;
        }
    }
    return out;
}

std::wstring VFormat(const wchar_t* rawFormat, va_list args) {
    if (!rawFormat) {
        return std::wstring();
    }
    std::wstring platformFormat = ToPlatformFormat(rawFormat);
    const wchar_t* format = platformFormat.c_str();
    std::vector<wchar_t> buf(256);
    for (int attempt = 0; attempt < 12; ++attempt) {
        va_list copy;
        // Each attempt needs its own copy, because vswprintf uses up the argument list it reads.
        va_copy(copy, args);
        int n = vswprintf(buf.data(), buf.size(), format, copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < buf.size()) {
            return std::wstring(buf.data(), static_cast<size_t>(n));
        }
        // vswprintf does not report the needed size: grow and retry.
        buf.resize(buf.size() * 4);
    }
    return std::wstring();
}

}  // namespace

SStringW& SStringW::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    // The result is complete before assign replaces the old text, so an argument may point into
    // this very string, as in s.Format(L"%s!", s.c_str()).
    assign(VFormat(format, args));
    va_end(args);
    return *this;
}

SStringW SStringW::Fmt(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    SStringW out(VFormat(format, args));
    va_end(args);
    return out;
}

int SStringW::CompareNoCase(const wchar_t* other) const {
    // A null argument compares as an empty string.
    return wcscasecmp(c_str(), other ? other : L"");
}

SStringW& SStringW::MakeLower() {
    for (auto& c : *this) {
        c = static_cast<wchar_t>(towlower(static_cast<wint_t>(c)));
    }
    return *this;
}

SStringW& SStringW::Trim() {
    size_t b = 0;
    while (b < size() && iswspace(static_cast<wint_t>((*this)[b]))) {
        ++b;
    }
    size_t e = size();
    // Stopping at b keeps the range valid for text of nothing but white space, which becomes
    // empty.
    while (e > b && iswspace(static_cast<wint_t>((*this)[e - 1]))) {
        --e;
    }
    assign(substr(b, e - b));
    return *this;
}

std::string S_CW2A(const std::wstring& text) {
    return KesWin32::WideToUtf8(text);
}

SStringW S_CA2W(const std::string& text) {
    return SStringW(KesWin32::Utf8ToWide(text));
}

}  // namespace SOUI
