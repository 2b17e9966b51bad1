// The manager with the real channels over a broker: a second manager in a
// peer program, the losses of the signalling SDK (a refused token, a login
// elsewhere, a broker away for ten clock minutes), forged senders, and
// both IM channels on the one IM client.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <set>

#include "AgoraSigAccounts.h"
#include "CChildProcess.h"
#include "CClient.h"
#include "CLineWaiter.h"
#include "CLoginLogic.h"
#include "CNimGroupSignalMsg.h"
#include "CRtcNetBroker.h"
#include "CSignalMsgMgr.h"
#include "CTempFolder.h"
#include "KesClock.h"
#include "NimAccounts.h"
#include "SControlCenter.h"
#include "SignalTestSupport.h"

using namespace KesRtcNet;

namespace {

const char* const kSigApp = "sig-app";
const char* const kNimApp = "nim-app";
const uint32_t kTeacher = 3000000000u;
const uint32_t kStudent = 1002;

std::set<std::string> Threads() {
    std::set<std::string> threads;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') {
                threads.insert(entry->d_name);
            }
        }
        closedir(dir);
    }
    return threads;
}

// The threads of `now` that `before` did not have.
std::set<std::string> NewThreads(const std::set<std::string>& before, const std::set<std::string>& now) {
    std::set<std::string> added;
    for (const std::string& thread : now) {
        if (before.count(thread) == 0) {
            added.insert(thread);
        }
    }
    return added;
}

class CQuietEvents : public IClientEvents {};

class SignalFacadeTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static kestest::CTempFolder folder("kes-signal-facade");
        static std::string root = folder.Path().string();
        setenv("HOME", root.c_str(), 1);
        setenv("KES_REGISTRY_FILE", (root + "/registry.json").c_str(), 1);
        setenv("KES_LOG_DIR", (root + "/logs").c_str(), 1);
        s_broker = new CRtcNetBroker();
        for (uint32_t uid : {kTeacher, kStudent, 1001u}) {
            std::string account = std::to_string(uid);
            ASSERT_TRUE(AddAgoraSigAccount(*s_broker, kSigApp, account, "s" + account));
            ASSERT_TRUE(AddNimAccount(*s_broker, kNimApp, account, "n" + account));
        }
        ASSERT_TRUE(s_broker->Start());
    }
    static void TearDownTestSuite() {
        delete s_broker;
        s_broker = nullptr;
    }
    void SetUp() override {
        SControlCenter* center = SControlCenter::Create(L"identity=1,");
        ASSERT_NE(center, nullptr);
        m_manager = center->GetLoginLogic()->GetSignalMsgMgr();
        m_manager->SetEventHandler(m_handler);
        m_ui.Run([this] { m_manager->OpenCallBackWnd(); });
    }
    void TearDown() override {
        KesClock::SetScaleForTesting(1);
        m_ui.Run([this] { m_manager->Exit(); });
        m_manager.reset();
        SControlCenter::Destroy();
        unsetenv("KES_NIM_RELOGIN_GIVE_UP_MS");  // once no client thread reads the environment
    }
    static std::vector<SignalInfo> Entries(uint32_t uid, std::vector<int> types) {
        std::string account = std::to_string(uid);
        std::vector<SignalInfo> entries;
        for (int type : types) {
            if (type == SIGNAL_TYPE_AGORA) {
                entries.push_back(SignalInfo{type, L"sig-app", "s" + account, "lesson-9"});
            } else {
                entries.push_back(
                    SignalInfo{type, L"nim-app", "n" + account, type == SIGNAL_TYPE_NIM ? "12345" : "77"});
            }
        }
        return entries;
    }
    static std::string PeerArg(const SignalInfo& entry) {
        return std::to_string(entry.type) + "," + (entry.type == SIGNAL_TYPE_AGORA ? kSigApp : kNimApp) +
               "," + entry.token + "," + entry.roomId;
    }
    void Start(uint32_t uid, const std::vector<SignalInfo>& entries) {
        ASSERT_EQ(m_manager->Create(uid, entries), 0);
        m_manager->Login();
    }

    static CRtcNetBroker* s_broker;
    CUiThread m_ui;
    std::shared_ptr<CRecordingHandler> m_handler = std::make_shared<CRecordingHandler>();
    std::shared_ptr<CSignalMsgMgr> m_manager;
};

CRtcNetBroker* SignalFacadeTest::s_broker = nullptr;

}  // namespace

TEST_F(SignalFacadeTest, TwoManagersExchangeOnEveryChannelAndDropTheirOwnEcho) {
    std::vector<int> all = {SIGNAL_TYPE_AGORA, SIGNAL_TYPE_NIM_GROUP, SIGNAL_TYPE_NIM};
    kestest::CLineWaiter joined("CSignalMsgMgr::onSignalChannelJoined(");
    kestest::CLineWaiter echo("do not deal myself msg");
    Start(kTeacher, Entries(kTeacher, all));
    ASSERT_TRUE(joined.Wait(3, 30000));
    EXPECT_EQ(m_handler->lines.Count("ready"), 1);

    std::vector<std::string> args = {std::to_string(kStudent)};
    for (const SignalInfo& entry : Entries(kStudent, all)) {
        args.push_back(PeerArg(entry));
    }
    kestest::CChildProcess peer;
    ASSERT_TRUE(peer.Start(KES_SIGNAL_PEER, args));
    ASSERT_EQ(peer.WaitLine("created"), "created 0");
    ASSERT_EQ(peer.WaitLine("joined"), "joined");

    m_manager->SendMsg("from-teacher");
    peer.Command("send from-student");
    EXPECT_TRUE(m_handler->lines.WaitFor("msg 1002 from-student", 3));
    for (int copy = 0; copy < 3; ++copy) {
        EXPECT_EQ(peer.WaitLine("msg "), "msg 3000000000 from-teacher");
    }
    EXPECT_TRUE(echo.Wait(3, 20000));

    // A student's text that claims the teacher still comes from the student.
    peer.Command("send {\"fromID\":\"3000000000\"}");
    EXPECT_TRUE(m_handler->lines.WaitFor("msg 1002 {\"fromID\":\"3000000000\"}", 3));
    // A student connection publishing under the teacher's name is refused.
    CQuietEvents quiet;
    CClient forger(ClientConfig{AgoraSigUserName(kSigApp, "1002"), "s1002", "", "", true, "", false}, &quiet);
    ASSERT_TRUE(forger.Open());
    ASSERT_TRUE(forger.WaitConnected(10000));
    EXPECT_EQ(forger.Publish(RoomTopic(Account{kServiceAgoraSignal, kSigApp, "1002"}, "lesson-9", 'm',
                                       AgoraSigUserName(kSigApp, std::to_string(kTeacher))),
                             "forged", false),
              135);
    forger.Close();
    peer.Command("send last");
    EXPECT_TRUE(m_handler->lines.WaitFor("msg 1002 last", 3));
    EXPECT_EQ(m_handler->lines.Count("msg 3000000000 forged") + m_handler->lines.Count("msg 1002 forged"), 0);
    EXPECT_EQ(m_handler->lines.Count("msg 3000000000 from-teacher"), 0);

    peer.Command("quit");
    EXPECT_EQ(peer.WaitLine("bye"), "bye");
    EXPECT_EQ(peer.Finish(), 0);
}

TEST_F(SignalFacadeTest, AWrongTokenFailsWithKind2) {
    std::vector<SignalInfo> entries = Entries(1001, {SIGNAL_TYPE_AGORA});
    entries[0].token = "wrong";
    Start(1001, entries);
    EXPECT_TRUE(m_handler->lines.WaitFor("failed 2 0:2:204"));
}

TEST_F(SignalFacadeTest, ALoginElsewhereFailsWithKind6AndStaysKicked) {
    Start(1001, Entries(1001, {SIGNAL_TYPE_AGORA}));
    ASSERT_TRUE(m_handler->lines.WaitFor("ready"));
    CQuietEvents quiet;
    CClient other(ClientConfig{AgoraSigUserName(kSigApp, "1001"), "s1001", "", "", true, "", true}, &quiet);
    ASSERT_TRUE(other.Open());
    EXPECT_TRUE(m_handler->lines.WaitFor("failed 6 0:6:103"));
    EXPECT_EQ(m_manager->GetSignalState(SIGNAL_TYPE_AGORA), SIGNAL_STATE_KICKED);
    other.Close();
}

TEST_F(SignalFacadeTest, ABrokerAwayTenClockMinutesReconnectsAtTheSdksPace) {
    Start(1001, Entries(1001, {SIGNAL_TYPE_AGORA}));
    ASSERT_TRUE(m_handler->lines.WaitFor("ready"));
    kestest::CLineWaiter attempts("agora_sig: login attempt");
    KesClock::SetScaleForTesting(200);
    uint64_t down = KesClock::NowMs();
    s_broker->Stop();
    ASSERT_TRUE(m_handler->lines.WaitFor("reconnecting"));
    // Five tries of 30 s per login after the SDK gave the connection up
    // (150 s): ten minutes hold 15 tries, never more than one per 30 s.
    ASSERT_TRUE(attempts.Wait(15, 900000));
    uint64_t away = KesClock::NowMs() - down;
    EXPECT_GE(away, 570000u);
    EXPECT_LE(attempts.Count(), static_cast<int>(away / 30000) + 1);
    KesClock::SetScaleForTesting(1);
    ASSERT_TRUE(s_broker->Start());
    EXPECT_TRUE(m_handler->lines.WaitFor("ready", 2));
    std::vector<std::string> lines = m_handler->lines.Lines();
    EXPECT_EQ(lines.front(), "ready");
    EXPECT_EQ(lines.back(), "ready");
    EXPECT_EQ(m_handler->lines.Count("failed 4 0:4:208"), 0);  // it never gave up
}

TEST_F(SignalFacadeTest, BothImChannelsShareOneClientAndAnExitWithinTheTeamDelayPostsNothing) {
    kestest::CLineWaiter initialised("nim: client initialised");
    kestest::CLineWaiter cleaned("nim: client cleaned up");
    kestest::CLineWaiter roomJoined("CSignalMsgMgr::onSignalChannelJoined(signal=[2]");
    kestest::CLineWaiter teamLogin("CNimGroupSignalMsg::CallbackLogin::Success");
    kestest::CLineWaiter teamReported("CSignalMsgMgr::onSignalLoginSuccess(signal=[1]");
    std::set<std::string> before = Threads();
    Start(1001, Entries(1001, {SIGNAL_TYPE_NIM_GROUP, SIGNAL_TYPE_NIM}));
    ASSERT_TRUE(teamLogin.Wait(1, 10000));
    ASSERT_TRUE(roomJoined.Wait(1, 10000));
    m_ui.Run([this] { m_manager->Exit(); });
    EXPECT_EQ(teamReported.Count(), 0);
    EXPECT_EQ(initialised.Count(), 1);
    EXPECT_EQ(cleaned.Count(), 1);
    // Every thread the IM client started has been joined.
    EXPECT_TRUE(NewThreads(before, Threads()).empty());
}

// The IM channels' failures, as the broker gives them: a login of the same
// account elsewhere kicks both channels out; a cut connection reports the
// chat room logged out and the team's automatic re-login, still retrying.
TEST_F(SignalFacadeTest, ImChannelsReportAKickOutOnBothChannels) {
    kestest::CLineWaiter roomKicked("CallbackKickout::kNIMKickReasonSameGeneric");
    kestest::CLineWaiter roomOut("CSignalMsgMgr::onSignalLogout(signal=[2];scode=[6];ecode=[103])");
    kestest::CLineWaiter teamOut("CSignalMsgMgr::onSignalLogout(signal=[1];scode=[6];ecode=[103])");
    kestest::CLineWaiter roomJoined("CSignalMsgMgr::onSignalChannelJoined(signal=[2]");
    kestest::CLineWaiter teamJoined("CSignalMsgMgr::onSignalChannelJoined(signal=[1]");
    Start(1001, Entries(1001, {SIGNAL_TYPE_NIM_GROUP, SIGNAL_TYPE_NIM}));
    ASSERT_TRUE(roomJoined.Wait(1, 30000));
    ASSERT_TRUE(teamJoined.Wait(1, 30000));
    CQuietEvents quiet;
    CClient other(ClientConfig{NimUserName(kNimApp, "1001"), "n1001", "", "", true, "", true}, &quiet);
    ASSERT_TRUE(other.Open());
    EXPECT_TRUE(roomKicked.Wait(1, 30000));
    EXPECT_TRUE(roomOut.Wait(1, 30000));
    EXPECT_TRUE(teamOut.Wait(1, 30000));
    other.Close();
}

TEST_F(SignalFacadeTest, ImChannelsReportACutConnectionAndTheTeamsRelogin) {
    kestest::CLineWaiter roomJoined("CSignalMsgMgr::onSignalChannelJoined(signal=[2]");
    kestest::CLineWaiter teamJoined("CSignalMsgMgr::onSignalChannelJoined(signal=[1]");
    kestest::CLineWaiter roomOut("CSignalMsgMgr::onSignalLogout(signal=[2];scode=[7];ecode=[104])");
    kestest::CLineWaiter teamDisconnect("CNimGroupSignalMsg::CallbackDisconnect");
    kestest::CLineWaiter relogin("CNimGroupSignalMsg::CallbackRelogin:: relogin_ = true");
    kestest::CLineWaiter retrying("CNimGroupSignalMsg::CallbackRelogin:: retrying_ = true");
    kestest::CLineWaiter back("CNimGroupSignalMsg::CallbackRelogin::Success");
    Start(1001, Entries(1001, {SIGNAL_TYPE_NIM_GROUP, SIGNAL_TYPE_NIM}));
    ASSERT_TRUE(roomJoined.Wait(1, 30000));
    ASSERT_TRUE(teamJoined.Wait(1, 30000));
    ASSERT_TRUE(s_broker->Cut(NimUserName(kNimApp, "1001"), 300));
    EXPECT_TRUE(roomOut.Wait(1, 30000));
    EXPECT_TRUE(teamDisconnect.Wait(1, 30000));
    EXPECT_TRUE(relogin.Wait(1, 30000));
    EXPECT_TRUE(retrying.Wait(1, 30000));
    EXPECT_TRUE(back.Wait(1, 30000));
}

// A channel id with no leading digits names room 0, which the service does
// not have: the entry request fails, the room refuses the entry, and the
// chat room reports one join failure without a record.
TEST_F(SignalFacadeTest, AChatRoomEnterThatFailsReportsOneJoinFailureWithoutARecord) {
    kestest::CLineWaiter enterFailed("CallbackChatroomEnter::Failed");
    kestest::CLineWaiter joinFailed("CSignalMsgMgr::onSignalChannelJoinFailed(signal=[2]");
    kestest::CLineWaiter withoutRecord("CSignalMsgMgr::onSignalChannelJoinFailed(signal=[2])");
    kestest::CLineWaiter loggedIn("CNimSignalMsg::CallbackLogin::Success");
    std::vector<SignalInfo> entries = Entries(1001, {SIGNAL_TYPE_NIM});
    entries[0].roomId = "abc";
    Start(1001, entries);
    ASSERT_TRUE(m_handler->lines.WaitForPrefix("failed "));
    EXPECT_EQ(loggedIn.Count(), 1);
    EXPECT_EQ(enterFailed.Count(), 1);
    EXPECT_EQ(joinFailed.Count(), 1);
    EXPECT_EQ(withoutRecord.Count(), 1);
    EXPECT_EQ(m_manager->GetSignalState(SIGNAL_TYPE_NIM), SIGNAL_STATE_FAILED);
    EXPECT_EQ(m_handler->lines.Count("ready"), 0);
}

// The team channel's own re-login follows how the SDK's automatic re-login
// ended: a refusal (the token revoked while the connection was away) leaves
// it to the channel; a give-up on a connection still missing (408) does not,
// so the manager's re-login calls that follow it issue nothing.
TEST_F(SignalFacadeTest, ARefusalOfTheTeamsAutomaticReloginAllowsTheChannelsRelogin) {
    const std::string user = NimUserName(kNimApp, "1001");
    kestest::CLineWaiter teamJoined("CSignalMsgMgr::onSignalChannelJoined(signal=[1]");
    kestest::CLineWaiter refused("CSignalMsgMgr::onSignalLoginFailed(signal=[1];scode=[3];ecode=[302]");
    kestest::CLineWaiter retryingClear("CNimGroupSignalMsg::CallbackRelogin:: retrying_ = false");
    Start(1001, Entries(1001, {SIGNAL_TYPE_NIM_GROUP}));
    ASSERT_TRUE(teamJoined.Wait(1, 30000));
    ASSERT_TRUE(s_broker->AddAccount(user, "revoked"));
    ASSERT_TRUE(s_broker->Cut(user, 0));
    bool wasRefused = refused.Wait(1, 30000);
    ASSERT_TRUE(s_broker->AddAccount(user, "n1001"));
    ASSERT_TRUE(wasRefused);
    EXPECT_EQ(retryingClear.Count(), 1);
    EXPECT_TRUE(CNimGroupSignalMsg::IsReloginAllowed());
}

TEST_F(SignalFacadeTest, AGiveUpOfTheTeamsAutomaticReloginLeavesTheChannelsReloginIdle) {
    // The SDK retries for half a second instead of a minute; the cut lasts
    // ten minutes.
    setenv("KES_NIM_RELOGIN_GIVE_UP_MS", "500", 1);
    kestest::CLineWaiter teamJoined("CSignalMsgMgr::onSignalChannelJoined(signal=[1]");
    kestest::CLineWaiter retrying("CNimGroupSignalMsg::CallbackRelogin:: retrying_ = true");
    kestest::CLineWaiter gaveUp("CNimGroupSignalMsg::CallbackRelogin:: retrying_ = false");
    kestest::CLineWaiter failed408("CSignalMsgMgr::onSignalLoginFailed(signal=[1];scode=[4];ecode=[408]");
    kestest::CLineWaiter relogins("CSignalMsgMgr::_StartReLogin");
    kestest::CLineWaiter acted("CNimGroupSignalMsg::Relogin -> nim::Client::Relogin");
    Start(1001, Entries(1001, {SIGNAL_TYPE_NIM_GROUP}));
    ASSERT_TRUE(teamJoined.Wait(1, 30000));
    ASSERT_TRUE(s_broker->Cut(NimUserName(kNimApp, "1001"), 600000));
    ASSERT_TRUE(failed408.Wait(1, 30000));
    // One re-login round after the interruption (415, still retrying), one
    // after the give-up.
    ASSERT_TRUE(relogins.Wait(2, 30000));
    int state = 0;
    m_ui.Run([&] { state = m_manager->GetSignalState(SIGNAL_TYPE_NIM_GROUP); });  // after the round
    EXPECT_EQ(retrying.Count(), 1);
    EXPECT_EQ(gaveUp.Count(), 1);
    EXPECT_FALSE(CNimGroupSignalMsg::IsReloginAllowed());
    EXPECT_EQ(acted.Count(), 0);
    // Asked to log in again, the channel waits for a login that nothing issued.
    EXPECT_EQ(state, SIGNAL_STATE_LOGINING);
}
