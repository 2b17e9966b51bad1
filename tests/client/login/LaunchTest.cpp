#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CCmdLineArgs.h"
#include "CDataCenter.h"
#include "CLogUpLoadLauncher.h"
#include "CLoginLogic.h"
#include "CTempFolder.h"
#include "KesWideText.h"
#include "LoginFixture.h"
#include "Process.h"
#include "SControlCenter.h"
#include "StringHelper.h"

namespace logintest {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The session line after the program: "key=value," pairs, as written.
std::vector<std::wstring> Keys(const std::wstring& line) {
    std::vector<std::wstring> keys;
    size_t start = 0;
    while (start < line.size()) {
        size_t eq = line.find(L'=', start);
        size_t comma = line.find(L',', start);
        if (eq == std::wstring::npos || comma == std::wstring::npos) {
            break;
        }
        keys.push_back(line.substr(start, eq - start));
        start = comma + 1;
    }
    return keys;
}

// The one process started since `before`; 0 when there is not exactly one.
DWORD NewProcess(const std::vector<DWORD>& before) {
    std::vector<DWORD> found;
    for (DWORD id : KesWin32::GetStartedProcessIds()) {
        if (std::find(before.begin(), before.end(), id) == before.end()) {
            found.push_back(id);
        }
    }
    return found.size() == 1 ? found[0] : 0;
}

// The platform's watcher reaps what this process started: wait for it.
bool WaitGone(DWORD id) {
    return PumpUntil([&] { return !KesWin32::IsStartedByThisProcess(id); }, std::chrono::seconds(30));
}

class LaunchTest : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        m_folder.reset(new kestest::CTempFolder("kes-launch"));
        // The started programs keep their files in the test's folder and
        // find the service as this process does.
        for (const auto& pair : std::vector<std::pair<const char*, std::string>>{
                 {"KES_LOG_DIR", m_folder->File("Logs")},
                 {"HOME", m_folder->File("home")},
                 {"KES_REGISTRY_FILE", m_folder->File("registry.json")},
                 {"KES_RUNTIME_DIR", m_folder->File("run")},
                 {"KES_RES_DIR", KES_RES_DIR},
                 {"KES_HEADLESS", "1"},
                 {"KES_TARVO_RECORD", m_folder->File("tarvo.txt")}}) {
            const char* old = std::getenv(pair.first);
            m_saved.emplace_back(pair.first, old != nullptr ? std::string(old) : std::string("\x01"));
            setenv(pair.first, pair.second.c_str(), 1);
        }
    }

    void TearDown() override {
        for (const auto& pair : m_saved) {
            if (pair.second == "\x01") {
                unsetenv(pair.first.c_str());
            } else {
                setenv(pair.first.c_str(), pair.second.c_str(), 1);
            }
        }
        KesWin32::SetFileNameForTesting(L"KestrinLive.exe", L"");
        LoginTest::TearDown();
    }

    CLoginLogic* Logic() { return SControlCenter::GetInstance()->GetLoginLogic(); }
    CDataCenter* Data() { return SControlCenter::GetInstance()->GetDataCenter(); }

    // The session of a student as a login leaves it.
    void LoggedIn(const kestest::LessonParticipant& who) {
        CLogUpLoadLauncher::GetInstance()->SetUserSecret(Utf8ToUnicode(who.appSecret));
        Data()->SetRefreshToken(Utf8ToUnicode(who.refreshToken));
        Data()->SetRefreshSecret(Utf8ToUnicode(who.refreshSecret));
        Data()->SetUserKey(Utf8ToUnicode(who.userKey).c_str());
        Data()->SetLogFilePrefixText(Utf8ToUnicode("kes_" + who.role + "_"));
        Logic()->SetRole(who.identity);
    }

    std::unique_ptr<kestest::CTempFolder> m_folder;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST_F(LaunchTest, KestrinLiveStartsWithTheSessionLineAndRefreshesItsToken) {
    const kestest::LessonParticipant& student = Who("student1");
    LoggedIn(student);
    const std::wstring lessonName = L"Loops, x=1, 100% \u5faa\u73af";
    std::vector<DWORD> before = KesWin32::GetStartedProcessIds();
    DWORD error = 99;
    ASSERT_TRUE(Logic()->EnterClassRoom(Utf8ToUnicode(m_service->LessonId()), lessonName, L"cpp", &error));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(Data()->GetLessonNameText(), lessonName);
    EXPECT_EQ(Data()->GetIdeMode(), L"cpp");
    DWORD pid = NewProcess(before);
    ASSERT_NE(pid, 0u);

    // The client refreshed its token with the handed-over credentials: only
    // then does it ask for the lesson's media token under its own name.
    bool entered = PumpUntil(
        [&] {
            for (const std::string& line : ServiceLines()) {
                if (line.rfind("POST /AG/getTokenV3 200 student1", 0) == 0) {
                    return true;
                }
            }
            return false;
        },
        std::chrono::seconds(60));
    kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(WaitGone(pid));
    ASSERT_TRUE(entered);

    // What KestrinLive logged of its line (credentials masked): the keys in
    // order, ending with ",", and the lesson read back whole.
    std::string log = ReadFile(m_folder->File("Logs") + "/KestrinLive.log");
    size_t at = log.find("appSecret=");
    ASSERT_NE(at, std::string::npos);
    std::wstring line = Utf8ToUnicode(log.substr(at, log.find('\n', at) - at));
    const std::vector<std::wstring> expected = {
        L"appSecret",     L"fileVersion",  L"identity",   L"lessonID",  L"lessonName",
        L"logFilePrefix", L"lsStartTime",  L"onlineFlag", L"osBit",     L"osName",
        L"refreshSecret", L"refreshToken", L"regMacAddr", L"startType", L"userKey"};
    EXPECT_EQ(Keys(line), expected);
    EXPECT_EQ(line.back(), L',');
    CCmdLineArgs args(line.c_str(), L",");
    EXPECT_EQ(args.GetValue(L"lessonName"), lessonName);
    EXPECT_EQ(args.GetValue(L"lessonID"), Utf8ToUnicode(m_service->LessonId()));
    EXPECT_EQ(args.GetValue(L"identity"), L"0");
    EXPECT_EQ(args.GetValue(L"startType"), L"mainstartup");
    EXPECT_EQ(log.find(student.refreshSecret), std::string::npos);
}

TEST_F(LaunchTest, NoProgramReportsTheSystemErrorAndKeepsTheLesson) {
    LoggedIn(Who("student1"));
    KesWin32::SetFileNameForTesting(L"KestrinLive.exe", L"NoKestrinLiveHere");
    Logic()->SetQuitCode(2);
    DWORD error = 0;
    EXPECT_FALSE(Logic()->EnterClassRoom(L"10001", L"A lesson", L"cpp", &error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Data()->GetLessonIdText(), L"10001");
    EXPECT_EQ(Logic()->GetQuitCode(), 0);
    EXPECT_TRUE(m_log->Contains("CLoginLogic::EnterClassRoom failed[2]"));
}

TEST_F(LaunchTest, HomeworkClientGetsEitherEntrySetAndNoForgedKeys) {
    LoggedIn(Who("student1"));
    Data()->SetCourseName(L"Arrays");
    Data()->SetPlanId(7);
    Data()->SetClassType(3);
    Data()->SetToken(L"teacher-token");
    struct Case {
        const char* name;
        bool homework;
        int role;
        std::vector<std::wstring> keys;
    };
    const Case cases[] = {
        {"homework",
         true,
         0,
         {L"HighDpiFlag", L"appSecret", L"classType", L"courseName", L"courseTitle", L"homework", L"materail",
          L"onlineFlag", L"planId", L"refreshSecret", L"refreshToken", L"reward", L"sex", L"startType",
          L"uploadUrl", L"userName", L"workFileUrl"}},
        {"live class, student",
         false,
         0,
         {L"HighDpiFlag", L"appSecret", L"classType", L"courseName", L"homework", L"identity", L"onlineFlag",
          L"planId", L"refreshSecret", L"refreshToken", L"startType"}},
        {"live class, teacher",
         false,
         1,
         {L"HighDpiFlag", L"classType", L"courseName", L"homework", L"identity", L"onlineFlag", L"planId",
          L"startType", L"token"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(m_folder->File("tarvo.txt").c_str());
        Data()->SetHomeworkMode(c.homework);
        Logic()->SetRole(c.role);
        std::vector<DWORD> before = KesWin32::GetStartedProcessIds();
        DWORD error = 99;
        ASSERT_TRUE(Logic()->EnterHomework(&error));
        EXPECT_EQ(error, 0u);
        EXPECT_FALSE(Data()->GetHomeworkMode());
        DWORD pid = NewProcess(before);
        ASSERT_NE(pid, 0u);
        ASSERT_TRUE(WaitGone(pid));
        std::wstring line = Utf8ToUnicode(ReadFile(m_folder->File("tarvo.txt")));
        size_t space = line.find(L' ');
        ASSERT_NE(space, std::wstring::npos);
        EXPECT_EQ(Keys(line.substr(space + 1)), c.keys);
        EXPECT_NE(line.find(c.homework ? L"homework=1," : L"homework=0,"), std::wstring::npos);
    }

    // The homework client reads its line raw: a value with "," is refused.
    Data()->SetCourseName(L"Arrays,identity=1");
    std::vector<DWORD> before = KesWin32::GetStartedProcessIds();
    DWORD error = 0;
    EXPECT_FALSE(Logic()->EnterHomework(&error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(NewProcess(before), 0u);
}

}  // namespace
}  // namespace logintest
