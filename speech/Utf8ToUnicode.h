// UTF-8 to wide text (UTF-32 on this platform) for the paths that the caller
// passes. Invalid or empty input gives an empty string.
#pragma once

#include <string>

// The library keeps its own copy under its own namespace, so that a host
// program with helpers of the same name never binds to the wrong one.
namespace SpeechText {

std::wstring Utf8ToUnicode(const char* text);
// Wide text back to UTF-8, for file names handed to the runtime's file
// functions; a character UTF-8 cannot carry becomes U+FFFD.
std::string UnicodeToUtf8(const std::wstring& text);

}  // namespace SpeechText

using SpeechText::UnicodeToUtf8;
using SpeechText::Utf8ToUnicode;
