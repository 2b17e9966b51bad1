// A connection reported connected (a login, a room joined) receives what is
// sent to it from then on: the subscriptions it keeps are confirmed by the
// broker before the report, however slow the machine.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CBrokerSuite.h"
#include "CClient.h"
#include "CEventLines.h"
#include "CRoom.h"
#include "CRtcNetBroker.h"
#include "RoomEventLog.h"
#include "RtcNetNames.h"

using namespace KesRtcNet;

namespace {

constexpr int kRounds = 50;

Account ReadyAccountOf(const std::string& uid) {
    return Account{kServiceAgoraSignal, "app", uid};
}

std::string Filter() {
    return "kes/" + ReadyAccountOf("1").ServiceLevel() + "/+/m/+";
}

// Account 1's camera in a room of its own.
std::string FrameTopic() {
    return RoomTopic(ReadyAccountOf("1"), "frames", 'v', ReadyAccountOf("1").UserName(), "cam");
}

std::string PeerMessageTopic(const std::string& from, const std::string& to) {
    return PeerTopic(ReadyAccountOf(to), to, 'm', ReadyAccountOf(from).UserName());
}

class ReadyTest : public kestest::CBrokerSuite<ReadyTest> {
public:
    static void AddAccounts(CRtcNetBroker& broker) {
        for (const char* uid : {"1", "2"}) {
            broker.AddAccount(ReadyAccountOf(uid).UserName(), std::string("token-") + uid);
        }
    }
};

class CLines : public IClientEvents, public kestest::CEventLines {
public:
    void OnConnected(bool again) override { Add(again ? "again" : "connected"); }
    void OnMessage(const std::string&, const std::string& payload, bool) override {
        Add("message " + payload);
    }
};

// Sends from inside the connected report: nothing of the receiver's own can
// still be on its way to the broker then.
class CSendOnConnected : public CLines {
public:
    explicit CSendOnConnected(CClient* sender) : m_sender(sender) {}
    void OnConnected(bool again) override {
        result = m_sender->Publish(PeerMessageTopic("1", "2"), "at once", false);
        CLines::OnConnected(again);
    }
    int result = -1;

private:
    CClient* m_sender;
};

ClientConfig Config(const std::string& uid, bool loginMarker) {
    ClientConfig config;
    config.userName = ReadyAccountOf(uid).UserName();
    config.password = "token-" + uid;
    config.loginMarker = loginMarker;
    return config;
}

// Connections of accounts 1 and 2, each subscribed to the messages sent to
// peers of the application.
struct CPeerPair {
    explicit CPeerPair(bool loginMarker)
        : one(Config("1", loginMarker), &oneLines), two(Config("2", loginMarker), &twoLines) {}
    bool Connect() {
        one.Subscribe(Filter());
        two.Subscribe(Filter());
        return one.Open() && two.Open() && one.WaitConnected(10000) && two.WaitConnected(10000);
    }
    CLines oneLines;
    CLines twoLines;
    CClient one;
    CClient two;
};

}  // namespace

TEST_F(ReadyTest, ATextSentTheMomentTheReceiverIsReportedConnectedArrives) {
    CLines senderLines;
    CClient sender(Config("1", false), &senderLines);
    ASSERT_TRUE(sender.Open());
    ASSERT_TRUE(sender.WaitConnected(10000));

    for (bool loginMarker : {false, true}) {
        CSendOnConnected receiverLines(&sender);
        CClient receiver(Config("2", loginMarker), &receiverLines);
        receiver.Subscribe(Filter());
        ASSERT_TRUE(receiver.Open());
        ASSERT_TRUE(receiverLines.WaitFor("connected", 1, 10));
        EXPECT_EQ(receiverLines.result, 0);
        EXPECT_TRUE(receiverLines.WaitFor("message at once", 1, 10)) << "login marker " << loginMarker;
        receiver.Close();
    }
    sender.Close();
}

TEST_F(ReadyTest, TwoPeersConnectingAndSendingAtOnceExchangeEveryText) {
    for (int round = 0; round < kRounds; ++round) {
        CPeerPair pair(true);
        ASSERT_TRUE(pair.Connect());
        std::string text = "round " + std::to_string(round);
        EXPECT_EQ(pair.one.Publish(PeerMessageTopic("1", "2"), "from one " + text, false), 0);
        EXPECT_EQ(pair.two.Publish(PeerMessageTopic("2", "1"), "from two " + text, false), 0);
        ASSERT_TRUE(pair.twoLines.WaitFor("message from one " + text, 1, 10)) << text;
        ASSERT_TRUE(pair.oneLines.WaitFor("message from two " + text, 1, 10)) << text;
        pair.one.Close();
        pair.two.Close();
    }
}

TEST_F(ReadyTest, TwoMembersJoiningARoomAndSendingAtOnceExchangeEveryText) {
    for (int round = 0; round < kRounds; ++round) {
        std::string name = "room-" + std::to_string(round);
        CRoomEventLog oneLog;
        CRoomEventLog twoLog;
        CRoom one(ReadyAccountOf("1"), "token-1", name, &oneLog);
        CRoom two(ReadyAccountOf("2"), "token-2", name, &twoLog);
        ASSERT_TRUE(one.Join("one"));
        ASSERT_TRUE(two.Join("two"));
        ASSERT_TRUE(oneLog.WaitFor("room joined", 1, 10));
        ASSERT_TRUE(twoLog.WaitFor("room joined", 1, 10));
        EXPECT_EQ(one.SendMessage("hello"), 0);
        EXPECT_EQ(two.SendMessage("hi"), 0);
        ASSERT_TRUE(twoLog.WaitFor("message 1 hello", 1, 10)) << name;
        ASSERT_TRUE(oneLog.WaitFor("message 2 hi", 1, 10)) << name;
        one.Leave();
        two.Leave();
    }
}

// The owner may close a client from another thread as soon as it hears
// from it (a room refused while joining is left by its facade's task loop),
// before the call that opened it has returned: the client ends closed.
TEST_F(ReadyTest, AClientClosedFromAnotherThreadOnItsFirstReportEndsClosed) {
    for (int round = 0; round < 20; ++round) {
        CLines lines;
        CClient client(Config("1", false), &lines);
        std::thread closer([&] {
            if (lines.WaitFor("connected", 1, 10)) {
                client.Close();
            }
        });
        EXPECT_TRUE(client.Open());
        closer.join();
        EXPECT_TRUE(lines.Has("connected")) << "round " << round;
        EXPECT_FALSE(client.IsConnected()) << "round " << round;
        EXPECT_EQ(client.Publish(PeerMessageTopic("1", "2"), "after the close", false), -1)
            << "round " << round;
    }
}

// Frames and waited texts draw their ids from one counter of the client
// library, which comes round after 65 535: a frame's report must not be
// taken later for the answer to a text with the same id.
TEST_F(ReadyTest, AfterAFullRoundOfFrameIdsATextStillGetsItsOwnAnswer) {
    CLines lines;
    CClient client(Config("1", false), &lines);
    ASSERT_TRUE(client.Open());
    ASSERT_TRUE(client.WaitConnected(10000));
    const std::string frameTopic = FrameTopic();
    const char frame[16] = {};
    for (int i = 0; i < 65536; ++i) {
        ASSERT_TRUE(client.PublishFrame(frameTopic, frame, sizeof(frame))) << "frame " << i;
    }
    // Published under another account's name: the broker refuses it.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(client.Publish(PeerMessageTopic("2", "1"), "forged", false), 135) << "round " << round;
        EXPECT_LT(client.Publish(PeerMessageTopic("1", "2"), "own", false), 128) << "round " << round;
    }
    client.Close();
}

// The same while frames go out from other threads at the same time, through
// two rounds of ids: a frame can be written, and reported, before its
// publishing call has returned, and no such report is taken for a text's
// answer. The frames go in bursts, one for each pair of texts, so that the
// texts do not queue behind an unbounded stream of them.
TEST_F(ReadyTest, TextsGetTheirOwnAnswersWhileOtherThreadsSendFrames) {
    CLines lines;
    CClient client(Config("1", false), &lines);
    ASSERT_TRUE(client.Open());
    ASSERT_TRUE(client.WaitConnected(10000));
    const std::string frameTopic = FrameTopic();
    constexpr int kCameras = 3;
    constexpr int kBurst = 2;
    std::mutex lock;
    std::condition_variable changed;
    int burst = 0;  // the burst the cameras are to send; -1 ends them
    int sent = 0;   // cameras done with the current burst
    int refused = 0;
    std::vector<std::thread> cameras;
    for (int i = 0; i < kCameras; ++i) {
        cameras.emplace_back([&] {
            const char frame[16] = {};
            int done = 0;
            while (true) {
                {
                    std::unique_lock<std::mutex> guard(lock);
                    changed.wait(guard, [&] { return burst != done; });
                    if (burst < 0) {
                        return;
                    }
                    done = burst;
                }
                int failed = 0;
                for (int f = 0; f < kBurst; ++f) {
                    failed += client.PublishFrame(frameTopic, frame, sizeof(frame)) ? 0 : 1;
                }
                std::lock_guard<std::mutex> guard(lock);
                refused += failed;
                ++sent;
                changed.notify_all();
            }
        });
    }
    int wrong = 0;
    for (int pair = 0; pair * (kCameras * kBurst + 2) < 2 * 65536 && wrong < 5; ++pair) {
        {
            std::lock_guard<std::mutex> guard(lock);
            ++burst;
            sent = 0;
        }
        changed.notify_all();
        int forged = client.Publish(PeerMessageTopic("2", "1"), "forged", false);
        int own = client.Publish(PeerMessageTopic("1", "2"), "own", false);
        if (forged != 135 || own < 0 || own >= 128) {
            ADD_FAILURE() << "text pair " << pair << ": forged " << forged << ", own " << own;
            ++wrong;
        }
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return sent == kCameras; });
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        burst = -1;
    }
    changed.notify_all();
    for (std::thread& camera : cameras) {
        camera.join();
    }
    EXPECT_EQ(refused, 0) << "frames refused";
    client.Close();
}

// The broker does not send a connection its own messages: they come back
// from its answer, once, already there when the publish returns (where the
// broker's copy came), and never for a publish it refused. Frames are not
// messages: a connection that wants its own gets them from the broker.
TEST_F(ReadyTest, AConnectionsOwnMessageComesBackOnceBeforeItsAnswerAndNeverWhenRefused) {
    CPeerPair pair(false);
    ASSERT_TRUE(pair.Connect());
    // To the other, to itself, to the other again.
    for (const char* to : {"2", "1", "2"}) {
        std::string text =
            std::string("own to ") + to + " " + std::to_string(pair.oneLines.CountPrefix("message"));
        EXPECT_EQ(pair.one.Publish(PeerMessageTopic("1", to), text, false), 0) << text;
        EXPECT_EQ(pair.oneLines.Count("message " + text), 1) << text;
        ASSERT_TRUE(pair.twoLines.WaitFor("message " + text, 1, 10)) << text;
    }
    EXPECT_EQ(pair.one.Publish(PeerMessageTopic("2", "2"), "forged", false), 135);
    const std::string frameTopic = FrameTopic();
    pair.one.Subscribe(frameTopic);
    // Answered after the broker took the subscription sent before it.
    EXPECT_EQ(pair.one.Publish(PeerMessageTopic("1", "2"), "after", false), 0);
    ASSERT_TRUE(pair.one.PublishFrame(frameTopic, "frame", 5));
    EXPECT_TRUE(pair.oneLines.WaitFor("message frame", 1, 10));
    ASSERT_TRUE(pair.twoLines.WaitFor("message after", 1, 10));
    EXPECT_EQ(pair.oneLines.Count("message after"), 1);
    EXPECT_FALSE(pair.oneLines.Has("message forged"));
    EXPECT_FALSE(pair.twoLines.Has("message forged"));
    pair.one.Close();
    pair.two.Close();
}
