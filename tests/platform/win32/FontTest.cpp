// Fonts and the text measure: widths by character class and font height,
// selection into the screen DC, and bad handles refused.
#include <gtest/gtest.h>

#include <cstring>

#include "windows.h"

namespace {

HFONT MakeFont(int height, int weight = FW_NORMAL) {
    LOGFONTW font;
    memset(&font, 0, sizeof(font));
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfCharSet = GB2312_CHARSET;
    font.lfQuality = ANTIALIASED_QUALITY;
    font.lfPitchAndFamily = FF_SWISS;
    wcscpy(font.lfFaceName, L"Tahoma");
    return CreateFontIndirectW(&font);
}

LONG Width(HDC dc, const wchar_t* text) {
    SIZE size{-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size));
    return size.cx;
}

TEST(FontTest, WidthsFollowTheCharacterClassesAndTheSelectedFont) {
    HDC dc = GetDC(nullptr);
    HFONT font16 = MakeFont(16);
    HFONT font24 = MakeFont(-24, FW_BOLD);
    HGDIOBJ first = SelectObject(dc, font16);
    ASSERT_NE(first, nullptr);
    struct Case {
        const wchar_t* text;
        LONG width;
    };
    for (const Case& c : {Case{L"", 0}, Case{L"a", 8}, Case{L"A7", 18}, Case{L"W", 12}, Case{L"il.", 12},
                          Case{L" ", 6}, Case{L"麦克风", 48}, Case{L"\uFF71", 8}, Case{L"USB Mic (2)", 88}}) {
        EXPECT_EQ(Width(dc, c.text), c.width) << "16: \"" << c.text << "\"";
    }
    SIZE size{0, 0};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, L"ab", 1, &size));  // the count decides
    EXPECT_EQ(size.cx, 8);
    EXPECT_EQ(size.cy, 16);

    EXPECT_EQ(SelectObject(dc, font24), font16);
    EXPECT_EQ(Width(dc, L"a麦"), 12 + 1 + 24 + 1);  // bold: 1 more each
    // Deleting the selected font leaves the DC with its first font.
    EXPECT_TRUE(DeleteObject(font24));
    EXPECT_EQ(Width(dc, L"a"), 8);
    EXPECT_EQ(SelectObject(dc, first), nullptr);  // the first font is no object to select
    EXPECT_TRUE(DeleteObject(font16));
    ReleaseDC(nullptr, dc);
}

TEST(FontTest, BadHandlesAndArgumentsAreRefused) {
    HDC dc = GetDC(nullptr);
    HFONT font = MakeFont(16);
    SIZE size{0, 0};
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
    EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(&size), font), nullptr);
    EXPECT_FALSE(GetTextExtentPoint32W(reinterpret_cast<HDC>(&size), L"a", 1, &size));
    EXPECT_FALSE(GetTextExtentPoint32W(dc, nullptr, 1, &size));
    EXPECT_FALSE(GetTextExtentPoint32W(dc, L"a", -1, &size));
    EXPECT_FALSE(GetTextExtentPoint32W(dc, L"a", 1, nullptr));
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font));  // twice
    EXPECT_FALSE(DeleteObject(nullptr));
}

}  // namespace
