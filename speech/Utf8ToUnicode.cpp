#include "Utf8ToUnicode.h"

#include <cstring>

#include "KesWideText.h"

namespace SpeechText {

std::wstring Utf8ToUnicode(const char* text) {
    if (text == nullptr) {
        return std::wstring();
    }
    // A path with a malformed byte names no file the caller meant: rather
    // nothing than a path with replacement characters in it.
    bool valid = false;
    std::wstring wide = KesWin32::Utf8ToWide(text, std::strlen(text), &valid);
    return valid ? wide : std::wstring();
}

std::string UnicodeToUtf8(const std::wstring& text) {
    return KesWin32::WideToUtf8(text);
}

}  // namespace SpeechText
