// Code pages 936 and UTF-8 to wide text and back, with the size queries,
// short buffers and bad sequences as Windows reports them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Each character takes two bytes in this code page and three in UTF-8, so the same pair is four
// bytes here and six in the constant below.
const char kGbkNihao[] = "\xC4\xE3\xBA\xC3";  // 你好 in code page 936
const char kUtf8Nihao[] = "\xE4\xBD\xA0\xE5\xA5\xBD";

// Converts in two passes: a null buffer asks for the size, then a buffer of exactly that size is
// filled. Length -1 makes both counts include the terminator, so "plain" reports 6 and the string
// is cut back to 5. A size of zero comes back as a marker text that no expected value equals.
std::wstring ToWide(UINT codePage, const std::string& text, DWORD flags = 0) {
    int size = MultiByteToWideChar(codePage, flags, text.c_str(), -1, nullptr, 0);
    if (size <= 0) {
        return L"<fail>";
    }
    std::wstring wide(static_cast<size_t>(size), L'\0');
    EXPECT_EQ(MultiByteToWideChar(codePage, flags, text.c_str(), -1, &wide[0], size), size);
    wide.resize(static_cast<size_t>(size - 1));
    return wide;
}

// The reverse of ToWide, with the same two passes and the same cut of the terminator.
// `usedDefault` goes to both calls and must stay null for UTF-8, as Windows refuses the flag
// there.
std::string ToNarrow(UINT codePage, const std::wstring& text, BOOL* usedDefault = nullptr) {
    int size = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, usedDefault);
    if (size <= 0) {
        return "<fail>";
    }
    std::string narrow(static_cast<size_t>(size), '\0');
    EXPECT_EQ(WideCharToMultiByte(codePage, 0, text.c_str(), -1, &narrow[0], size, nullptr, usedDefault),
              size);
    narrow.resize(static_cast<size_t>(size - 1));
    return narrow;
}

}  // namespace

TEST(CodePageTest, TextsRoundTripThroughWideText) {
    struct {
        UINT codePage;
        std::string narrow;
        std::wstring wide;
    } cases[] = {
        {936, kGbkNihao, L"\u4F60\u597D"},
        {CP_ACP, std::string(kGbkNihao) + "abc", L"\u4F60\u597Dabc"},
        {CP_UTF8, kUtf8Nihao, L"\u4F60\u597D"},
        {CP_UTF8, "\xF0\x9F\x98\x80", L"\U0001F600"},
        {936, "plain", L"plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToWide(c.codePage, c.narrow), c.wide) << c.codePage;
        EXPECT_EQ(ToNarrow(c.codePage, c.wide), c.narrow) << c.codePage;
    }
}

TEST(CodePageTest, SizesCountTheTerminatorOnlyWhenTheLengthIsMinusOne) {
    // Two characters plus the terminator make 3; with the length given as 4 bytes, the next line
    // counts the characters alone.
    EXPECT_EQ(MultiByteToWideChar(936, 0, kGbkNihao, -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(936, 0, kGbkNihao, 4, nullptr, 0), 2);
    EXPECT_EQ(WideCharToMultiByte(936, 0, L"\u4F60\u597D", 2, nullptr, 0, nullptr, nullptr), 4);
    wchar_t small[1];
    // Three wide characters are needed and one is offered: the call reports failure, not a partial
    // count.
    EXPECT_EQ(MultiByteToWideChar(936, 0, kGbkNihao, -1, small, 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(CodePageTest, BadSequencesAndMissingCharactersAreReplacedOrRefused) {
    // A lead byte cut short: U+FFFD, or a failure when asked to be strict.
    EXPECT_EQ(ToWide(936, "a\x81"), L"a\uFFFD");
    // Strict mode already fails in the size query, before any buffer is involved.
    EXPECT_EQ(MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, "a\x81", -1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    // Only the lead byte is replaced: "(" cannot continue the sequence, so it is kept as a
    // character of its own.
    EXPECT_EQ(ToWide(CP_UTF8, "\xC3("), L"\uFFFD(");

    BOOL usedDefault = FALSE;
    // `wchar_t` holds the whole code point here, so the missing character becomes one "?" and not
    // one for each half of a surrogate pair.
    EXPECT_EQ(ToNarrow(936, L"a\U0001F600b", &usedDefault), "a?b");
    EXPECT_TRUE(usedDefault);

    EXPECT_EQ(MultiByteToWideChar(1252, 0, "x", -1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // UTF-8 can encode the text, but a default character may not be passed for this code page, so
    // even the size query fails.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"x", -1, nullptr, 0, "?", nullptr), 0);
}
