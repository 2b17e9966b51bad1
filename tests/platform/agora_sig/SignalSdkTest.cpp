// The signalling SDK over a real broker: logins with the account's token,
// channels whose messages reach every member with the sender the broker
// vouches for, peer messages, and a broker that stays away past the
// retries. The login life cycle common to every SDK (a refused token, a
// login elsewhere, a lost network) is tested once for all of them in
// tests/platform/rtcnet.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "AgoraSigAccounts.h"
#include "CBrokerSuite.h"
#include "CClient.h"
#include "CEventLines.h"
#include "CRoom.h"
#include "CSigEventLog.h"
#include "IAgoraSignal.h"
#include "KesClock.h"

using namespace KesRtcNet;

namespace {

const char* const kApp = "sig-app";

class CQuietEvents : public IClientEvents {};

// A participant written on the core directly: another process would look
// the same to the broker.
class CRoomPeer : public IRoomEvents {
public:
    CRoomPeer(const std::string& account, const std::string& token, const std::string& channel)
        : room(Account{kServiceAgoraSignal, kApp, account}, token, channel, this) {}
    void OnRoomJoined(bool) override { log.Add("peerJoined"); }
    void OnRoomMessage(const Account& sender, const std::string& text) override {
        log.Add("peerGot " + sender.account + " " + text);
    }
    CSigEventLog log;
    CRoom room;
};

class AgoraSigTest : public kestest::CBrokerSuite<AgoraSigTest> {
public:
    static void AddAccounts(CRtcNetBroker& broker) {
        for (const char* account : {"1001", "1002", "3000000000"}) {
            ASSERT_TRUE(AddAgoraSigAccount(broker, kApp, account, std::string("t") + account));
        }
    }

protected:
    void SetUp() override {
        m_api = getAgoraSDKInstanceWin("", 0);
        m_api->setCallback(&m_log);
    }
    void TearDown() override {
        m_api->logout();
        m_api->setCallback(nullptr);
        KesClock::SetScaleForTesting(1);
    }
    void Login(const std::string& account, const std::string& token, int retrySeconds = 30, int retries = 5) {
        m_api->login(kApp, strlen(kApp), account.c_str(), account.size(), token.c_str(), token.size(), 0, "",
                     0, retrySeconds, retries);
    }

    agora_sdk_win::IAgoraAPI* m_api = nullptr;
    CSigEventLog m_log;
};

}  // namespace

TEST_F(AgoraSigTest, ChannelMessagesReachEveryMemberWithTheSenderTheBrokerVouchesFor) {
    Login("3000000000", "t3000000000");
    ASSERT_TRUE(m_log.WaitFor("login 3000000000"));
    m_api->joinChannel("lesson-1", 8);
    ASSERT_TRUE(m_log.WaitFor("joined lesson-1"));
    CRoomPeer peer("1002", "t1002", "lesson-1");
    ASSERT_TRUE(peer.room.Join("1002"));
    ASSERT_TRUE(peer.log.WaitFor("peerJoined"));

    m_api->sendChannelMessage("lesson-1", 8, "hello", 5, "0", 1);
    ASSERT_TRUE(m_log.WaitFor("sent 0"));
    EXPECT_TRUE(peer.log.WaitFor("peerGot 3000000000 hello"));
    // The sender gets its own message too.
    EXPECT_TRUE(m_log.WaitFor("channel lesson-1 3000000000 3000000000 hello"));

    // A message claiming another sender in its text still comes with the
    // account that published it.
    ASSERT_LT(peer.room.SendMessage("{\"fromID\":\"3000000000\"}"), 128);
    EXPECT_TRUE(m_log.WaitFor("channel lesson-1 1002 1002 {\"fromID\":\"3000000000\"}"));

    // A publish under another account's name is refused by the broker and
    // reaches nobody.
    EXPECT_EQ(peer.room.Client().Publish(RoomTopic(Account{kServiceAgoraSignal, kApp, "1002"}, "lesson-1",
                                                   'm', AgoraSigUserName(kApp, "3000000000")),
                                         "forged", false),
              135);
    ASSERT_LT(peer.room.SendMessage("after"), 128);
    ASSERT_TRUE(m_log.WaitFor("channel lesson-1 1002 1002 after"));
    EXPECT_EQ(m_log.CountPrefix("channel lesson-1 3000000000 3000000000 forged"), 0);
    peer.room.Leave();
}

TEST_F(AgoraSigTest, PeerMessagesGoToTheAccountAndSendsToNoChannelFail) {
    Login("1001", "t1001");
    ASSERT_TRUE(m_log.WaitFor("login 1001"));
    CQuietEvents quiet;
    CClient peer(ClientConfig{AgoraSigUserName(kApp, "1002"), "t1002", "", "", true, "", false}, &quiet);
    ASSERT_TRUE(peer.Open());
    ASSERT_TRUE(peer.WaitConnected(10000));
    EXPECT_LT(peer.Publish(PeerTopic(Account{kServiceAgoraSignal, kApp, "1002"}, "1001", 'm',
                                     AgoraSigUserName(kApp, "1002")),
                           "psst", false),
              128);
    EXPECT_TRUE(m_log.WaitFor("peer 1002 1002 psst"));

    m_api->sendPeerMessage("1002", 4, 0, "back", 4, "p2pMsg", 6);
    EXPECT_TRUE(m_log.WaitFor("sent p2pMsg"));
    m_api->sendChannelMessage("nowhere", 7, "x", 1, "0", 1);
    EXPECT_TRUE(m_log.WaitFor("sendError 0 1"));
    peer.Close();
}

// A callback that answers at once, as an application may: the messages come
// on the connection's thread when the SDK is idle, which must not keep the
// answer's send from completing.
class CAnsweringLog : public CSigEventLog {
public:
    explicit CAnsweringLog(agora_sdk_win::IAgoraAPI* api) : m_api(api) {}
    void onMessageChannelReceive(const char* channel, size_t length, const char* account,
                                 size_t accountLength, uint32_t uid, const char* message,
                                 size_t messageLength) override {
        CSigEventLog::onMessageChannelReceive(channel, length, account, accountLength, uid, message,
                                              messageLength);
        if (std::string(message) == "ping") {
            m_api->sendChannelMessage(channel, length, "pong", 4, "answer", 6);
        }
    }
    void onMessageInstantReceive(const char* account, size_t length, uint32_t uid, const char* message,
                                 size_t messageLength) override {
        CSigEventLog::onMessageInstantReceive(account, length, uid, message, messageLength);
        if (std::string(message) == "ping") {
            m_api->sendPeerMessage(account, length, uid, "pong", 4, "peerAnswer", 10);
        }
    }

private:
    agora_sdk_win::IAgoraAPI* m_api;
};

TEST_F(AgoraSigTest, ACallbackAnsweringAMessageAtOnceGetsItsAnswerSent) {
    CAnsweringLog log(m_api);
    m_api->setCallback(&log);
    Login("3000000000", "t3000000000");
    ASSERT_TRUE(log.WaitFor("login 3000000000"));
    m_api->joinChannel("lesson-3", 8);
    ASSERT_TRUE(log.WaitFor("joined lesson-3"));
    CRoomPeer peer("1002", "t1002", "lesson-3");
    ASSERT_TRUE(peer.room.Join("1002"));
    ASSERT_TRUE(peer.log.WaitFor("peerJoined"));

    ASSERT_LT(peer.room.SendMessage("ping"), 128);
    EXPECT_TRUE(log.WaitFor("sent answer"));
    EXPECT_TRUE(peer.log.WaitFor("peerGot 3000000000 pong"));

    CQuietEvents quiet;
    CClient client(ClientConfig{AgoraSigUserName(kApp, "1001"), "t1001", "", "", true, "", false}, &quiet);
    ASSERT_TRUE(client.Open());
    ASSERT_TRUE(client.WaitConnected(10000));
    EXPECT_LT(client.Publish(PeerTopic(Account{kServiceAgoraSignal, kApp, "1001"}, "3000000000", 'm',
                                       AgoraSigUserName(kApp, "1001")),
                             "ping", false),
              128);
    EXPECT_TRUE(log.WaitFor("sent peerAnswer"));
    EXPECT_EQ(log.CountPrefix("sendError"), 0);
    peer.room.Leave();
    m_api->logout();
    m_api->setCallback(&m_log);
}

TEST_F(AgoraSigTest, ABrokerAwayPastTheRetriesLogsOutAndLoginsComeAtTheRetryPace) {
    KesClock::SetScaleForTesting(200);
    Login("1001", "t1001", 30, 5);
    ASSERT_TRUE(m_log.WaitFor("login 1001"));
    // 5 x 30 s of clock time after the loss the SDK gives up.
    uint64_t lost = KesClock::NowMs();
    s_broker->Stop();
    ASSERT_TRUE(m_log.WaitFor("reconnecting"));
    ASSERT_TRUE(m_log.WaitFor("logout 102"));
    EXPECT_GE(KesClock::NowMs() - lost, 150000u);

    // A new login tries five times, 30 s apart, and then fails.
    uint64_t start = KesClock::NowMs();
    Login("1001", "t1001", 30, 5);
    ASSERT_TRUE(m_log.WaitFor("loginFailed 208"));
    EXPECT_GE(KesClock::NowMs() - start, 150000u);

    // The fixture's own wait for the broker is on the clock too.
    KesClock::SetScaleForTesting(1);
    ASSERT_TRUE(s_broker->Start());
    Login("1001", "t1001", 30, 5);
    EXPECT_TRUE(m_log.WaitFor("login 1001", 2));
}
