#include <cstdio>
#include <list>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CDataCenter.h"
#include "CLaunchParams.h"
#include "CDeviceCheckData.h"
#include "CLessonService.h"
#include "CLogUpLoadLauncher.h"
#include "CLoginLogic.h"
#include "CPluginManagerEx.h"
#include "PluginHeader.h"
#include "CTempFolder.h"
#include "CUILogic.h"
#include "CWebRequest.h"
#include "KesClock.h"
#include "LessonServiceJson.h"
#include "RestClientFixture.h"
#include "SControlCenter.h"
#include "StringHelper.h"

namespace resttest {
namespace {

using kestest::Md5Hex;

// The main client against the lesson service itself: every route checks
// what it is sent and answers 400 to anything else.
class LessonServiceClientTest : public RestClientTest {
protected:
    // The service's run options.
    virtual void Configure(kestest::LessonServiceOptions& options) {
        options.speechConfig = R"({"code":0,"data":{"CurrentConfing":"speech-1"}})";
        options.faceConfig = R"({"code":"0","data":{"AliConfigdata":"face-1"}})";
        options.clientVersionOffer = "2.2.0.0";
    }

    void RegisterRoutes(httplib::Server& server) override {
        kestest::LessonServiceOptions options;
        Configure(options);
        m_service.reset(new kestest::CLessonService(options, [this](const std::string& line) {
            std::lock_guard<std::mutex> guard(m_linesLock);
            m_lines.push_back(line);
        }));
        m_service->Register(server);
    }

    const kestest::LessonParticipant& Who(const std::string& role) {
        for (const kestest::LessonParticipant& who : m_service->Participants()) {
            if (who.role == role) {
                return who;
            }
        }
        throw std::runtime_error("no " + role);
    }

    // Runs `request` and pumps until `message` arrived; its wParam.
    WPARAM Await(UINT message, const std::function<void()>& request) {
        m_window->Clear();
        request();
        EXPECT_TRUE(m_window->PumpUntil([&] { return m_window->Count(message) > 0; })) << message;
        for (const SeenMessage& seen : m_window->Messages()) {
            if (seen.message == message) {
                return seen.wParam;
            }
        }
        return 0;
    }

    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> guard(m_linesLock);
        return m_lines;
    }

    std::unique_ptr<kestest::CLessonService> m_service;
    std::mutex m_linesLock;
    std::vector<std::string> m_lines;
};

TEST_F(LessonServiceClientTest, StudentAndTeacherRoadsThroughTheService) {
    SControlCenter* center = SControlCenter::GetInstance();
    CWebRequest* web = center->GetWebRequest();
    CDataCenter* data = center->GetDataCenter();
    CLogUpLoadLauncher* launcher = CLogUpLoadLauncher::GetInstance();
    const kestest::LessonParticipant& student = Who("student1");

    // Password login: the secret, then the signed login.
    Await(1027, [&] { web->RequestUserSecret(); });
    EXPECT_EQ(UnicodeToUtf8(launcher->GetUserSecret()), m_service->ClientAppSecret());
    launcher->MakeLoginSignature(student.phone, student.password);
    Await(1028, [&] { web->Request_Login(Utf8ToUnicode(student.phone).c_str()); });
    EXPECT_EQ(UnicodeToUtf8(data->GetToken()), student.token);
    EXPECT_EQ(UnicodeToUtf8(data->GetUserKeyText()), student.userKey);
    EXPECT_EQ(data->GetStepFlags(), 3);
    EXPECT_NE(data->GetHomeUrl().find(L"/pages/home.html"), std::wstring::npos);
    EXPECT_EQ(data->GetLogFilePrefixText(), L"kes_student1_");

    // With the participant's credentials: version, configurations, report,
    // completion and log-out.
    std::wstring userKey = data->GetUserKeyText();
    Await(1093, [&] { web->Request_VersionUpdate(L"student1", 0, data); });
    EXPECT_EQ(data->GetVersionCheck().count, 1);
    EXPECT_EQ(data->GetVersionCheck().version, L"2.2.0.0");
    EXPECT_EQ(Await(1203, [&] { web->Request_GetSpeechRecConfig(userKey.c_str(), 0, data); }), 1u);
    EXPECT_EQ(m_window->Messages()[0].lParam, 1);
    EXPECT_EQ(CDeviceCheckData::GetInstance()->GetSpeechConfig(),
              R"({"code":0,"data":{"CurrentConfing":"speech-1"}})");
    EXPECT_EQ(Await(1203, [&] { web->Request_GetFaceRecConfig(userKey.c_str(), 0, data); }), 2u);
    EXPECT_EQ(m_window->Messages()[0].lParam, 1);
    const std::string report = R"({"camera":1,"mic":1,"speaker":0})";
    web->Request_DeviceCheckReport(userKey.c_str(), report.c_str(), 0, data);
    web->CompleteDeviceTest(userKey.c_str(), 0, data);
    web->Logout(2, 0, data);
    web->Request_GetOssConfig(userKey.c_str(), 0, data);
    ASSERT_TRUE(m_window->PumpUntil([&] { return m_service->ClientReports().size() == 3; }));

    // A link's token login and the teacher's roads.
    const kestest::LessonParticipant& second = Who("student2");
    Await(1028, [&] {
        web->Request_TokenLogin(Utf8ToUnicode(second.token).c_str(), Utf8ToUnicode(second.secret).c_str());
    });
    EXPECT_EQ(UnicodeToUtf8(data->GetToken()), second.token);
    const kestest::LessonParticipant& teacher = Who("teacher");
    Await(1028, [&] { web->Request_TeacherValidateLogin(teacher.token.c_str()); });
    EXPECT_EQ(center->GetLoginLogic()->GetRole(), 1);
    Await(1093, [&] { web->Request_TeacherCheckVersion("2.1.0.5", teacher.token.c_str()); });
    EXPECT_EQ(data->GetVersionCheck().kind, 0);
    Await(1028, [&] {
        web->Request_TeacherLogin(Utf8ToUnicode(teacher.phone).c_str(),
                                  Utf8ToUnicode(Md5Hex(teacher.password)).c_str());
    });
    EXPECT_EQ(data->GetUserName(), Utf8ToUnicode(teacher.name));
    // The automatic login names nobody here: the service refuses it.
    EXPECT_EQ(Await(1030, [&] { web->Request_AutoLogin(0, data); }), 1002u);
    ASSERT_TRUE(WaitForAnswers(14));

    std::vector<kestest::ClientReport> reports = m_service->ClientReports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].path, "/api/c/device/deviceCheckReport");
    EXPECT_EQ(reports[0].body, report);
    EXPECT_EQ(reports[1].path, "/student/completeDeviceTest");
    EXPECT_EQ(reports[2].path, "/logout");
    for (const kestest::ClientReport& kept : reports) {
        EXPECT_EQ(kept.role, "student1");
    }
    // Every request passed the service's checks.
    int answered = 0;
    for (const std::string& line : Lines()) {
        if (line.rfind("client ", 0) == 0) {
            ++answered;
            EXPECT_EQ(line.find(" 400"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(answered, 13);
    EXPECT_EQ(UnicodeToUtf8(launcher->GetUserKey()), student.userKey);
    EXPECT_FALSE(launcher->GetLogParam().empty());
}

// The recognition configurations through the service's route, as its run
// options give them: a document the client takes is stored byte for byte and
// 1203 reports its kind done; one refused by its "code" reports it failed and
// stores nothing.
class LessonServiceConfigTest : public LessonServiceClientTest {
protected:
    void Configure(kestest::LessonServiceOptions& options) override {
        options.speechConfig = R"({"code":7,"data":{"CurrentConfing":"speech-1"}})";
        options.faceConfig = "{ \"code\" : 0 ,\"data\":{\"AliConfigdata\":\"face \u4f60\u597d \\u0041\"}}\n";
    }
};

TEST_F(LessonServiceConfigTest, DocumentsStoredAsServedOrRefusedByTheirCode) {
    SControlCenter* center = SControlCenter::GetInstance();
    CWebRequest* web = center->GetWebRequest();
    CDataCenter* data = center->GetDataCenter();
    const kestest::LessonParticipant& student = Who("student1");
    data->SetToken(Utf8ToUnicode(student.token));
    data->SetSecret(Utf8ToUnicode(student.secret));
    std::wstring userKey = Utf8ToUnicode(student.userKey);
    CDeviceCheckData* check = CDeviceCheckData::GetInstance();

    EXPECT_EQ(Await(1203, [&] { web->Request_GetFaceRecConfig(userKey.c_str(), 0, data); }), 2u);
    EXPECT_EQ(m_window->Messages()[0].lParam, 1);
    EXPECT_EQ(check->GetFaceConfig(),
              "{ \"code\" : 0 ,\"data\":{\"AliConfigdata\":\"face \u4f60\u597d \\u0041\"}}\n");
    EXPECT_EQ(Await(1203, [&] { web->Request_GetSpeechRecConfig(userKey.c_str(), 0, data); }), 1u);
    EXPECT_EQ(m_window->Messages()[0].lParam, 0);
    EXPECT_TRUE(check->GetSpeechConfig().empty());
}

// A student's login lists the packages the service serves: the compiler
// tools of the lesson's mode, needed, with the address and digest of the
// bytes the service hands out.
TEST_F(LessonServiceClientTest, LoginListsTheServedPackages) {
    // The helper of the compiler tools, of a kind the client knows.
    class CCompilerTool : public PluginHeader {
    public:
        CCompilerTool() : PluginHeader(6, 2, 7, 1) {}
        std::wstring FindInstallFolder() override { return L"/nonexistent/kes-tool/"; }
    } tool;
    // The client lets go of its list before the helper goes, whatever the
    // assertions say.
    struct EndClientFirst {
        ~EndClientFirst() {
            if (SControlCenter* center = SControlCenter::GetInstance()) {
                center->GetUILogic()->SetCurrentWndForTesting(nullptr);
                center->Exit();
                SControlCenter::Destroy();
            }
        }
    } endClientFirst;
    m_service->SetBaseUrl(m_server.Host());
    SControlCenter* center = SControlCenter::GetInstance();
    CWebRequest* web = center->GetWebRequest();
    CLogUpLoadLauncher* launcher = CLogUpLoadLauncher::GetInstance();
    const kestest::LessonParticipant& student = Who("student1");
    Await(1027, [&] { web->RequestUserSecret(); });
    launcher->MakeLoginSignature(student.phone, student.password);
    Await(1028, [&] { web->Request_Login(Utf8ToUnicode(student.phone).c_str()); });

    std::list<PluginHeader*> listed;
    center->GetPluginManager()->GetPluginList(listed);
    bool found = false;
    for (PluginHeader* plugin : listed) {
        found = found || plugin == &tool;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(tool.GetNeeded(), 1);
    CPluginServerInfo offer = tool.GetServerInfo();
    EXPECT_EQ(offer.fileType, 2);
    EXPECT_EQ(offer.version, L"1.0.0");
    std::string url = UnicodeToUtf8(offer.downloadUrl);
    const std::string prefix = "http://127.0.0.1:" + std::to_string(m_server.Port());
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    httplib::Client client("127.0.0.1", m_server.Port());
    auto package = client.Get(url.substr(prefix.size()));
    ASSERT_TRUE(package);
    EXPECT_EQ(package->status, 200);
    EXPECT_EQ(package->body.rfind("PK\x03\x04", 0), 0u);
    EXPECT_EQ(UnicodeToUtf8(offer.fileMd5), Md5Hex(package->body));
    auto missing = client.Get("/plugins/kestrin_plugin_7.zip");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

// The links the service writes carry what its routes take: a student's
// token login and the teacher's validation with the link's own values.
TEST_F(LessonServiceClientTest, LaunchLinksCarryWhatTheServiceAccepts) {
    kestest::CTempFolder folder("kes-links");
    std::string path = (folder.Path() / "links").string();
    ASSERT_TRUE(m_service->WriteLaunchLinks(path));
    std::map<std::string, std::string> links;
    std::ifstream in(path);
    for (std::string role, link; in >> role >> link;) {
        links[role] = link;
    }
    ASSERT_EQ(links.size(), m_service->Participants().size());
    SControlCenter* center = SControlCenter::GetInstance();
    CWebRequest* web = center->GetWebRequest();
    CDataCenter* data = center->GetDataCenter();

    const kestest::LessonParticipant& student = Who("student2");
    CLaunchParams studentLink;
    studentLink.ParseCommandLineText(L"Kestrin.exe " + Utf8ToUnicode(links["student2"]));
    EXPECT_EQ(studentLink.GetLinkKind(), 0);
    EXPECT_EQ(UnicodeToUtf8(studentLink.GetLessionId()), m_service->LessonId());
    EXPECT_EQ(UnicodeToUtf8(studentLink.GetLessionName()), "Loops and arrays, part 1");
    EXPECT_EQ(UnicodeToUtf8(studentLink.GetRefreshToken()), student.refreshToken);
    EXPECT_EQ(UnicodeToUtf8(studentLink.GetRefreshSecret()), student.refreshSecret);
    EXPECT_EQ(UnicodeToUtf8(studentLink.GetAppSecret()), student.appSecret);
    EXPECT_FALSE(studentLink.GetLessonStartTime().empty());
    Await(1028,
          [&] { web->Request_TokenLogin(studentLink.GetToken().c_str(), studentLink.GetSecret().c_str()); });
    EXPECT_EQ(UnicodeToUtf8(data->GetToken()), student.token);
    EXPECT_EQ(UnicodeToUtf8(data->GetUserKeyText()), student.userKey);

    CLaunchParams teacherLink;
    teacherLink.ParseCommandLineText(L"Kestrin.exe " + Utf8ToUnicode(links["teacher"]));
    EXPECT_EQ(teacherLink.GetLinkKind(), 1);
    EXPECT_TRUE(teacherLink.GetSecret().empty());
    Await(1028, [&] { web->Request_TeacherValidateLogin(UnicodeToUtf8(teacherLink.GetToken()).c_str()); });
    EXPECT_EQ(center->GetLoginLogic()->GetRole(), 1);
    for (const std::string& line : Lines()) {
        EXPECT_NE(line.find(" 200"), std::string::npos) << line;
    }
}

// The client ends while the service still holds an answer: Exit and
// Destroy return once the running transfer is given up, the request queued
// behind it is dropped, and nothing is left behind (the sanitizer build sees
// a buffer, a thread or a parser on freed data).
TEST_F(LessonServiceClientTest, ExitAndDestroyWithAnAnswerInFlight) {
    SControlCenter* center = SControlCenter::GetInstance();
    CWebRequest* web = center->GetWebRequest();
    CDataCenter* data = center->GetDataCenter();
    const kestest::LessonParticipant& student = Who("student1");
    data->SetToken(Utf8ToUnicode(student.token));
    data->SetSecret(Utf8ToUnicode(student.secret));
    m_service->HoldClientAnswers("/api/c/device/getSpeechRecConfig");
    web->Request_GetSpeechRecConfig(Utf8ToUnicode(student.userKey).c_str(), 0, data);
    web->Logout(1, 0, data);
    ASSERT_TRUE(m_service->WaitHeldClientAnswers(1, 20000));

    // Nobody pumps this thread's windows while it ends the client.
    center->GetUILogic()->SetCurrentWndForTesting(nullptr);
    CDeviceCheckData::GetInstance()->SetNotifyWnd(nullptr);
    // The shut-down gives a running transfer a grace of clock time.
    uint32_t scale = KesClock::GetScaleForTesting();
    KesClock::SetScaleForTesting(50);
    center->Exit();
    SControlCenter::Destroy();
    KesClock::SetScaleForTesting(scale);
    m_service->ReleaseClientAnswers();
    EXPECT_EQ(SControlCenter::GetInstance(), nullptr);

    EXPECT_TRUE(CDeviceCheckData::GetInstance()->GetSpeechConfig().empty());
    EXPECT_TRUE(m_service->ClientReports().empty());
    for (const std::string& line : Lines()) {
        EXPECT_EQ(line.find("client /logout"), std::string::npos) << line;
    }
    EXPECT_EQ(m_window->Count(1203), 0);
}

}  // namespace
}  // namespace resttest

namespace resttest {
namespace {

TEST_F(LessonServiceClientTest, ServiceRefusesWhatTheClientWouldNotSend) {
    httplib::Client client("127.0.0.1", m_server.Port());
    const kestest::LessonParticipant& teacher = Who("teacher");
    const kestest::LessonParticipant& student = Who("student1");
    httplib::Headers credentials = {
        {"token", student.token}, {"secret", student.secret}, {"os", "1"}, {"version", "2.1.0.5"}};
    const char form[] = "application/x-www-form-urlencoded;";
    const std::string common = "role=0&clientType=1&clientVersion=2&platform=1&macAddr=m&OSbit=64&OSName=x";
    struct Case {
        const char* name;
        const char* path;
        httplib::Headers headers;
        std::string body;
        const char* type;
    };
    const Case cases[] = {
        {"secret, wrong body", "/api/user/secret", {}, "other", form},
        {"login, keys out of order",
         "/api/user/login",
         {},
         R"({"signature":"s","phoneNum":"p","appKey":"k","os":"1"})",
         "application/json;"},
        {"login, os a number",
         "/api/user/login",
         {},
         R"({"phoneNum":"p","signature":"s","appKey":"k","os":1})",
         "application/json;"},
        {"token login, not JSON", "/api/user/tokenLogin", {}, "accessToken=a", "application/json;"},
        {"validate, extra_data a text",
         "/api/teacher/t/v1.0/validateLogin",
         {{"token", teacher.token}},
         R"({"extra_data":"1"})",
         "application/json;charset=UTF-8"},
        {"teacher login with a token line",
         "/api/teacher/t/v1.0/login",
         {{"token", teacher.token}},
         R"({"phone":"p","pass":"x"})",
         "application/json;charset=UTF-8"},
        {"completion, uid first", "/student/completeDeviceTest", credentials,
         "uid=" + student.userKey + "&" + common, form},
        {"log-out, no quit type", "/logout", credentials, common, form},
        {"speech config, JSON type", "/api/c/device/getSpeechRecConfig", credentials,
         "uid=" + student.userKey + "&" + common, "application/json;"},
        {"auto login with credentials", "/user/autoLogin", credentials, common, form},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = client.Post(c.path, c.headers, c.body, c.type);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400);
    }
    EXPECT_TRUE(m_service->ClientReports().empty());
}

}  // namespace
}  // namespace resttest
