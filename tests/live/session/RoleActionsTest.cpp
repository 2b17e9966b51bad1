// The three roles over the real composition root and session: what a
// received classroom message changes in the student's and the assistant's
// client, what the teacher sends when users enter and when he shares, the
// tip lines and the tiles' questions.
#include <cJSON.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "CAgoraUser.h"
#include "CClassExcitationData.h"
#include "CDataCenter.h"
#include "CLogUpLoadLauncher.h"
#include "CLoginLogic.h"
#include "CCaptureSink.h"
#include "CUILogic.h"
#include "CUILogic_Teacher.h"
#include "LiveStatusInfo.h"
#include "Loglane.h"
#include "RoleTestSupport.h"
#include "SApplication.h"
#include "SCmdParam.h"
#include "SHostWnd.h"
#include "SMessageBox.h"
#include "SUiDriver.h"
#include "SControlCenter.h"
#include "SMessageBoxScript.h"
#include "UICommandId.h"

namespace {

using roletest::RoleFixture;
using roletest::Starting;

const int kTeacher = 1;
const int kOwn = 100;
const int kOther = 200;

// A classroom message as the session reads it: the envelope around the
// word and its parameters (a JSON object text).
std::string Msg(const std::string& word, const std::string& param) {
    return R"({"opVersion":1,"opType1":")" + word + R"(","opParam1":)" + param + "}";
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines) {
        if (l == line) {
            return true;
        }
    }
    return false;
}

// The full texts the session sends, beside the fixture's words.
class RoleActionsFixture : public RoleFixture {
protected:
    void CaptureTexts() {
        m_session->SetMsgSinkForTesting([this](const std::string& text) {
            cJSON* root = cJSON_Parse(text.c_str());
            const char* word = cJSON_GetStringValue(cJSON_GetObjectItem(root, "opType1"));
            const char* sub =
                cJSON_GetStringValue(cJSON_GetObjectItem(cJSON_GetObjectItem(root, "opParam1"), "opType2"));
            std::string entry =
                std::string(word != nullptr ? word : "?") + " " + (sub != nullptr ? sub : "-");
            const char* state = cJSON_GetStringValue(
                cJSON_GetObjectItem(cJSON_GetObjectItem(root, "opParam1"), "loginState"));
            bool mark = entry == "userState -" && state != nullptr && std::string(state) == "mark";
            cJSON_Delete(root);
            std::lock_guard<std::mutex> guard(m_sentLock);
            if (mark)
                m_markAt.push_back(m_sent.size());
            m_sent.push_back(entry);
            m_texts.push_back(text);
            m_sentChanged.notify_all();
        });
    }
    // Waits for `count` texts and for none after them: a marker follows.
    std::vector<std::string> SentExactly(size_t count) {
        std::vector<std::string> sent = AllUntilMark();
        EXPECT_EQ(count, sent.size());
        return sent;
    }
    // Everything sent until a marker sent now comes back, that marker left
    // out (earlier markers stay, as "userState -"). Markers are known by
    // their text: the session may send a "userState" of its own meanwhile.
    std::vector<std::string> AllUntilMark() {
        size_t marks = 0;
        {
            std::lock_guard<std::mutex> guard(m_sentLock);
            marks = m_markAt.size();
        }
        m_session->SendUserState("mark");
        std::unique_lock<std::mutex> lock(m_sentLock);
        EXPECT_TRUE(
            m_sentChanged.wait_for(lock, std::chrono::seconds(20), [&] { return m_markAt.size() > marks; }));
        std::vector<std::string> sent = m_sent;
        if (m_markAt.size() > marks)
            sent.erase(sent.begin() + static_cast<std::ptrdiff_t>(m_markAt[marks]));
        return sent;
    }
    std::vector<size_t> m_markAt;  // where the fixture's markers are among the sent words
    std::vector<std::string> m_texts;
};

// ---- the student ----

class StudentActionsTest : public RoleActionsFixture {
protected:
    void SetUp() override {
        SetUpLesson(0);
        AddUser(kTeacher, 1, 2);
        AddUser(kOwn, 0, 2);
        AddUser(kOther, 0, 2);
        m_role->RebuildUserLists();
        CaptureTexts();
    }
    void FromTeacher(const std::string& word, const std::string& param) {
        m_role->OnReceiveMsg(Msg(word, param).c_str(), kTeacher);
    }
    void FromStudent(const std::string& word, const std::string& param) {
        m_role->OnReceiveMsg(Msg(word, param).c_str(), kOther);
    }
};

TEST_F(StudentActionsTest, TheTeachersShareEnlargesHisTileAndTheSameTextFromAStudentChangesNothing) {
    FromStudent("shareTeacher", R"({"opType2":"open"})");
    FromStudent("shareStudent", R"({"opType2":"open","uID":100,"type":2})");
    FromStudent("exit", R"({"recvID":0})");
    EXPECT_TRUE(Starting(m_wnd->Lines(), "binder 2").empty());
    EXPECT_FALSE(m_data->FindUser(kOwn)->IsSharing());
    EXPECT_EQ(0, SControlCenter::GetInstance()->GetCloseReason());

    FromTeacher("shareTeacher", R"({"opType2":"open"})");
    EXPECT_EQ((std::vector<std::string>{"binder 2 0 [1]"}), Starting(m_wnd->Lines(), "binder 2"));
    EXPECT_EQ(1, m_role->IsSharingScreen());
    EXPECT_TRUE(m_data->FindUser(kTeacher)->IsSharing());
    m_wnd->Clear();
    FromTeacher("shareTeacher", R"({"opType2":"close"})");
    EXPECT_EQ((std::vector<std::string>{"binder 2 1 [1]"}), Starting(m_wnd->Lines(), "binder 2"));
    EXPECT_EQ(0, m_role->IsSharingScreen());
}

TEST_F(StudentActionsTest, AShareNamingTheOwnUidStartsTheOwnCaptureOfThatKindAlsoAboveTwoToThe31) {
    const uint32_t bigUid = 3000000000u;
    AddUser(static_cast<int>(bigUid), 0, 2);
    m_data->SetUid(static_cast<int>(bigUid));
    m_role->RebuildUserLists();
    FromTeacher("shareStudent", R"({"opType2":"open","uID":3000000000,"type":2})");
    CAgoraUser* self = m_data->FindUser(static_cast<int>(bigUid));
    EXPECT_TRUE(self->IsSharing());
    EXPECT_EQ(2, self->GetShareType());
    EXPECT_EQ(1, m_role->GetShareAllMode());
    EXPECT_EQ(1u, Starting(m_wnd->Lines(), "send 4 " + std::to_string(static_cast<int>(bigUid))).size());
    FromTeacher("shareStudent", R"({"opType2":"close","uID":3000000000,"type":2})");
    EXPECT_FALSE(self->IsSharing());
    EXPECT_EQ(0, m_role->GetShareAllMode());
}

TEST_F(StudentActionsTest, ExitClosesTheClassForEveryoneOrTheOwnUidOnly) {
    struct Case {
        const char* param;
        bool closes;
    };
    const Case cases[] = {
        {R"({})", false},
        {R"({"recvID":200})", false},
        {R"({"recvID":"0"})", true},  // a uid as text reads 0: the whole class
        {R"({"recvID":100})", true},
        {R"({"recvID":0})", true},
    };
    for (const Case& c : cases) {
        SControlCenter::GetInstance()->SetExitCode(0);
        FromTeacher("exit", c.param);
        MSG msg;
        bool posted = PeekMessageW(&msg, m_wnd->GetHwnd(), WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
        EXPECT_EQ(c.closes, posted) << c.param;
        EXPECT_EQ(c.closes ? 4 : 0, SControlCenter::GetInstance()->GetCloseReason()) << c.param;
    }
}

TEST_F(StudentActionsTest, ClassRewardsEchoOnlyWhenTheOwnUidIsNamedAndAlwaysStoreTheCounts) {
    const std::string named =
        R"({"MsgType":"1","GiftID":7,"ExcitationUid":[200,100],"data":[{"uid":100,"ExcitationNum":3},{"uid":200,"ExcitationNum":"5"},{"uid":300}]})";
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", "excitationmsg");
    cJSON_AddStringToObject(param, "opParam2", named.c_str());
    char* printed = cJSON_PrintUnformatted(param);
    cJSON_Delete(param);
    FromTeacher("class_excitation", printed);
    cJSON_free(printed);
    EXPECT_EQ(7, CClassExcitationData::GetInstance()->GetGiftId());
    EXPECT_EQ(3, CClassExcitationData::GetInstance()->GetExcitationNum(kOwn));
    EXPECT_EQ(5, CClassExcitationData::GetInstance()->GetExcitationNum(kOther));
    EXPECT_EQ(1u, Starting(m_wnd->Lines(), "send 7 1").size());
    ASSERT_EQ((std::vector<std::string>{"excitation_echopacket excitationmsg_echopacket"}), SentExactly(1));
    cJSON* echo = cJSON_Parse(m_texts[0].c_str());
    cJSON* echoParam = cJSON_GetObjectItem(echo, "opParam1");
    EXPECT_EQ(named, cJSON_GetStringValue(cJSON_GetObjectItem(echoParam, "opParam2")));
    EXPECT_EQ(kTeacher, cJSON_GetObjectItem(echoParam, "recvID")->valueint);
    EXPECT_EQ(kOwn, cJSON_GetObjectItem(echoParam, "fromID")->valueint);
    cJSON_Delete(echo);

    // Not named, or not JSON: no echo and no animation, but the tiles refresh.
    m_wnd->Clear();
    FromTeacher(
        "class_excitation",
        R"({"opParam2":"{\"MsgType\":1,\"ExcitationUid\":[200],\"data\":[{\"uid\":100,\"ExcitationNum\":9}]}"})");
    FromTeacher("class_excitation", R"({"opParam2":"{not json"})");
    FromTeacher("class_excitation", R"({})");
    EXPECT_EQ(9, CClassExcitationData::GetInstance()->GetExcitationNum(kOwn));
    EXPECT_TRUE(Starting(m_wnd->Lines(), "send 7").empty());
    EXPECT_EQ(3u * 2u, Starting(m_wnd->Lines(), "send 3 ").size());  // two students, three times
    // Nothing after the first echo and its marker.
    EXPECT_EQ((std::vector<std::string>{"excitation_echopacket excitationmsg_echopacket", "userState -"}),
              SentExactly(2));
}

TEST_F(StudentActionsTest, PagesPracticeAndRequestsFollowTheTeacher) {
    FromTeacher("ppt", R"({"opType2":"goPage"})");
    FromTeacher("ppt", R"({"opType2":"goPage","opParam2":"{\"page\":3}"})");
    FromTeacher("whiteBoard", R"({"opType2":"draw","opParam2":"[1,2]"})");
    std::vector<std::string> lines = m_wnd->Lines();
    EXPECT_EQ((std::vector<std::string>{"controlPage {\"page\":3}"}), Starting(lines, "controlPage"));
    EXPECT_EQ((std::vector<std::string>{"paint [1,2]"}), Starting(lines, "paint"));
    EXPECT_TRUE(m_role->GetActiveCmds().empty());

    FromTeacher("practice", R"({"opType2":"new","practiceID":2,"recvID":0,"opParam2":"two"})");
    FromTeacher("practice", R"({"opType2":"new","practiceID":2,"recvID":0,"opParam2":"again"})");
    FromTeacher("practice", R"({"opType2":"new","practiceID":3,"recvID":200,"opParam2":"other"})");
    EXPECT_EQ(2, m_data->GetPracticeId());
    EXPECT_EQ(std::wstring(L"two"), m_data->GetPracticeContent());
    EXPECT_EQ(1u, Starting(m_wnd->Lines(), "practice 1 1").size());

    // Only the own entry of a request switches; the answer tells the class.
    FromTeacher("microphone_request", R"({"opType2":"close","opParam2":[{"uID":200}]})");
    EXPECT_TRUE(m_data->FindUser(kOwn)->IsMicrophoneOpen());
    FromTeacher("microphone_request", R"({"opType2":"close","opParam2":[{"uID":200},{"uID":100}]})");
    EXPECT_FALSE(m_data->FindUser(kOwn)->IsMicrophoneOpen());
    EXPECT_EQ((std::vector<std::string>{"microphone_response close"}), SentExactly(1));
}

TEST_F(StudentActionsTest, BadInputEndsInThePartsResultWithoutACrash) {
    Loglane::CCaptureSink sink;
    const char* words[] = {"ppt",
                           "whiteBoard",
                           "coding",
                           "shareTeacher",
                           "shareStudent",
                           "shareStudentAll",
                           "studentShow",
                           "microphone_request",
                           "brush_request",
                           "microphone_response",
                           "brush_response",
                           "camera",
                           "exit",
                           "practice",
                           "shareApp",
                           "class_excitation",
                           "enlargeVideo",
                           "typeone_uploadlog",
                           "gift",
                           "medal"};
    const char* params[] = {
        R"({})",
        R"({"opType2":7,"opParam2":{"x":1},"uID":"100","recvID":[],"type":"2","width":"1","height":null,
            "practiceID":"9"})",
        R"({"opType2":"open","opParam2":[1,"a",{"uID":{}}],"uID":1e20,"recvID":-1,"type":-5,"width":-1,
            "height":99999999999})",
    };
    for (const char* word : words) {
        for (const char* param : params) {
            FromTeacher(word, param);
        }
    }
    // A practice id as text reads 0, never above the held one.
    EXPECT_EQ(0, m_data->GetPracticeId());
    // A "recvID" of another type reads 0 too: the whole class closes.
    EXPECT_EQ(4, SControlCenter::GetInstance()->GetCloseReason());
    MSG msg;
    while (PeekMessageW(&msg, m_wnd->GetHwnd(), WM_CLOSE, WM_CLOSE, PM_REMOVE)) {
    }

    // A long request list that names the own uid last.
    std::string list = "[";
    for (int i = 0; i < 10000; ++i) {
        list += "{\"uID\":" + std::to_string(1000 + i) + "},";
    }
    list += "{\"uID\":100}]";
    FromTeacher("brush_request", R"({"opType2":"open","opParam2":)" + list + "}");
    EXPECT_EQ(1, m_data->FindUser(kOwn)->GetBrushState());

    // A request for the own uid before the own user is known: a log line.
    m_data->SetUid(555);
    FromTeacher("microphone_request", R"({"opType2":"open","opParam2":[{"uID":555}]})");
    EXPECT_TRUE(sink.Contains("before the own user is known"));
}

TEST_F(StudentActionsTest, TheTeachersApplicationShareOffersThePopOutAndTheLogUploadCarriesTheName) {
    FromTeacher("shareApp", R"({"opType2":"open","width":800,"height":600})");
    CAgoraUser* teacher = m_data->FindUser(kTeacher);
    EXPECT_EQ(1, teacher->IsSharingApp());
    int width = 0;
    int height = 0;
    teacher->GetVideoSize(width, height);
    EXPECT_EQ(800, width);
    EXPECT_EQ(600, height);
    EXPECT_EQ(1u, Starting(m_wnd->Lines(), "guide 1 2").size());
    EXPECT_EQ(1, m_role->GetPopupViewState(teacher, 0));
    FromTeacher("shareApp", R"({"opType2":"close","width":0,"height":0})");
    EXPECT_EQ(0, teacher->IsSharingApp());

    Loglane::CCaptureSink sink;
    CLogUpLoadLauncher::GetInstance()->SetUserName(L"");
    FromTeacher("typeone_uploadlog", R"({"opType2":"other","opParam2":"{\"MsgType\":0}"})");
    EXPECT_TRUE(CLogUpLoadLauncher::GetInstance()->GetUserName().empty());
    FromTeacher("typeone_uploadlog", R"({"opType2":"typetwo_uploadlog","opParam2":"{not json"})");
    FromTeacher(
        "typeone_uploadlog",
        R"({"opType2":"typetwo_uploadlog","opParam2":"{\"MsgType\":\"0\",\"TeacherKey\":\"T-KEY\"}"})");
    EXPECT_EQ(std::wstring(L"user100"), CLogUpLoadLauncher::GetInstance()->GetUserName());
    EXPECT_TRUE(sink.Contains("CLogUpLoadLauncher::StartLogUpLoad"));
}

TEST_F(StudentActionsTest, TipLineAndTileQueries) {
    struct TipCase {
        int displayType;
        int shown;
        int sharing;
        const char* expected;
    };
    const TipCase tips[] = {
        {0, 0, 0, "tip 1 @string/liveTip_sharePPT| 1"},
        {1, 0, 0, "tip 1 @string/liveTip_shareWhiteBoard| 1"},
        {2, kOther, 0, "tip 0 @string/liveTip_myCodePage| 1"},
        {2, kOwn, 0, "tip 1 @string/liveTip_shareMyCodePage| 1"},
        {-1, 0, 1, "tip 1 @string/liveTip_share|user1 0"},
        {-1, kOther, 0, "tip 1 @string/liveTip_share|user200 0"},
        {-1, 999, 0, "tip 1 @string/liveTip_share|@string/liveTip_student 0"},
    };
    for (const TipCase& c : tips) {
        m_role->SetDisplayType(c.displayType);
        m_role->SetShownStudentUid(c.shown);
        m_role->SetSharingScreen(c.sharing);
        m_wnd->Clear();
        m_role->UpdateLiveTip();
        EXPECT_EQ((std::vector<std::string>{c.expected}), Starting(m_wnd->Lines(), "tip ")) << c.expected;
    }
    m_role->SetShownStudentUid(0);

    CAgoraUser* teacher = m_data->FindUser(kTeacher);
    CAgoraUser* self = m_data->FindUser(kOwn);
    CAgoraUser* other = m_data->FindUser(kOther);
    LiveStatusInfo status;
    m_role->GetUserLiveStatus(nullptr, 0, 1, &status);
    EXPECT_EQ(2, status.kind);
    EXPECT_EQ(L"@string/liveStatus_waitTeacher", status.text);
    m_role->GetUserLiveStatus(nullptr, 0, 2, &status);
    EXPECT_EQ(0, status.kind);
    other->SetSharing(true);
    m_role->GetUserLiveStatus(other, 0, 2, &status);
    EXPECT_EQ(3, status.kind);
    EXPECT_EQ(L"@string/liveStatus_seeCode", status.text);
    EXPECT_EQ(0, m_role->QueryVideoVisible(other, 0));
    EXPECT_EQ(1, m_role->QueryVideoVisible(other, 1));
    m_role->SetShownStudentUid(kOther);
    m_role->GetUserLiveStatus(other, 0, 2, &status);
    EXPECT_EQ(4, status.kind);
    EXPECT_EQ(L"@string/liveStatus_sharing", status.text);
    teacher->SetSharing(true);
    m_role->SetEnlargedUid(kTeacher);
    m_role->GetUserLiveStatus(teacher, 2, 1, &status);
    EXPECT_EQ(L"@string/liveStatus_sharing_teacher", status.text);
    self->SetCameraOpen(false);
    m_role->GetUserLiveStatus(self, 0, 2, &status);
    EXPECT_EQ(L"@string/liveStatus_youCloseCamera", status.text);
    teacher->SetCameraOpen(false);
    m_role->GetUserLiveStatus(teacher, 0, 1, &status);
    EXPECT_EQ(L"@string/liveStatus_teacherCloseCamera", status.text);
    EXPECT_EQ(1, m_role->IsSelf(self, 0));
    EXPECT_EQ(0, m_role->IsSelf(other, 0));
    self->SetBrushState(1);
    m_role->SetDisplayType(1);
    EXPECT_EQ(2, m_role->GetPenState(self, 0));
    EXPECT_EQ(0, m_role->GetPenState(self, 1));
}

TEST_F(StudentActionsTest, AShareArrivingWhileTheRoleLogicsBoxIsOpenIsDropped) {
    SOUI::SApplication app(nullptr, nullptr, L"SOUIHOST");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(
        "<SOUI width=\"300\" height=\"150\"><root>"
        "<text name=\"msgtitle\" pos=\"0,0,-0,20\"/><text name=\"msgtext\" pos=\"0,20,-0,80\"/>"
        "<button name=\"button1st\" pos=\"0,-30,@60,-0\"/><button name=\"button2nd\" pos=\"[10,{0,@60,-0\"/>"
        "<button name=\"button3rd\" pos=\"[10,{0,@60,-0\"/></root></SOUI>"));
    ASSERT_TRUE(SOUI::SetMsgTemplate(doc.child("SOUI")));
    Loglane::CCaptureSink sink;
    // The message comes through the box's own loop.
    m_wnd->Post([this] { FromTeacher("shareTeacher", R"({"opType2":"open"})"); });
    bool clicked = false;
    m_wnd->Post([&] {
        SOUI::SHostWnd* box = SOUI::SHostWnd::FromHwnd(FindWindowW(L"SOUIHOST", nullptr));
        ASSERT_NE(nullptr, box);
        clicked = SOUI::SUiDriver::Click(box, L"button1st") != FALSE;
    });
    EXPECT_EQ(IDOK, m_role->ShowMessageBox(L"Tip?", L"Tip", 1));
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(sink.Contains("DealMsg(msgId = NULL)"));
    EXPECT_EQ(0, m_role->IsSharingScreen());
    EXPECT_TRUE(m_role->GetActiveCmds().empty());
    EXPECT_TRUE(Starting(m_wnd->Lines(), "binder 2").empty());
    // Once the box is gone the same text is followed.
    FromTeacher("shareTeacher", R"({"opType2":"open"})");
    EXPECT_EQ(1, m_role->IsSharingScreen());
}

// ---- the assistant ----

class AssistantActionsTest : public RoleActionsFixture {
protected:
    void SetUp() override {
        SetUpLesson(2);
        AddUser(kTeacher, 1, 2);
        AddUser(kOwn, 0, 2);
        AddUser(kOther, 0, 2);
        m_role->RebuildUserLists();
    }
};

TEST_F(AssistantActionsTest, FollowsPagesDrawingsAndPensOnly) {
    auto from = [this](const std::string& word, const std::string& param) {
        m_role->OnReceiveMsg(Msg(word, param).c_str(), kTeacher);
    };
    from("ppt", R"({"opType2":"goPage","opParam2":"{\"p\":2}"})");
    from("ppt", R"({"opType2":"open"})");
    from("whiteBoard", R"({"opType2":"draw","opParam2":"d"})");
    from("shareStudent", R"({"opType2":"open","uID":200,"type":1})");
    from("studentShow", R"({"opType2":"open","uID":200})");
    from("gift", R"({"opType2":"give","fromID":200,"recvID":1,"opJsonParam2":{"giftID":3}})");
    from("brush_response", R"({"opType2":"open"})");
    from("brush_response", R"({"uID":200})");
    EXPECT_EQ((std::vector<std::string>{"controlPage {\"p\":2}", "paint d"}), m_wnd->Lines());
    from("brush_response", R"({"opType2":"open","uID":200})");
    EXPECT_EQ(1, m_data->FindUser(kOther)->GetBrushState());
    EXPECT_TRUE(m_role->GetActiveCmds().empty());
}

// ---- the teacher ----

class TeacherActionsTest : public RoleActionsFixture {
protected:
    void SetUp() override {
        SetUpLesson(1);
        AddUser(kOwn, 1, 2);
        AddUser(kOther, 0, 2);
        m_role->RebuildUserLists();
        CaptureTexts();
        m_teacher = dynamic_cast<CUILogic_Teacher*>(m_role);
        ASSERT_NE(nullptr, m_teacher);
    }
    CUILogic_Teacher* m_teacher = nullptr;
};

TEST_F(TeacherActionsTest, TheOwnEntryClosesTheDevicesAndOpensTheSlides) {
    CAgoraUser* self = m_data->FindUser(kOwn);
    self->SetCameraOpen(true);
    self->SetMicrophoneOpen(true);
    m_role->_UserEnter(kOwn);
    EXPECT_EQ((std::vector<std::string>{"camera close", "microphone_response close", "ppt open"}),
              SentExactly(3));
    EXPECT_TRUE(self->IsEnterHandled());
}

TEST_F(TeacherActionsTest, AStudentIsSynchronisedOnceUntilHisRecordIsReset) {
    m_data->SetPracticeContent(L"print(1)");
    m_data->SetPracticeId(4);
    m_role->_UserEnter(kOther);
    EXPECT_EQ((std::vector<std::string>{"practice update", "brush_request close",
                                        "class_excitation excitationmsg"}),
              SentExactly(3));
    cJSON* practice = cJSON_Parse(m_texts[0].c_str());
    cJSON* param = cJSON_GetObjectItem(practice, "opParam1");
    EXPECT_EQ(4, cJSON_GetObjectItem(param, "practiceID")->valueint);
    EXPECT_EQ(kOther, cJSON_GetObjectItem(param, "recvID")->valueint);
    EXPECT_STREQ("print(1)", cJSON_GetStringValue(cJSON_GetObjectItem(param, "opParam2")));
    cJSON_Delete(practice);

    m_role->SetSharingApp(1);
    m_role->_UserEnter(kOther);
    std::vector<std::string> sent = SentExactly(4 + 2);
    EXPECT_EQ((std::vector<std::string>{"shareApp open", "class_excitation excitationmsg"}),
              std::vector<std::string>(sent.begin() + 4, sent.end()));

    // A leave resets the record: the next entry synchronises again.
    m_role->SetSharingApp(0);
    m_role->OnUserLeave(kOther);
    m_role->_UserEnter(kOther);
    sent = SentExactly(7 + 3);
    EXPECT_EQ((std::vector<std::string>{"practice update", "brush_request close",
                                        "class_excitation excitationmsg"}),
              std::vector<std::string>(sent.begin() + 7, sent.end()));
}

TEST_F(TeacherActionsTest, SlidesWhiteboardScreenShareAndShareOff) {
    Loglane::CCaptureSink sink;
    m_role->OnMutexCommand(UICMD_SHOW_PPT, 1, 0);
    m_role->OnMutexCommand(UICMD_SHOW_WHITEBOARD, 1, 0);
    m_role->OnMutexCommand(UICMD_SHARE_TEACHER, 1, 0);
    EXPECT_EQ(1, m_role->IsSharingScreen());
    EXPECT_TRUE(m_data->FindUser(kOwn)->IsSharing());
    m_role->OnMutexCommand(UICMD_SHARE_TEACHER, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"ppt open", "whiteBoard open", "shareTeacher open",
                                        "shareTeacher close", "whiteBoard open"}),
              SentExactly(5));
    EXPECT_TRUE(sink.Contains("_ExcuteCmd(id[4],deep[0]):ret[1]"));
    EXPECT_EQ(0, m_role->IsSharingScreen());
}

TEST_F(TeacherActionsTest, DecliningToEndTheScreenShareKeepsItAndSendsNothing) {
    m_role->OnMutexCommand(UICMD_SHARE_TEACHER, 1, 0);
    ASSERT_EQ((std::vector<std::string>{"shareTeacher open"}), SentExactly(1));
    int boxes = 0;
    SOUI::SetMessageBoxScript([&](HWND, const SOUI::SStringW& text, const SOUI::SStringW&, UINT) {
        ++boxes;
        EXPECT_EQ(L"@string/msgbox_closeShareTeacher", text);
        return IDCANCEL;
    });
    m_role->OnNormalCommand(10, 1, reinterpret_cast<intptr_t>(m_wnd->GetHwnd()));
    SOUI::SetMessageBoxScript(nullptr);
    EXPECT_EQ(1, boxes);
    EXPECT_EQ(1, m_role->IsSharingScreen());
    EXPECT_EQ(0, m_role->IsSharingApp());
    // Nothing since the first marker.
    EXPECT_EQ((std::vector<std::string>{"shareTeacher open", "userState -"}), SentExactly(2));
}

TEST_F(TeacherActionsTest, AStudentLeavingAndReturningDuringAShareGetsItAgain) {
    m_role->OnMutexCommand(UICMD_SHARE_TEACHER, 1, 0);
    ASSERT_EQ((std::vector<std::string>{"shareTeacher open"}), SentExactly(1));
    m_role->OnUserLeave(kOther);
    m_role->OnUserReEnter(kOther);
    m_role->_UserEnter(kOther);
    std::vector<std::string> sent = AllUntilMark();
    // The share was parked and applied again around the changes.
    EXPECT_GE(std::count(sent.begin() + 2, sent.end(), "shareTeacher open"), 1) << sent.size();
    EXPECT_EQ(0, std::count(sent.begin() + 2, sent.end(), "shareTeacher close"));
    EXPECT_TRUE(m_data->FindUser(kOwn)->IsSharing());
    EXPECT_EQ(1, m_role->IsSharingScreen());
}

TEST_F(TeacherActionsTest, ClassWideSwitchesAndOtherUsersDevices) {
    m_role->OnNormalCommand(0, 0, 0);
    EXPECT_EQ(0, m_role->IsMicAllOn());
    m_role->OnNormalCommand(1, 0, 0);
    EXPECT_EQ(1, m_role->IsPenAllOn());
    CAgoraUser* other = m_data->FindUser(kOther);
    m_role->OnNormalCommand(4, reinterpret_cast<intptr_t>(other), 1);  // argument ignored: opposite of now
    m_role->OnNormalCommand(5, reinterpret_cast<intptr_t>(other), 0);  // nobody else's camera
    EXPECT_EQ((std::vector<std::string>{"microphone_request close", "brush_request open",
                                        "microphone_request close"}),
              SentExactly(3));
    EXPECT_TRUE(other->IsCameraOpen());
}

TEST_F(TeacherActionsTest, ReceivedWordsAndEchoesNeverReachTheRewardsHandlerUnasked) {
    auto from = [this](int sender, const std::string& word, const std::string& param) {
        m_role->OnReceiveMsg(Msg(word, param).c_str(), sender);
    };
    from(kOther, "ppt", R"({"opType2":"open"})");
    from(kOther, "excitation_echopacket",
         R"({"opType2":"excitationmsg_echopacket","opParam2":"x","recvID":100,"fromID":200})");
    from(kOther, "brush_response", R"({"opType2":"open","uID":200})");
    EXPECT_TRUE(m_role->GetActiveCmds().empty());
    EXPECT_EQ(1, m_data->FindUser(kOther)->GetBrushState());
    EXPECT_TRUE(Starting(m_wnd->Lines(), "post").empty());
}

TEST_F(TeacherActionsTest, TheRecorderGetsTheLessonNameAsOneSaveName) {
    // The recorder is looked for by name on the whole machine: a name of
    // this process's own, so that one another test runs is not found.
    struct COwnRecorderName {
        COwnRecorderName() {
            KesWin32::SetFileNameForTesting(L"obs32.exe",
                                            L"obs32-actions-" + std::to_wstring(GetCurrentProcessId()));
        }
        ~COwnRecorderName() { KesWin32::SetFileNameForTesting(L"obs32.exe", L""); }
    } ownName;
    Loglane::CCaptureSink sink;
    m_data->SetLessonName(L"A \"quoted\" lesson --x");
    m_role->OnNormalCommand(2, 1, 0);
    std::string line;
    for (const std::string& l : sink.Lines()) {
        if (l.find("CRecordHelper::CallObsProcess:") != std::string::npos ||
            l.find("CRecordHelper::RestartWitnRecording:") != std::string::npos) {
            line = l;
        }
    }
    ASSERT_FALSE(line.empty());
    // One quoted save name: two quotes, and the option inside it.
    EXPECT_EQ(2, std::count(line.begin(), line.end(), '"')) << line;
    EXPECT_LT(line.find("--savepath \""), line.find("--x")) << line;
    EXPECT_TRUE(HasLine(Starting(m_wnd->Lines(), "send 3 1"), "send 3 1 0"));
}

TEST_F(TeacherActionsTest, TipLineAndQueries) {
    struct TipCase {
        int displayType;
        int enlarged;
        int shown;
        int sharing;
        const char* expected;
    };
    const TipCase tips[] = {
        {0, 0, 0, 0, "tip 1 @string/liveTip_sharePPT| 7"},
        {2, 0, 0, 1, "tip 1 @string/liveTip_shareYourCodePage| 7"},
        {2, 0, 0, 0, "tip 0 @string/liveTip_myCodePage| 7"},
        {-1, kOther, kOther, 0, "tip 1 @string/liveTip_share|user200 6"},
        {-1, 0, kOther, 0, "tip 1 |user200 6"},
        {-1, 0, 0, 0, "tip 0 @string/liveTip_allCodePage| 6"},
    };
    for (const TipCase& c : tips) {
        m_role->SetDisplayType(c.displayType);
        m_role->SetEnlargedUid(c.enlarged);
        m_role->SetShownStudentUid(c.shown);
        m_role->SetSharingScreen(c.sharing);
        m_wnd->Clear();
        m_role->UpdateLiveTip();
        EXPECT_EQ((std::vector<std::string>{c.expected}), Starting(m_wnd->Lines(), "tip ")) << c.expected;
    }
    m_role->SetEnlargedUid(0);
    m_role->SetShownStudentUid(0);
    CAgoraUser* other = m_data->FindUser(kOther);
    CAgoraUser* self = m_data->FindUser(kOwn);
    EXPECT_EQ(1, m_role->GetMicAllState());
    EXPECT_EQ(1, m_role->GetControlBarState(self, 1));
    EXPECT_EQ(0, m_role->GetEnlargeState(other, 1));  // one student only
    EXPECT_TRUE(m_role->CanShowMedal(other, 0));
    EXPECT_FALSE(m_role->CanShowMedal(self, 0));
    LiveStatusInfo status;
    other->SetSharing(true);
    m_role->GetUserLiveStatus(other, 0, 2, &status);
    EXPECT_EQ(1, status.kind);
    EXPECT_EQ(1, status.flag);
    m_role->GetUserLiveStatus(other, 1, 2, &status);
    EXPECT_EQ(3, status.kind);
    EXPECT_EQ(L"@string/liveStatus_seeLeft", status.text);
    // Enlarging another user while a student is shown does nothing.
    m_role->SetShownStudentUid(kOther);
    m_wnd->Clear();
    m_role->OnNormalCommand(6, kOwn, 0);
    EXPECT_TRUE(Starting(m_wnd->Lines(), "binder 2").empty());
}

}  // namespace
