// Text helpers of the Win32 layer: wide text is UTF-32 here, and names of
// windows, classes and files cross to the system as UTF-8.
#pragma once

#include <string>

namespace KesWin32 {

// The one UTF-8 <-> wide conversion of the program; every other text helper
// is a thin wrapper over these.
//
// Wide form of `length` bytes of UTF-8 (embedded NULs included). Every
// malformed sequence (stray continuation byte, truncated or overlong
// sequence, encoded surrogate, value above U+10FFFF) becomes one U+FFFD, the
// Unicode recommendation of one replacement per maximal ill-formed subpart;
// nothing past `length` is read. `valid`, when given, tells whether the
// input was well-formed throughout.
std::wstring Utf8ToWide(const char* text, size_t length, bool* valid = nullptr);
std::wstring Utf8ToWide(const std::string& text);
// UTF-8 form of `length` wide characters. A surrogate pair (text that crossed
// a UTF-16 boundary) is joined; a lone surrogate or a value above U+10FFFF
// has no UTF-8 form and becomes U+FFFD.
std::string WideToUtf8(const wchar_t* text, size_t length);
std::string WideToUtf8(const std::wstring& text);
// Case-insensitive comparison of ASCII letters, as Windows compares names.
bool EqualNoCase(const std::wstring& a, const std::wstring& b);
std::wstring ToLowerAscii(std::wstring text);
// Case-insensitive comparison of every letter (towlower), for names and URLs
// that may hold letters beyond ASCII.
bool EqualNoCaseAnyLetter(const std::wstring& a, const std::wstring& b);
// Copies text into a caller's buffer of `size` characters, truncating with a
// terminating NUL; returns the characters copied (without the NUL).
size_t CopyToBuffer(const std::wstring& text, wchar_t* buffer, size_t size);

}  // namespace KesWin32
