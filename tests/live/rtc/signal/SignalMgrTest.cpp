// The manager's bookkeeping, driven by scripted channels and events handed
// straight to its handlers (as the callback window would, one at a time).
#include <gtest/gtest.h>

#include "CSignalMsgMgr.h"
#include "SignalTestSupport.h"

namespace {

using KESTRIN::SignalChannelJoin;
using KESTRIN::SignalLoginFailed;
using KESTRIN::SignalLogout;

// Scripted channels under one manager, with helpers that hand it events.
struct MgrRig {
    // Channels of the given types, logged in.
    void Start(std::vector<int> types, uint32_t uid = 1001) {
        std::vector<SignalInfo> entries;
        for (int type : types) {
            m_factories[type] = std::make_shared<CScriptedFactory>(type, &m_calls);
            m_manager.RegisterFactory(m_factories[type]);
            entries.push_back(SignalInfo{type, L"app", "token", "room"});
        }
        m_manager.SetEventHandler(m_handler);
        EXPECT_EQ(m_manager.Create(uid, entries), 0);
        m_manager.Login();
    }
    void Joined(int type) { m_manager.onSignalChannelJoined(type, std::make_shared<SignalChannelJoin>()); }
    void LoginFailed(int type, int scode, int ecode) {
        auto record = std::make_shared<SignalLoginFailed>();
        record->signal = type;
        record->scode = scode;
        record->ecode = ecode;
        m_manager.onSignalLoginFailed(type, record);
    }
    void Logout(int type, int scode, int ecode) {
        auto record = std::make_shared<SignalLogout>();
        record->signal = type;
        record->scode = scode;
        record->ecode = ecode;
        m_manager.onSignalLogout(type, record);
    }
    std::vector<std::string> Reports() { return m_handler->lines.Lines(); }

    CLines m_calls;
    std::shared_ptr<CRecordingHandler> m_handler = std::make_shared<CRecordingHandler>();
    std::map<int, std::shared_ptr<CScriptedFactory>> m_factories;
    CSignalMsgMgr m_manager;
};

class SignalMgrTest : public testing::Test, public MgrRig {};

}  // namespace

TEST_F(SignalMgrTest, ChannelsAreSetUpInOrderAndJoinAfterTheirLogin) {
    Start({2, 0, 1, 0});  // a second entry of a type is skipped
    EXPECT_EQ(m_calls.Lines(),
              (std::vector<std::string>{"init 0", "init 1", "init 2", "login 0", "login 1", "login 2"}));
    m_manager.onSignalLoginSuccess(1, nullptr);
    EXPECT_EQ(m_calls.Count("join 1"), 1);
    EXPECT_EQ(m_manager.GetSignalState(1), SIGNAL_STATE_LOGINING);
    Joined(1);
    Joined(0);
    EXPECT_EQ(Reports(), std::vector<std::string>{"ready"});  // once, for the first
    m_manager.SendMsg("hello");
    EXPECT_EQ(m_calls.Count("send 0 hello"), 1);
    EXPECT_EQ(m_calls.Count("send 1 hello"), 1);
    EXPECT_EQ(m_calls.Count("send 2 hello"), 0);  // not joined
}

TEST_F(SignalMgrTest, FailuresAndLossesFollowTheirTable) {
    struct Case {
        const char* name;
        std::vector<int> types;
        std::function<void(MgrRig&)> script;
        std::vector<std::string> reports;
        std::map<int, int> states;
        std::map<std::string, int> calls;
    } cases[] = {
        {"a refused token before any join gives up at once and never tries again",
         {0},
         [](MgrRig& t) {
             t.LoginFailed(0, 2, 204);
             t.m_manager.Login();
         },
         {"failed 2 0:2:204"},
         {{0, SIGNAL_STATE_FAILED}},
         {{"login 0", 1}, {"relogin 0", 0}}},
        {"two channels never joined: only the second failure reports, with the combined code",
         {0, 1},
         [](MgrRig& t) {
             t.LoginFailed(0, 4, 500);
             t.LoginFailed(1, 3, 302);
         },
         {"failed 3 0:4:500 1:3:302"},
         {{0, SIGNAL_STATE_FAILED}, {1, SIGNAL_STATE_FAILED}},
         {}},
        {"a plain logout of one of two joined channels logs in again without reconnecting",
         {0, 1},
         [](MgrRig& t) {
             t.Joined(0);
             t.Joined(1);
             t.Logout(0, 7, 101);
         },
         {"ready"},
         {{0, SIGNAL_STATE_LOGINING}, {1, SIGNAL_STATE_JOINED}},
         {{"relogin 0", 1}, {"relogin 1", 0}}},
        {"a kick-out of the only channel gives up for good",
         {0},
         [](MgrRig& t) {
             t.Joined(0);
             t.Logout(0, 6, 103);
         },
         {"ready", "failed 6 0:6:103"},
         {{0, SIGNAL_STATE_KICKED}},
         {{"relogin 0", 0}}},
        {"a kicked channel among others stays out of later re-logins",
         {0, 1},
         [](MgrRig& t) {
             t.Joined(0);
             t.Joined(1);
             t.Logout(0, 6, 103);
             t.Logout(1, 7, 101);
         },
         {"ready", "reconnecting"},
         {{0, SIGNAL_STATE_KICKED}, {1, SIGNAL_STATE_LOGINING}},
         {{"relogin 0", 0}, {"relogin 1", 1}}},
        {"a joined channel that fails to log in goes to failed and tries again",
         {0},
         [](MgrRig& t) {
             t.Joined(0);
             t.LoginFailed(0, 4, 208);
         },
         {"ready", "reconnecting"},
         {{0, SIGNAL_STATE_LOGINING}},
         {{"relogin 0", 1}}},
        {"a loss of the only joined channel reconnects; its join makes it ready again",
         {2},
         [](MgrRig& t) {
             t.Joined(2);
             t.Logout(2, 7, 104);
             t.Joined(2);
         },
         {"ready", "reconnecting", "ready"},
         {{2, SIGNAL_STATE_JOINED}},
         {{"relogin 2", 1}}},
        {"an invalid user after a join gives up on a single channel",
         {1},
         [](MgrRig& t) {
             t.Joined(1);
             t.LoginFailed(1, 3, 302);
         },
         {"ready", "failed 3 1:3:302"},
         {{1, SIGNAL_STATE_FAILED}},
         {{"relogin 1", 0}}},
        {"events without records are handled by their type alone",
         {0},
         [](MgrRig& t) {
             t.m_manager.onSignalLoginFailed(0, nullptr);
             t.m_manager.onSignalChannelJoinFailed(0, nullptr);
             t.m_manager.onMessageChannelReceive(0, nullptr);
             t.m_manager.onMessageSendSuccess(0, nullptr);
             t.m_manager.onSignalError(0, nullptr);
         },
         {"failed 0", "failed 0"},
         {{0, SIGNAL_STATE_FAILED}},
         {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        MgrRig t;
        t.Start(c.types);
        c.script(t);
        EXPECT_EQ(t.Reports(), c.reports);
        for (const auto& [type, state] : c.states) {
            EXPECT_EQ(t.m_manager.GetSignalState(type), state) << "type " << type;
        }
        for (const auto& [call, count] : c.calls) {
            EXPECT_EQ(t.m_calls.Count(call), count) << call;
        }
    }
}

TEST_F(SignalMgrTest, OwnChannelMessagesAreDroppedAlsoForUidsAbove2To31) {
    Start({0}, 3000000000u);
    auto own = std::make_shared<KESTRIN::SignalMessageChannelReceive>();
    own->uid = 3000000000u;
    own->msg = "mine";
    m_manager.onMessageChannelReceive(0, own);
    auto other = std::make_shared<KESTRIN::SignalMessageChannelReceive>();
    other->uid = 1002;
    other->msg = "theirs";
    m_manager.onMessageChannelReceive(0, other);
    // Peer messages are passed on whoever sent them.
    auto instant = std::make_shared<KESTRIN::SignalMessageInstantReceive>();
    instant->uid = 3000000000u;
    instant->msg = "note";
    m_manager.onMessageInstantReceive(0, instant);
    // Empty texts carry nothing: dropped either way.
    auto empty = std::make_shared<KESTRIN::SignalMessageChannelReceive>();
    empty->uid = 1002;
    m_manager.onMessageChannelReceive(0, empty);
    m_manager.onMessageInstantReceive(0, std::make_shared<KESTRIN::SignalMessageInstantReceive>());
    EXPECT_EQ(Reports(), (std::vector<std::string>{"msg 1002 theirs", "msg 3000000000 note"}));
}

TEST_F(SignalMgrTest, NothingIsSentWhileLoggingInAndADeadHandlerHearsNothing) {
    Start({0, 1});
    m_manager.SendMsg("early");
    Joined(0);
    m_manager.SendMsg("");
    EXPECT_EQ(m_calls.Count("send 0 "), 0);
    EXPECT_EQ(m_calls.Count("send 0 early") + m_calls.Count("send 1 early"), 0);
    m_handler.reset();
    Logout(0, 7, 101);
    LoginFailed(0, 2, 204);
    LoginFailed(1, 2, 508);
    EXPECT_EQ(m_manager.GetSignalState(1), SIGNAL_STATE_FAILED);
}

TEST(SignalMgrCreateTest, AnEntryWithoutAppIdMakesNothingAndARetryCanSucceed) {
    CLines calls;
    CSignalMsgMgr manager;
    manager.RegisterFactory(std::make_shared<CScriptedFactory>(0, &calls));
    EXPECT_EQ(manager.Create(5, {SignalInfo{0, L"", "t", "r"}}), 1);
    EXPECT_EQ(manager.GetSignalState(0), -1);
    // The factories stay after a failed Create.
    EXPECT_EQ(manager.Create(5, {SignalInfo{0, L"app", "t", "r"}}), 0);
    EXPECT_EQ(manager.GetSignalState(0), SIGNAL_STATE_INITED);
    // A second Create changes nothing.
    EXPECT_EQ(manager.Create(5, {SignalInfo{7, L"app", "t", "r"}}), 0);
    // Types without a factory make nothing and no failure.
    CSignalMsgMgr other;
    EXPECT_EQ(other.Create(5, {SignalInfo{9, L"app", "t", "r"}}), 0);
    manager.Exit();
    EXPECT_EQ(calls.Lines(), (std::vector<std::string>{"init 0", "leave 0", "exit 0"}));
    EXPECT_EQ(manager.GetSignalState(0), SIGNAL_STATE_EXITING);
}
