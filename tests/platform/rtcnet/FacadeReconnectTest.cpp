// One reconnection, seen through each stand-in SDK written on the real-time
// core: the participant logs in, its connection is cut by the broker's
// fixture for a while, the SDK reports the interruption in its own code and
// then the way back, and never a final loss. Each SDK differs only in its
// row of the table: how it logs in and the lines its callbacks give.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AgoraAccounts.h"
#include "AgoraSigAccounts.h"
#include "CAgoraEventLog.h"
#include "CEventLines.h"
#include "CRtcNetBroker.h"
#include "CZegoEventLog.h"
#include "IAgoraRtcEngine.h"
#include "IAgoraSignal.h"
#include "KesClock.h"
#include "ZegoAccounts.h"
#include "ZegoLiveRoom.h"

namespace {

const char* const kApp = "reconnect-app";
constexpr unsigned int kZegoApp = 4004;
const unsigned char kSign[] = {0x0b, 0xad, 0x5e};

// One SDK's participant under test: logs in and keeps its callbacks as lines.
class IFacade {
public:
    virtual ~IFacade() = default;
    virtual void Login() = 0;
    virtual kestest::CEventLines& Lines() = 0;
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
    void Login() override { m_engine->joinChannel("token-31", "reconnect", nullptr, 31); }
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
    void Login() override { ZEGO::LIVEROOM::LoginRoom("reconnect", 1, "room"); }
    kestest::CEventLines& Lines() override { return m_log; }

private:
    CZegoEventLog m_log;
};

class CSigLines : public agora_sdk_win::ICallBack, public kestest::CEventLines {
public:
    void onReconnecting(uint32_t) override { Add("reconnecting"); }
    void onReconnected(int) override { Add("reconnected"); }
    void onLoginSuccess(uint32_t uid, int) override { Add("login " + std::to_string(uid)); }
    void onLogout(int code) override { Add("logout " + std::to_string(code)); }
    void onLoginFailed(int code) override { Add("loginFailed " + std::to_string(code)); }
};

class CAgoraSignal : public IFacade {
public:
    CAgoraSignal() : m_api(getAgoraSDKInstanceWin("", 0)) { m_api->setCallback(&m_log); }
    ~CAgoraSignal() override {
        m_api->logout();
        m_api->setCallback(nullptr);
    }
    void Login() override {
        const std::string account = "33", token = "t33";
        m_api->login(kApp, strlen(kApp), account.c_str(), account.size(), token.c_str(), token.size(), 0, "",
                     0, 30, 5);
    }
    kestest::CEventLines& Lines() override { return m_log; }

private:
    CSigLines m_log;
    agora_sdk_win::IAgoraAPI* m_api;
};

// A facade's row: how to make it, its broker account, and its codes.
struct FacadeCodes {
    const char* name;
    std::function<std::unique_ptr<IFacade>()> make;
    std::string userName;
    const char* loggedIn;
    const char* interrupted;
    const char* back;
    const char* lostPrefix;  // a final loss, which a short cut never is
};

class FacadeReconnectTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_broker = new KesRtcNet::CRtcNetBroker();
        ASSERT_TRUE(AddAgoraAccount(*s_broker, kApp, 31, "token-31"));
        ASSERT_TRUE(AddZegoAccount(*s_broker, kZegoApp, "32", kSign, sizeof(kSign)));
        ASSERT_TRUE(AddAgoraSigAccount(*s_broker, kApp, "33", "t33"));
        ASSERT_TRUE(s_broker->Start());
    }
    static void TearDownTestSuite() {
        delete s_broker;
        s_broker = nullptr;
    }
    void TearDown() override { KesClock::SetScaleForTesting(1); }

    static KesRtcNet::CRtcNetBroker* s_broker;
};

KesRtcNet::CRtcNetBroker* FacadeReconnectTest::s_broker = nullptr;

}  // namespace

TEST_F(FacadeReconnectTest, ACutConnectionIsReportedAndComesBackInEachSdksCodes) {
    const std::vector<FacadeCodes> table = {
        {"agora rtc", [] { return std::make_unique<CAgoraRtc>(); }, AgoraUserName(kApp, 31), "join 31",
         "interrupted", "rejoin 31", "lost"},
        {"zego", [] { return std::make_unique<CZego>(); }, ZegoUserName(kZegoApp, "32"), "login 0 0",
         "broken", "reconnect 0", "login 1"},
        {"agora signalling", [] { return std::make_unique<CAgoraSignal>(); }, AgoraSigUserName(kApp, "33"),
         "login 33", "reconnecting", "reconnected", "logout"},
    };
    // The cut lasts 2 s of clock time, far below every SDK's give-up.
    KesClock::SetScaleForTesting(10);
    for (const FacadeCodes& row : table) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<IFacade> facade = row.make();
        facade->Login();
        ASSERT_TRUE(facade->Lines().WaitFor(row.loggedIn)) << facade->Lines().AllText();
        ASSERT_TRUE(s_broker->Cut(row.userName, 2000));
        ASSERT_TRUE(facade->Lines().WaitFor(row.interrupted)) << facade->Lines().AllText();
        ASSERT_TRUE(facade->Lines().WaitFor(row.back)) << facade->Lines().AllText();
        EXPECT_LT(facade->Lines().IndexOf(row.interrupted), facade->Lines().IndexOf(row.back));
        EXPECT_EQ(facade->Lines().CountPrefix(row.lostPrefix), 0) << facade->Lines().AllText();
    }
}
