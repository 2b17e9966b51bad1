// The roles over the real broker. Participants in programs of their own,
// logged in as the teacher or as another student, publish classroom texts
// that reach the role in this process through the real signalling channel,
// the session's manager and its callback window, with the sender account
// the broker vouches for; they read what the teacher's role sends, in
// order. The media engine is the stand-in's, so a share shows as its
// capture state; the log uploader is the stand-in program, which reports
// its arguments.
#include <windows.h>

#include <cJSON.h>

#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AgoraSigAccounts.h"
#include "BrokerParticipant.h"
#include "CAgoraUser.h"
#include "CCaptureSink.h"
#include "CChildProcess.h"
#include "CDataCenter.h"
#include "CDeviceLogic.h"
#include "CLineWaiter.h"
#include "CLogUpLoadLauncher.h"
#include "CLoginLogic.h"
#include "CMediaEngineHolder.h"
#include "CObserverWindow.h"
#include "CRtcNetBroker.h"
#include "CSignalMsgMgr.h"
#include "CUILogic.h"
#include "ISignalMsgEventHandler.h"
#include "Loglane.h"
#include "RoleTestSupport.h"
#include "RtcRoomInfo.h"
#include "SControlCenter.h"
#include "SMessageBoxScript.h"
#include "StartedProcesses.h"
#include "UICommandId.h"

namespace {

using roletest::RoleFixture;
using roletest::Starting;

const char kSigApp[] = "sig-app";
const char kRoom[] = "lesson-21";
const uint32_t kBrokerOwn = 100;
const uint32_t kBrokerOther = 200;
// The student's teacher has a uid above 2^31: the gate compares accounts
// unsigned.
const uint32_t kBigTeacher = 3000000000u;

// A classroom text as a peer client writes it; takes `param`.
std::string Envelope(const char* word, cJSON* param, const std::string& msgId) {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "opVersion", 1);
    cJSON_AddStringToObject(root, "platform", "win32");
    cJSON_AddStringToObject(root, "opClientVersion", "1.0.0.1");
    cJSON_AddStringToObject(root, "msgID", msgId.c_str());
    cJSON_AddStringToObject(root, "opType1", word);
    cJSON_AddItemToObject(root, "opParam1", param);
    char* printed = cJSON_PrintUnformatted(root);
    std::string text = printed;
    cJSON_free(printed);
    cJSON_Delete(root);
    return text;
}

cJSON* Param(const char* opType2) {
    cJSON* param = cJSON_CreateObject();
    if (opType2 != nullptr) {
        cJSON_AddStringToObject(param, "opType2", opType2);
    }
    return param;
}

// The live window's part of the signalling events: what arrives goes to
// the role logic, on this (the user-interface) thread.
class CRoleSignalHandler : public ISignalMsgEventHandler {
public:
    explicit CRoleSignalHandler(CUILogic* role) : m_role(role) {}
    void OnSignalReady() override { ready = true; }
    void OnSignalFailed(int, std::map<int, SignalFailInfo>) override { failed = true; }
    void OnSignalReconnecting() override {}
    void OnReceiveMsg(std::string text, uint32_t senderUid) override {
        ++received;
        m_role->OnReceiveMsg(text.c_str(), senderUid);
    }
    void OnSignalCreateFailed(int) override { failed = true; }

    bool ready = false;
    bool failed = false;
    int received = 0;

private:
    CUILogic* m_role;
};

// A participant in a program of its own, in this lesson.
class CParticipant : public kestest::CBrokerParticipant {
public:
    CParticipant() : CBrokerParticipant(kSigApp, kRoom) {}
};

class RoleBrokerFixture : public RoleFixture {
protected:
    static void SetUpTestSuite() {
        RoleFixture::SetUpTestSuite();
        s_broker = new KesRtcNet::CRtcNetBroker();
        for (uint32_t uid : {kBrokerOwn, kBrokerOther, kBigTeacher}) {
            std::string account = std::to_string(uid);
            ASSERT_TRUE(AddAgoraSigAccount(*s_broker, kSigApp, account, "s" + account));
        }
        ASSERT_TRUE(s_broker->Start());
    }
    static void TearDownTestSuite() {
        delete s_broker;
        s_broker = nullptr;
    }

    // A lesson of `identity` with the stand-in media engine, signalling
    // over the broker as the live window starts it: its handler and the
    // callback window first, then the session's channels.
    void StartLesson(int identity, uint32_t teacher) {
        SetUpLesson(identity);
        m_data->SetTeacherUid(static_cast<int>(teacher));
        CMediaEngineHolder* holder = CMediaEngineHolder::GetInstance();
        holder->CreateEngine(0);
        holder->InitEngine();
        // The texts go out through the channels, not to the test.
        m_session->SetMsgSinkForTesting(nullptr);
        m_handler = std::make_shared<CRoleSignalHandler>(m_role);
        m_session->SetSignalMsgEventHandler(m_handler);
        ASSERT_NE(nullptr, m_session->GetSignalMsgMgr());
        m_session->GetSignalMsgMgr()->OpenCallBackWnd();
        m_data->AddSignalInfo(SignalInfo{0, L"sig-app", "s" + std::to_string(kBrokerOwn), kRoom});
        m_session->StartSignal();
        ASSERT_TRUE(m_wnd->PumpUntil([this] { return m_handler->ready || m_handler->failed; }));
        ASSERT_TRUE(m_handler->ready);
    }
    void TearDown() override {
        for (CParticipant* peer : {&m_teacherPeer, &m_studentPeer}) {
            peer->Leave();
        }
        if (m_session != nullptr) {
            m_session->ExitSignal();
        }
        CMediaEngineHolder* holder = CMediaEngineHolder::GetInstance();
        // The engine's wrapper outlives the engine: a share is stopped
        // while the engine is there, so the next lesson starts without one.
        holder->StopScreenShare();
        holder->SetNotifyWnd(nullptr);
        holder->UninitEngine();
        holder->CreateEngine(2);
        kestest::EndStartedProcesses();
        RoleFixture::TearDown();
    }
    // Pumps until the role has been handed `count` texts in all.
    bool HandedOver(int count) {
        return m_wnd->PumpUntil([&] { return m_handler->received >= count; });
    }

    static KesRtcNet::CRtcNetBroker* s_broker;
    std::shared_ptr<CRoleSignalHandler> m_handler;
    CParticipant m_teacherPeer;
    CParticipant m_studentPeer;
};

KesRtcNet::CRtcNetBroker* RoleBrokerFixture::s_broker = nullptr;

// ---- the student ----

class StudentBrokerTest : public RoleBrokerFixture {
protected:
    void SetUp() override {
        StartLesson(0, kBigTeacher);
        AddUser(static_cast<int>(kBigTeacher), 1, 2);
        AddUser(kBrokerOwn, 0, 2);
        AddUser(kBrokerOther, 0, 2);
        m_role->RebuildUserLists();
        // The live window keeps the capture rectangle of its code page.
        SControlCenter::GetInstance()->GetDeviceLogic()->SetCaptureRect(RECT{0, 0, 800, 600});
        ASSERT_TRUE(m_teacherPeer.Join(kBigTeacher));
        ASSERT_TRUE(m_studentPeer.Join(kBrokerOther));
    }
};

TEST_F(StudentBrokerTest, TheTeachersCommandsActAndTheSameTextsFromAStudentChangeNothing) {
    roletest::CStandInProgram uploader(L"LogCarrier.exe", "LogCarrier", KES_FAKE_LOG_CARRIER);
    ASSERT_TRUE(uploader.Ready());
    kestest::CObserverWindow observer(L"KES_ROLE_OBSERVER_" + std::to_wstring(GetCurrentProcessId()));
    CLogUpLoadLauncher* launcher = CLogUpLoadLauncher::GetInstance();
    launcher->SetLogPrefix(L"");
    launcher->SetUserKey(L"SKEY");

    cJSON* share = Param("open");
    cJSON_AddNumberToObject(share, "uID", kBrokerOwn);
    cJSON_AddNumberToObject(share, "type", 1);
    cJSON* upload = Param("typetwo_uploadlog");
    cJSON_AddStringToObject(upload, "opParam2", "{\"MsgType\":0,\"TeacherKey\":\"TKEY7\"}");
    cJSON* exit = Param("force");
    cJSON_AddNumberToObject(exit, "recvID", 0);
    const std::vector<std::string> texts = {
        Envelope("shareTeacher", Param("open"), "ID-1"),
        Envelope("shareStudent", share, "ID-2"),
        Envelope("typeone_uploadlog", upload, "ID-3"),
        Envelope("exit", exit, "ID-4"),
    };
    cJSON* page = Param("goPage");
    cJSON_AddStringToObject(page, "opParam2", "from-student");
    const std::string pageText = Envelope("ppt", page, "ID-5");

    // From the other student's account first, under the ids the teacher
    // uses next; a page turn, which anyone may send, comes after them.
    kestest::CLineWaiter refused("CLoginLogic::ReadOpMessage refused");
    for (const std::string& text : texts) {
        m_studentPeer.Publish(text);
    }
    m_studentPeer.Publish(pageText);
    ASSERT_TRUE(HandedOver(5));
    EXPECT_EQ(1, m_wnd->Count("controlPage from-student"));
    EXPECT_EQ(4, refused.Count());
    CAgoraUser* self = m_data->FindUser(kBrokerOwn);
    EXPECT_TRUE(Starting(m_wnd->Lines(), "binder 2").empty());
    EXPECT_EQ(0, m_role->IsSharingScreen());
    EXPECT_FALSE(self->IsSharing());
    EXPECT_EQ(0, CMediaEngineHolder::GetInstance()->IsScreenSharing());
    EXPECT_EQ(0, SControlCenter::GetInstance()->GetCloseReason());
    EXPECT_EQ(0, m_wnd->Count("close"));

    // The teacher's own texts: the forged copies burnt none of the ids.
    m_teacherPeer.Publish(texts[0]);
    ASSERT_TRUE(HandedOver(6));
    EXPECT_EQ(
        (std::vector<std::string>{"binder 2 0 [" + std::to_string(static_cast<int>(kBigTeacher)) + "]"}),
        Starting(m_wnd->Lines(), "binder 2"));
    EXPECT_EQ(1, m_role->IsSharingScreen());

    Loglane::CCaptureSink sink;
    m_teacherPeer.Publish(texts[1]);
    ASSERT_TRUE(HandedOver(7));
    // Kind 1, the own code page: the main area shows it and its rectangle
    // is captured, as the media engine reports it.
    EXPECT_EQ(1, m_wnd->Count("binder 0 2"));
    EXPECT_TRUE(sink.Contains("CDeviceLogic::CaptureScreen, capture screen(l:0, t:0, w:800, h:600)"));
    EXPECT_NE(0, CMediaEngineHolder::GetInstance()->IsScreenSharing());
    EXPECT_TRUE(self->IsSharing());
    EXPECT_EQ(1, self->GetShareType());

    m_teacherPeer.Publish(texts[2]);
    ASSERT_TRUE(HandedOver(8));
    ASSERT_TRUE(m_wnd->PumpUntil([&] { return observer.Pending() > 0; }));
    auto started = observer.WaitFor(100);
    ASSERT_TRUE(started);
    std::string args = started->Text();
    for (char& c : args) {
        c = c == '\n' ? ' ' : c;
    }
    // The teacher's key leads the log name, before the own name and key.
    EXPECT_TRUE(std::regex_match(
        args, std::regex("LogName\\|TKEY7_user100_SKEY_20[0-9]{2}(_[0-9]{2}){5}LogParam\\|.*")))
        << args;
    if (HWND carrier = FindWindowW(nullptr, L"LogCarrier")) {
        COPYDATASTRUCT end{3, 0, nullptr};
        SendMessageW(carrier, WM_COPYDATA, reinterpret_cast<WPARAM>(observer.Window()),
                     reinterpret_cast<LPARAM>(&end));
    }

    m_teacherPeer.Publish(texts[3]);
    ASSERT_TRUE(m_wnd->PumpUntil([this] { return m_wnd->Count("close") > 0; }));
    EXPECT_EQ(1, m_wnd->Count("close"));
    EXPECT_EQ(4, SControlCenter::GetInstance()->GetCloseReason());
    EXPECT_EQ(4, refused.Count());
}

// ---- the teacher ----

class TeacherBrokerTest : public RoleBrokerFixture {
protected:
    void SetUp() override {
        StartLesson(1, kBrokerOwn);
        AddUser(kBrokerOwn, 1, 2);
        AddUser(kBrokerOther, 0, 2);
        m_role->RebuildUserLists();
        // The live window keeps the capture rectangle of the own share.
        SControlCenter::GetInstance()->GetDeviceLogic()->SetCaptureRect(RECT{0, 0, 800, 600});
        ASSERT_TRUE(m_studentPeer.Join(kBrokerOther));
    }
    // The student's "online" notice, as his client sends it on entering.
    std::string Online(const std::string& msgId) {
        cJSON* param = Param(nullptr);
        cJSON_AddNumberToObject(param, "fromID", kBrokerOther);
        cJSON_AddStringToObject(param, "loginState", "online");
        return Envelope("userState", param, msgId);
    }
};

TEST_F(TeacherBrokerTest, EntriesSynchroniseTheClassInTheOrderTheStudentReadsIt) {
    CAgoraUser* self = m_data->FindUser(kBrokerOwn);
    self->SetCameraOpen(true);
    self->SetMicrophoneOpen(true);
    m_role->OnUserJoined(kBrokerOwn, false);
    EXPECT_EQ((std::vector<std::string>{"camera close", "microphone_response close", "ppt open"}),
              m_studentPeer.Next(kBrokerOwn, 3));

    // The student enters with a practice held. The slides in force are
    // parked and applied again around the change, so they come first; then
    // the practice, his pen and the reward counts, to him alone.
    m_data->SetPracticeContent(L"print(1)");
    m_data->SetPracticeId(4);
    m_studentPeer.Publish(Online("ON-1"));
    ASSERT_TRUE(HandedOver(1));
    EXPECT_EQ("ppt open", m_studentPeer.Next(kBrokerOwn));
    std::string practice;
    EXPECT_EQ("practice update", m_studentPeer.Next(kBrokerOwn, &practice));
    EXPECT_EQ((std::vector<std::string>{"brush_request close", "class_excitation excitationmsg"}),
              m_studentPeer.Next(kBrokerOwn, 2));
    cJSON* root = cJSON_Parse(practice.c_str());
    ASSERT_NE(nullptr, root);
    cJSON* param = cJSON_GetObjectItem(root, "opParam1");
    EXPECT_EQ(4, cJSON_GetNumberValue(cJSON_GetObjectItem(param, "practiceID")));
    EXPECT_EQ(kBrokerOther, cJSON_GetNumberValue(cJSON_GetObjectItem(param, "recvID")));
    EXPECT_STREQ("print(1)", cJSON_GetStringValue(cJSON_GetObjectItem(param, "opParam2")));
    cJSON_Delete(root);

    // Synchronised already: while an application is shared, only the share
    // and the reward counts.
    m_role->OnNormalCommand(UINCMD_SHARE_APP, 1, reinterpret_cast<intptr_t>(m_wnd->GetHwnd()));
    EXPECT_EQ("shareApp open", m_studentPeer.Next(kBrokerOwn));
    m_studentPeer.Publish(Online("ON-2"));
    ASSERT_TRUE(HandedOver(2));
    EXPECT_EQ((std::vector<std::string>{"ppt open", "shareApp open", "class_excitation excitationmsg"}),
              m_studentPeer.Next(kBrokerOwn, 3));

    // He leaves and returns: his record was reset, so everything again.
    m_role->OnUserLeave(kBrokerOther);
    EXPECT_EQ("ppt open", m_studentPeer.Next(kBrokerOwn));
    m_studentPeer.Publish(Online("ON-3"));
    ASSERT_TRUE(HandedOver(3));
    EXPECT_EQ((std::vector<std::string>{"ppt open", "practice update", "brush_request close", "shareApp open",
                                        "class_excitation excitationmsg"}),
              m_studentPeer.Next(kBrokerOwn, 5));
}

TEST_F(TeacherBrokerTest, AStudentAnnouncesOnlyHimself) {
    // "online" naming the teacher would switch his devices off and open the
    // slides; naming someone else, synchronise that user. Only the
    // student's own announcement counts.
    CAgoraUser* self = m_data->FindUser(kBrokerOwn);
    self->SetCameraOpen(true);
    AddUser(300, 0, 2);
    m_role->RebuildUserLists();
    kestest::CLineWaiter refused("CLoginLogic::ReadOpMessage refused userState");
    for (uint32_t claimed : {kBrokerOwn, 300u}) {
        cJSON* param = Param(nullptr);
        cJSON_AddNumberToObject(param, "fromID", claimed);
        cJSON_AddStringToObject(param, "loginState", "online");
        m_studentPeer.Publish(Envelope("userState", param, "CLAIM-" + std::to_string(claimed)));
    }
    m_studentPeer.Publish(Online("ON-1"));
    ASSERT_TRUE(HandedOver(3));
    EXPECT_EQ(2, refused.Count());
    EXPECT_EQ((std::vector<std::string>{"brush_request close", "class_excitation excitationmsg"}),
              m_studentPeer.Next(kBrokerOwn, 2));
    EXPECT_TRUE(self->IsCameraOpen());
    EXPECT_FALSE(m_data->FindUser(300)->IsEnterHandled());
    EXPECT_TRUE(m_data->FindUser(kBrokerOther)->IsEnterHandled());
}

TEST_F(TeacherBrokerTest, SlidesWhiteboardAndScreenShareReachTheStudentAndADeclinedBoxSendsNothing) {
    Loglane::CCaptureSink sink;
    m_role->OnMutexCommand(UICMD_SHOW_PPT, 1, 0);
    m_role->OnMutexCommand(UICMD_SHOW_WHITEBOARD, 1, 0);
    m_role->OnMutexCommand(UICMD_SHARE_TEACHER, 1, 0);
    EXPECT_NE(0, CMediaEngineHolder::GetInstance()->IsScreenSharing());
    m_role->OnMutexCommand(UICMD_SHARE_TEACHER, 0, 0);
    EXPECT_EQ(0, CMediaEngineHolder::GetInstance()->IsScreenSharing());
    EXPECT_EQ((std::vector<std::string>{"ppt open", "whiteBoard open", "shareTeacher open",
                                        "shareTeacher close", "whiteBoard open"}),
              m_studentPeer.Next(kBrokerOwn, 5));
    EXPECT_TRUE(sink.Contains("_ExcuteCmd(id[4],deep[0]):ret[1]"));

    // An application share asks to end the screen share; declined, the
    // screen share stays and nothing goes out before the next text.
    m_role->OnMutexCommand(UICMD_SHARE_TEACHER, 1, 0);
    EXPECT_EQ("shareTeacher open", m_studentPeer.Next(kBrokerOwn));
    int boxes = 0;
    SOUI::SetMessageBoxScript([&](HWND, const SOUI::SStringW& text, const SOUI::SStringW&, UINT) {
        ++boxes;
        EXPECT_EQ(L"@string/msgbox_closeShareTeacher", text);
        return IDCANCEL;
    });
    m_role->OnNormalCommand(UINCMD_SHARE_APP, 1, reinterpret_cast<intptr_t>(m_wnd->GetHwnd()));
    SOUI::SetMessageBoxScript(nullptr);
    EXPECT_EQ(1, boxes);
    m_session->SendUserState("mark");
    EXPECT_EQ("userState -", m_studentPeer.Next(kBrokerOwn));
    EXPECT_EQ(1, m_role->IsSharingScreen());
    EXPECT_EQ(0, m_role->IsSharingApp());
    EXPECT_NE(0, CMediaEngineHolder::GetInstance()->IsScreenSharing());
}

TEST_F(TeacherBrokerTest, AStudentLeavingAndReturningDuringAShareGetsItAgainAndTheCaptureRunsAgain) {
    kestest::CLineWaiter captures("CDeviceLogic::CaptureScreen, capture screen(");
    m_role->OnMutexCommand(UICMD_SHARE_TEACHER, 1, 0);
    EXPECT_EQ("shareTeacher open", m_studentPeer.Next(kBrokerOwn));
    EXPECT_EQ(1, captures.Count());

    // The share is parked around each change and applied again: stopped and
    // captured anew (a start while capturing would not be logged).
    m_role->OnUserLeave(kBrokerOther);
    EXPECT_EQ("shareTeacher open", m_studentPeer.Next(kBrokerOwn));
    EXPECT_EQ(2, captures.Count());
    m_studentPeer.Publish(Online("ON-1"));
    ASSERT_TRUE(HandedOver(1));
    EXPECT_EQ((std::vector<std::string>{"shareTeacher open", "brush_request close",
                                        "class_excitation excitationmsg"}),
              m_studentPeer.Next(kBrokerOwn, 3));
    EXPECT_EQ(3, captures.Count());
    EXPECT_NE(0, CMediaEngineHolder::GetInstance()->IsScreenSharing());
    EXPECT_EQ(1, m_role->IsSharingScreen());
    EXPECT_TRUE(m_data->FindUser(kBrokerOwn)->IsSharing());
}

}  // namespace
