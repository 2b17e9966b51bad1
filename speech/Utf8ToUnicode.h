// UTF-8 to wide text (UTF-32 on this platform) for the paths that the caller
// passes. Invalid or empty input gives an empty string.
#pragma once

#include <string>

std::wstring Utf8ToUnicode(const char* text);
// Wide text back to UTF-8, for file names handed to the runtime's file functions.
std::string UnicodeToUtf8(const std::wstring& text);
