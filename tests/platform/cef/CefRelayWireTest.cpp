// The relay's frames: every field survives, and truncated, padded or
// oversized input is refused.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "RelayWire.h"

using namespace KesCefRelay;

TEST(CefRelayWire, FramesRoundTripAndBadInputIsRefused) {
    CallFrame call;
    call.pageId = 7;
    call.frameId = 1ull << 40;
    call.name = "JsCallNativeFun";
    Value s;
    s.kind = Value::kString;
    s.s = std::string("a\0b", 3);
    Value i;
    i.kind = Value::kInt;
    i.i = -5;
    Value d;
    d.kind = Value::kDouble;
    d.d = 2.5;
    call.args = {s, i, d, Value()};
    std::string encoded = EncodeCall(call);
    CallFrame back;
    ASSERT_TRUE(DecodeCall(encoded, back));
    EXPECT_EQ(back.frameId, call.frameId);
    ASSERT_EQ(back.args.size(), 4u);
    EXPECT_EQ(back.args[0].s, s.s);
    EXPECT_EQ(back.args[1].i, -5);
    EXPECT_EQ(back.args[2].d, 2.5);
    EXPECT_EQ(back.args[3].kind, Value::kUndefined);

    for (size_t cut = 0; cut < encoded.size(); ++cut) {
        CallFrame partial;
        EXPECT_FALSE(DecodeCall(encoded.substr(0, cut), partial)) << cut;
    }
    CallFrame padded;
    EXPECT_FALSE(DecodeCall(encoded + "x", padded));
    CallReply wrongType;
    EXPECT_FALSE(DecodeCallReply(encoded, wrongType));

    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(WriteFrame(pair[0], std::string(kMaxFrame + 1, 'x')), IoResult::kTooLarge);
    unsigned char head[4] = {0xff, 0xff, 0xff, 0x7f};
    ASSERT_EQ(write(pair[0], head, 4), 4);
    std::string payload;
    EXPECT_EQ(ReadFrame(pair[1], payload, 1000), IoResult::kTooLarge);
    const unsigned char partial[6] = {5, 0, 0, 0, 'a', 'b'};  // announces 5, sends 2
    ASSERT_EQ(write(pair[0], partial, 6), 6);
    EXPECT_EQ(ReadFrame(pair[1], payload, 200), IoResult::kTimeout);
    close(pair[0]);
    EXPECT_EQ(ReadFrame(pair[1], payload, 1000), IoResult::kClosed);
    close(pair[1]);
}

// A wake frame names the web process thread's processor, or none; anything
// else under its type is refused.
TEST(CefRelayWire, WakeFramesNameAProcessorOrNone) {
    int cpu = -2;
    ASSERT_TRUE(DecodeWake(EncodeWake(5), cpu));
    EXPECT_EQ(cpu, 5);
    ASSERT_TRUE(DecodeWake(EncodeWake(-1), cpu));
    EXPECT_EQ(cpu, -1);
    EXPECT_EQ(EncodeWake(-1), std::string(1, static_cast<char>(kWake)));
    const std::string named = EncodeWake(5);
    for (const std::string& bad : {named.substr(0, 3), named + "x", std::string(), EncodeCall(CallFrame()),
                                   std::string(1, static_cast<char>(kWake)) + "\xff\xff\xff\xff"}) {
        EXPECT_FALSE(DecodeWake(bad, cpu)) << bad.size();
    }
}
