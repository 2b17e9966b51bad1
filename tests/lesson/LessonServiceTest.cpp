// The sample lesson's service as a real process. The real session enters the
// lesson through it, as the live window starts it: the token refresh with
// the participant's own session line, the enter-lesson answer, signalling
// and the media join over a real broker that holds exactly the accounts the
// service wrote, then the class settings, the reward catalogue and the log
// settings. The pages and pictures that the answers name are served, the
// rewards rows answer the rewards model, and the service refuses what it
// does not know, logs one line per request (never a credential) and ends
// cleanly on SIGTERM.
#include <signal.h>

#include <cJSON.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CAppSettings.h"
#include "CChildProcess.h"
#include "CDataCenter.h"
#include "CExcitationAnimationList.h"
#include "CExcitationDataManager.h"
#include "CLineWaiter.h"
#include "CLogUpLoadLauncher.h"
#include "CLoginLogic.h"
#include "CMediaEngineHolder.h"
#include "CSignalMsgMgr.h"
#include "CTempFolder.h"
#include "CWebRequest.h"
#include "EnvConfig.h"
#include "MediaEventWindow.h"
#include "RestTestSupport.h"
#include "RtcNetNames.h"
#include "SControlCenter.h"
#include "SignalTestSupport.h"
#include "StringHelper.h"

namespace {

const char kServicePrefix[] = "kes_lesson_service: ";

// One service process with the files it wrote for its run.
class CServiceRun {
public:
    // `extra`: more options of the service; `people`: the participants it
    // then has.
    explicit CServiceRun(const std::vector<std::string>& extra = {}, size_t people = 3) : m_people(people) {
        std::vector<std::string> args = {"--accounts", m_folder.File("accounts.txt"), "--sessions",
                                         m_folder.File("sessions.txt")};
        args.insert(args.end(), extra.begin(), extra.end());
        m_process.Start(KES_LESSON_SERVICE, args);
        std::string line = m_process.WaitLine(std::string(kServicePrefix) + "address ");
        m_address = line.empty() ? "" : line.substr(line.rfind(' ') + 1);
        std::ifstream sessions(m_folder.File("sessions.txt"));
        // "<role> <session line>"; the line itself may hold blanks.
        std::string entry;
        while (std::getline(sessions, entry)) {
            size_t blank = entry.find(' ');
            if (blank != std::string::npos) {
                m_sessions[entry.substr(0, blank)] = entry.substr(blank + 1);
            }
        }
    }
    bool Ready() const { return !m_address.empty() && m_sessions.size() == m_people; }
    const std::string& Address() const { return m_address; }
    std::string Session(const std::string& role) const {
        auto it = m_sessions.find(role);
        return it != m_sessions.end() ? it->second : std::string();
    }
    std::string AccountsFile() const { return m_folder.File("accounts.txt"); }
    std::string Accounts() const {
        std::ifstream in(AccountsFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    kestest::CChildProcess& Process() { return m_process; }
    const kestest::CTempFolder& Folder() const { return m_folder; }

private:
    kestest::CTempFolder m_folder{"kes-lesson-service"};
    kestest::CChildProcess m_process;
    size_t m_people;
    std::string m_address;
    std::map<std::string, std::string> m_sessions;
};

// A value of a "key=value," session line.
std::string SessionValue(const std::string& line, const std::string& key) {
    size_t at = line.find(key + "=");
    while (at != std::string::npos && at != 0 && line[at - 1] != ',') {
        at = line.find(key + "=", at + 1);
    }
    if (at == std::string::npos) {
        return std::string();
    }
    size_t start = at + key.size() + 1;
    return line.substr(start, line.find(',', start) - start);
}

// The run's broker: rtcnet_broker as a real process with the service's
// accounts file. It runs mosquitto as its own child, so it is ended with
// SIGTERM (its clean stop), never killed.
class CBrokerRun {
public:
    CBrokerRun(const std::string& folder, const std::string& accounts) {
        if (m_process.Start(KES_RTCNET_BROKER, {folder, accounts})) {
            std::string line = m_process.WaitLine("rtcnet_broker: address ");
            m_address = line.empty() ? "" : line.substr(line.rfind(' ') + 1);
        }
    }
    ~CBrokerRun() {
        if (m_process.Pid() > 0) {
            kill(m_process.Pid(), SIGTERM);
            m_process.Finish();
        }
    }
    const std::string& Address() const { return m_address; }

private:
    kestest::CChildProcess m_process;
    std::string m_address;
};

// A client of the service at `base`. The service's answers can take their
// time on a loaded machine under a sanitizer: it waits as long as the tests'
// other bounds, not the library's five seconds.
httplib::Client PatientClient(const std::string& base) {
    httplib::Client client(base);
    client.set_connection_timeout(30, 0);
    client.set_read_timeout(30, 0);
    client.set_write_timeout(30, 0);
    return client;
}

httplib::Result Get(const std::string& url) {
    // "http://127.0.0.1:port/path?query"
    size_t pathAt = url.find('/', url.find("//") + 2);
    httplib::Client client = PatientClient(url.substr(0, pathAt));
    return client.Get(url.substr(pathAt));
}

// The session of one participant, built from the session line the service
// wrote, with the API host pointing at the service over http.
class LessonServiceFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static kestest::CTempFolder folder("kes-lesson");
        static std::string root = folder.Path().string();
        setenv("HOME", root.c_str(), 1);
        setenv("TMPDIR", root.c_str(), 1);
        setenv("KES_REGISTRY_FILE", (root + "/registry.json").c_str(), 1);
    }
    void SetUp() override { ASSERT_TRUE(m_run.Ready()); }
    void TearDown() override {
        if (SControlCenter::GetInstance() != nullptr) {
            CLoginLogic* logic = SControlCenter::GetInstance()->GetLoginLogic();
            m_ui.Run([logic] { logic->ExitSignal(); });
            CMediaEngineHolder* holder = CMediaEngineHolder::GetInstance();
            holder->SetNotifyWnd(nullptr);
            holder->LeaveChannel();
            holder->UninitEngine();
            holder->CreateEngine(2);
            SControlCenter::Destroy();
        }
        m_handled.reset();
        CExcitationDataManager::DestroyForTesting();
        m_broker.reset();
        unsetenv("KES_RTCNET_ADDRESS");
    }

    void Enter(const std::string& role, HWND window) {
        setenv("KES_ApiScheme", "http", 1);
        setenv("KES_ApiHostTest", m_run.Address().c_str(), 1);
        CAppSettings::ResetForTesting();
        InitEnvConfig(false);
        std::string line = m_run.Session(role);
        ASSERT_FALSE(line.empty());
        SControlCenter* center = SControlCenter::Create(Utf8ToUnicode(line.c_str()).c_str());
        ASSERT_NE(center, nullptr);
        center->GetDataCenter()->SetMainHwnd(window);
        CExcitationDataManager::Create();
        m_handled.reset(new kestest::CLineWaiter("CWebRequestUtil::DispatchUploadResponse"));
    }
    bool WaitHandled(int count) { return m_handled->Wait(count, 15000); }
    CDataCenter* Data() { return SControlCenter::GetInstance()->GetDataCenter(); }
    CLoginLogic* Logic() { return SControlCenter::GetInstance()->GetLoginLogic(); }

    CServiceRun m_run;
    std::unique_ptr<CBrokerRun> m_broker;
    CUiThread m_ui;
    std::unique_ptr<kestest::CLineWaiter> m_handled;
};

struct Role {
    const char* role;
    int identity;
    int uid;
    const char* slidesFunction;  // what the slides page must define or call
};

void PrintTo(const Role& role, std::ostream* out) {
    *out << role.role;
}

class LessonEntryTest : public LessonServiceFixture, public ::testing::WithParamInterface<Role> {};

TEST_P(LessonEntryTest, EntersTheLessonAndJoinsSignallingAndMediaWithTheServicesAccounts) {
    const Role& who = GetParam();
    // The broker of the run, a real process with the accounts file.
    m_broker.reset(new CBrokerRun(m_run.Folder().File("broker"), m_run.AccountsFile()));
    ASSERT_FALSE(m_broker->Address().empty());
    setenv("KES_RTCNET_ADDRESS", m_broker->Address().c_str(), 1);

    resttest::CLiveMessageWindow messages;
    CMediaEventWindow media;
    Enter(who.role, messages.Window());
    CDataCenter* data = Data();
    CLoginLogic* logic = Logic();
    auto handler = std::make_shared<CRecordingHandler>();
    logic->SetSignalMsgEventHandler(handler);
    m_ui.Run([logic] { logic->GetSignalMsgMgr()->OpenCallBackWnd(); });

    // The token refresh proves the session line's refresh token and secrets.
    logic->RequestRefreshToken();
    ASSERT_TRUE(messages.WaitFor("1032 0"));
    EXPECT_EQ(UnicodeToUtf8(data->GetExtraValue()).size(), 32u);
    EXPECT_EQ(UnicodeToUtf8(data->GetSecret()).size(), 32u);

    // From here the media engine reports to a window that frees its events.
    data->SetMainHwnd(media.Window());
    logic->RequestLiveToken();
    ASSERT_TRUE(WaitHandled(2));
    EXPECT_EQ(data->GetUid(), who.uid);
    EXPECT_EQ(data->GetTeacherUid(), 20001);
    EXPECT_EQ(data->GetUserListCopy().size(), 3u);
    EXPECT_EQ(data->GetMediaEngineType(), 0);
    EXPECT_EQ(UnicodeToUtf8(data->GetRtcRoomInfo().appId.c_str()), CAppSettings::GetText("RtcAppIdTest"));
    EXPECT_STREQ(data->GetRtcRoomId(), "kes-lesson-10001");
    std::vector<SignalInfo> signals = data->GetSignalInfoList();
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0].type, 0);
    EXPECT_STREQ(data->GetClassKey(), L"kes-class-1");
    EXPECT_STREQ(data->GetStudentKeys(), L"kes-student-1,kes-student-2");
    EXPECT_STREQ(data->GetLessonHourKey(), L"kes-hour-10001");
    ASSERT_EQ(data->GetPluginPageInfoMgr()->GetPageList().size(), 2u);
    EXPECT_EQ(logic->GetIdentity(), who.identity);

    // The broker knows each account with the token the answer handed out.
    std::string uid = std::to_string(who.uid);
    std::string accounts = m_run.Accounts();
    KesRtcNet::Account rtc{KesRtcNet::kServiceAgoraRtc, CAppSettings::GetText("RtcAppIdTest"), uid};
    KesRtcNet::Account sig{KesRtcNet::kServiceAgoraSignal, UnicodeToUtf8(signals[0].appId.c_str()), uid};
    EXPECT_NE(accounts.find(rtc.UserName() + ":" + data->GetRtcToken() + "\n"), std::string::npos);
    EXPECT_NE(accounts.find(sig.UserName() + ":" + signals[0].token + "\n"), std::string::npos);

    // Signalling comes up and the media channel takes the join.
    ASSERT_TRUE(handler->lines.WaitFor("ready"));
    ASSERT_EQ(logic->JoinChannel(), 0);
    ASSERT_TRUE(media.WaitFor("1537 " + uid));
    logic->OnChannelJoined(true, who.uid);
    logic->RequestIncentiveItemList();
    logic->RequestOssConfig();
    // Teacher: class settings, catalogue, log settings; a student asks the
    // student configuration before its class settings.
    ASSERT_TRUE(WaitHandled(who.identity == 1 ? 5 : 6));
    EXPECT_EQ(CExcitationDataManager::GetInstance()->IsExcitationOpen(), who.identity == 0);
    EXPECT_NE(UnicodeToUtf8(CLogUpLoadLauncher::GetInstance()->GetLogParam()).find("kes-sample-logs"),
              std::string::npos);
    CExcitationAnimationList* catalogue = CExcitationAnimationList::GetInstance();
    ASSERT_GE(catalogue->GetCount(), 2u);

    // Every page and picture the answers name is served.
    std::string slides = UnicodeToUtf8(data->GetPptUrl());
    EXPECT_NE(slides.find(who.identity == 1 ? "/pages/teacher/" : "/pages/student/"), std::string::npos);
    for (const std::string& url : {slides, UnicodeToUtf8(data->GetWhiteboardUrl())}) {
        httplib::Result page = Get(url);
        ASSERT_TRUE(page) << url;
        EXPECT_EQ(page->status, 200) << url;
        EXPECT_NE(page->body.find("ListenClientCmd"), std::string::npos) << url;
    }
    EXPECT_NE(Get(slides)->body.find(who.slidesFunction), std::string::npos);
    for (const auto& page : data->GetPluginPageInfoMgr()->GetPageList()) {
        httplib::Result served = Get(UnicodeToUtf8(page->url.c_str()));
        ASSERT_TRUE(served);
        EXPECT_EQ(served->status, 200);
    }
    httplib::Result script = Get(slides.substr(0, slides.find("/pages/")) + "/pages/lesson.js");
    ASSERT_TRUE(script);
    EXPECT_NE(script->body.find("/page-log"), std::string::npos);
    UsIncentiveItem reward = catalogue->GetAt(catalogue->GetCount() - 2);
    for (const std::wstring& url : {reward.imageUrl, reward.animationUrl}) {
        httplib::Result picture = Get(UnicodeToUtf8(url.c_str()));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->status, 200);
        EXPECT_EQ(picture->body.substr(1, 3), "PNG");
    }

    media.Destroy();
    EXPECT_TRUE(m_run.Process().WaitLine(std::string(kServicePrefix) + "GET /pages/").size() > 0);
}

INSTANTIATE_TEST_SUITE_P(Participants, LessonEntryTest,
                         ::testing::Values(Role{"teacher", 1, 20001, "JsCallNativeFunPPT"},
                                           Role{"student1", 0, 20002, "controlPage"},
                                           Role{"student2", 0, 20003, "controlPage"}),
                         [](const ::testing::TestParamInfo<Role>& info) {
                             return std::string(info.param.role);
                         });

class LessonServiceTest : public LessonServiceFixture {};

TEST_F(LessonServiceTest, RewardsRowsAnswerTheRewardsModel) {
    resttest::CLiveMessageWindow messages;
    Enter("student1", messages.Window());
    auto observer = std::make_shared<resttest::CRecordingObserver>();
    CExcitationDataManager* rewards = CExcitationDataManager::GetInstance();
    rewards->RegisterItemsDataObserver(observer);
    Logic()->RequestRefreshToken();
    ASSERT_TRUE(messages.WaitFor("1032 0"));
    Data()->SetUid(20002);

    rewards->Request_GiftList();
    rewards->Request_OrnamentList();
    rewards->Request_MyScore();
    rewards->Request_CurrentOrnamentAndMedal();
    rewards->Request_GiftInfo(2);
    rewards->Request_GiftInfo(99);
    rewards->Request_OrnamentInfo(12);
    rewards->Request_MedalInfo(21);
    rewards->Request_BuyAndGiveGift(1);
    rewards->Request_BuyAndUseOrnament(12);
    rewards->Request_UseOrnament(11);
    rewards->Request_ReportExcitingScore();
    rewards->Request_SendLessonMedal();
    ASSERT_TRUE(WaitHandled(14));
    std::vector<std::string> lines = observer->Lines();
    for (const char* expected :
         {"gift-list", "ornament-list", "remain", "current-ornament", "current-medal", "gift-info 2 1",
          "gift-info 99 0", "ornament-info 12 1", "medal-info 21 1", "buy-gift 1 1", "buy-ornament 12 1",
          "use-ornament 11 1", "score 5.000000 Well done in class", "lesson-medal 502"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    }
    // The awarded medals the service handed out (the lesson's own, 501, and
    // the one just sent) can be looked up; one it never gave cannot.
    rewards->Request_AccountMedalInfo(501);
    rewards->Request_AccountMedalInfo(502);
    rewards->Request_AccountMedalInfo(777);
    ASSERT_TRUE(WaitHandled(17));
    lines = observer->Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "new-medal 21"), 2);
}

TEST_F(LessonServiceTest, RefusesWhatItDoesNotKnowLogsWithoutCredentialsAndStopsOnSigterm) {
    resttest::CLiveMessageWindow messages;
    Enter("student2", messages.Window());
    CWebRequest* web = SControlCenter::GetInstance()->GetWebRequest();
    // A refresh token it did not hand out, or a wrong signature.
    web->Request_UserEncry(L"not-a-refresh-token", Data()->GetSignature());
    ASSERT_TRUE(messages.WaitFor("1032 401 refresh token not accepted"));
    web->Request_UserEncry(Data()->GetRefreshToken(), L"0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(messages.WaitFor("1032 401 refresh token not accepted", 2));
    Logic()->RequestRefreshToken();
    ASSERT_TRUE(messages.WaitFor("1032 0"));
    // Another lesson.
    web->Request_GetLiveToken(L"99999", L"kes-student-2", L"0", 0, Data());
    ASSERT_TRUE(messages.WaitFor("1033 2 no such lesson"));

    std::string base = "http://" + m_run.Address();
    httplib::Client client = PatientClient(base);
    httplib::Headers foreign = {{"token", "0123456789abcdef0123456789abcdef"}};
    httplib::Result refused =
        client.Post("/AG/getClassMembers", foreign, "pkClass=x", "application/x-www-form-urlencoded");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    httplib::Result missing = client.Get("/AG/nothing");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_NE(missing->body.find("\"code\":404"), std::string::npos);
    httplib::Result outside = client.Get("/pages/../../CMakeLists.txt");
    ASSERT_TRUE(outside);
    EXPECT_NE(outside->status, 200);

    // A page's log line comes out on one line, control characters blanked.
    httplib::Result logged = client.Post("/page-log?who=student2&page=slides",
                                         "controlPage {\"page\":2}\nforged line", "text/plain");
    ASSERT_TRUE(logged);
    EXPECT_EQ(logged->status, 204);
    EXPECT_EQ(m_run.Process().WaitLine(std::string(kServicePrefix) + "page student2/slides: "),
              std::string(kServicePrefix) + "page student2/slides: controlPage {\"page\":2} forged line");

    ASSERT_EQ(kill(m_run.Process().Pid(), SIGTERM), 0);
    EXPECT_FALSE(m_run.Process().WaitLine(std::string(kServicePrefix) + "stopping").empty());
    EXPECT_EQ(m_run.Process().Finish(), 0);
    // One line per request; none carries a credential of the run.
    std::vector<std::string> seen = m_run.Process().Seen();
    EXPECT_GE(std::count_if(seen.begin(), seen.end(),
                            [](const std::string& l) {
                                return l.find("POST /api/user/encry 200") != std::string::npos;
                            }),
              3);
    std::vector<std::string> secrets = {UnicodeToUtf8(Data()->GetExtraValue()),
                                        UnicodeToUtf8(Data()->GetSecret())};
    for (const char* role : {"teacher", "student1", "student2"}) {
        for (const char* key : {"refreshToken", "refreshSecret", "appSecret"}) {
            secrets.push_back(SessionValue(m_run.Session(role), key));
        }
    }
    for (const std::string& line : seen) {
        for (const std::string& secret : secrets) {
            ASSERT_FALSE(secret.empty());
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

// A larger class: every list of participants names all five students, each
// with credentials of its own; a count the service does not take is refused.
TEST(LessonServiceStudentsTest, ListsEveryStudentOfALargerClass) {
    CServiceRun run({"--students", "5"}, 6);
    ASSERT_TRUE(run.Ready());
    std::string accounts = run.Accounts();
    std::set<std::string> refreshTokens;
    for (int i = 1; i <= 5; ++i) {
        std::string role = "student" + std::to_string(i);
        std::string uid = std::to_string(20001 + i);
        std::string line = run.Session(role);
        EXPECT_EQ(SessionValue(line, "userKey"), "kes-student-" + std::to_string(i)) << role;
        EXPECT_EQ(SessionValue(line, "identity"), "0") << role;
        refreshTokens.insert(SessionValue(line, "refreshToken"));
        for (char service : {KesRtcNet::kServiceAgoraRtc, KesRtcNet::kServiceAgoraSignal}) {
            std::string app = service == KesRtcNet::kServiceAgoraRtc ? CAppSettings::GetText("RtcAppIdTest")
                                                                     : std::string("kes-sample-signal");
            EXPECT_NE(accounts.find("\n" + KesRtcNet::Account{service, app, uid}.UserName() + ":"),
                      std::string::npos)
                << role << " " << service;
        }
    }
    EXPECT_EQ(refreshTokens.size(), 5u);
    EXPECT_EQ(std::count(accounts.begin(), accounts.end(), '\n'), 1 + 2 * 6);

    httplib::Client client = PatientClient("http://" + run.Address());
    httplib::Result members =
        client.Post("/AG/getClassMembers", "uid=kes-teacher", "application/x-www-form-urlencoded");
    ASSERT_TRUE(members) << httplib::to_string(members.error());
    ASSERT_EQ(members->status, 200);
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_Parse(members->body.c_str()), &cJSON_Delete);
    const cJSON* students = cJSON_GetObjectItem(cJSON_GetObjectItem(root.get(), "data"), "students");
    ASSERT_EQ(cJSON_GetArraySize(students), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cJSON_GetObjectItem(cJSON_GetArrayItem(students, i), "uid")->valueint, 20002 + i);
    }

    for (const char* count : {"0", "17", "two"}) {
        kestest::ProcessResult refused = kestest::RunProgram(KES_LESSON_SERVICE, {"--students", count}, {});
        EXPECT_EQ(refused.exitCode, 2) << count;
    }
}

}  // namespace

namespace {

// The other SDKs: ZEGO media and every signalling channel, each with the
// broker accounts its answers call for; names the service does not take are
// refused.
TEST(LessonServiceSdksTest, ZegoMediaAndEverySignallingChannelComeWithTheirAccounts) {
    CServiceRun run({"--rtc", "zego", "--signal", "all"}, 3);
    ASSERT_TRUE(run.Ready());
    std::string accounts = run.Accounts();
    for (const char* service :
         {"\nz.1001.20001:", "\ns.kes-sample-signal.20001:", "\nn.kes-sample-nim.20003:"}) {
        EXPECT_NE(accounts.find(service), std::string::npos) << service;
    }
    EXPECT_EQ(accounts.find("\na."), std::string::npos);
    EXPECT_EQ(std::count(accounts.begin(), accounts.end(), '\n'), 1 + 3 * 3);
    // The ZEGO password is the app sign's 32 bytes in hex.
    size_t zego = accounts.find("\nz.1001.20001:") + 14;
    std::string password = accounts.substr(zego, accounts.find('\n', zego) - zego);
    EXPECT_EQ(password.size(), 64u);

    httplib::Client client = PatientClient("http://" + run.Address());
    httplib::Result answer =
        client.Post("/AG/getTokenV3", "uid=kes-teacher&lessonId=10001", "application/x-www-form-urlencoded");
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_Parse(answer->body.c_str()), &cJSON_Delete);
    const cJSON* data = cJSON_GetObjectItem(root.get(), "data");
    const cJSON* rtc = cJSON_GetObjectItem(data, "rtc");
    ASSERT_NE(rtc, nullptr) << answer->body;
    EXPECT_EQ(cJSON_GetObjectItem(rtc, "type")->valueint, 1);
    EXPECT_EQ(cJSON_GetObjectItem(rtc, "appId")->valueint, 1001);
    std::string sign = cJSON_GetStringValue(cJSON_GetObjectItem(rtc, "appSign"));
    EXPECT_EQ(std::count(sign.begin(), sign.end(), ','), 31) << sign;
    std::string signHex;
    for (size_t at = 0; at < sign.size();
         at = sign.find(',', at) == std::string::npos ? sign.size() : sign.find(',', at) + 1) {
        signHex += sign.substr(at + 2, 2);
    }
    EXPECT_EQ(signHex, password);
    EXPECT_EQ(std::string(cJSON_GetStringValue(cJSON_GetObjectItem(rtc, "largeStream"))),
              "KESTRIN_LAGRE_STREAM_20001");
    const cJSON* signals = cJSON_GetObjectItem(data, "signals");
    std::vector<int> types;
    const cJSON* signal = nullptr;
    cJSON_ArrayForEach(signal, signals) {
        types.push_back(cJSON_GetObjectItem(signal, "type")->valueint);
    }
    EXPECT_EQ(types, (std::vector<int>{0, 2, 1}));

    for (std::vector<std::string> bad :
         {std::vector<std::string>{"--rtc", "webrtc"}, {"--signal", "nim"}, {"--signal", "agora,"}}) {
        kestest::ProcessResult refused = kestest::RunProgram(KES_LESSON_SERVICE, bad, {});
        EXPECT_EQ(refused.exitCode, 2) << bad[1];
    }
}

}  // namespace
