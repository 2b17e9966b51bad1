#include "MD5.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::wstring HexOf(const std::string& message) {
    std::wstring hex;
    MD5 md5;
    md5.GetBufferMD5(reinterpret_cast<const unsigned char*>(message.data()), message.size(), hex);
    return hex;
}

// The test suite of RFC 1321, appendix A.5 (the empty message goes through
// Init/Final, since GetBufferMD5 answers nothing for no bytes).
TEST(MD5Test, Rfc1321TestSuite) {
    struct Case {
        std::string message;
        const wchar_t* digest;
    };
    const std::vector<Case> cases = {
        {"a", L"0CC175B9C0F1B6A831C399E269772661"},
        {"abc", L"900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", L"F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", L"C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         L"D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         L"57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HexOf(c.message), c.digest) << c.message;
    }

    MD5 empty;
    empty.Final();
    wchar_t hex[33];
    empty.ToHexString(hex);
    EXPECT_STREQ(hex, L"D41D8CD98F00B204E9800998ECF8427E");
}

// Feeding in pieces of every size around the 64-byte block and the 56-byte
// padding boundary gives the digest of feeding all at once.
TEST(MD5Test, PiecewiseUpdateMatchesOneShot) {
    std::string message;
    for (int i = 0; i < 1000; ++i) {
        message += static_cast<char>(i * 7 + 3);
    }
    for (size_t length : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
        std::string part = message.substr(0, length);
        std::wstring expected = HexOf(part);
        for (size_t piece : {1u, 3u, 63u, 64u, 65u}) {
            MD5 md5;
            for (size_t at = 0; at < part.size(); at += piece) {
                size_t n = std::min(piece, part.size() - at);
                md5.Update(reinterpret_cast<const unsigned char*>(part.data()) + at, n);
            }
            md5.Final();
            wchar_t hex[33];
            md5.ToHexString(hex);
            EXPECT_EQ(std::wstring(hex), expected) << length << " in pieces of " << piece;
        }
    }
}

TEST(MD5Test, MillionBytesAndReuse) {
    MD5 md5;
    std::wstring hex;
    std::string million(1000000, 'x');
    md5.GetBufferMD5(reinterpret_cast<const unsigned char*>(million.data()), million.size(), hex);
    EXPECT_EQ(hex, L"EC78DBD963D2FC01E51176ED4DEC299E");
    // The same object starts over for the next buffer.
    md5.GetBufferMD5(reinterpret_cast<const unsigned char*>("abc"), 3, hex);
    EXPECT_EQ(hex, L"900150983CD24FB0D6963F7D28E17F72");
    md5.GetBufferMD5(nullptr, 5, hex);
    EXPECT_EQ(hex, L"");
}

}  // namespace
