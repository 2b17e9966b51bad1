// Rooms over a real mosquitto: accounts, presence, messages, the sender
// rule of the ACL, and a scripted network failure.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CBrokerSuite.h"
#include "CCaptureSink.h"
#include "CClient.h"
#include "CRoom.h"
#include "CRtcNetBroker.h"
#include "CVideoSender.h"
#include "KesClock.h"
#include "RoomEventLog.h"

using namespace KesRtcNet;

namespace {

class RoomTest : public kestest::CBrokerSuite<RoomTest> {
public:
    static void AddAccounts(CRtcNetBroker& broker) {
        for (const char* uid : {"1", "2", "3"}) {
            broker.AddAccount(AccountOf(uid).UserName(), std::string("token-") + uid);
        }
    }

protected:
    void TearDown() override { KesClock::SetScaleForTesting(1); }

    static Account AccountOf(const std::string& uid) { return Account{kServiceAgoraRtc, "app/1", uid}; }
};

struct Participant {
    Participant(const std::string& uid, const std::string& room, const std::string& token = std::string())
        : room(Account{kServiceAgoraRtc, "app/1", uid}, token.empty() ? "token-" + uid : token, room, &log) {}
    CRoomEventLog log;
    CRoom room;
};

// A joins, then B; true once B's snapshot is complete and A has seen B.
bool JoinBoth(Participant& a, Participant& b) {
    return a.room.Join("a") && b.room.Join("b") && b.log.WaitFor("room joined") && a.log.WaitFor("joined 2");
}

}  // namespace

TEST_F(RoomTest, AWrongTokenOrUnknownAccountIsRefused) {
    for (auto [uid, token] : {std::pair<const char*, const char*>{"1", "wrong"}, {"9", "token-9"}}) {
        Participant one(uid, "refused", token);
        ASSERT_TRUE(one.room.Join("x"));
        EXPECT_TRUE(one.log.WaitFor("refused 135") || one.log.WaitFor("refused 134")) << uid;
        EXPECT_FALSE(one.log.Has("room joined"));
    }
}

TEST_F(RoomTest, PresenceShowsMembersAlreadyInAndArrivingAttributesAndQuit) {
    auto a = std::make_unique<Participant>("1", "lesson/one");
    ASSERT_TRUE(a->room.Join("alice"));
    ASSERT_TRUE(a->log.WaitFor("room joined"));

    auto b = std::make_unique<Participant>("2", "lesson/one");
    ASSERT_TRUE(b->room.Join("bob"));
    ASSERT_TRUE(b->log.WaitFor("room joined"));
    // A was in before B's snapshot completed.
    std::vector<std::string> lines = b->log.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "joined 1");
    EXPECT_EQ(lines[1], "room joined");
    ASSERT_TRUE(a->log.WaitFor("joined 2"));
    ASSERT_EQ(a->room.Members().size(), 1u);
    EXPECT_EQ(a->room.Members()[0].name, "bob");

    b->room.SetAttribute("video", "muted");
    EXPECT_TRUE(a->log.WaitFor("updated 2 video=muted"));

    b->room.Leave();
    EXPECT_TRUE(a->log.WaitFor("left 2 quit"));
    EXPECT_TRUE(a->room.Members().empty());

    // A member arriving later is seen by those already in.
    Participant other("3", "lesson/one");
    ASSERT_TRUE(other.room.Join("carol"));
    ASSERT_TRUE(other.log.WaitFor("room joined"));
    EXPECT_TRUE(a->log.WaitFor("joined 3"));
}

TEST_F(RoomTest, MessagesCarryTheSenderOwnEchoIncluded) {
    Participant a("1", "chat"), b("2", "chat");
    ASSERT_TRUE(JoinBoth(a, b));
    EXPECT_EQ(a.room.SendMessage("hello / + #"), 0);
    EXPECT_TRUE(b.log.WaitFor("message 1 hello / + #"));
    EXPECT_TRUE(a.log.WaitFor("message 1 hello / + #"));
}

// Two threads change the record at once (as a joining client's network
// thread and its caller do): the record kept by the broker, and seen last
// by the others, is the newest, never one taken before the other change and
// handed over after it.
TEST_F(RoomTest, ARecordTakenBeforeAnotherChangeNeverLeavesAfterIt) {
    Participant a("1", "records"), b("2", "records");
    ASSERT_TRUE(JoinBoth(a, b));
    // Between taking its record (x only) and handing it over, the first
    // change lets another thread change y, and gives it half a second to
    // publish: without the publishing turn it does, and the stale record
    // would go last.
    std::atomic<bool> first{true};
    std::thread other;
    std::mutex lock;
    std::condition_variable changed;
    bool otherDone = false;
    a.room.SetRecordTakenForTesting([&] {
        if (!first.exchange(false)) {
            return;
        }
        other = std::thread([&] {
            a.room.SetAttribute("y", "1");
            std::lock_guard<std::mutex> guard(lock);
            otherDone = true;
            changed.notify_all();
        });
        std::unique_lock<std::mutex> guard(lock);
        changed.wait_for(guard, std::chrono::milliseconds(500), [&] { return otherDone; });
    });
    a.room.SetAttribute("x", "1");
    other.join();
    // One more change: the records of one member arrive in order, so once
    // its line is there every earlier record has been seen.
    a.room.SetAttribute("z", "1");
    ASSERT_TRUE(b.log.WaitFor("updated 1 x=1 y=1 z=1"));
    std::vector<std::string> lines = b.log.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "updated 1 x=1 y=1");
    EXPECT_EQ(lines.back(), "updated 1 x=1 y=1 z=1");
}

// Cameras keep sending as their owner leaves the room (the live client ends
// a lesson while its camera threads are at work): the leave closes the
// connection they send on, and a frame still on its way into it must not
// find it torn down. Afterwards every frame is refused.
TEST_F(RoomTest, FramesSentWhileTheRoomIsLeftNeverMeetItsClosedConnection) {
    constexpr int kRounds = 30;
    constexpr int kCameras = 4;
    const std::string frame(64, 'j');
    for (int round = 0; round < kRounds; ++round) {
        Participant one("1", "cameras/" + std::to_string(round));
        ASSERT_TRUE(one.room.Join("a"));
        ASSERT_TRUE(one.log.WaitFor("room joined"));
        std::mutex lock;
        std::condition_variable changed;
        int taken = 0;
        std::vector<std::unique_ptr<CVideoSender>> cameras;
        for (int i = 0; i < kCameras; ++i) {
            cameras.push_back(std::make_unique<CVideoSender>(
                [&](const std::string& track, const std::string& data) {
                    if (one.room.SendTrackData(track, data.data(), data.size())) {
                        std::lock_guard<std::mutex> guard(lock);
                        ++taken;
                        changed.notify_all();
                    }
                },
                nullptr));
            VideoSourceConfig config;
            config.sourceId = static_cast<uint32_t>(i + 1);
            config.fps = 1000;
            config.tracks = {TrackSize{"cam", 32, 24}};
            config.person = "a";
            cameras.back()->Start(config);
        }
        {
            std::unique_lock<std::mutex> guard(lock);
            ASSERT_TRUE(
                changed.wait_for(guard, std::chrono::seconds(10), [&] { return taken >= 10 * kCameras; }))
                << "round " << round;
        }
        one.room.Leave();
        EXPECT_FALSE(one.room.SendTrackData("cam", frame.data(), frame.size())) << "round " << round;
        cameras.clear();
    }
}

TEST_F(RoomTest, APublishUnderAnotherAccountIsRefusedAndNeverReachesTheRoom) {
    Participant a("1", "forgery"), b("2", "forgery");
    ASSERT_TRUE(JoinBoth(a, b));

    CClient& forger = a.room.Client();
    EXPECT_EQ(
        forger.Publish(RoomTopic(a.room.Self(), "forgery", 'm', AccountOf("2").UserName()), "forged", false),
        135);
    EXPECT_EQ(forger.Publish(RoomTopic(a.room.Self(), "forgery", 'p', AccountOf("2").UserName()),
                             "{\"state\":\"offline\",\"reason\":\"quit\"}", true),
              135);
    EXPECT_EQ(forger.Publish(ControlTopic(AccountOf("2").UserName()), "cut 1000", false), 135);
    // A message of A's own goes through, and after it nothing forged came.
    EXPECT_EQ(a.room.SendMessage("real"), 0);
    ASSERT_TRUE(b.log.WaitFor("message 1 real"));
    for (const std::string& line : b.log.Lines()) {
        EXPECT_EQ(line.find("forged"), std::string::npos) << line;
    }
    EXPECT_FALSE(a.log.Has("left 2 quit"));
    EXPECT_EQ(a.room.Members().size(), 1u);

    // Records that are not presence records are ignored.
    EXPECT_EQ(forger.Publish(RoomTopic(a.room.Self(), "forgery", 'p', AccountOf("1").UserName()), "not json",
                             false),
              0);
    EXPECT_EQ(forger.Publish(RoomTopic(a.room.Self(), "forgery", 'p', AccountOf("1").UserName()),
                             "{\"state\":7}", false),
              0);
    EXPECT_EQ(a.room.SendMessage("after"), 0);
    ASSERT_TRUE(b.log.WaitFor("message 1 after"));
    EXPECT_FALSE(b.log.Has("left 1 quit"));
    EXPECT_FALSE(b.log.Has("left 1 dropped"));
}

TEST_F(RoomTest, ACutDropsTheMemberForEveryoneAndItComesBackAfterTheHold) {
    KesClock::SetScaleForTesting(10);
    Participant a("1", "cut"), b("2", "cut");
    ASSERT_TRUE(JoinBoth(a, b));

    uint64_t cutAt = KesClock::NowMs();
    ASSERT_TRUE(s_broker->Cut(AccountOf("2").UserName(), 3000));
    EXPECT_TRUE(a.log.WaitFor("left 2 dropped"));
    EXPECT_TRUE(b.log.WaitFor("interrupted"));
    ASSERT_TRUE(b.log.WaitFor("room again"));
    EXPECT_GE(KesClock::NowMs() - cutAt, 3000u);
    EXPECT_TRUE(a.log.WaitFor("joined 2"));
    EXPECT_FALSE(b.log.Has("left 1 dropped"));
}

TEST_F(RoomTest, ABrokerRestartDropsEveryoneAndTheyComeBack) {
    Participant a("1", "restart"), b("2", "restart");
    ASSERT_TRUE(JoinBoth(a, b));
    ASSERT_TRUE(s_broker->Restart());
    EXPECT_TRUE(a.log.WaitFor("interrupted"));
    EXPECT_TRUE(a.log.WaitFor("room again"));
    EXPECT_TRUE(b.log.WaitFor("room again"));
    EXPECT_EQ(a.room.SendMessage("back"), 0);
    EXPECT_TRUE(b.log.WaitFor("message 1 back"));
}

// The broker keeps whatever a member publishes with the retain flag; only
// presence records are meant to be kept, so nothing else reaches a member
// who joins afterwards.
TEST_F(RoomTest, ARetainedMessageIsNotHandledByALateJoiner) {
    Participant a("1", "retained");
    ASSERT_TRUE(a.room.Join("a"));
    ASSERT_TRUE(a.log.WaitFor("room joined"));
    const std::string sender = AccountOf("1").UserName();
    CClient& client = a.room.Client();
    ASSERT_EQ(client.Publish(RoomTopic(a.room.Self(), "retained", 'm', sender), "ppt goPage 77", true), 0);

    Participant b("2", "retained");
    ASSERT_TRUE(b.room.Join("b"));
    ASSERT_TRUE(b.log.WaitFor("room joined"));
    EXPECT_EQ(a.room.SendMessage("live"), 0);
    ASSERT_TRUE(b.log.WaitFor("message 1 live"));
    for (const std::string& line : b.log.Lines()) {
        EXPECT_EQ(line.find("goPage"), std::string::npos) << line;
    }
    // The member's own presence, kept the same way, still counts.
    EXPECT_TRUE(b.log.Has("joined 1"));
}

// A member's oversized texts are refused on the way out, and one published
// around the room's own checks is dropped by every receiver with one short
// log line (or by the broker, above a frame); a normal text right after it
// arrives.
TEST_F(RoomTest, OversizedTextsAreRefusedWithOneShortLineAndTheNextArrives) {
    Participant a("1", "sizes"), b("2", "sizes");
    ASSERT_TRUE(JoinBoth(a, b));
    Loglane::CCaptureSink logged;

    EXPECT_EQ(a.room.SendMessage(std::string(kMaxTextBytes + 1, 'x')), kReasonTooLarge);
    EXPECT_EQ(a.room.SendMessage(std::string(kMaxTextBytes, 'k')), 0);
    ASSERT_TRUE(b.log.WaitFor("message 1 " + std::string(kMaxTextBytes, 'k')));

    const std::string topic = RoomTopic(a.room.Self(), "sizes", 'm', AccountOf("1").UserName());
    EXPECT_EQ(a.room.Client().Publish(topic, std::string(1024 * 1024, 'm'), false), 0);
    EXPECT_EQ(a.room.Client().Publish(topic, std::string(kMaxFrameBytes + 1, 'f'), false), kReasonTooLarge);
    EXPECT_EQ(a.room.SendMessage("after"), 0);
    ASSERT_TRUE(b.log.WaitFor("message 1 after"));
    ASSERT_TRUE(a.log.WaitFor("message 1 after"));
    for (const std::string& line : b.log.Lines()) {
        EXPECT_EQ(line.find("mmmm"), std::string::npos);
        EXPECT_EQ(line.find("ffff"), std::string::npos);
    }
    int dropped = 0;
    for (const std::string& line : logged.Lines()) {
        EXPECT_LT(line.size(), 256u) << line.substr(0, 256);
        dropped += line.find("1048576 bytes of kind m were dropped") != std::string::npos;
    }
    EXPECT_EQ(dropped, 2) << "one line in each room";
}
