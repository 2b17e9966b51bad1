#include <climits>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "CDataCenter.h"
#include "CDeviceCheckData.h"
#include "CLogUpLoadLauncher.h"
#include "CLoginLogic.h"
#include "CPluginManagerEx.h"
#include "CWebRequest.h"
#include "PluginHeader.h"
#include "RestClientFixture.h"
#include "SControlCenter.h"

namespace resttest {
namespace {

// A tool helper made in the test, of the kinds the client knows.
class CTestTool : public PluginHeader {
public:
    CTestTool(int code, int kind) : PluginHeader(code, kind, 7, 1) {}
    std::wstring FindInstallFolder() override { return L"/nonexistent/kes-tool/"; }
};

class ParserTest : public RestClientTest {
protected:
    // Made after the composition root, whose start registers the client's
    // own helpers: the newest helper of a code is the one the manager uses.
    void SetUp() override {
        RestClientTest::SetUp();
        m_zip.reset(new CTestTool(3, 2));
        m_rar.reset(new CTestTool(4, 1));
        m_compilerTool.reset(new CTestTool(6, 2));
    }
    void TearDown() override {
        RestClientTest::TearDown();
        m_compilerTool.reset();
        m_rar.reset();
        m_zip.reset();
    }

    std::unique_ptr<CTestTool> m_zip;
    std::unique_ptr<CTestTool> m_rar;
    std::unique_ptr<CTestTool> m_compilerTool;

    SControlCenter* Center() { return SControlCenter::GetInstance(); }
    CDataCenter* Data() { return Center()->GetDataCenter(); }
    CWebRequest* Web() { return Center()->GetWebRequest(); }

    // Answers `path` with `body`, runs `request` and pumps until `message`
    // arrived; returns that message.
    SeenMessage Exchange(const std::string& path, const ScriptedAnswer& answer, UINT message,
                         const std::function<void()>& request) {
        Script(path, answer);
        m_window->Clear();
        request();
        // The bound only ends a failing exchange: an 8 MB answer under
        // ThreadSanitizer on two busy processors takes over 20 s.
        EXPECT_TRUE(
            m_window->PumpUntil([&] { return m_window->Count(message) > 0; }, std::chrono::seconds(120)))
            << path;
        for (const SeenMessage& seen : m_window->Messages()) {
            if (seen.message == message) {
                return seen;
            }
        }
        return SeenMessage();
    }

    static ScriptedAnswer Body(const std::string& body, int status = 200) {
        ScriptedAnswer answer;
        answer.body = body;
        answer.status = status;
        return answer;
    }

    std::list<PluginHeader*> Listed() {
        std::list<PluginHeader*> listed;
        Center()->GetPluginManager()->GetPluginList(listed);
        return listed;
    }

    bool IsListed(int code) {
        for (PluginHeader* plugin : Listed()) {
            if (plugin->GetPluginCode() == code) {
                return true;
            }
        }
        return false;
    }
};

const char kStudentAnswer[] = R"({"code":0,"message":"ok","data":{
  "token":"tok-7f3a9c","secret":"sec-51d2e8","refreshToken":"rt-1","refreshSecret":"",
  "homeurl":"http://127.0.0.1/home","ifVtsUser":"1","step1Status":1,"step2Status":"1","step3Status":0,
  "pluginList":[
    {"pCode":"3","fileType":"ZIP","pTitle":"Blocks \u4e2d","createDate":"2026-01-02","md5":"abc","url":"http://x/3.zip","pVersion":"20.03"},
    {"pCode":4,"fileType":"rar","pTitle":"Other"},
    7, "text", null],
  "loginCheckMap":{"testDeviceUrl":"http://127.0.0.1/dev","testLessonId":"900","testLessonName":"Sample",
    "userk":"uk-20002","userGuideConf":{"step3":1},
    "ideModeConf":[{"ideModeCode":"cpp","pCodeList":["3","6"]},{"ideModeCode":"py","pCodeList":[4]},{"ideModeCode":"none"}],
    "nextNDaysIdeModes":["cpp"],"logFilePrefix":"pre_"}}})";

TEST_F(ParserTest, StudentLoginFillsSessionDataAndPlugins) {
    Data()->SetRefreshSecret(L"kept");
    SeenMessage done =
        Exchange("/api/user/login", Body(kStudentAnswer), 1028, [&] { Web()->Request_Login(L"1"); });
    EXPECT_EQ(done.message, 1028u);
    EXPECT_EQ(Center()->GetLoginLogic()->GetLoginState(), 3);
    EXPECT_EQ(m_window->Count(1028), 1);
    EXPECT_EQ(Data()->GetToken(), L"tok-7f3a9c");
    EXPECT_EQ(Data()->GetSecret(), L"sec-51d2e8");
    EXPECT_EQ(Data()->GetRefreshToken(), L"rt-1");
    EXPECT_EQ(Data()->GetRefreshSecret(), L"kept");  // an empty text does not replace
    EXPECT_EQ(Data()->GetHomeUrl(), L"http://127.0.0.1/home");
    EXPECT_EQ(Data()->GetIfVtsUser(), 1);
    EXPECT_EQ(Data()->GetStepFlags(), 3);
    EXPECT_EQ(Data()->GetTestDeviceUrl(), L"http://127.0.0.1/dev");
    EXPECT_EQ(Data()->GetTestLessonId(), L"900");
    EXPECT_EQ(Data()->GetTestLessonName(), L"Sample");
    EXPECT_EQ(Data()->GetUserKeyText(), L"uk-20002");
    EXPECT_EQ(Data()->GetGuideStep3(), 1);
    EXPECT_EQ(Data()->GetLogFilePrefixText(), L"pre_");
    EXPECT_EQ(Data()->GetNextIdeModes(), std::vector<std::wstring>{L"cpp"});
    ASSERT_NE(Data()->FindIdeModePlugins(L"cpp"), nullptr);
    EXPECT_EQ(*Data()->FindIdeModePlugins(L"cpp"), (std::set<int>{3, 6}));
    EXPECT_EQ(*Data()->FindIdeModePlugins(L"py"), (std::set<int>{4}));

    CPluginServerInfo zip = m_zip->GetServerInfo();
    EXPECT_EQ(zip.fileType, 2);
    EXPECT_EQ(zip.name, L"Blocks \u4e2d");
    EXPECT_EQ(zip.createDate, L"2026-01-02");
    EXPECT_EQ(zip.fileMd5, L"abc");
    EXPECT_EQ(zip.downloadUrl, L"http://x/3.zip");
    EXPECT_EQ(zip.version, L"20.03");
    EXPECT_EQ(m_rar->GetServerInfo().fileType, 0);
    // Needed: the codes of the coming days' ideModes, and always the compiler.
    EXPECT_EQ(m_zip->GetNeeded(), 1);
    EXPECT_EQ(m_rar->GetNeeded(), 0);
    EXPECT_TRUE(IsListed(6));
    EXPECT_EQ(m_compilerTool->GetNeeded(), 1);
}

TEST_F(ParserTest, NonTestUserLeavesTablesAndPrefix) {
    Data()->SetLogFilePrefixText(L"old_");
    Data()->SetUserKey(L"uk-old");
    Data()->AddIdeModePlugin(L"old", 3);
    const char answer[] = R"({"code":"0","data":{"ifVtsUser":0,"pluginList":[{"pCode":3,"fileType":"exe"}],
        "loginCheckMap":{"userk":"uk-new","logFilePrefix":"new_","ideModeConf":[]}}})";
    Exchange("/api/user/tokenLogin", Body(answer), 1028, [&] { Web()->Request_TokenLogin(L"t", L"s"); });
    EXPECT_EQ(m_window->Count(1028), 1);
    EXPECT_EQ(Data()->GetLogFilePrefixText(), L"old_");
    EXPECT_EQ(Data()->GetUserKeyText(), L"uk-old");
    EXPECT_NE(Data()->FindIdeModePlugins(L"old"), nullptr);
    EXPECT_EQ(m_zip->GetServerInfo().fileType, 1);
    EXPECT_FALSE(IsListed(6));
}

TEST_F(ParserTest, TeacherValidationSetsRoleByType) {
    for (int type : {1, 3}) {
        SCOPED_TRACE(type);
        std::string answer = R"({"code":0,"data":{"token":"tt-)" + std::to_string(type) +
                             R"(","nickName":"Ms \u738b","headImg":"http://127.0.0.1/h.png","type":)" +
                             std::to_string(type) + "}}";
        Exchange("/api/teacher/t/v1.0/validateLogin", Body(answer), 1028,
                 [&] { Web()->Request_TeacherValidateLogin("link-token"); });
        EXPECT_EQ(Data()->GetToken(), L"tt-" + std::to_wstring(type));
        EXPECT_EQ(Data()->GetUserName(), L"Ms \u738b");
        EXPECT_EQ(Data()->GetHeadImage(), L"http://127.0.0.1/h.png");
        EXPECT_EQ(Data()->GetStepFlags(), 3);
        EXPECT_EQ(Center()->GetLoginLogic()->GetRole(), type == 1 ? 1 : 2);
    }
}

struct FailureCase {
    const char* name;
    ScriptedAnswer answer;
    UINT message;         // 1028 success, 1030 failure
    intptr_t code;        // wParam of 1030
    const wchar_t* text;  // lParam text of 1030; null: not checked
};

ScriptedAnswer Answer(const std::string& body, int status = 200) {
    ScriptedAnswer answer;
    answer.body = body;
    answer.status = status;
    return answer;
}

ScriptedAnswer Silent() {
    ScriptedAnswer answer;
    answer.silentClose = true;
    return answer;
}

const char kWithNul[] = "{\"code\":\"7\",\"message\":\"a\0b\"}";

TEST_F(ParserTest, LoginAnswersAsOneTable) {
    const std::wstring net = L"@string/err_common_netError";
    const std::string big = R"({"code":0,"data":{"homeurl":")" + std::string(8 * 1024 * 1024, 'h') + "\"}}";
    const FailureCase cases[] = {
        {"not JSON", Answer("<html>busy</html>"), 1030, 101, net.c_str()},
        {"empty body, tried again", Answer(""), 1030, 101, net.c_str()},
        {"connection closed", Silent(), 1030, 101, net.c_str()},
        {"code as text 0", Answer(R"({"code":"0"})"), 1028, 0, nullptr},
        {"code as text 7", Answer(R"({"code":"7","message":"\u8d26\u53f7 locked"})"), 1030, 7,
         L"\u8d26\u53f7 locked"},
        {"no code", Answer(R"({"message":"?","data":{}})"), 1030, 0, L"?"},
        {"code a word", Answer(R"({"code":"zero"})"), 1030, 0, L""},
        {"code past 2^31", Answer(R"({"code":99999999999})"), 1030, INT_MAX, L""},
        {"code past 2^63 as text", Answer(R"({"code":"-99999999999999999999"})"), 1030, INT_MIN, L""},
        {"HTTP 500, envelope decides", Answer(R"({"code":7,"message":"m"})", 500), 1030, 7, L"m"},
        {"data a text", Answer(R"({"code":0,"data":"x"})"), 1028, 0, nullptr},
        {"pluginList an object", Answer(R"({"code":0,"data":{"pluginList":{"pCode":3}}})"), 1028, 0, nullptr},
        {"loginCheckMap a list",
         Answer(R"({"code":0,"data":{"ifVtsUser":1,"loginCheckMap":[1],"step1Status":"1e99"}})"), 1028, 0,
         nullptr},
        {"NUL inside", Answer(std::string(kWithNul, sizeof(kWithNul) - 1)), 1030, 7, nullptr},
        {"8 MB answer", Answer(big), 1028, 0, nullptr},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        SeenMessage seen =
            Exchange("/user/autoLogin", c.answer, c.message, [&] { Web()->Request_AutoLogin(0, Data()); });
        ASSERT_EQ(seen.message, c.message);
        if (c.message == 1030) {
            EXPECT_EQ(static_cast<intptr_t>(seen.wParam), c.code);
            EXPECT_EQ(Center()->GetLoginLogic()->GetLoginState(), 4);
            if (c.text != nullptr) {
                EXPECT_EQ(seen.text, c.text);
            }
        }
    }
    EXPECT_EQ(Data()->GetHomeUrl().size(), 8u * 1024u * 1024u);
}

TEST_F(ParserTest, UserSecret) {
    SeenMessage got = Exchange("/api/user/secret", Answer(R"({"code":0,"data":"app-secret-9"})"), 1027,
                               [&] { Web()->RequestUserSecret(); });
    EXPECT_EQ(got.message, 1027u);
    EXPECT_EQ(CLogUpLoadLauncher::GetInstance()->GetUserSecret(), L"app-secret-9");
    EXPECT_EQ(Center()->GetLoginLogic()->GetLoginState(), 7);
    // A failed secret request tells the window instead of leaving it waiting.
    SeenMessage failed = Exchange("/api/user/secret", Silent(), 1030, [&] { Web()->RequestUserSecret(); });
    EXPECT_EQ(failed.wParam, 101u);
    SeenMessage refused = Exchange("/api/user/secret", Answer(R"({"code":5,"message":"no"})"), 1030,
                                   [&] { Web()->RequestUserSecret(); });
    EXPECT_EQ(refused.wParam, 5u);
}

TEST_F(ParserTest, VersionAnswers) {
    struct VersionCase {
        const char* name;
        bool teacher;
        std::string body;
        int count;
        int kind;
    };
    const VersionCase cases[] = {
        {"same version", false,
         R"({"state":1,"data":{"updateStatus":1,"updateType":2,"version":"2.1.0.5","MD5":"d"}})", 0, 2},
        {"other numbering kept", false,
         R"({"state":"1","data":{"updateStatus":"1","updateType":1,"version":"2.1","url":"http://u","MD5":"d5"}})",
         1, 1},
        {"teacher, not forced", true,
         R"({"code":0,"data":{"forceUpdate":0,"currentVersion":"2.2.0.0","winDownloadUrl":"http://w"}})", 1,
         0},
        {"teacher, forced", true,
         R"({"code":0,"data":{"forceUpdate":"1","currentVersion":"2.2.0.0","MD5":"m"}})", 1, 2},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        SeenMessage seen = c.teacher
                               ? Exchange("/api/common/c/v1.0/teacherCheckVersion", Answer(c.body), 1093,
                                          [&] { Web()->Request_TeacherCheckVersion("2.1.0.5", "tk"); })
                               : Exchange("/AG/versionUpdate", Answer(c.body), 1093,
                                          [&] { Web()->Request_VersionUpdate(L"acc", 0, Data()); });
        EXPECT_EQ(seen.wParam, 0u);
        VersionCheckInfo info = Data()->GetVersionCheck();
        EXPECT_EQ(info.count, c.count);
        EXPECT_EQ(info.kind, c.kind);
    }
    EXPECT_EQ(Data()->GetVersionCheck().MD5, L"m");
    // A refused or broken answer stores nothing and still ends the check.
    for (const char* body : {R"({"state":0})", "not json"}) {
        Exchange("/AG/versionUpdate", Answer(body), 1093,
                 [&] { Web()->Request_VersionUpdate(L"acc", 0, Data()); });
        EXPECT_EQ(Data()->GetVersionCheck().MD5, L"m");
    }
}

TEST_F(ParserTest, DeviceConfigurationsAndOssSettings) {
    const std::string speech = "{\"code\":0,\"data\":{\"CurrentConfing\":\"x\\u00e9\"},  \"pad\": [1, 2] }";
    SeenMessage stored = Exchange("/api/c/device/getSpeechRecConfig", Answer(speech), 1203,
                                  [&] { Web()->Request_GetSpeechRecConfig(L"1", 0, Data()); });
    EXPECT_EQ(stored.wParam, 1u);
    EXPECT_EQ(stored.lParam, 1);
    EXPECT_EQ(CDeviceCheckData::GetInstance()->GetSpeechConfig(), speech);
    SeenMessage refused = Exchange("/api/c/device/getSpeechRecConfig", Answer(R"({"code":7})"), 1203,
                                   [&] { Web()->Request_GetSpeechRecConfig(L"1", 0, Data()); });
    EXPECT_EQ(refused.wParam, 1u);
    EXPECT_EQ(refused.lParam, 0);
    EXPECT_EQ(CDeviceCheckData::GetInstance()->GetSpeechConfig(), speech);

    const std::string face = R"({"code":"0","data":{"AliConfigdata":"y"}})";
    stored = Exchange("/api/c/device/getFaceRecConfig", Answer(face), 1203,
                      [&] { Web()->Request_GetFaceRecConfig(L"1", 0, Data()); });
    EXPECT_EQ(stored.wParam, 2u);
    EXPECT_EQ(stored.lParam, 1);
    EXPECT_EQ(CDeviceCheckData::GetInstance()->GetFaceConfig(), face);
    refused = Exchange("/api/c/device/getFaceRecConfig", Silent(), 1203,
                       [&] { Web()->Request_GetFaceRecConfig(L"1", 0, Data()); });
    EXPECT_EQ(refused.wParam, 2u);
    EXPECT_EQ(refused.lParam, 0);

    // The log-upload settings: the oss text, the user key and the prefix.
    Data()->SetUserKey(L"uk-1");
    Data()->SetLogFilePrefixText(L"pfx_");
    Script("/client/getOssConfig", Answer(R"({"state":1,"data":{"ossConfig":"oss-text-1"}})"));
    Web()->Request_GetOssConfig(L"uk-1", 0, Data());
    ASSERT_TRUE(WaitForAnswers(5));
    CLogUpLoadLauncher* launcher = CLogUpLoadLauncher::GetInstance();
    EXPECT_EQ(launcher->GetLogParam(), L"oss-text-1");
    EXPECT_EQ(launcher->GetUserKey(), L"uk-1");
    EXPECT_EQ(launcher->GetLogPrefix(), L"pfx_");
}

}  // namespace
}  // namespace resttest
