// The UI library's wide string: a std::wstring with the few helpers the
// program's windows use (printf formatting, case-blind compare).
#pragma once

#include <string>

namespace SOUI {

class SStringW : public std::wstring {
public:
    SStringW() = default;
    SStringW(const wchar_t* s) : std::wstring(s ? s : L"") {}
    SStringW(const wchar_t* s, size_t n) : std::wstring(s ? s : L"", s ? n : 0) {}
    SStringW(const std::wstring& s) : std::wstring(s) {}
    SStringW(std::wstring&& s) : std::wstring(std::move(s)) {}

    int GetLength() const { return static_cast<int>(size()); }
    bool IsEmpty() const { return empty(); }
    void Empty() { clear(); }
    operator const wchar_t*() const { return c_str(); }

    // printf-style with the Windows meaning of the conversions: "%s" takes a
    // wide text, "%S" a narrow one. A malformed format leaves the text empty.
    SStringW& Format(const wchar_t* format, ...);
    static SStringW Fmt(const wchar_t* format, ...);

    int CompareNoCase(const wchar_t* other) const;
    SStringW& MakeLower();
    SStringW& Trim();
};

// UTF-8 <-> wide conversions used at the XML and log boundaries.
std::string S_CW2A(const std::wstring& text);
SStringW S_CA2W(const std::string& text);

typedef SStringW SStringT;

}  // namespace SOUI
