// Two participants in one channel: arrivals, departures, refusals and a
// network failure, each seen by both sides.
#include <cstdlib>

#include "AgoraTestSupport.h"
#include "KesClock.h"

using namespace agora::rtc;

TEST_F(AgoraTest, BothSeeEachOtherAfterTheirJoinAndALeaveIsAQuit) {
    Peer a, b;
    ASSERT_TRUE(a.Join(1, "lesson 7/room"));
    ASSERT_TRUE(b.Join(2, "lesson 7/room"));
    // B: its join first, then A who was already in.
    ASSERT_TRUE(b.log.WaitFor("userJoined 1"));
    // Both events have been logged by now, so this compares their positions in B's log, not their
    // timing.
    EXPECT_LT(b.log.IndexOf("join 2"), b.log.IndexOf("userJoined 1"));
    ASSERT_TRUE(a.log.WaitFor("userJoined 2"));

    EXPECT_EQ(b.engine->leaveChannel(), 0);
    EXPECT_TRUE(b.log.WaitFor("leave"));
    // A deliberate leave ends in 0 and a dropped connection in 1, so A can tell the two apart.
    EXPECT_TRUE(a.log.WaitFor("offline 2 0"));
    EXPECT_EQ(a.log.Count("offline 2 1"), 0);
    // Leaving twice is harmless.
    EXPECT_EQ(b.engine->leaveChannel(), 0);
}

TEST_F(AgoraTest, JoinArgumentsAndRefusals) {
    Peer a;
    EXPECT_EQ(a.engine->joinChannel("token-1", "", nullptr, 1), -ERR_INVALID_ARGUMENT);
    EXPECT_EQ(a.engine->joinChannel("token-1", nullptr, nullptr, 1), -ERR_INVALID_ARGUMENT);

    IRtcEngine* bare = createAgoraRtcEngine();
    EXPECT_EQ(bare->joinChannel("token-1", "room", nullptr, 1), -ERR_NOT_INITIALIZED);
    bare->release();

    // A wrong token: an error, never a join.
    EXPECT_EQ(a.engine->joinChannel("wrong", "room", nullptr, 1), 0);
    EXPECT_TRUE(a.log.WaitFor("error 110"));
    EXPECT_EQ(a.log.Count("join 1"), 0);
    // The refused attempt still holds the engine: before leaveChannel, even the right token is
    // turned away at once.
    EXPECT_EQ(a.engine->joinChannel("token-1", "room", nullptr, 1), -ERR_JOIN_CHANNEL_REJECTED);
    a.engine->leaveChannel();

    // Long names and names with topic characters pass whole.
    Peer b, c;
    // 300 bytes of x, four punctuation characters and one three-byte UTF-8 character make a name
    // of 307 bytes.
    std::string longName(300, 'x');
    longName += "/+#.\xe4\xbd\xa0";
    ASSERT_TRUE(b.Join(2, longName));
    ASSERT_TRUE(c.Join(3, longName));
    EXPECT_TRUE(b.log.WaitFor("userJoined 3"));
    Peer d;
    // The first 127 bytes are all x. If long names were cut to that length, D would land in the
    // channel of B and C and they would see each other.
    ASSERT_TRUE(d.Join(1, longName.substr(0, 127)));
    EXPECT_EQ(d.log.Count("userJoined 2"), 0);
    EXPECT_EQ(b.log.Count("userJoined 1"), 0);
}

TEST_F(AgoraTest, NoBrokerAddressIsNotReady) {
    // Saved and put back at the end, because later tests in this process need the address to reach
    // the broker.
    std::string saved = getenv("KES_RTCNET_ADDRESS");
    unsetenv("KES_RTCNET_ADDRESS");
    Peer a;
    EXPECT_EQ(a.engine->joinChannel("token-1", "room", nullptr, 1), -ERR_NOT_READY);
    setenv("KES_RTCNET_ADDRESS", saved.c_str(), 1);
}

TEST_F(AgoraTest, ACutIsADropForTheOtherAndALossForTheCutOneUntilItIsBack) {
    KesClock::SetScaleForTesting(20);
    Peer a, b;
    ASSERT_TRUE(a.Join(1, "cut"));
    ASSERT_TRUE(b.Join(2, "cut"));
    ASSERT_TRUE(a.log.WaitFor("userJoined 2"));
    ASSERT_TRUE(b.log.WaitFor("userJoined 1"));

    // Read before the cut is made, so the measured times can only come out longer, and the lower
    // bounds stay valid: 10 s until the loss, 12 s until the rejoin.
    uint64_t cutAt = KesClock::NowMs();
    ASSERT_TRUE(s_broker->Cut(AgoraUserName(kAppId, 2), 12000));
    EXPECT_TRUE(a.log.WaitFor("offline 2 1"));
    EXPECT_TRUE(b.log.WaitFor("interrupted"));
    ASSERT_TRUE(b.log.WaitFor("lost"));
    EXPECT_GE(KesClock::NowMs() - cutAt, 10000u);
    ASSERT_TRUE(b.log.WaitFor("rejoin 2"));
    EXPECT_GE(KesClock::NowMs() - cutAt, 12000u);
    EXPECT_LT(b.log.IndexOf("lost"), b.log.IndexOf("rejoin 2"));
    // The 2 asks for a second such event, since the first was logged when B originally joined.
    EXPECT_TRUE(a.log.WaitFor("userJoined 2", 2));
    // B saw A again after its rejoin (it had forgotten nobody: A never left).
    EXPECT_EQ(b.log.Count("offline 1 1"), 0);
}

TEST_F(AgoraTest, ABrokerDyingMidLessonIsALossAndTheLessonGoesOnWhenItIsBack) {
    KesClock::SetScaleForTesting(20);
    Peer a, b;
    ASSERT_TRUE(a.Join(1, "restart"));
    ASSERT_TRUE(b.Join(2, "restart"));
    ASSERT_TRUE(a.log.WaitFor("userJoined 2"));
    // A restart takes the connection from both peers at once. Nobody calls joinChannel again here,
    // so each rejoin has to come from the engine itself.
    ASSERT_TRUE(s_broker->Restart());
    EXPECT_TRUE(a.log.WaitFor("interrupted"));
    EXPECT_TRUE(a.log.WaitFor("rejoin 1"));
    EXPECT_TRUE(b.log.WaitFor("rejoin 2"));
}
