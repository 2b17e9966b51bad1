// Text helpers of the Win32 layer: wide text is UTF-32 here, and names of
// windows, classes and files cross to the system as UTF-8.
#pragma once

#include <string>

namespace KesWin32 {

// Invalid UTF-8 bytes become U+FFFD; never reads past the input.
std::wstring Utf8ToWide(const std::string& text);
// Code points that UTF-8 cannot carry (surrogates, beyond U+10FFFF) become U+FFFD.
std::string WideToUtf8(const std::wstring& text);
// Case-insensitive comparison of ASCII letters, as Windows compares names.
bool EqualNoCase(const std::wstring& a, const std::wstring& b);
std::wstring ToLowerAscii(std::wstring text);
// Copies text into a caller's buffer of `size` characters, truncating with a
// terminating NUL; returns the characters copied (without the NUL).
size_t CopyToBuffer(const std::wstring& text, wchar_t* buffer, size_t size);

}  // namespace KesWin32
