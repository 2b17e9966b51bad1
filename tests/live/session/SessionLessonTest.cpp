// The lesson session against a loopback lesson service: the enter-lesson
// answer, starting signalling, the class start, leaving with the quit
// request, and the per-lesson "temp.dat".
#include <cJSON.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CAppPaths.h"
#include "CDataCenter.h"
#include "CLoginLogic.h"
#include "CSignalMsgMgr.h"
#include "CUILogic.h"
#include "CUserTempData.h"
#include "CWebRequestUtil.h"
#include "CZegoConfig.h"
#include "RestTestSupport.h"
#include "SControlCenter.h"
#include "SignalTestSupport.h"

namespace {

using Handler = void (CWebRequestUtil::*)(int, const char*, const char*, const char*, int);

class SessionLessonTest : public resttest::RestFixture {
protected:
    void SetUp() override {
        RestFixture::SetUp();
        m_tempLock.reset(new resttest::CTempDataLock());
        m_util = SControlCenter::GetInstance()->GetWebResponseDispatcher();
        m_data = SControlCenter::GetInstance()->GetDataCenter();
        m_logic = SControlCenter::GetInstance()->GetLoginLogic();
        CZegoConfig::GetInstance()->Set(CZegoRoomInfo());
    }
    void EnterAnswer(const std::string& text, int status = 3) {
        m_util->OnGetLiveToken(status, "host", "/AG/getTokenV3", text.c_str(), 0);
    }
    // The scripted channel of each type records its calls in m_calls.
    void UseScriptedChannels() {
        for (int type : {0, 1, 2}) {
            m_logic->GetSignalMsgMgr()->RegisterFactory(std::make_shared<CScriptedFactory>(type, &m_calls));
        }
    }

    CWebRequestUtil* m_util = nullptr;
    CDataCenter* m_data = nullptr;
    CLoginLogic* m_logic = nullptr;
    CLines m_calls;
    std::unique_ptr<resttest::CTempDataLock> m_tempLock;
};

const char kLesson[] =
    "{\"state\":\"1\",\"data\":{\"rtc\":{\"type\":2},"
    "\"signals\":[{\"type\":0,\"appId\":\"sig\",\"token\":\"t0\",\"roomId\":\"r0\"},{\"type\":1,\"appId\":"
    "\"nim\"}],"
    "\"intoLessonurl\":\"http://pages/zp\",\"ppturl\":\"http://ppt\",\"whiteboardurl\":\"http://wb\","
    "\"lessonHourType\":\"ht\",\"pkClass\":\"pc\",\"pkStudents\":\"ps\",\"pkLessonHour\":\"lh\"}}";

TEST_F(SessionLessonTest, EnterLessonAnswerFillsTheDataCentreAndAppendsChannels) {
    EnterAnswer(kLesson);
    EXPECT_EQ(2, m_data->GetMediaEngineType());
    std::vector<SignalInfo> signals = m_data->GetSignalInfoList();
    ASSERT_EQ(2u, signals.size());
    EXPECT_EQ(L"sig", signals[0].appId);
    EXPECT_EQ("t0", signals[0].token);
    EXPECT_EQ("r0", signals[0].roomId);
    EXPECT_EQ(1, signals[1].type);
    EXPECT_EQ("", signals[1].token);
    const auto& pages = m_data->GetPluginPageInfoMgr()->GetPageList();
    ASSERT_EQ(1u, pages.size());
    EXPECT_EQ(L"ZP", pages.front()->name);
    EXPECT_EQ(L"http://pages/zp", pages.front()->url);
    EXPECT_STREQ(L"http://ppt", m_data->GetPptUrl());
    EXPECT_STREQ(L"http://wb", m_data->GetWhiteboardUrl());
    EXPECT_STREQ(L"ht", m_data->GetLessonHourType());
    EXPECT_STREQ(L"pc", m_data->GetClassKey());
    EXPECT_STREQ(L"ps", m_data->GetStudentKeys());
    EXPECT_STREQ(L"lh", m_data->GetLessonHourKey());
    // Own uid 0: signalling does not start, and no failure is posted.
    EXPECT_FALSE(m_logic->IsSignalInited());
    // A second answer appends its channels.
    EnterAnswer(kLesson);
    EXPECT_EQ(4u, m_data->GetSignalInfoList().size());
    EXPECT_EQ(0u, CZegoConfig::GetInstance()->GetAppId());
}

TEST_F(SessionLessonTest, EnterLessonPagesAndZegoRoom) {
    EnterAnswer(
        "{\"state\":1,\"data\":{\"rtc\":{\"type\":1,\"appId\":\"77\",\"appSign\":\"as\",\"roomId\":\"ri\","
        "\"roomName\":\"rn\",\"largeStream\":\"l\",\"smallStream\":\"s\"},\"uid\":\"u9\",\"intoLessonurl\":"
        "\"x\","
        "\"intoLessonurls\":[{\"appName\":\"\",\"isDefault\":1,\"name\":\"A\",\"pCode\":3,\"showType\":0,"
        "\"url\":\"http://a\",\"outSiteUrl\":\"\",\"webId\":0},{\"name\":\"incomplete\"},7]}}");
    EXPECT_EQ(1, m_data->GetMediaEngineType());
    CZegoRoomInfo zego;
    CZegoConfig::GetInstance()->CopyTo(zego);
    EXPECT_EQ(1, zego.nRole);
    EXPECT_EQ(77u, zego.nAppId);
    EXPECT_EQ("as", zego.strAppSign);
    EXPECT_EQ("u9", zego.strUserId);
    EXPECT_EQ("u9", zego.strUserName);
    EXPECT_EQ("ri", zego.strRoomId);
    EXPECT_EQ("rn", zego.strRoomName);
    EXPECT_EQ("l", zego.strLargeStream);
    EXPECT_EQ("s", zego.strSmallStream);
    // Only the array's complete entry; the single URL is not used.
    const auto& pages = m_data->GetPluginPageInfoMgr()->GetPageList();
    ASSERT_EQ(1u, pages.size());
    EXPECT_EQ(L"A", pages.front()->name);
    EXPECT_EQ(3, pages.front()->pCode);
    // A numeric uid gives empty ZEGO user texts; no page without either URL.
    EnterAnswer("{\"state\":1,\"data\":{\"rtc\":{\"type\":1},\"uid\":5}}");
    CZegoConfig::GetInstance()->CopyTo(zego);
    EXPECT_EQ("", zego.strUserId);
    EXPECT_EQ(1u, m_data->GetPluginPageInfoMgr()->GetPageList().size());
}

TEST_F(SessionLessonTest, FailedEnterLessonAnswersPostTheirCode) {
    struct Case {
        const char* text;
        int status;
        const char* line;  // nullptr: nothing is posted
    } cases[] = {
        {"{\"message\":\"no state\"}", 3, "1033 0 no state"},
        {"{\"state\":7}", 3, "1033 7 "},
        {"{\"state\":\"2x\",\"message\":\"m\"}", 3, "1033 2 m"},
        {"{\"state\":1}", 4, "1033 101 "},
        {"not json", 3, "1033 101 "},
        {"[1,2,3]", 3, "1033 101 "},
        {nullptr, 3, "1033 101 "},
        {"{\"state\":7}", 5, nullptr},
    };
    int posted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "<none>");
        m_util->OnGetLiveToken(c.status, "host", "/AG/getTokenV3", c.text, 0);
        if (c.line != nullptr) {
            ++posted;
            EXPECT_TRUE(m_window->WaitFor(c.line));
        }
    }
    // A success after them stores and posts nothing more.
    EnterAnswer(
        "{\"state\":1,\"data\":{\"rtc\":{\"type\":2},\"signals\":{\"type\":0},\"intoLessonurls\":5}}");
    m_util->OnGetLiveToken(3, "host", "/AG/getTokenV3", "{\"state\":9}", 0);
    ASSERT_TRUE(m_window->WaitFor("1033 9 "));
    int failures = 0;
    for (const std::string& line : m_window->Lines()) {
        failures += line.rfind("1033 ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(posted + 1, failures);
    EXPECT_TRUE(m_data->GetSignalInfoList().empty());
    EXPECT_TRUE(m_data->GetPluginPageInfoMgr()->GetPageList().empty());
}

TEST_F(SessionLessonTest, HugeSignalListIsReadWhole) {
    std::string text = "{\"state\":1,\"data\":{\"rtc\":{\"type\":2},\"signals\":[";
    for (int i = 0; i < 20000; ++i) {
        text += (i > 0 ? "," : "") + std::string("{\"type\":") + std::to_string(i % 3) + "}";
    }
    text += "]}}";
    EnterAnswer(text);
    EXPECT_EQ(20000u, m_data->GetSignalInfoList().size());
}

TEST_F(SessionLessonTest, StartSignalCreatesOnceAndLogsInAgain) {
    UseScriptedChannels();
    auto handler = std::make_shared<CRecordingHandler>();
    m_logic->SetSignalMsgEventHandler(handler);
    // No channels, then no uid: nothing starts, a later call tries again.
    m_logic->StartSignal();
    EXPECT_FALSE(m_logic->IsSignalInited());
    m_data->AddSignalInfo(SignalInfo{0, L"app", "t", "room"});
    m_logic->StartSignal();
    EXPECT_FALSE(m_logic->IsSignalInited());
    // An assistant whose uid is not the teacher's counts as a student.
    m_logic->SetIdentity(2);
    m_data->SetUid(-5);  // 4294967291 unsigned
    m_data->SetTeacherUid(77);
    m_logic->StartSignal();
    ASSERT_TRUE(m_logic->IsSignalInited());
    EXPECT_EQ(0, m_logic->GetIdentity());
    EXPECT_EQ(1, m_calls.Count("init 0"));
    EXPECT_EQ(1, m_calls.Count("login 0"));
    // Again: the identity is worked out anew; no channel is made again (the
    // manager decides which channels log in anew).
    m_data->SetTeacherUid(-5);
    m_logic->StartSignal();
    EXPECT_EQ(1, m_logic->GetIdentity());
    EXPECT_EQ(1, m_calls.Count("init 0"));
}

TEST_F(SessionLessonTest, ClassConfAndClassStartFollowTheChannel) {
    CUILogic* role = SControlCenter::GetInstance()->GetUILogic();
    ASSERT_NE(nullptr, role);
    // Before the channel is joined the class does not start.
    EXPECT_FALSE(m_logic->StartLesson());
    EXPECT_FALSE(m_logic->IsLessonStarted());
    m_logic->StartBellTimer(1000);
    EXPECT_EQ(-1, m_logic->GetBellDelay());
    // Joining asks the teacher's class settings.
    m_logic->OnChannelJoined(true, 1);
    EXPECT_TRUE(m_logic->IsChannelJoined());
    ASSERT_TRUE(m_service->WaitRequests(1));
    EXPECT_TRUE(m_logic->StartLesson());
    EXPECT_TRUE(m_logic->IsLessonStarted());
    EXPECT_TRUE(role->IsActive());
    ASSERT_TRUE(m_service->WaitRequests(2));
    std::vector<std::string> paths;
    for (const auto& request : m_service->Requests()) {
        paths.push_back(request.path);
    }
    EXPECT_EQ((std::vector<std::string>{"/teacher/owner/classConf", "/teacher/startLesson"}), paths);
    // An identity 2 session asks no class settings.
    m_logic->SetIdentity(2);
    m_logic->RequestClassConf();
    m_logic->SetIdentity(0);
    m_logic->RequestClassConf();
    ASSERT_TRUE(m_service->WaitRequests(4));
    paths.clear();
    for (const auto& request : m_service->Requests()) {
        paths.push_back(request.path);
    }
    EXPECT_EQ(4u, paths.size());
    EXPECT_EQ("/teacher/startLesson", paths[1]);
}

TEST_F(SessionLessonTest, LeaveSendsTheQuitRequestBeforeThePoolGoes) {
    m_data->SetLessonID(L"L-1");
    m_logic->Leave();
    // Leave waited for the answer: the request is there although the pool
    // is destroyed right after.
    SControlCenter::Destroy();
    EXPECT_EQ(1, m_service->Hits("/AG/quitClassRoom"));
}

// ---- per-lesson data ----

std::wstring TempFile() {
    return CAppPaths::GetInstance().GetTempDataFile();
}

void WriteTemp(int id, const wchar_t* lesson, const wchar_t* time, const wchar_t* content) {
    CUserTempData temp;
    temp.LoadFile(TempFile());
    *temp.GetPracticeInfo() = CUserTempData::PracticeInfo{id, lesson, time, content};
    temp.SaveFile();
}

CUserTempData::PracticeInfo ReadTemp() {
    CUserTempData temp;
    temp.LoadFile(TempFile());
    return *temp.GetPracticeInfo();
}

TEST_F(SessionLessonTest, TeacherFindsThePracticeOfTheSameLessonOnly) {
    struct Case {
        int identity;
        const wchar_t* lesson;
        bool restored;
    } cases[] = {
        {1, L"L-1", true}, {1, L"L-2", false}, {0, L"L-1", false}, {2, L"L-1", false}, {1, L"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.identity));
        WriteTemp(0, L"L-1", L"t", L"c");
        m_data->SetLessonID(c.lesson);
        m_data->SetPracticeId(9);
        m_data->SetPracticeTime(L"");
        m_data->SetPracticeContent(L"");
        m_logic->SetIdentity(c.identity);
        m_logic->LoadTempData();
        EXPECT_EQ(c.restored ? 0 : 9, m_data->GetPracticeId());
        EXPECT_STREQ(c.restored ? L"t" : L"", m_data->GetPracticeTime());
        EXPECT_STREQ(c.restored ? L"c" : L"", m_data->GetPracticeContent());
        // Leaving: the teacher stores the current lesson's practice, the
        // others write the record back unchanged.
        m_data->SetPracticeContent(L"new");
        m_logic->SaveTempData();
        CUserTempData::PracticeInfo saved = ReadTemp();
        if (c.identity == 1) {
            EXPECT_EQ(c.lesson, saved.lessonID);
            EXPECT_EQ(L"new", saved.pContent);
        } else {
            EXPECT_EQ(L"L-1", saved.lessonID);
            EXPECT_EQ(L"c", saved.pContent);
        }
    }
}

TEST_F(SessionLessonTest, GarbageTempFileLeavesTheRecordEmpty) {
    const std::vector<std::string> files = {std::string("\x01\x02garbage", 9), std::string(),
                                            std::string(4096, '\xff')};
    for (const std::string& bytes : files) {
        std::filesystem::create_directories(std::filesystem::path(TempFile()).parent_path());
        std::ofstream(std::filesystem::path(TempFile()), std::ios::binary | std::ios::trunc) << bytes;
        CUserTempData temp;
        temp.LoadFile(TempFile());
        EXPECT_EQ(0, temp.GetPracticeInfo()->pId);
        EXPECT_EQ(L"", temp.GetPracticeInfo()->lessonID);
    }
}

// The record's reading rules, on the plain text.
class CReadableTempData : public CUserTempData {
public:
    bool Parse(const char* text) { return _ParseUserData(text); }
};

TEST(UserTempData, MembersOfTheWrongTypeReadEmptyAndMissingOnesStay) {
    CReadableTempData temp;
    *temp.GetPracticeInfo() = CUserTempData::PracticeInfo{4, L"L", L"t", L"c"};
    EXPECT_TRUE(temp.Parse("{\"practice\":{\"pId\":3,\"lessonID\":5,\"pContent\":\"\u00e9\"}}"));
    EXPECT_EQ(3, temp.GetPracticeInfo()->pId);
    EXPECT_EQ(L"", temp.GetPracticeInfo()->lessonID);
    EXPECT_EQ(L"t", temp.GetPracticeInfo()->pTime);
    EXPECT_EQ(L"\u00e9", temp.GetPracticeInfo()->pContent);
    EXPECT_FALSE(temp.Parse("{\"practice\":[]}"));
    EXPECT_FALSE(temp.Parse("[1"));
    EXPECT_EQ(3, temp.GetPracticeInfo()->pId);
}

}  // namespace
