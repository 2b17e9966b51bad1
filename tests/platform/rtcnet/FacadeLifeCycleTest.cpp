// The login life cycle, seen through each stand-in SDK written on the
// real-time core: a refused token, a second login of the account elsewhere,
// a connection cut for a while and a broker that restarts empty. Each SDK
// differs only in its row of the tables: how it logs in, the lines its
// callbacks give for each case, and how a peer's text reaches it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AgoraAccounts.h"
#include "AgoraSigAccounts.h"
#include "CAgoraEventLog.h"
#include "CBrokerSuite.h"
#include "CClient.h"
#include "CEventLines.h"
#include "CRoom.h"
#include "CRtcNetBroker.h"
#include "CSigEventLog.h"
#include "CZegoEventLog.h"
#include "IAgoraRtcEngine.h"
#include "IAgoraSignal.h"
#include "KesClock.h"
#include "NimAccounts.h"
#include "NimSdk.h"
#include "ZegoAccounts.h"
#include "ZegoLiveRoom.h"

using namespace KesRtcNet;

namespace {

const char* const kApp = "reconnect-app";
constexpr unsigned int kZegoApp = 4004;
const unsigned char kSign[] = {0x0b, 0xad, 0x5e};
const char* const kChannel = "reconnect";
// Who talks to a facade in the tests that need a second participant.
const char* const kPeer = "40";

class CQuietEvents : public IClientEvents {};

class CPeerRoom : public IRoomEvents, public kestest::CEventLines {
public:
    CPeerRoom(const Account& account, const std::string& token, const std::string& room)
        : room(account, token, room, this) {}
    void OnMemberJoined(const Member& member) override { Add("member " + member.account.account); }
    CRoom room;
};

// One SDK's participant under test: logs in and keeps its callbacks as lines.
class IFacade {
public:
    virtual ~IFacade() = default;
    virtual void Login(const std::string& token) = 0;
    virtual kestest::CEventLines& Lines() = 0;
    // What follows a login before the participant can be talked to.
    virtual void AfterLogin() {}
    // Has a peer say `text` to the logged-in participant and returns the line
    // that shows it arrived; empty when the SDK carries no texts.
    virtual std::string PeerSays(const std::string& text) {
        (void)text;
        return std::string();
    }
};

class CAgoraRtc : public IFacade {
public:
    CAgoraRtc() : m_engine(createAgoraRtcEngine()) {
        agora::rtc::RtcEngineContext context;
        context.appId = kApp;
        context.eventHandler = &m_log;
        m_engine->initialize(context);
    }
    ~CAgoraRtc() override {
        m_engine->leaveChannel();
        m_engine->release(true);
    }
    void Login(const std::string& token) override {
        m_engine->joinChannel(token.c_str(), kChannel, nullptr, 31);
    }
    kestest::CEventLines& Lines() override { return m_log; }

private:
    CAgoraEventLog m_log;
    agora::rtc::IRtcEngine* m_engine;
};

class CZego : public IFacade {
public:
    CZego() {
        ZEGO::LIVEROOM::InitSDK(kZegoApp, kSign, sizeof(kSign));
        ZEGO::LIVEROOM::SetUser("32", "32");
        m_log.Register();
    }
    ~CZego() override { ZEGO::LIVEROOM::UnInitSDK(); }
    void Login(const std::string&) override { ZEGO::LIVEROOM::LoginRoom(kChannel, 1, "room"); }
    kestest::CEventLines& Lines() override { return m_log; }

private:
    CZegoEventLog m_log;
};

// Logs in and joins a channel: its texts come to the channel's members.
class CAgoraSignal : public IFacade {
public:
    CAgoraSignal() : m_api(getAgoraSDKInstanceWin("", 0)) { m_api->setCallback(&m_log); }
    ~CAgoraSignal() override {
        m_api->logout();
        m_api->setCallback(nullptr);
    }
    void Login(const std::string& token) override {
        const std::string account = "33";
        m_api->login(kApp, strlen(kApp), account.c_str(), account.size(), token.c_str(), token.size(), 0, "",
                     0, 30, 5);
    }
    kestest::CEventLines& Lines() override { return m_log; }
    void AfterLogin() override {
        m_api->joinChannel(kChannel, strlen(kChannel));
        EXPECT_TRUE(m_log.WaitFor(std::string("joined ") + kChannel));
    }
    std::string PeerSays(const std::string& text) override {
        // The channel's own connection comes back on its own: its member is
        // online again once a new member sees it.
        CPeerRoom peer(Account{kServiceAgoraSignal, kApp, kPeer}, std::string("t") + kPeer, kChannel);
        EXPECT_TRUE(peer.room.Join(kPeer));
        EXPECT_TRUE(peer.WaitFor("member 33"));
        EXPECT_LT(peer.room.SendMessage(text), 128);
        peer.room.Leave();
        return std::string("channel ") + kChannel + " " + kPeer + " " + kPeer + " " + text;
    }

private:
    CSigEventLog m_log;
    agora_sdk_win::IAgoraAPI* m_api;
};

// The IM SDK through its wrapper: its libraries lie beside the test.
class CNim : public IFacade {
public:
    explicit CNim(const std::string& folder) {
        nim::SDKConfig config;
        config.database_encrypt_key_ = "key";
        EXPECT_TRUE(nim::Client::Init(kApp, folder + "/nim-data", "", config));
        nim::Client::RegKickoutCb(
            [this](const nim::KickoutRes& r) { m_log.Add("kick " + std::to_string(r.kick_reason_)); });
        nim::Client::RegDisconnectCb([this] { m_log.Add("disconnect"); });
        nim::Client::RegAutoReloginCb([this](const nim::LoginRes& r) {
            m_log.Add("relogin " + std::to_string(r.res_code_) + " " + std::to_string(r.login_step_) +
                      (r.retrying_ ? " retrying" : ""));
        });
        nim::Talk::RegReceiveCb([this](const nim::IMMessage& m) {
            m_log.Add("team " + m.receiver_accid_ + " " + m.sender_accid_ + " " + m.content_);
        });
    }
    ~CNim() override {
        nim::Client::Logout(nim::kNIMLogoutAppExit,
                            [this](int code) { m_log.Add("logout " + std::to_string(code)); });
        EXPECT_TRUE(m_log.WaitFor("logout 200"));
        nim::Client::RegKickoutCb(nullptr);
        nim::Client::RegDisconnectCb(nullptr);
        nim::Client::RegAutoReloginCb(nullptr);
        nim::Talk::RegReceiveCb(nullptr);
        nim::Client::Cleanup();
    }
    void Login(const std::string& token) override {
        EXPECT_TRUE(nim::Client::Login(kApp, "34", token, [this](const nim::LoginRes& r) {
            m_log.Add("login " + std::to_string(r.res_code_) + " " + std::to_string(r.login_step_));
        }));
    }
    kestest::CEventLines& Lines() override { return m_log; }
    std::string PeerSays(const std::string& text) override {
        Account peer{kServiceNim, kApp, kPeer};
        CQuietEvents quiet;
        CClient client(ClientConfig{peer.UserName(), std::string("t") + kPeer, "", "", true, "", false},
                       &quiet);
        EXPECT_TRUE(client.Open());
        // Clock time: the reconnection table runs the clock ten times fast.
        EXPECT_TRUE(client.WaitConnected(60000));
        EXPECT_LT(client.Publish(RoomTopic(peer, "team-77", kTeamMessageKind, peer.UserName()),
                                 "{\"msg_body\":\"" + text + "\",\"feature\":0}", false),
                  128);
        client.Close();
        return std::string("team 77 ") + kPeer + " " + text;
    }

private:
    kestest::CEventLines m_log;
};

class FacadeLifeCycleTest : public kestest::CBrokerSuite<FacadeLifeCycleTest> {
public:
    static void AddAccounts(CRtcNetBroker& broker) {
        ASSERT_TRUE(AddAgoraAccount(broker, kApp, 31, "token-31"));
        ASSERT_TRUE(AddZegoAccount(broker, kZegoApp, "32", kSign, sizeof(kSign)));
        ASSERT_TRUE(AddAgoraSigAccount(broker, kApp, "33", "t33"));
        ASSERT_TRUE(AddNimAccount(broker, kApp, "34", "t34"));
        ASSERT_TRUE(AddAgoraSigAccount(broker, kApp, kPeer, std::string("t") + kPeer));
        ASSERT_TRUE(AddNimAccount(broker, kApp, kPeer, std::string("t") + kPeer));
    }

protected:
    void TearDown() override { KesClock::SetScaleForTesting(1); }
};

using FMake = std::function<std::unique_ptr<IFacade>(CRtcNetBroker&)>;

std::unique_ptr<IFacade> MakeAgoraRtc(CRtcNetBroker&) {
    return std::make_unique<CAgoraRtc>();
}
std::unique_ptr<IFacade> MakeZego(CRtcNetBroker&) {
    return std::make_unique<CZego>();
}
std::unique_ptr<IFacade> MakeAgoraSignal(CRtcNetBroker&) {
    return std::make_unique<CAgoraSignal>();
}
std::unique_ptr<IFacade> MakeNim(CRtcNetBroker& broker) {
    return std::make_unique<CNim>(broker.Folder());
}

}  // namespace

// A token the service does not know is refused in the SDK's own code and
// never logs in; a second login of the account elsewhere ends this one.
TEST_F(FacadeLifeCycleTest, AWrongTokenIsRefusedAndALoginElsewhereEndsThisOneInEachSdksCodes) {
    struct Row {
        const char* name;
        FMake make;
        std::string userName, token;
        const char* loggedIn;
        const char* refused;
        const char* loggedInElsewhere;
    };
    const std::vector<Row> table = {
        {"agora signalling", MakeAgoraSignal, AgoraSigUserName(kApp, "33"), "t33", "login 33",
         "loginFailed 204", "logout 103"},
        {"nim", MakeNim, NimUserName(kApp, "34"), "t34", "login 200 3", "login 302 0", "kick 1"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        {
            std::unique_ptr<IFacade> facade = row.make(*s_broker);
            facade->Login("wrong");
            EXPECT_TRUE(facade->Lines().WaitFor(row.refused)) << facade->Lines().AllText();
            EXPECT_FALSE(facade->Lines().Has(row.loggedIn));
        }
        std::unique_ptr<IFacade> facade = row.make(*s_broker);
        facade->Login(row.token);
        ASSERT_TRUE(facade->Lines().WaitFor(row.loggedIn)) << facade->Lines().AllText();
        CQuietEvents quiet;
        CClient other(ClientConfig{row.userName, row.token, "", "", true, "", true}, &quiet);
        ASSERT_TRUE(other.Open());
        ASSERT_TRUE(other.WaitConnected(10000));
        EXPECT_TRUE(facade->Lines().WaitFor(row.loggedInElsewhere)) << facade->Lines().AllText();
        // The newer login keeps its connection.
        EXPECT_TRUE(other.IsConnected());
        other.Close();
    }
}

// One reconnection: the participant logs in, its network goes away (its
// connection cut for a while, or the broker restarted empty), the SDK reports
// the interruption in its own code and then the way back, never a final loss,
// and a peer's text reaches it after.
TEST_F(FacadeLifeCycleTest, ALostNetworkIsReportedAndComesBackInEachSdksCodes) {
    struct Row {
        const char* name;
        FMake make;
        std::string userName, token;
        const char* loggedIn;
        std::vector<std::string> interrupted;  // each before the way back
        const char* back;
        const char* lostPrefix;  // a final loss, which a short absence never is
    };
    const std::vector<Row> table = {
        {"agora rtc",
         MakeAgoraRtc,
         AgoraUserName(kApp, 31),
         "token-31",
         "join 31",
         {"interrupted"},
         "rejoin 31",
         "lost"},
        {"zego",
         MakeZego,
         ZegoUserName(kZegoApp, "32"),
         "",
         "login 0 0",
         {"broken"},
         "reconnect 0",
         "login 1"},
        {"agora signalling",
         MakeAgoraSignal,
         AgoraSigUserName(kApp, "33"),
         "t33",
         "login 33",
         {"reconnecting"},
         "reconnected",
         "logout"},
        {"nim",
         MakeNim,
         NimUserName(kApp, "34"),
         "t34",
         "login 200 3",
         {"disconnect", "relogin 415 0 retrying"},
         "relogin 200 3",
         "relogin 408"},
    };
    // The cut lasts 2 s of clock time, far below every SDK's give-up.
    KesClock::SetScaleForTesting(10);
    for (const char* how : {"cut", "restart"}) {
        for (const Row& row : table) {
            SCOPED_TRACE(std::string(row.name) + " " + how);
            std::unique_ptr<IFacade> facade = row.make(*s_broker);
            facade->Login(row.token);
            ASSERT_TRUE(facade->Lines().WaitFor(row.loggedIn)) << facade->Lines().AllText();
            facade->AfterLogin();
            if (strcmp(how, "cut") == 0) {
                ASSERT_TRUE(s_broker->Cut(row.userName, 2000));
            } else {
                ASSERT_TRUE(s_broker->Restart());
            }
            for (const std::string& line : row.interrupted) {
                ASSERT_TRUE(facade->Lines().WaitFor(line)) << facade->Lines().AllText();
            }
            ASSERT_TRUE(facade->Lines().WaitFor(row.back)) << facade->Lines().AllText();
            for (const std::string& line : row.interrupted) {
                EXPECT_LT(facade->Lines().IndexOf(line), facade->Lines().IndexOf(row.back)) << line;
            }
            std::string heard = facade->PeerSays(std::string("after-") + how);
            if (!heard.empty()) {
                EXPECT_TRUE(facade->Lines().WaitFor(heard)) << facade->Lines().AllText();
            }
            EXPECT_EQ(facade->Lines().CountPrefix(row.lostPrefix), 0) << facade->Lines().AllText();
        }
    }
}
