// The main window in this process against the lesson service: the page
// calls, the start and raise rules of the client programs (stand-ins that
// record their command line), leaving and logging out, the live client's
// quit notice and the start-up steps' gates.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <set>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CCmdLineArgs.h"
#include "CConfigIni.h"
#include "CDataCenter.h"
#include "CLaunchParams.h"
#include "CLogUpLoadLauncher.h"
#include "CLoginLogic.h"
#include "CMainDlg.h"
#include "CPluginInstallDlg.h"
#include "CPluginManagerEx.h"
#include "CPopupCodingWnd.h"
#include "CStartupSteps.h"
#include "CSystemSettingDlg.h"
#include "CAboutDlg.h"
#include "SAnimateImgWnd.h"
#include "SApplication.h"
#include "SConfigRadioBox.h"
#include "SMenuEx.h"
#include "SUiDriver.h"
#include "CTempFolder.h"
#include "CUILanguage.h"
#include "InProcessMessages.h"
#include "KesClock.h"
#include "KesWideText.h"
#include "LoginFixture.h"
#include "MachineFacts.h"
#include "PluginHeader.h"
#include "Process.h"
#include "SControlCenter.h"
#include "SMessageBoxScript.h"
#include "StringHelper.h"

extern char** environ;

namespace maintest {
namespace {

using logintest::PumpUntil;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Runs a task from the message queue: posted behind other messages, it runs
// inside whatever loop dispatches them (a modal dialog's too).
class CQueuedTask {
public:
    explicit CQueuedTask(std::function<void()> task) : m_task(std::move(task)) {
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXW wc = {};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = &CQueuedTask::_Proc;
            wc.lpszClassName = L"KesMainTestTask";
            RegisterClassExW(&wc);
            registered = true;
        }
        m_window =
            CreateWindowExW(0, L"KesMainTestTask", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CQueuedTask() { DestroyWindow(m_window); }
    void Post() { PostMessageW(m_window, WM_APP + 1, 0, 0); }

private:
    static LRESULT CALLBACK _Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<CQueuedTask*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && message == WM_APP + 1) {
            self->m_task();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    std::function<void()> m_task;
    HWND m_window = nullptr;
};

class MainDlgTest : public logintest::LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        m_folder.reset(new kestest::CTempFolder("kes-main"));
        for (const auto& pair :
             std::vector<std::pair<const char*, std::string>>{{"KES_STANDIN_DIR", m_folder->Path().string()},
                                                              {"KES_STANDIN_HIDDEN", "0"},
                                                              {"KES_STANDIN_HOMEWORK", "0"},
                                                              {"KES_LOG_DIR", m_folder->File("Logs")}}) {
            const char* old = std::getenv(pair.first);
            m_saved.emplace_back(pair.first, old != nullptr ? std::string(old) : std::string("\x01"));
            setenv(pair.first, pair.second.c_str(), 1);
        }
        unsetenv("KES_STANDIN_QUIT");
        MachineFacts::Facts facts = MachineFacts::Defaults();
        facts.uiLanguage = 2052;
        MachineFacts::SetForTesting(facts);
        CUILanguage::GetInstance()->Init();
        SOUI::SetMessageBoxScript([this](HWND, const SOUI::SStringW& text, const SOUI::SStringW&, UINT) {
            m_boxes.push_back(text.c_str());
            return m_answer;
        });

        const kestest::LessonParticipant& who = Who("student1");
        CLogUpLoadLauncher::GetInstance()->SetUserSecret(Utf8ToUnicode(who.appSecret));
        Data()->SetToken(Utf8ToUnicode(who.token));
        Data()->SetSecret(Utf8ToUnicode(who.secret));
        Data()->SetRefreshToken(Utf8ToUnicode(who.refreshToken));
        Data()->SetRefreshSecret(Utf8ToUnicode(who.refreshSecret));
        Data()->SetUserKey(Utf8ToUnicode(who.userKey).c_str());
        Data()->SetIfVtsUser(0);
        Data()->SetStepFlags(7);
        CLoginRecord account;
        account.useraccount = Utf8ToUnicode(who.phone);
        account.logintoken = Utf8ToUnicode(who.token);
        account.autologin = 1;
        Data()->SetCurrentAccount(account);
        Logic()->SetRole(who.identity);
        Logic()->GetConfig()->SetDeviceChecked(true);
        CLaunchParams::GetInstance()->SetLinkPending(false);
        // The steps live for the process: each test starts with none done.
        for (int step = 0; step < 4; ++step) {
            CStartupSteps::GetInstance()->SetStepDone(step, false);
        }
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const std::string& line : m_log->Lines()) {
                std::fprintf(stderr, "log: %s\n", line.c_str());
            }
        }
        if (m_main != nullptr && m_main->IsWindow()) {
            m_main->DestroyWindow();
        }
        m_main.reset();
        EndClients();
        for (pid_t child : m_spawned) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        SOUI::SetMessageBoxScript(nullptr);
        MachineFacts::ResetForTesting();
        CUILanguage::GetInstance()->Init();
        for (const auto& pair : m_saved) {
            if (pair.second == "\x01") {
                unsetenv(pair.first.c_str());
            } else {
                setenv(pair.first.c_str(), pair.second.c_str(), 1);
            }
        }
        LoginTest::TearDown();
    }

    // Ends the clients this process started and forgets what they recorded.
    void EndClients() {
        for (DWORD id : KesWin32::GetStartedProcessIds()) {
            kill(static_cast<pid_t>(id), SIGKILL);
            PumpUntil([&] { return !KesWin32::IsStartedByThisProcess(id); }, std::chrono::seconds(30));
        }
        std::remove(m_folder->File("KestrinLive.txt").c_str());
        std::remove(m_folder->File("TarvoLive.txt").c_str());
    }

    CLoginLogic* Logic() { return SControlCenter::GetInstance()->GetLoginLogic(); }
    CDataCenter* Data() { return SControlCenter::GetInstance()->GetDataCenter(); }

    CMainDlg* OpenMain() {
        m_main.reset(new CMainDlg());
        m_main->Create(nullptr, 0, 0, 0, 0);
        m_main->SendMessage(WM_INITDIALOG, 0, 0);
        m_main->ShowWindow(SW_SHOWNORMAL);
        PumpUntil([] { return false; }, std::chrono::milliseconds(0));
        return m_main.get();
    }

    void Page(UINT message, const std::wstring& text) {
        m_main->SendMessage(message, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }

    // The command lines a stand-in recorded, once `count` are there.
    std::vector<std::string> Recorded(const std::string& program, size_t count) {
        std::string path = m_folder->File(program + ".txt");
        PumpUntil([&] { return Lines(ReadFile(path)).size() >= count; }, std::chrono::seconds(30));
        return Lines(ReadFile(path));
    }

    // A stand-in of that name that this client did not start.
    pid_t SpawnForeign(const std::string& program) {
        std::string path = std::string(KES_STANDIN_BIN) + "/" + program;
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        pid_t child = 0;
        EXPECT_EQ(posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ), 0);
        m_spawned.push_back(child);
        return child;
    }

    size_t LogoutReports(const std::string& body) {
        size_t count = 0;
        for (const auto& report : m_service->ClientReports()) {
            count += report.path == "/logout" && report.body.find(body) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    std::unique_ptr<kestest::CTempFolder> m_folder;
    std::vector<std::pair<std::string, std::string>> m_saved;
    std::unique_ptr<CMainDlg> m_main;
    std::vector<std::wstring> m_boxes;
    std::vector<pid_t> m_spawned;
    int m_answer = IDOK;
};

TEST_F(MainDlgTest, BadPageTextsAndMessagesStartNothing) {
    OpenMain();
    std::vector<DWORD> before = KesWin32::GetStartedProcessIds();
    std::wstring huge = L"{\"lessonId\":\"1\",\"x\":\"" + std::wstring(70 * 1024, L'a') + L"\"}";
    std::wstring deep = std::wstring(200, L'[') + std::wstring(200, L']');
    std::wstring nested =
        L"{\"a\":" + std::wstring(40, L'[') + std::wstring(40, L']') + L",\"lessonId\":\"1\"}";
    const std::wstring texts[] = {L"not json", L"[1,2]", L"\"text\"", L"", huge, deep, nested};
    for (UINT message : {1076u, 1222u, 1077u}) {
        for (const std::wstring& text : texts) {
            Page(message, text);
        }
        m_main->SendMessage(message, 0, 0);
    }
    // Valid JSON but nothing to start: an empty or missing lesson id, or one
    // of the wrong type.
    for (const wchar_t* text : {L"{\"lessonId\":\"\",\"lessonName\":\"x\"}", L"{\"lessonName\":\"x\"}",
                                L"{\"lessonId\":10001}", L"{\"type\":\"1\",\"lessonId\":[\"10001\"]}"}) {
        Page(1076, text);
    }
    m_main->SendMessage(WM_COMMAND, 99, 0);
    m_main->SendMessage(1092, 9, 0x1234);  // only steps 2 and 3 carry a record
    m_main->SendMessage(1088, 77, 0);
    EXPECT_EQ(KesWin32::GetStartedProcessIds(), before);
    EXPECT_TRUE(m_main->IsWindow());
    EXPECT_EQ(Logic()->GetQuitCode(), 77);
    EXPECT_TRUE(m_log->Contains("CMainDlg::CommonEnterRoom end: null lesson id"));
    EXPECT_TRUE(m_log->Contains("refused"));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(MainDlgTest, LessonNameWithSeparatorsReachesKestrinLiveWhole) {
    OpenMain();
    const std::wstring name = L"Loops, x=1, 100% \u5faa\u73af";
    std::string page = "{\"lessonId\":\"10001\",\"lessonName\":\"" + KesWin32::WideToUtf8(name) +
                       "\",\"ideMode\":\"\",\"lessonStartTime\":\"2026-12-14 20:00\"}";
    Page(1076, Utf8ToUnicode(page));
    std::vector<std::string> lines = Recorded("KestrinLive", 1);
    ASSERT_EQ(lines.size(), 1u);
    size_t at = lines[0].find("appSecret=");
    ASSERT_NE(at, std::string::npos) << lines[0];
    CCmdLineArgs args(Utf8ToUnicode(lines[0].substr(at)).c_str(), L",");
    EXPECT_EQ(args.GetValue(L"lessonName"), name);
    EXPECT_EQ(args.GetValue(L"lessonID"), L"10001");
    EXPECT_EQ(Data()->GetLsStartTimeText(), L"2026-12-14 20:00");
}

TEST_F(MainDlgTest, TypeTwoAsTextStartsTheHomeworkClient) {
    OpenMain();
    Page(1076,
         L"{\"type\":\"2\",\"classPlanId\":\"7\",\"courseType\":3,\"courseName\":\"Arrays\",\"pCode\":0}");
    std::vector<std::string> lines = Recorded("TarvoLive", 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Data()->GetPlanId(), 7);
    EXPECT_EQ(Data()->GetClassType(), 3);
    EXPECT_FALSE(Data()->GetHomeworkMode());
    EXPECT_NE(lines[0].find("Arrays"), std::string::npos) << lines[0];
    EXPECT_TRUE(Recorded("KestrinLive", 0).empty());
}

TEST_F(MainDlgTest, OwnHiddenLiveClientIsReplacedAndAVisibleOneOnlyRaised) {
    OpenMain();
    setenv("KES_STANDIN_HIDDEN", "1", 1);
    Page(1076, L"{\"lessonId\":\"10001\",\"lessonName\":\"First\"}");
    ASSERT_EQ(Recorded("KestrinLive", 1).size(), 1u);
    std::vector<DWORD> first = KesWin32::GetStartedProcessIds();
    ASSERT_EQ(first.size(), 1u);

    // The hidden one is ended and a new one starts with the second lesson.
    setenv("KES_STANDIN_HIDDEN", "0", 1);
    Page(1076, L"{\"lessonId\":\"10002\",\"lessonName\":\"Second\"}");
    std::vector<std::string> lines = Recorded("KestrinLive", 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("lessonID=10002"), std::string::npos) << lines[1];
    EXPECT_TRUE(PumpUntil([&] { return !KesWin32::IsStartedByThisProcess(first[0]); }));
    ASSERT_TRUE(PumpUntil([] { return IsWindowVisible(FindWindowW(L"SOUIHOST", L"live")) != FALSE; }));

    // A visible one is raised: nothing starts, nothing is said.
    Page(1076, L"{\"lessonId\":\"10003\",\"lessonName\":\"Third\"}");
    EXPECT_EQ(Recorded("KestrinLive", 2).size(), 2u);
    EXPECT_TRUE(m_boxes.empty());

    // Closing now is refused while the live window is open; the user is told.
    m_main->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_TRUE(m_main->IsWindow());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], L"A class window is still open. Leave the class first.");
    EXPECT_EQ(LogoutReports("quitType"), 0u);
}

TEST_F(MainDlgTest, OwnHomeworkClientEndsBeforeKestrinLiveStarts) {
    OpenMain();
    setenv("KES_STANDIN_HOMEWORK", "1", 1);
    Page(1222,
         L"{\"id\":\"5\",\"title\":\"Work\",\"courseName\":\"Arrays\",\"type\":1,\"userName\":\"Ann\"}");
    std::vector<std::string> lines = Recorded("TarvoLive", 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("homework=1"), std::string::npos) << lines[0];
    EXPECT_EQ(Data()->GetPlanId(), 5);
    std::vector<DWORD> homework = KesWin32::GetStartedProcessIds();
    ASSERT_EQ(homework.size(), 1u);

    Page(1076, L"{\"lessonId\":\"10001\",\"lessonName\":\"Lesson\"}");
    EXPECT_TRUE(PumpUntil([&] { return !KesWin32::IsStartedByThisProcess(homework[0]); }));
    EXPECT_EQ(Recorded("KestrinLive", 1).size(), 1u);
}

TEST_F(MainDlgTest, ForeignSameNamedProgramIsLeftAloneAndBlocksNothing) {
    OpenMain();
    setenv("KES_STANDIN_HIDDEN", "1", 1);
    pid_t foreign = SpawnForeign("KestrinLive");
    ASSERT_EQ(Recorded("KestrinLive", 1).size(), 1u);
    setenv("KES_STANDIN_HIDDEN", "0", 1);
    Page(1076, L"{\"lessonId\":\"10001\",\"lessonName\":\"Lesson\"}");
    ASSERT_EQ(Recorded("KestrinLive", 2).size(), 2u);
    std::vector<DWORD> own = KesWin32::GetStartedProcessIds();
    ASSERT_EQ(own.size(), 1u);
    EXPECT_FALSE(m_log->Contains("try to kill it"));
    // Quitting ends the own client only.
    EXPECT_TRUE(m_main->Quit(0, false));
    EXPECT_TRUE(PumpUntil([&] { return !KesWin32::IsStartedByThisProcess(own[0]); }));
    EXPECT_EQ(waitpid(foreign, nullptr, WNOHANG), 0);
}

TEST_F(MainDlgTest, LogoutSendsQuitTypeOneKeepsNoTokenAndClearsTheLink) {
    CLaunchParams::GetInstance()->SetLinkPending(true);
    OpenMain();
    EXPECT_TRUE(m_main->Logout(true));
    EXPECT_FALSE(m_main->IsWindow());
    EXPECT_EQ(m_main->GetLogoutFlag(), 1);
    EXPECT_FALSE(CLaunchParams::GetInstance()->IsLinkPending());
    ASSERT_TRUE(PumpUntil([&] { return LogoutReports("quitType=1") == 1; }));
    std::unique_ptr<CLoginInfo> saved = SavedLogins();
    ASSERT_EQ(saved->GetCount(), 1);
    EXPECT_TRUE(saved->GetAt(0)->logintoken.empty());
    EXPECT_EQ(saved->GetAt(0)->autologin, 0);
}

TEST_F(MainDlgTest, QuitNoticesOfTheLiveClient) {
    struct Case {
        int code;
        int answer;
        bool loggedOut;
        bool reentered;
    };
    const Case cases[] = {{5, IDOK, false, true},
                          {5, IDCANCEL, false, false},
                          {6, IDOK, false, false},
                          {1, IDOK, true, false},
                          {2, IDOK, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Data()->SetLessonIdText(L"10001");
        Data()->SetLessonNameText(L"Again");
        Data()->SetIdeMode(L"");
        OpenMain();
        m_answer = c.answer;
        KesClock::SetScaleForTesting(20);
        m_main->SendMessage(1088, static_cast<WPARAM>(c.code), 0);
        // A new start of the live client clears the stored code.
        EXPECT_EQ(Logic()->GetQuitCode(), c.reentered ? 0 : c.code);
        EXPECT_EQ(m_main->IsWindow() == FALSE, c.loggedOut);
        if (c.loggedOut) {
            EXPECT_EQ(m_main->GetLogoutFlag(), 1);
        }
        EXPECT_EQ(Recorded("KestrinLive", c.reentered ? 1 : 0).size(), c.reentered ? 1u : 0u);
        if (m_main->IsWindow()) {
            m_main->DestroyWindow();
        }
        EndClients();
        KesClock::SetScaleForTesting(1);
    }
}

TEST_F(MainDlgTest, PageErrorSetsWebglOnce) {
    OpenMain();
    m_answer = IDCANCEL;
    Logic()->GetConfig()->SetWebglCompatible(false);
    for (int i = 0; i < 2; ++i) {
        m_main->SendMessage(1064, reinterpret_cast<WPARAM>(new std::wstring(L"{\"type\":1}")), 0);
    }
    m_main->SendMessage(1064, reinterpret_cast<WPARAM>(new std::wstring(L"{\"type\":2}")), 0);
    m_main->SendMessage(1064, reinterpret_cast<WPARAM>(new std::wstring(L"nonsense")), 0);
    EXPECT_TRUE(Logic()->GetConfig()->GetWebglCompatible());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(
        m_boxes[0],
        L"The page could not be drawn. Compatible graphics are now on: click OK to start again with them.");
    EXPECT_TRUE(m_main->IsWindow());
}

TEST_F(MainDlgTest, StepGates) {
    // English: no device check at all, bit 4 is set at the first gate.
    MachineFacts::Facts facts = MachineFacts::Defaults();
    facts.uiLanguage = 1033;
    MachineFacts::SetForTesting(facts);
    CUILanguage::GetInstance()->Init();
    Logic()->GetConfig()->SetDeviceChecked(false);
    Data()->SetStepFlags(3);
    OpenMain();
    EXPECT_EQ(Data()->GetStepFlags() & 4, 4);
    PumpUntil([] { return false; }, std::chrono::milliseconds(0));
    EXPECT_FALSE(m_log->Contains("CMainDlg::OnDeviceCheck"));

    // Chinese with an unfinished guide: nothing until "EndInstruction".
    facts.uiLanguage = 2052;
    MachineFacts::SetForTesting(facts);
    CUILanguage::GetInstance()->Init();
    Data()->SetStepFlags(0);
    EXPECT_FALSE(m_main->CheckDeviceStep(1, 0, false));
    EXPECT_EQ(m_main->CheckLessonPlugins(L"", nullptr, 0, 0), 1);  // ifVtsUser 0: no check
    Data()->SetIfVtsUser(1);
    EXPECT_EQ(m_main->CheckLessonPlugins(L"", nullptr, 0, 0), 0);
    EXPECT_FALSE(CStartupSteps::GetInstance()->IsStepDone(3));
    Logic()->GetConfig()->SetDeviceChecked(true);
    m_main->SendMessage(1089, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return m_log->Contains("CMainDlg::OnEndInstruction"); }));
    EXPECT_EQ(Data()->GetStepFlags() & 7, 7);
    EXPECT_TRUE(CStartupSteps::GetInstance()->IsStepDone(1));
}

TEST_F(MainDlgTest, LinkLessonIsEnteredOnceAndNotAfterLogout) {
    CLaunchParams::GetInstance()->ParseCommandLineText(
        L"Kestrin.exe kestrinstudent://?token=t&secret=s&lessionId=10009&lessionName=Linked&ideMode=");
    ASSERT_TRUE(CLaunchParams::GetInstance()->IsLinkPending());
    OpenMain();
    m_main->SendMessage(1205, 0, 0);
    m_main->SendMessage(1205, 0, 0);
    std::vector<std::string> lines = Recorded("KestrinLive", 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("lessonID=10009"), std::string::npos) << lines[0];
    EXPECT_TRUE(m_log->Contains("null lesson id"));

    // After a log-out and a new login the link is not entered again.
    EXPECT_TRUE(m_main->Logout(false));
    OpenMain();
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(Recorded("KestrinLive", 1).size(), 1u);
}

TEST_F(MainDlgTest, RefreshPressedTwiceReloadsOnce) {
    OpenMain();
    ASSERT_NE(m_main->FindChildByName2<SOUI::SAnimateImgWnd>(L"aniRefresh"), nullptr);
    EXPECT_TRUE(SOUI::SUiDriver::Click(m_main.get(), L"btn_main_refresh"));
    EXPECT_TRUE(SOUI::SUiDriver::Click(m_main.get(), L"btn_main_refresh"));
    size_t reloads = 0;
    for (const std::string& line : m_log->Lines()) {
        reloads += line.find("CMainDlg::OnBtnRefresh: reload") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(reloads, 1u);
}

// The settings dialog run by script: the boxes clicked, then the button.
class CSettingsProbe : public CSystemSettingDlg {
public:
    std::vector<const wchar_t*> clicks;
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0) override {
        BOOL handled =
            CSystemSettingDlg::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
        if (uMsg == WM_INITDIALOG) {
            for (const wchar_t* name : clicks) {
                EXPECT_TRUE(SOUI::SUiDriver::Click(this, name));
            }
        }
        return handled;
    }
};

TEST_F(MainDlgTest, SettingsStoreOnOkAndCancelAndNothingOnCloseOrTwoToggles) {
    struct Case {
        std::vector<const wchar_t*> clicks;
        INT_PTR result;
        bool webgl;
        bool dpi;
        int restart;
    };
    const Case cases[] = {
        {{L"chk_webgl", L"btn_ok"}, 1, true, false, 1},
        {{L"chk_dpi", L"btn_cancel"}, 1, false, true, 1},
        {{L"chk_webgl", L"chk_webgl", L"btn_ok"}, 1, false, false, 0},
        {{L"chk_webgl", L"chk_dpi", L"btn_close"}, 2, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicks.size());
        Logic()->GetConfig()->SetWebglCompatible(false);
        Logic()->GetConfig()->SetLiveDpiFlag(false);
        Logic()->SaveConfig();
        CSettingsProbe dialog;
        dialog.clicks = c.clicks;
        EXPECT_EQ(dialog.DoModal(nullptr), c.result);
        EXPECT_EQ(dialog.NeedRestart(), c.restart);
        // What is stored is what the file holds.
        Logic()->GetConfig()->ReloadFile();
        EXPECT_EQ(Logic()->GetConfig()->GetWebglCompatible(), c.webgl);
        EXPECT_EQ(Logic()->GetConfig()->GetLiveDpiFlag(), c.dpi);
    }
}

TEST_F(MainDlgTest, AboutShowsTheUpdateButtonOnlyWhileAnUpdateIsPending) {
    class CAboutProbe : public CAboutDlg {
    public:
        bool updateVisible = false;
        bool tipVisible = false;
        std::wstring version;
        BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                  DWORD dwMsgMapID = 0) override {
            BOOL handled = CAboutDlg::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
            if (uMsg == WM_INITDIALOG) {
                updateVisible = FindChildByName(L"btn_doUpdate")->IsVisible() != FALSE;
                tipVisible = FindChildByName(L"updateTip")->IsVisible() != FALSE;
                version = FindChildByName(L"textVersion")->GetWindowText().c_str();
                EXPECT_TRUE(SOUI::SUiDriver::Click(this, updateVisible ? L"btn_doUpdate" : L"btn_close"));
            }
            return handled;
        }
    };
    Data()->SetFileVersion(L"1.2.3.4");
    for (int count : {0, 1}) {
        VersionCheckInfo offer;
        offer.kind = 1;
        offer.count = count;
        Data()->SetVersionCheck(offer);
        CAboutProbe dialog;
        EXPECT_EQ(dialog.DoModal(nullptr), count > 0 ? 1 : 2);
        EXPECT_EQ(dialog.updateVisible, count > 0);
        EXPECT_EQ(dialog.tipVisible, count == 0);
        EXPECT_EQ(dialog.version, L"Version 1.2.3.4");
    }
}

TEST_F(MainDlgTest, MenuItemsByLanguageAndRoleAndTheChosenIdActs) {
    struct Case {
        LANGID language;
        int role;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {2052, 0, {1, 7, 3, 4, 5, 6, 2}},
        {1033, 0, {5, 2}},
        {2052, 1, {7, 5, 2}},
    };
    Data()->SetIfVtsUser(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language * 10 + c.role);
        MachineFacts::Facts facts = MachineFacts::Defaults();
        facts.uiLanguage = c.language;
        MachineFacts::SetForTesting(facts);
        CUILanguage::GetInstance()->Init();
        Logic()->SetRole(c.role);
        OpenMain();
        EXPECT_EQ(m_main->GetSettingMenu().GetItemIds(), c.ids);
        m_main->DestroyWindow();
    }

    // The id chosen in the opened menu comes back as a command: 2 asks and
    // logs out.
    Logic()->SetRole(0);
    OpenMain();
    int opened = 0;
    SOUI::SMenuEx::SetChooserForTesting([&](SOUI::SMenuEx& menu, int, int) {
        ++opened;
        SOUI::SWindow* item = menu.GetMenuItem(7);
        EXPECT_TRUE(item != nullptr && item->FindChildByName(L"updateFlag") != nullptr &&
                    !item->FindChildByName(L"updateFlag")->IsVisible());  // the device check is done
        return 2;
    });
    EXPECT_TRUE(SOUI::SUiDriver::Click(m_main.get(), L"btn_main_settings"));
    EXPECT_TRUE(PumpUntil([&] { return !m_main->IsWindow(); }));
    SOUI::SMenuEx::SetChooserForTesting(nullptr);
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], L"Quit Kestrin?");
    EXPECT_EQ(m_main->GetLogoutFlag(), 1);
    EXPECT_TRUE(PumpUntil([&] { return LogoutReports("quitType=1") == 1; }));
}

TEST_F(MainDlgTest, ForcedUpdateClosesTheWindowEvenWhenItsDialogFails) {
    VersionCheckInfo offer;
    offer.kind = 2;
    offer.count = 1;
    offer.version = L"9.9.9";
    Data()->SetVersionCheck(offer);  // no installer address: the download fails
    OpenMain();
    EXPECT_TRUE(PumpUntil([&] { return !m_main->IsWindow(); }));
    EXPECT_EQ(m_main->GetLogoutFlag(), 0);
    EXPECT_TRUE(PumpUntil([&] { return LogoutReports("quitType=0") == 1; }));
    EXPECT_FALSE(CStartupSteps::GetInstance()->IsStepDone(0));
}

TEST_F(MainDlgTest, ASecondInstallRequestWhileTheDialogIsOpenIsDropped) {
    OpenMain();
    int dialogs = 0;
    CQueuedTask closeDialog([&] {
        HWND dialog = FindWindowW(L"SOUIHOST", L"XML_PLUGININSTALL");
        dialogs += dialog != nullptr ? 1 : 0;
        PostMessageW(dialog, WM_CLOSE, 0, 0);
    });
    for (int i = 0; i < 2; ++i) {
        m_main->PostMessage(1085, 0, reinterpret_cast<LPARAM>(new std::set<int>{6}));
    }
    closeDialog.Post();
    ASSERT_TRUE(
        PumpUntil([&] { return dialogs == 1 && FindWindowW(L"SOUIHOST", L"XML_PLUGININSTALL") == nullptr; }));
    PumpUntil([] { return false; }, std::chrono::milliseconds(0));
    EXPECT_TRUE(m_log->Contains("CMainDlg::OnInstallPlugins: the install dialog is open, dropped"));
    EXPECT_TRUE(m_main->IsWindow());
    EXPECT_TRUE(Recorded("KestrinLive", 0).empty());
}

// A tool of the test whose folder does not exist: never installed.
class CAbsentTool : public PluginHeader {
public:
    explicit CAbsentTool(int code) : PluginHeader(code, 1, 7, 1) { m_strExeName = L"tool.exe"; }
    std::wstring FindInstallFolder() override { return L"/nonexistent/kes-main-test-tool/"; }
};

TEST_F(MainDlgTest, InstallDialogListsThePlannedModesPluginsFirst) {
    // A tool of no planned mode is listed first; then the password login's
    // answer offers the service's plug-ins (6 and 1) and plans its mode
    // "cpp" (plug-ins 1 and 6) for the coming days. The tools live as long
    // as the process: the manager keeps them listed.
    static CAbsentTool* unplanned = new CAbsentTool(5401);
    static CAbsentTool* codeBlocks = new CAbsentTool(1);
    ASSERT_EQ(PluginHeader::GetPlugin(1), codeBlocks);
    CPluginManagerEx* plugins = SControlCenter::GetInstance()->GetPluginManager();
    CPluginServerInfo offer;
    offer.pluginCode = unplanned->GetPluginCode();
    offer.name = L"Tool 5401";
    offer.version = L"1.0";
    plugins->UpdatePluginInfo(offer);
    const kestest::LessonParticipant& who = Who("student1");
    Await(1027, [&] { Logic()->RequestUserSecret(); });
    CLogUpLoadLauncher::GetInstance()->MakeLoginSignature(who.phone, who.password);
    LoginRequest request;
    request.account = Utf8ToUnicode(who.phone);
    request.password = Utf8ToUnicode(who.password);
    Logic()->SetLoginRequest(request);
    Await(1028, [&] { Logic()->StartLogin(nullptr, false); });
    ASSERT_EQ(Data()->GetNextIdeModes(), std::vector<std::wstring>{L"cpp"});
    // The start-up steps stay out of the way, as for every test here.
    Data()->SetIfVtsUser(0);
    Data()->SetStepFlags(7);

    OpenMain();
    std::vector<int> listed;
    CQueuedTask readDialog([&] {
        HWND window = FindWindowW(L"SOUIHOST", L"XML_PLUGININSTALL");
        if (auto* dialog = dynamic_cast<CPluginInstallDlg*>(SOUI::SHostWnd::FromHwnd(window))) {
            for (IInstallHelper* helper : dialog->GetHelpers()) {
                listed.push_back(helper->GetPluginCode());
            }
        }
        PostMessageW(window, WM_CLOSE, 0, 0);
    });
    // The menu's "install plug-ins": the dialog with its own list.
    m_main->PostMessage(WM_COMMAND, 3, 0);
    readDialog.Post();
    ASSERT_TRUE(PumpUntil([&] { return !listed.empty(); }));
    EXPECT_EQ(listed, (std::vector<int>{1, 5401}));
    EXPECT_TRUE(m_main->IsWindow());
}

TEST_F(MainDlgTest, FirstLoginAsksTwiceForTheDeviceCheckAndOpensOneDialog) {
    Logic()->GetConfig()->SetFirstLogin(true);
    Logic()->GetConfig()->SetDeviceChecked(false);
    Data()->SetStepFlags(3);
    // Queued before the window's requests: until the dialog is open the task
    // queues itself again, behind them.
    int dialogs = 0;
    std::unique_ptr<CQueuedTask> closeDialog;
    closeDialog.reset(new CQueuedTask([&] {
        HWND dialog = FindWindowW(L"SOUIHOST", L"XML_DEVICE_CHECK");
        if (dialog == nullptr) {
            closeDialog->Post();
            return;
        }
        ++dialogs;
        PostMessageW(dialog, WM_CLOSE, 0, 0);
    }));
    closeDialog->Post();
    OpenMain();
    ASSERT_TRUE(
        PumpUntil([&] { return dialogs == 1 && FindWindowW(L"SOUIHOST", L"XML_DEVICE_CHECK") == nullptr; }));
    PumpUntil([] { return false; }, std::chrono::milliseconds(0));
    size_t asked = 0;
    for (const std::string& line : m_log->Lines()) {
        asked += line == "CMainDlg::OnDeviceCheck" ? 1 : 0;
    }
    EXPECT_EQ(asked, 2u);
    EXPECT_TRUE(m_log->Contains("CMainDlg::OnDeviceCheck: the device check is open, dropped"));
    // Not passed: step 2 follows the configuration.
    EXPECT_FALSE(CStartupSteps::GetInstance()->IsStepDone(2));
}

TEST_F(MainDlgTest, RecordMessagesFromAnotherProcessNeverArrive) {
    OpenMain();
    m_answer = IDCANCEL;
    // Every message of the one in-process list, to every window of this
    // process that another one can find (the main window among them).
    setenv("KES_STANDIN_FORGE", "1", 1);
    setenv("KES_STANDIN_QUIT", "6", 1);
    SpawnForeign("TarvoLive");
    unsetenv("KES_STANDIN_FORGE");
    unsetenv("KES_STANDIN_QUIT");
    // The quit notice is open to other processes and comes after the
    // forged messages.
    ASSERT_TRUE(PumpUntil([&] { return m_log->Contains("CMainDlg::OnLiveQuit[6]"); }));
    std::vector<std::string> lines = Recorded("TarvoLive", 2);
    ASSERT_EQ(lines.size(), 2u) << lines.back();
    size_t listed = 0;
    for (const KESTRIN::InProcessMessageRange& range : KESTRIN::kInProcessMessages) {
        listed += range.last - range.first + 1;
    }
    // None got through: only the summary follows the command line.
    std::istringstream summary(lines[1]);
    std::string word;
    size_t messages = 0;
    size_t windows = 0;
    summary >> word >> messages >> word >> word >> windows;
    EXPECT_EQ(messages, listed) << lines[1];
    EXPECT_GE(windows, 1u) << lines[1];
    for (const char* handler :
         {"CMainDlg::OnWebErrorMsg", "CMainDlg::OnCallLiveClient", "CMainDlg::OnOpenLesson",
          "CMainDlg::OnStartHomeWork", "CMainDlg::OnTranUrl", "CMainDlg::OnOpenBrowser",
          "CMainDlg::OnDeviceCheck", "CMainDlg::OnInstallPlugins", "not used, freed"}) {
        EXPECT_FALSE(m_log->Contains(handler)) << handler;
    }
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(m_main->IsWindow());
    EXPECT_TRUE(KesWin32::GetStartedProcessIds().empty());
    EXPECT_EQ(Logic()->GetQuitCode(), 6);
}

TEST_F(MainDlgTest, OpenLessonNeedsPagesOrAModeWithToolsAndOpensOneCodingWindow) {
    OpenMain();
    // No tool for the lesson: the map error, and no window.
    const wchar_t* withoutTools[] = {
        L"{\"ideMode\":\"nosuchmode\"}",
        L"{\"ideMode\":\"\",\"linkUrl\":\"http://127.0.0.1:1/x\"}",
        L"{\"intoLessonurls\":{\"name\":\"incomplete\"},\"ideMode\":\"\"}",
        L"{\"intoLessonurls\":\"text\"}",
        L"{\"intoLessonurls\":{\"appName\":\"a\",\"isDefault\":1,\"name\":\"n\",\"pCode\":0,\"showType\":0,"
        L"\"url\":\"http://127.0.0.1:1/\",\"outSiteUrl\":\"\",\"webId\":1}}",
    };
    for (const wchar_t* text : withoutTools) {
        Page(1077, text);
    }
    EXPECT_EQ(m_boxes,
              std::vector<std::wstring>(5, L"The tools of this lesson could not be found. Try again later."));
    EXPECT_EQ(FindWindowW(L"SOUIHOST", L"PopupBrowser"), nullptr);

    // A page of tool 6 (a list of one, as the class configuration has it),
    // and one from the mode's table: each opens a coding window that keeps
    // its first page's name as its title (the mode's page has none: the
    // program's name). Closing tells the main window, which deletes it.
    m_boxes.clear();
    Page(1077,
         L"{\"intoLessonurls\":[{\"appName\":\"a\",\"isDefault\":0,\"name\":\"Arrays\",\"pCode\":6,"
         L"\"showType\":0,\"url\":\"file:///etc/passwd\",\"outSiteUrl\":\"\",\"webId\":1}]}");
    HWND first = FindWindowW(L"SOUIHOST", L"PopupBrowser");
    ASSERT_NE(first, nullptr);
    auto* coding = dynamic_cast<CPopupCodingWnd*>(SOUI::SHostWnd::FromHwnd(first));
    ASSERT_NE(coding, nullptr);
    EXPECT_EQ(std::wstring(coding->FindChildByName(L"browtitle")->GetWindowText().c_str()), L"Arrays");
    EXPECT_TRUE(IsWindowVisible(first));
    Data()->ClearIdeModeConf();
    Data()->AddIdeModePlugin(L"cpp", 6);
    Page(1077, L"{\"ideMode\":\"cpp\",\"linkUrl\":\"http://127.0.0.1:1/x\"}");
    EXPECT_TRUE(m_boxes.empty());

    ASSERT_TRUE(SOUI::SUiDriver::Click(coding, L"btn_close"));
    EXPECT_FALSE(IsWindowVisible(first));
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(first); }));
    HWND second = FindWindowW(L"SOUIHOST", L"PopupBrowser");
    ASSERT_NE(second, nullptr);
    auto* linked = dynamic_cast<CPopupCodingWnd*>(SOUI::SHostWnd::FromHwnd(second));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(std::wstring(linked->FindChildByName(L"browtitle")->GetWindowText().c_str()), L"Kestrin");
    ASSERT_TRUE(SOUI::SUiDriver::Click(linked, L"btn_close"));
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(second); }));
    EXPECT_TRUE(m_main->IsWindow());
    EXPECT_TRUE(Recorded("KestrinLive", 0).empty());

    // A close told twice, or about a window that is not an open pop-up, is
    // dropped; a window still open goes with the main window (the leak
    // check sees it freed).
    m_main->SendMessage(1065, reinterpret_cast<WPARAM>(linked), 0);
    m_main->SendMessage(1065, 0x1234, 0);
    EXPECT_TRUE(m_log->Contains("CMainDlg::OnClosePopup: not an open pop-up of this window, dropped"));
    Page(1077, L"{\"ideMode\":\"cpp\",\"linkUrl\":\"http://127.0.0.1:1/x\"}");
    HWND third = FindWindowW(L"SOUIHOST", L"PopupBrowser");
    ASSERT_NE(third, nullptr);
    m_main->DestroyWindow();
    EXPECT_FALSE(IsWindow(third));
}

TEST(ConfigRadioBoxTest, AnswersToItsOwnNameAndAsARadioBox) {
    KESTRIN::SConfigRadioBox box;
    EXPECT_STREQ(KESTRIN::SConfigRadioBox::GetClassName(), L"radioConfig");
    EXPECT_TRUE(box.IsClass(L"radioConfig"));
    EXPECT_TRUE(box.IsClass(L"radio"));
    EXPECT_FALSE(box.IsClass(L"check"));
}

}  // namespace
}  // namespace maintest
