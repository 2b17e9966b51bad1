#include "StringHelper.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

const wchar_t kFffd = 0xFFFD;

TEST(StringHelperTest, Utf8RoundTripsEveryPlane) {
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    const std::vector<Case> cases = {
        {"", L""},
        {"plain ASCII", L"plain ASCII"},
        {"\xC3\xA9t\xC3\xA9", L"\u00E9t\u00E9"},                               // two-byte
        {"\xE4\xB8\xAD\xE6\x96\x87", L"\u4E2D\u6587"},                         // three-byte
        {"\xF0\x9F\x98\x80", std::wstring(1, static_cast<wchar_t>(0x1F600))},  // four-byte
        {"\xF4\x8F\xBF\xBF", std::wstring(1, static_cast<wchar_t>(0x10FFFF))},
        {"\xEF\xBF\xBD", std::wstring(1, kFffd)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUnicode(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(UnicodeToUtf8(c.wide), c.utf8) << c.utf8;
    }
}

TEST(StringHelperTest, MalformedUtf8BecomesReplacementCharacters) {
    const std::wstring r(1, kFffd);
    struct Case {
        std::string bytes;
        std::wstring expected;
    };
    const std::vector<Case> cases = {
        {"\x80", r},  // stray continuation byte
        {"a\xFF"
         "b",
         L"a" + r + L"b"},  // byte that never occurs
        {"\xC3", r},        // cut at the end of the input
        {"\xE2\x82", r},    // cut three-byte sequence: one U+FFFD
        {"\xE2\x82"
         "A",
         r + L"A"},                           // cut, then a new character
        {"\xC0\xAF", r + r},                  // overlong '/'
        {"\xE0\x80\xAF", r + r + r},          // overlong three-byte
        {"\xED\xA0\x80", r + r + r},          // encoded surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\xF0\x9F\x98", r},                  // cut four-byte sequence
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUnicode(c.bytes), c.expected) << testing::PrintToString(c.bytes);
    }
}

TEST(StringHelperTest, WideTextWithoutUtf8FormBecomesReplacementCharacter) {
    const std::string r = "\xEF\xBF\xBD";
    EXPECT_EQ(UnicodeToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), r);
    EXPECT_EQ(UnicodeToUtf8(std::wstring{static_cast<wchar_t>(0xDC00), L'x'}), r + "x");
    EXPECT_EQ(UnicodeToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), r);
    // A surrogate pair that came through UTF-16 is joined.
    EXPECT_EQ(UnicodeToUtf8(std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)}),
              "\xF0\x9F\x98\x80");
}

TEST(StringHelperTest, ConversionsStopAtNulAndAcceptNull) {
    EXPECT_EQ(UnicodeToUtf8(std::wstring(L"ab\0cd", 5)), "ab");
    EXPECT_EQ(Utf8ToUnicode(std::string("ab\0cd", 5)), L"ab");
    EXPECT_EQ(UnicodeToUtf8(static_cast<const wchar_t*>(nullptr)), "");
    EXPECT_EQ(Utf8ToUnicode(static_cast<const char*>(nullptr)), L"");
}

TEST(StringHelperTest, HugeTextConverts) {
    std::string big;
    for (int i = 0; i < 200000; ++i) {
        big += "a\xE4\xB8\xAD\xF0\x9F\x98\x80";
    }
    std::wstring wide = Utf8ToUnicode(big);
    EXPECT_EQ(wide.size(), 600000u);
    EXPECT_EQ(UnicodeToUtf8(wide), big);
}

TEST(StringHelperTest, GetStringMD5IsUpperCaseHexOfAllBytes) {
    EXPECT_EQ(GetStringMD5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(GetStringMD5(std::string("a\0b", 3)), "70350F6027BCE3713F6B76473084309B");
    // Empty text: empty result, not the digest of the empty message.
    EXPECT_EQ(GetStringMD5(""), "");
}

TEST(StringHelperTest, CreateGuidStringIsNewUpperCaseGuidText) {
    const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string guid = CreateGuidString();
        ASSERT_TRUE(std::regex_match(guid, shape)) << guid;
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(StringHelperTest, FormatHttpDateIsEnglishUtcWhateverTheLocaleAndZone) {
    // Whatever non-English locale is installed; the time zone needs no data.
    std::string oldLocale = std::setlocale(LC_ALL, nullptr);
    const char* oldTz = std::getenv("TZ");
    std::string savedTz = oldTz != nullptr ? oldTz : "";
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "zh_CN.UTF-8", "C.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            break;
        }
    }
    setenv("TZ", "CST-8", 1);
    tzset();

    struct Case {
        int64_t seconds;
        const char* text;
    };
    const std::vector<Case> cases = {
        {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
        {784111777, "Sun, 06 Nov 1994 08:49:37 GMT"},
        {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"},
        {-1, "Wed, 31 Dec 1969 23:59:59 GMT"},
        {2147483648LL, "Tue, 19 Jan 2038 03:14:08 GMT"},
        {4102444800LL, "Fri, 01 Jan 2100 00:00:00 GMT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatHttpDate(c.seconds), c.text);
    }
    // Out of the calendar's range: no text rather than garbage.
    EXPECT_EQ(FormatHttpDate(INT64_MAX), "");

    if (oldTz != nullptr) {
        setenv("TZ", savedTz.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    std::setlocale(LC_ALL, oldLocale.c_str());
}

TEST(StringHelperTest, SplitStringKeepsNonEmptyPiecesAndAppends) {
    struct Case {
        std::wstring text;
        std::wstring separator;
        std::vector<std::wstring> parts;
    };
    const std::vector<Case> cases = {
        {L"a;;b;", L";", {L"a", L"b"}},
        {L";a;b", L";", {L"a", L"b"}},
        {L"", L";", {}},
        {L";;;", L";", {}},
        {L"abc", L";", {L"abc"}},
        {L"a::b:c::", L"::", {L"a", L"b:c"}},
        {L"C:\\a;D:\\b", L";", {L"C:\\a", L"D:\\b"}},
        {L"abc", L"", {L"abc"}},
    };
    for (const auto& c : cases) {
        std::vector<std::wstring> parts;
        EXPECT_EQ(SplitString(c.text, c.separator, parts), static_cast<int>(c.parts.size()));
        EXPECT_EQ(parts, c.parts);
    }
    std::vector<std::wstring> parts = {L"x"};
    EXPECT_EQ(SplitString(L"a;b", L";", parts), 3);
    EXPECT_EQ(parts, (std::vector<std::wstring>{L"x", L"a", L"b"}));
}

TEST(StringHelperTest, CompareVersionTable) {
    struct Case {
        const wchar_t* first;
        const wchar_t* second;
        int result;
    };
    const std::vector<Case> cases = {
        {L"1.2.10", L"1.2.9", 1},
        {L"1.2.9", L"1.2.10", 2},
        {L"1.2", L"1.2.0", -1},
        {L"2.0", L"10.0", 2},
        {L"1.0.0", L"1.0.0", 0},
        {L"01.2", L"1.02", 0},
        {L"3", L"2", 1},
        {L"99999999999999999999.1", L"99999999999999999998.1", 1},  // beyond 64 bits
        // Not decimal numbers (or an empty part): incomparable.
        {L"1..2", L"1..2", -1},
        {L"1.a", L"1.b", -1},
        {L"1.2-beta", L"1.2", -1},
        {L"", L"", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareVersion(c.first, c.second), c.result) << c.first << L" vs " << c.second;
    }
}

}  // namespace

TEST(StringHelperTest, LogExcerptBoundsOutsideTextAndNotesItsLength) {
    const struct {
        std::string text;
        size_t max;
        std::string expected;
    } cases[] = {
        {"", 4, ""},
        {"abcd", 4, "abcd"},
        {"abcde", 4, "abcd...(5 bytes)"},
        // Never inside a character: "é" is two bytes, "中" three.
        {"abc\xC3\xA9xyz", 4, "abc...(8 bytes)"},
        {"a\xE4\xB8\xADxyz", 3, "a...(7 bytes)"},
        {std::string(1024 * 1024, 'm'), kLogTextBytes,
         std::string(kLogTextBytes, 'm') + "...(1048576 bytes)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogExcerpt(c.text, c.max), c.expected) << c.text.substr(0, 16);
    }
}
