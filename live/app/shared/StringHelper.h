// Small stateless text helpers shared by every part of the client: the
// conversions between user-interface text (wide) and the UTF-8 text of JSON,
// HTTP and the SDKs, MD5 and GUID texts, HTTP dates, splitting and dotted
// version comparison. All of them may be called from any thread.
//
// Wide text is std::wstring (UTF-32 on this platform); narrow text is UTF-8.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// UTF-8 form of a wide text. The text counts up to its first NUL, as a
// NUL-terminated string would; a null pointer or an empty text gives "".
// Code points that UTF-8 cannot carry (surrogates, values above U+10FFFF)
// become U+FFFD.
std::string UnicodeToUtf8(const std::wstring& text);
std::string UnicodeToUtf8(const wchar_t* text);

// Wide form of a UTF-8 text, up to its first NUL. Every malformed sequence
// (stray continuation byte, truncated or overlong sequence, encoded
// surrogate, value above U+10FFFF) becomes one U+FFFD; nothing is read past
// the end of the input.
std::wstring Utf8ToUnicode(const std::string& text);
std::wstring Utf8ToUnicode(const char* text);

// 32 upper-case hexadecimal digits of the MD5 of all bytes of `text`
// (embedded zeros included); "" for an empty text.
std::string GetStringMD5(const std::string& text);

// A new GUID as "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (upper case).
std::string CreateGuidString();

// Unix time as an HTTP date in UTC with English names whatever the locale,
// e.g. "Sun, 06 Nov 1994 08:49:37 GMT". "" when the time cannot be shown.
std::string FormatHttpDate(int64_t seconds);

// Cuts `text` at every occurrence of `separator` and appends the non-empty
// pieces to `parts`; returns the size of `parts` afterwards. An empty
// separator appends the whole text (when not empty).
int SplitString(const std::wstring& text, const std::wstring& separator, std::vector<std::wstring>& parts);

// Compares dotted versions part by part as decimal numbers: 0 equal, 1 when
// `first` is greater, 2 when `second` is greater, -1 when the numbers of
// parts differ or a part is not a decimal number.
int CompareVersion(const std::wstring& first, const std::wstring& second);

// Outside text as it goes into a log line: whole up to `maxBytes`, beyond
// that its first bytes (cut before a character, never inside one) and the
// full length, e.g. "abc...(1048576 bytes)". A peer's text can then never
// make a log line, or the log, grow with it.
const size_t kLogTextBytes = 2048;
std::string LogExcerpt(const std::string& text, size_t maxBytes = kLogTextBytes);
