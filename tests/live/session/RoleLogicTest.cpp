// The role logic's base: the command engine over scripted commands, the real
// command objects through the process's role, received messages, message
// boxes, participants and the rewards' notices from worker threads.
#include <pugixml.hpp>

#include <atomic>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CAgoraUser.h"
#include "CDataCenter.h"
#include "CLoginLogic.h"
#include "CUILogic.h"
#include "ExcitingScoreResult.h"
#include "ICmdObj.h"
#include "IUserRecoverCmdObj.h"
#include "Loglane.h"
#include "CCaptureSink.h"
#include "RoleTestSupport.h"
#include "SApplication.h"
#include "SCmdParam.h"
#include "SControlCenter.h"
#include "SHostWnd.h"
#include "SMessageBox.h"
#include "SMessageBoxScript.h"
#include "SUiDriver.h"
#include "UsAnimationInfo.h"

namespace {

using KESTRIN::ICmdObj;
using roletest::RoleFixture;
using roletest::Starting;

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines) {
        if (l == line) {
            return true;
        }
    }
    return false;
}

// ---- scripted commands and a role that makes them ----

struct CmdScript {
    std::vector<std::string> log;
};

class CScriptCmd : public virtual ICmdObj {
public:
    CScriptCmd(int id, std::string name, CmdScript* script)
        : ICmdObj(id, 0, 0), m_name(std::move(name)), m_script(script) {}
    ~CScriptCmd() override { m_script->log.push_back(m_name + " delete"); }
    int Execute() override {
        m_script->log.push_back(m_name + " exec " + std::to_string(m_on));
        return m_execResult >= 0 ? m_execResult : m_on;
    }
    int Release(ICmdObj* /*newCmd*/) override {
        m_script->log.push_back(m_name + " release");
        return m_releaseResult;
    }
    int CanCoexist(ICmdObj* newCmd) override { return newCmd->GetId() == m_coexistWith ? 1 : 0; }

    std::string m_name;
    CmdScript* m_script;
    int m_execResult = -1;  // -1: the on argument
    int m_releaseResult = 0;
    int m_coexistWith = -1;
    void Keep() { m_keep = 1; }
};

class CScriptRecoverCmd : public CScriptCmd, public virtual KESTRIN::IUserRecoverCmdObj {
public:
    CScriptRecoverCmd(int id, std::string name, CmdScript* script)
        : ICmdObj(id, 0, 0), CScriptCmd(id, std::move(name), script) {}
    int IsNeedRecover() override {
        m_script->log.push_back(m_name + " park");
        return 1;
    }
    int Recover() override {
        m_script->log.push_back(m_name + " recover");
        return m_recoverResult;
    }
    int m_recoverResult = 1;
};

class CScriptRole : public CUILogic {
public:
    ICmdObj* CreateCmdObj(int id, int /*a*/, intptr_t /*b*/) override {
        created.push_back(id);
        if (next.empty()) {
            return nullptr;
        }
        ICmdObj* cmd = next.front();
        next.pop_front();
        return cmd;
    }
    void OnUserLeave(int uid) override { SetUserState(uid, 1, true, true); }
    void DealMsg(const char* opType1, cJSON* /*opParam1*/) override { dealt.push_back(opType1); }
    void UpdateLiveTip() override {
        std::lock_guard<std::mutex> guard(lock);
        tipThreads.insert(std::this_thread::get_id());
        ++tips;
    }

    std::deque<ICmdObj*> next;
    std::vector<int> created;
    std::vector<std::string> dealt;
    std::mutex lock;
    std::set<std::thread::id> tipThreads;
    int tips = 0;
};

class RoleEngineTest : public RoleFixture {
protected:
    void SetUp() override { SetUpLesson(0); }
    void TearDown() override {
        m_script.reset();
        RoleFixture::TearDown();
    }
    CScriptCmd* Cmd(int id, const std::string& name) { return new CScriptCmd(id, name, &m_cmds); }
    CScriptRecoverCmd* RecoverCmd(int id, const std::string& name) {
        return new CScriptRecoverCmd(id, name, &m_cmds);
    }
    // Runs one command through the engine.
    void Run(ICmdObj* cmd, int on = 1) {
        m_script->next.push_back(cmd);
        m_script->OnMutexCommand(cmd->GetId(), on, 0);
    }
    std::vector<std::string> Stack() {
        std::vector<std::string> names;
        for (ICmdObj* cmd : m_script->GetActiveCmds()) {
            names.push_back(dynamic_cast<CScriptCmd*>(cmd)->m_name);
        }
        return names;
    }

    CmdScript m_cmds;
    std::unique_ptr<CScriptRole> m_script{new CScriptRole()};
};

TEST_F(RoleEngineTest, SameKindTakesTheNewArgumentsAndAFailedRunLeavesNothingInForce) {
    Run(Cmd(6, "A"));
    Run(Cmd(6, "B"));  // the same command again: A runs with it, B goes
    EXPECT_EQ((std::vector<std::string>{"A exec 1", "B delete", "A exec 1"}), m_cmds.log);
    EXPECT_EQ((std::vector<std::string>{"A"}), Stack());
    m_cmds.log.clear();
    Run(Cmd(6, "C"), 0);  // switched off: A reports 0 and goes
    EXPECT_EQ((std::vector<std::string>{"C delete", "A exec 0", "A delete"}), m_cmds.log);
    EXPECT_TRUE(Stack().empty());
}

TEST_F(RoleEngineTest, DisplayCommandsYieldAndComeBackWhenTheStackEmpties) {
    Run(Cmd(1, "ppt"));
    Run(Cmd(2, "board"));  // ppt yields and is remembered
    CScriptCmd* share = Cmd(4, "share");
    share->Keep();
    share->m_releaseResult = 1;
    Run(share);  // board yields; ppt, remembered before, goes
    EXPECT_EQ((std::vector<std::string>{"share"}), Stack());
    EXPECT_TRUE(Has(m_cmds.log, "ppt delete"));
    Run(Cmd(4, "off"), 0);  // the share ends: the whiteboard comes back with (1, 0)
    EXPECT_EQ((std::vector<std::string>{"board"}), Stack());
    EXPECT_EQ(nullptr, m_script->GetRememberedCmd());
    EXPECT_EQ("board exec 1", m_cmds.log.back());
}

TEST_F(RoleEngineTest, AShowOnTopOfAShareCoexistsAndARefusingCommandKeepsItsPlace) {
    CScriptCmd* all = Cmd(5, "all");
    all->Keep();
    all->m_coexistWith = 7;
    Run(all);
    Run(Cmd(7, "show"));
    EXPECT_EQ((std::vector<std::string>{"show", "all"}), Stack());
    Run(Cmd(7, "showOff"), 0);
    EXPECT_EQ((std::vector<std::string>{"all"}), Stack());
    // A command that refuses to end stays; the new one is dropped.
    m_cmds.log.clear();
    Run(Cmd(1, "ppt"));
    EXPECT_EQ((std::vector<std::string>{"all release", "ppt delete"}), m_cmds.log);
    EXPECT_EQ((std::vector<std::string>{"all"}), Stack());
}

TEST_F(RoleEngineTest, RecoverableCommandsAreParkedAndReappliedInOrderAroundALeave) {
    AddUser(7, 0, 2);
    CScriptCmd* base = Cmd(1, "base");
    base->m_coexistWith = 5;
    CScriptRecoverCmd* lower = RecoverCmd(5, "lower");
    lower->m_coexistWith = 7;
    CScriptRecoverCmd* upper = RecoverCmd(7, "upper");
    upper->m_recoverResult = 0;  // its user has left
    Run(base);
    Run(lower);
    Run(upper);
    EXPECT_EQ((std::vector<std::string>{"upper", "lower", "base"}), Stack());
    m_cmds.log.clear();
    m_script->OnUserLeave(7);
    EXPECT_EQ((std::vector<std::string>{"upper park", "lower park", "lower recover", "upper recover",
                                        "upper delete"}),
              m_cmds.log);
    EXPECT_EQ((std::vector<std::string>{"lower", "base"}), Stack());
    EXPECT_EQ(1, m_data->FindUser(7)->GetState());
}

TEST_F(RoleEngineTest, InactiveRoleOrUnknownKindRunsNothingAndHeldCommandsGoWithoutRelease) {
    m_script->SetActive(0);
    m_script->OnMutexCommand(1, 1, 0);
    EXPECT_TRUE(m_script->created.empty());
    m_script->SetActive(1);
    m_script->OnMutexCommand(99, 1, 0);  // no command of that kind
    Run(Cmd(1, "ppt"));                  // the engine is free again
    Run(Cmd(2, "board"));
    m_cmds.log.clear();
    m_script.reset();
    std::multiset<std::string> log(m_cmds.log.begin(), m_cmds.log.end());
    EXPECT_EQ((std::multiset<std::string>{"board delete", "ppt delete"}), log);
}

// ---- received messages ----

TEST_F(RoleEngineTest, ReceivedMessagesPassTheEnvelopeRulesAndRepeatsOfAnIdOnce) {
    Loglane::CCaptureSink sink;
    struct Case {
        const char* text;
        bool dealt;
    };
    const Case cases[] = {
        {"not json", false},
        {R"({"opVersion":2,"opType1":"gift","opParam1":{}})", false},
        {R"({"opVersion":1,"opType1":"gift","opParam1":{}})", true},
        {R"({"opVersion":0,"opType1":"gift","opParam1":{}})", true},
        {R"({"opVersion":1,"opParam1":{}})", false},
        {R"({"opVersion":1,"opType1":"gift"})", false},
        {R"({"opVersion":1,"opType1":"gift","opParam1":"text"})", false},
        {R"({"opVersion":"1","opType1":"gift","opParam1":{}})", false},
        {R"({"opVersion":1,"opType1":"gift","opParam1":{},"msgID":"M-1"})", true},
        {R"({"opVersion":1,"opType1":"gift","opParam1":{},"msgID":"M-1"})", false},
    };
    for (const Case& c : cases) {
        size_t before = m_script->dealt.size();
        m_script->OnReceiveMsg(c.text, 5);
        EXPECT_EQ(c.dealt ? before + 1 : before, m_script->dealt.size()) << c.text;
    }
    EXPECT_TRUE(sink.Contains("DealMsg( msgId = M-1)"));
    EXPECT_TRUE(sink.Contains("Do not DealMsg( msgId = M-1)"));
    EXPECT_TRUE(sink.Contains("DealMsg(msgId = NULL)"));
    // A teacher's word from someone else is refused by the session's gate.
    m_script->OnReceiveMsg(R"({"opVersion":1,"opType1":"coding","opParam1":{"opType2":"open"}})", 5);
    m_script->OnReceiveMsg(R"({"opVersion":1,"opType1":"coding","opParam1":{"opType2":"open"}})", 1);
    EXPECT_EQ((std::vector<std::string>{"gift", "gift", "gift", "coding"}), m_script->dealt);
}

// ---- the rewards' notices from worker threads ----

TEST_F(RoleEngineTest, NoticesFromWorkerThreadsPostTheirRecordsAndRefreshTheTipOnTheUiThread) {
    m_script->SetLiveWnd(m_wnd.get());
    m_wnd->SetRole(m_script.get());
    auto notices = [this] {
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t) {
            workers.emplace_back([this, t] {
                int uid = 10 + t;
                ExcitingScoreResult score{5, L"well done"};
                for (int id = 16; id <= 34; ++id) {
                    intptr_t b = 0;
                    if (id >= 28 && id <= 30) {
                        b = reinterpret_cast<intptr_t>(new UsAnimationInfo());
                    } else if (id == 31) {
                        b = reinterpret_cast<intptr_t>(new UsBlocksInfo());
                    } else if (id == 25) {
                        b = reinterpret_cast<intptr_t>(&score);
                    }
                    // Item ids 0 start no request.
                    m_script->OnNormalCommand(id, uid, b);
                }
            });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
    };
    notices();
    // Per thread: three failure notices, the blocks award, 28 to 31 and 32 to 34.
    ASSERT_TRUE(m_wnd->PumpUntil([this] { return m_wnd->Count("post ") == 44; }));
    EXPECT_EQ(16, m_wnd->Count("post 1210 "));
    EXPECT_TRUE(Has(m_wnd->Lines(), "post 1210 12 2 @string/send_gift_description_ng"));
    EXPECT_TRUE(Has(m_wnd->Lines(), "post 1213 13 3000 5 well done"));
    {
        std::lock_guard<std::mutex> guard(m_script->lock);
        EXPECT_GT(m_script->tips, 0);
        EXPECT_EQ((std::set<std::thread::id>{std::this_thread::get_id()}), m_script->tipThreads);
    }
    // Inactive: nothing is posted and the records are freed here.
    m_script->SetActive(0);
    m_wnd->Clear();
    notices();
    m_wnd->Pump();
    EXPECT_EQ(0, m_wnd->Count("post "));
}

TEST_F(RoleEngineTest, RecordsForAWindowThatIsGoneAreFreed) {
    m_script->SetLiveWnd(nullptr);
    m_script->OnNormalCommand(28, 3, reinterpret_cast<intptr_t>(new UsAnimationInfo()));
    m_script->OnNormalCommand(31, 3, reinterpret_cast<intptr_t>(new UsBlocksInfo()));
    // A handle whose window was destroyed.
    {
        roletest::CRecordingLiveWnd gone;
        m_script->SetLiveWnd(&gone);
    }
    m_script->OnNormalCommand(29, 3, reinterpret_cast<intptr_t>(new UsAnimationInfo()));
    m_script->SetLiveWnd(nullptr);
    // The sanitizer's leak check is the assertion.
    SUCCEED();
}

// ---- the real command objects ----

class TeacherRoleTest : public RoleFixture {
protected:
    void SetUp() override {
        SetUpLesson(1);
        AddUser(100, 1, 2);
        AddUser(200, 0, 2);
        m_role->RebuildUserLists();
    }
    // Waits for `count` texts and for none after them: a marker follows.
    std::vector<std::string> SentExactly(size_t count) {
        m_session->SendPPT("mark", "");
        EXPECT_TRUE(WaitSent(count + 1));
        std::vector<std::string> sent = SentWords();
        EXPECT_EQ("ppt mark", sent.back());
        sent.pop_back();
        return sent;
    }
};

TEST_F(TeacherRoleTest, DisplayCommandsShowTheirPagesAndTellTheClass) {
    Loglane::CCaptureSink sink;
    m_role->OnMutexCommand(UICMD_SHOW_PPT, 1, 0);
    m_role->OnMutexCommand(UICMD_SHOW_WHITEBOARD, 1, 0);
    m_role->OnMutexCommand(UICMD_CODE_SELF, 1, 0);
    m_role->OnMutexCommand(UICMD_CODE_SELF, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"ppt open", "whiteBoard open", "coding open", "coding close",
                                        "whiteBoard open"}),
              SentExactly(5));
    EXPECT_EQ((std::vector<std::string>{"binder 0 0", "binder 0 1", "binder 0 2", "binder 0 1"}),
              Starting(m_wnd->Lines(), "binder 0 "));
    EXPECT_TRUE(sink.Contains("_ExcuteCmd(id[3],deep[0]):ret[1]"));
    ASSERT_EQ(1u, m_role->GetActiveCmds().size());
    EXPECT_EQ(UICMD_SHOW_WHITEBOARD, m_role->GetActiveCmds()[0]->GetId());
    EXPECT_EQ(nullptr, m_role->GetRememberedCmd());

    // The teacher's screen share runs over the whiteboard and is announced.
    m_wnd->Clear();
    m_role->OnMutexCommand(UICMD_SHARE_TEACHER, 1, 0);
    std::vector<std::string> sent = SentExactly(6 + 1);
    EXPECT_EQ((std::vector<std::string>{"shareTeacher open"}),
              std::vector<std::string>(sent.begin() + 6, sent.end()));
    // The own capture shows the own code page.
    EXPECT_EQ((std::vector<std::string>{"binder 0 2"}), Starting(m_wnd->Lines(), "binder 0 "));
    ASSERT_EQ(1u, m_role->GetActiveCmds().size());
    EXPECT_EQ(UICMD_SHARE_TEACHER, m_role->GetActiveCmds()[0]->GetId());
}

TEST_F(TeacherRoleTest, ACommandAndALeaveDuringAConfirmationWaitForTheBox) {
    m_role->OnMutexCommand(UICMD_SHOW_WHITEBOARD, 1, 0);
    ASSERT_TRUE(WaitSent(1));
    m_role->SetSharingApp(1);
    int boxes = 0;
    SOUI::SetMessageBoxScript([&](HWND owner, const SOUI::SStringW& text, const SOUI::SStringW&, UINT type) {
        ++boxes;
        EXPECT_EQ(m_wnd->GetHwnd(), owner);
        EXPECT_EQ(L"@string/msgbox_closeShareApp", text);
        EXPECT_EQ(1u, type);
        EXPECT_FALSE(m_role->IsActive());
        // A tile's command and a participant leaving arrive from the box's loop.
        SCmdParam param;
        param.first = 1;
        param.second = 200;
        m_role->OnMutexCommand(UICMD_SHARE_STUDENT_SINGLE, 1, reinterpret_cast<intptr_t>(&param));
        m_role->SetUserState(200, 1, true, true);
        EXPECT_EQ(2, m_data->FindUser(200)->GetState());
        return IDOK;
    });
    m_role->OnMutexCommand(UICMD_SHARE_TEACHER, 1, 0);
    SOUI::SetMessageBoxScript(nullptr);
    EXPECT_EQ(1, boxes);
    EXPECT_TRUE(m_role->IsActive());
    // The leave came after the placement: the application share ended on
    // OK, the screen share ran, was parked and applied again; the tile's
    // command is lost.
    EXPECT_EQ(1, m_data->FindUser(200)->GetState());
    EXPECT_EQ((std::vector<std::string>{"whiteBoard open", "shareApp close", "shareTeacher open",
                                        "shareTeacher open"}),
              SentExactly(4));
    ASSERT_EQ(1u, m_role->GetActiveCmds().size());
    EXPECT_EQ(UICMD_SHARE_TEACHER, m_role->GetActiveCmds()[0]->GetId());
    std::vector<std::string> lines = m_wnd->Lines();
    EXPECT_TRUE(Has(lines, "enable 0"));
    EXPECT_TRUE(Has(lines, "send 5 [100]"));
}

TEST_F(TeacherRoleTest, ALeaveDuringTheLiveWindowsBoxIsAppliedAfterOk) {
    SOUI::SetMessageBoxScript([&](HWND, const SOUI::SStringW&, const SOUI::SStringW&, UINT) {
        m_role->OnMutexCommand(UICMD_SHOW_PPT, 1, 0);
        m_role->SetUserState(200, 1, false, true);
        EXPECT_EQ(2, m_data->FindUser(200)->GetState());
        return IDOK;
    });
    EXPECT_EQ(IDOK, m_role->ShowMessageBox(L"@string/msgbox_stopRecord", L"@string/tip_common_header", 1));
    SOUI::SetMessageBoxScript(nullptr);
    EXPECT_EQ(1, m_data->FindUser(200)->GetState());
    EXPECT_TRUE(m_role->GetActiveCmds().empty());
    EXPECT_EQ((std::vector<std::string>{"enable 0", "enable 1", "send 5 [100]"}), m_wnd->Lines());
}

TEST_F(TeacherRoleTest, TheRealModalBoxDispatchesACommandAndALeaveBeforeOk) {
    SOUI::SApplication app(nullptr, nullptr, L"SOUIHOST");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(
        "<SOUI width=\"300\" height=\"150\"><root>"
        "<text name=\"msgtitle\" pos=\"0,0,-0,20\"/><text name=\"msgtext\" pos=\"0,20,-0,80\"/>"
        "<button name=\"button1st\" pos=\"0,-30,@60,-0\"/><button name=\"button2nd\" pos=\"[10,{0,@60,-0\"/>"
        "<button name=\"button3rd\" pos=\"[10,{0,@60,-0\"/></root></SOUI>"));
    ASSERT_TRUE(SOUI::SetMsgTemplate(doc.child("SOUI")));
    m_wnd->Post([this] {
        m_role->OnMutexCommand(UICMD_SHOW_PPT, 1, 0);
        m_role->SetUserState(200, 1, false, true);
    });
    bool clicked = false;
    m_wnd->Post([&] {
        EXPECT_EQ(2, m_data->FindUser(200)->GetState());
        SOUI::SHostWnd* box = SOUI::SHostWnd::FromHwnd(FindWindowW(L"SOUIHOST", nullptr));
        ASSERT_NE(nullptr, box);
        clicked = SOUI::SUiDriver::Click(box, L"button1st") != FALSE;
    });
    EXPECT_EQ(IDOK, m_role->ShowMessageBox(L"Stop?", L"Tip", 1));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(1, m_data->FindUser(200)->GetState());
    EXPECT_TRUE(m_role->GetActiveCmds().empty());
}

TEST_F(TeacherRoleTest, NormalCommandsWithoutAUserOrOfUnknownIdsOnlyRefreshAndLog) {
    Loglane::CCaptureSink sink;
    for (int id : {3, 4, 5, 14}) {
        m_role->OnNormalCommand(id, 0, 1);
    }
    for (int id : {15, 18, 21, 35, -1}) {
        m_role->OnNormalCommand(id, 7, 0);
    }
    // Only the teacher's tip line refreshes.
    for (const std::string& line : m_wnd->Lines()) {
        EXPECT_EQ(0u, line.rfind("tip ", 0)) << line;
    }
    EXPECT_TRUE(sink.Contains("OnNormalCommand(id[21])"));
    EXPECT_TRUE(SentExactly(0).empty());
}

TEST_F(TeacherRoleTest, CameraOffBringsAPoppedOutVideoBackAndEnlargeOfTheEnlargedTakesAllStudents) {
    CAgoraUser* student = m_data->FindUser(200);
    m_role->SetUserPopupView(student, 1);
    EXPECT_TRUE(student->IsInPopupWnd());
    m_wnd->Clear();
    m_role->OnUserCameraChanged(200, 0);
    EXPECT_FALSE(student->IsInPopupWnd());
    EXPECT_EQ((std::vector<std::string>{"binder 2 2 [200]", "send 4 200"}), m_wnd->Lines());
    m_wnd->Clear();
    m_role->OnUserCameraChanged(200, 0);  // no change: nothing
    EXPECT_TRUE(m_wnd->Lines().empty());
    m_role->SetEnlargedUid(200);
    m_role->OnNormalCommand(UINCMD_ENLARGE, 200, 0);
    m_role->OnNormalCommand(UINCMD_ENLARGE, 100, 0);
    EXPECT_EQ((std::vector<std::string>{"binder 2 0 [200]", "binder 2 0 [100]"}),
              Starting(m_wnd->Lines(), "binder 2"));
}

TEST_F(TeacherRoleTest, RewardMessagesAboutOthersReachTheLiveWindowAndAboutTheOwnUserAreSkipped) {
    Loglane::CCaptureSink sink;
    const std::pair<const char*, const char*> cases[] = {
        // blocks without a description still award them, with an empty text
        {R"({"opVersion":1,"opType1":"blocks","opParam1":{"opType2":"get","uID":200,"opJsonParam2":{"blocks":5}}})",
         "post 1213 200 3000 5 "},
        {R"({"opVersion":1,"opType1":"blocks","opParam1":{"opType2":"get","uID":200,"opJsonParam2":{"blocks":2,"description":"ok"}}})",
         "post 1213 200 3000 2 ok"},
        // about the own user: skipped
        {R"({"opVersion":1,"opType1":"blocks","opParam1":{"opType2":"get","uID":100,"opJsonParam2":{"blocks":5}}})",
         nullptr},
        // a uid of the wrong type
        {R"({"opVersion":1,"opType1":"blocks","opParam1":{"opType2":"get","uID":"200","opJsonParam2":{"blocks":5}}})",
         nullptr},
        {R"({"opVersion":1,"opType1":"ornament","opParam1":{"uID":100,"opType2":"use","opJsonParam2":{"ornamentID":3}}})",
         nullptr},
    };
    for (const auto& c : cases) {
        m_wnd->Clear();
        m_role->OnReceiveMsg(c.first, 200);
        m_wnd->Pump();
        std::vector<std::string> posts = Starting(m_wnd->Lines(), "post ");
        if (c.second == nullptr) {
            EXPECT_TRUE(posts.empty()) << c.first;
        } else {
            EXPECT_EQ(std::vector<std::string>{c.second}, posts) << c.first;
        }
    }
    // "use" is read as "update", and the own user's is skipped after the log line.
    EXPECT_TRUE(
        sink.Contains("CUILogic::OnUserUpdateOrnament(uId=100, ornamentId=3, bCheck=true)  - myUid=100"));
    // The failure notices reach the window as a gift record of kind 2.
    m_wnd->Clear();
    m_role->OnNormalCommand(20, 200, 0);
    m_wnd->Pump();
    EXPECT_EQ((std::vector<std::string>{"post 1210 200 2 @string/get_use_ornament_description_ng"}),
              Starting(m_wnd->Lines(), "post "));
}

class StudentRoleTest : public RoleFixture {
protected:
    void SetUp() override {
        SetUpLesson(0);
        AddUser(1, 1, 2);
        AddUser(100, 0, 2);
        m_role->RebuildUserLists();
    }
};

TEST_F(StudentRoleTest, StudentCommandsFollowWithoutSendingAndAShareOfAnAbsentStudentIsDropped) {
    m_role->OnMutexCommand(UICMD_SHOW_PPT, 1, 0);
    m_role->OnMutexCommand(UICMD_CODE_SELF, 1, 0);
    SCmdParam param;
    param.first = 2;
    param.second = 300;  // nobody
    m_role->OnMutexCommand(UICMD_SHARE_STUDENT_SINGLE, 1, reinterpret_cast<intptr_t>(&param));
    // The share reports 0 and goes; the own code page comes back.
    EXPECT_EQ((std::vector<std::string>{"binder 0 0", "binder 0 2", "binder 0 2"}),
              Starting(m_wnd->Lines(), "binder 0 "));
    ASSERT_EQ(1u, m_role->GetActiveCmds().size());
    EXPECT_EQ(UICMD_CODE_SELF, m_role->GetActiveCmds()[0]->GetId());
    // The student's display commands are not recoverable: a store moves nothing.
    m_role->SetUserState(1, 1, true, true);
    ASSERT_EQ(1u, m_role->GetActiveCmds().size());
    m_session->SendUserState("mark");
    ASSERT_TRUE(WaitSent(1));
    EXPECT_EQ((std::vector<std::string>{"userState -"}), SentWords());
}

}  // namespace
