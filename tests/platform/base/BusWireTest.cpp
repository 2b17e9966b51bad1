// The byte format of the cross-process window bus: what is written reads
// back the same, and malformed bytes are refused without reading past them.
#include "CBusWire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using KesWin32::CBusReader;
using KesWin32::CBusWriter;
using KesWin32::EBusKind;

namespace {

// These tests write fields with CBusWriter, wrap them in a frame, and take the frame apart with
// ParseBusHeader and CBusReader. The header comes first and yields the kind and the body size,
// which then bounds the reader over the rest. The second test hands broken bodies and headers
// straight to the reading side, without the writer.
TEST(Win32BusWire, FieldsRoundTripThroughAFrame) {
    CBusWriter writer;
    writer.U8(7);
    writer.U32(0xDEADBEEFu);
    writer.U64(0x0123456789ABCDEFull);
    writer.I64(-5);
    writer.Text(L"KESTRIN_MAIN \u20ac");
    // The zero bytes matter: code that treated the payload as a C string would keep only the first
    // of its four bytes.
    const unsigned char payload[] = {0x61, 0x00, 0x62, 0x00};
    writer.Bytes(payload, sizeof(payload));
    std::string frame = writer.Frame(EBusKind::Send);

    EBusKind kind{};
    uint32_t size = 0;
    ASSERT_TRUE(KesWin32::ParseBusHeader(reinterpret_cast<const uint8_t*>(frame.data()), &kind, &size));
    EXPECT_EQ(EBusKind::Send, kind);
    // This has to stop the test on a mismatch, because the reader below trusts size as the end of
    // the buffer.
    ASSERT_EQ(frame.size() - KesWin32::kBusHeaderSize, size);

    CBusReader reader(frame.data() + KesWin32::kBusHeaderSize, size);
    uint8_t u8 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    int64_t i64 = 0;
    std::wstring text;
    std::vector<uint8_t> bytes;
    // Reads follow the order of the writes. The 16 is the largest byte count accepted, well above
    // the 4 written.
    ASSERT_TRUE(reader.U8(&u8) && reader.U32(&u32) && reader.U64(&u64) && reader.I64(&i64) &&
                reader.Text(&text) && reader.Bytes(&bytes, 16));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(7, u8);
    EXPECT_EQ(0xDEADBEEFu, u32);
    EXPECT_EQ(0x0123456789ABCDEFull, u64);
    EXPECT_EQ(-5, i64);
    EXPECT_EQ(L"KESTRIN_MAIN \u20ac", text);
    EXPECT_EQ((std::vector<uint8_t>{0x61, 0x00, 0x62, 0x00}), bytes);
}

TEST(Win32BusWire, MalformedBytesAreRefused) {
    struct Case {
        const char* name;
        std::string body;
        uint32_t maxBytes;
    };
    // Lengths are given explicitly because a std::string built from the bare literal would end at
    // its first zero byte. In the second case the prefix 05 00 00 00 announces 5 bytes and only 4
    // follow; in the third all 5 are there but the limit is 4.
    const Case cases[] = {
        {"length field cut short", std::string("\x04\0", 2), 16},
        {"length beyond the body", std::string("\x05\0\0\0abcd", 8), 16},
        {"length beyond the limit", std::string("\x05\0\0\0abcde", 9), 4},
        {"huge length", std::string("\xff\xff\xff\xff", 4), 16},
    };
    for (const Case& c : cases) {
        CBusReader reader(c.body.data(), c.body.size());
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(reader.Bytes(&bytes, c.maxBytes)) << c.name;
        EXPECT_TRUE(bytes.empty()) << c.name;
        uint32_t more = 0;
        // In the second case "abcd" is still unread, enough for a U32, so this fails only if the
        // reader remembers its earlier failure.
        EXPECT_FALSE(reader.U32(&more)) << c.name;  // nothing more is read after a failure
    }
    CBusReader empty(nullptr, 0);
    uint64_t value = 0;
    EXPECT_FALSE(empty.U64(&value));

    EBusKind kind{};
    uint32_t size = 0;
    std::string badMagic("XBUS\x01\0\0\0\0\0\0\0", 12);
    EXPECT_FALSE(KesWin32::ParseBusHeader(reinterpret_cast<const uint8_t*>(badMagic.data()), &kind, &size));
    // The last four bytes, lowest first, give a size of 0x7fffffff, which must be refused from the
    // header alone.
    std::string oversized("KBUS\x01\0\0\0\xff\xff\xff\x7f", 12);
    EXPECT_FALSE(KesWin32::ParseBusHeader(reinterpret_cast<const uint8_t*>(oversized.data()), &kind, &size));
}

}  // namespace
