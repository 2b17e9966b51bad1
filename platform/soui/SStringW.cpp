/*
 * Formats, compares and trims wide strings and converts them to and from UTF-8. Both formatting
 * methods go through VFormat, which first has ToPlatformFormat rewrite the format and then prints
 * into a growing buffer. The two converters work by code point and put U+FFFD in place of input
 * they reject, so neither reports an error.
 */
#include "SStringW.h"

#include <cstdarg>
#include <cwchar>
#include <cwctype>
#include <vector>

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
        // The percent sign is copied first; flags, width and precision follow unchanged, and only
        // length and conversion letters are rewritten. "%5s" becomes "%5ls", "%S" becomes "%s" and
        // "%I64d" becomes "%lld".
        out += *p++;
        if (*p == L'%') {
            out += *p++;
            continue;
        }
        // wcschr also finds the terminating zero of its set, so without the *p test the scan would
        // run past the end of the format.
        while (*p && wcschr(L"-+ #0123456789.*", *p)) {
            out += *p++;
        }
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
            // An explicit length keeps the conversion letter as written: "%hs" stays narrow and
            // "%ls" gets no second l.
            sized = true;
        }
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
        // vswprintf uses up the list it is given, so each attempt needs a fresh copy of args.
        va_list copy;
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
    // The result is built in a separate string before the assignment, so an argument may point
    // into this string's own text.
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
    // Null compares like an empty string.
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
    while (e > b && iswspace(static_cast<wint_t>((*this)[e - 1]))) {
        --e;
    }
    // For "  ab " b is 2 and e is 4, which keeps two characters. In an all-blank string e stops at
    // b, and the result is empty.
    assign(substr(b, e - b));
    return *this;
}

std::string S_CW2A(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        uint32_t c = static_cast<uint32_t>(wc);
        // Surrogate values are replaced one by one; a pair is not joined into one character.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC gives E2 82 AC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

SStringW S_CA2W(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            // The mask keeps the lead byte's payload bits. For C3 A9 that is 3, and the loop below
            // makes it (3 << 6) | 0x29 = 0xE9.
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            len = 0;  // stray continuation byte
        }
        // Tests the whole sequence against the end, so the loop below can read its continuation
        // bytes without a bounds check.
        if (len == 0 || i + len > n) {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out += L'\xFFFD';
            // Skips just the lead byte, so a valid character right after a broken sequence is
            // still decoded.
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(cp);
        i += len;
    }
    return SStringW(std::move(out));
}

}  // namespace SOUI
