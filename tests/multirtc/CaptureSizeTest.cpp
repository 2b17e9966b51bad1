// The capture size of a region (code 3) and the readers of the homework
// client's payloads: tables of the cases that matter, extremes included.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "CMultiRtcDlg.h"
#include "PeerPayload.h"

namespace {

TEST(CaptureSize, CapsTheAreaAndRoundsTowardZero) {
    struct Case {
        LONG top, right, bottom;
        int width, height;
    };
    const Case cases[] = {
        {100, 1279, 1040, 720, 960},   // 1279 x 940 is over 720 x 960
        {600, 641, 1040, 640, 440},    // within the cap: rounded down to 4
        {1040, 1920, 1040, 1920, 0},   // no height: no area to cap
        {0, 723, 960, 720, 960},       // just over the cap
        {43, 723, 1040, 720, 960},     // 723 x 997 is over the cap too
        {1100, 641, 1040, 640, -60},   // negative sides round toward zero and pass on
        {1043, 7, 1040, 4, 0},         // -3 rounds to 0
        {1100, -7, 1040, -4, -60},     // a small positive area of two negative sides
        {3000, -800, 1040, 720, 960},  // a large one is capped
        {INT_MIN, INT_MAX, 1040, 720, 960},
        {INT_MAX, INT_MIN, 1040, 720, 960},
        {INT_MIN, 0, 1040, 0, INT_MAX / 4 * 4},  // no area, a side beyond an int is kept within one
    };
    for (const Case& c : cases) {
        RECT region = {0, c.top, c.right, c.bottom};
        int width = -1, height = -1;
        CMultiRtcDlg::ComputeCaptureSize(region, &width, &height);
        EXPECT_EQ(width, c.width) << "top " << c.top << " right " << c.right;
        EXPECT_EQ(height, c.height) << "top " << c.top << " right " << c.right;
    }
}

COPYDATASTRUCT Data(ULONG_PTR code, std::vector<unsigned char>& bytes) {
    return COPYDATASTRUCT{code, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
}

std::vector<unsigned char> Utf16Le(const std::u16string& text) {
    std::vector<unsigned char> bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    return bytes;
}

TEST(PeerPayload, TextsAreReadWithinTheDataUpToTheFirstNul) {
    struct Case {
        std::vector<unsigned char> bytes;
        std::wstring text;
    };
    std::vector<unsigned char> withNul = Utf16Le(u"作业😀7");
    withNul.insert(withNul.end(), {0, 0, 'x', 0});
    std::vector<unsigned char> odd = Utf16Le(u"ab");
    odd.push_back('c');
    std::vector<unsigned char> lone = Utf16Le(
        u"a\xD800"
        u"b");
    const Case cases[] = {
        {Utf16Le(u"作业😀7"), L"作业😀7"},  // no NUL: the whole data, the pair joined
        {withNul, L"作业😀7"},
        {odd, L"ab"},  // the odd last byte is no unit
        {{}, L""},
        {{'a'}, L""},
        {lone, L"a\uFFFDb"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = c.bytes;
        EXPECT_EQ(PeerPayload::ReadWideText(Data(0, bytes)), c.text);
    }

    std::vector<unsigned char> token = {'t', 'o', 'k'};
    EXPECT_EQ(PeerPayload::ReadNarrowText(Data(1, token)), "tok");
    std::vector<unsigned char> terminated = {'t', 0, 'k'};
    EXPECT_EQ(PeerPayload::ReadNarrowText(Data(1, terminated)), "t");
    COPYDATASTRUCT claimed{1, 64, nullptr};  // a size without data reads nothing
    EXPECT_EQ(PeerPayload::ReadNarrowText(claimed), "");
}

TEST(PeerPayload, IntsNeedTheirWholeFourBytes) {
    std::vector<unsigned char> two = {0xE1, 0x10, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F};
    int32_t value = 0;
    ASSERT_TRUE(PeerPayload::ReadInt32(Data(3, two), 0, &value));
    EXPECT_EQ(value, 4321);
    ASSERT_TRUE(PeerPayload::ReadInt32(Data(3, two), 1, &value));
    EXPECT_EQ(value, INT_MAX);
    std::vector<unsigned char> seven(two.begin(), two.begin() + 7);
    EXPECT_TRUE(PeerPayload::ReadInt32(Data(3, seven), 0, &value));
    EXPECT_FALSE(PeerPayload::ReadInt32(Data(3, seven), 1, &value));
    std::vector<unsigned char> three = {1, 2, 3};
    EXPECT_FALSE(PeerPayload::ReadInt32(Data(2, three), 0, &value));
}

}  // namespace
