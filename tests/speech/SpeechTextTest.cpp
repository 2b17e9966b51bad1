#include <gtest/gtest.h>

#include <string>

#include "Utf8ToUnicode.h"

namespace {

// The library's paths come from the host program as UTF-8; a malformed one
// must not turn into a different, replacement-filled path.
TEST(SpeechTextTest, Utf8ToUnicodeGivesNothingForMalformedInput) {
    struct Case {
        const char* name;
        const char* text;
        std::wstring expected;
    };
    const Case cases[] = {
        {"ascii", "C:/rec/a.wav", L"C:/rec/a.wav"},
        {"multi-byte", "\xE5\xBD\x95\xE9\x9F\xB3/\xF0\x9F\x98\x80", L"\u5F55\u97F3/\U0001F600"},
        {"up to the first NUL", "ab\0\xFF", L"ab"},
        {"empty", "", L""},
        {"null", nullptr, L""},
        {"stray continuation byte", "a\x80", L""},
        {"cut sequence at the end", "a\xE5\xBD", L""},
        {"overlong", "\xC0\xAF", L""},
        {"encoded surrogate", "\xED\xA0\x80", L""},
        {"above U+10FFFF", "\xF4\x90\x80\x80", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToUnicode(c.text), c.expected) << c.name;
    }
}

TEST(SpeechTextTest, UnicodeToUtf8RoundTripsAndReplacesWhatUtf8CannotCarry) {
    const std::wstring text = L"x\u00E9\u5F55\U0001F600";
    EXPECT_EQ(UnicodeToUtf8(text), "x\xC3\xA9\xE5\xBD\x95\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToUnicode(UnicodeToUtf8(text).c_str()), text);
    // A lone surrogate has no UTF-8 form; written raw it would make a name
    // that no reader accepts.
    EXPECT_EQ(UnicodeToUtf8(std::wstring{L'a', static_cast<wchar_t>(0xD800)}), "a\xEF\xBF\xBD");
}

}  // namespace
