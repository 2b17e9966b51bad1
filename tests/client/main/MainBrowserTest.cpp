// The main window with its real schedule page in the real browser: the
// page's calls reach the window and start the live client's stand-in; the
// page opens the coding window, whose page's calls reach it and the main
// window. The program is also its own render sub-process.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <httplib.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BrowserPageFixture.h"
#include "CConfigIni.h"
#include "CDataCenter.h"
#include "CLaunchParams.h"
#include "CLogUpLoadLauncher.h"
#include "CLoginLogic.h"
#include "CMainDlg.h"
#include "CPopupCodingWnd.h"
#include "CStartupSteps.h"
#include "CTempFolder.h"
#include "CUILanguage.h"
#include "CefWnd.h"
#include "KesWideText.h"
#include "MachineFacts.h"
#include "PopupWebWnd.h"
#include "Process.h"
#include "ShellOpen.h"
#include "SCefPluginWrap.h"
#include "SControlCenter.h"
#include "SMessageBoxScript.h"
#include "SPluginPageContainer.h"
#include "SUiDriver.h"
#include "StringHelper.h"

namespace maintest {
namespace {

using logintest::Loop;

std::vector<std::string> FileLines(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

class MainBrowserTest : public logintest::BrowserPageTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        m_folder.reset(new kestest::CTempFolder("kes-main-browser"));
        setenv("KES_STANDIN_DIR", m_folder->Path().string().c_str(), 1);
        unsetenv("KES_STANDIN_HIDDEN");
        unsetenv("KES_STANDIN_HOMEWORK");
        unsetenv("KES_STANDIN_QUIT");
        MachineFacts::Facts facts = MachineFacts::Defaults();
        facts.uiLanguage = 2052;
        MachineFacts::SetForTesting(facts);
        CUILanguage::GetInstance()->Init();
        SOUI::SetMessageBoxScript([this](HWND, const SOUI::SStringW& text, const SOUI::SStringW&, UINT) {
            m_boxes.push_back(text.c_str());
            return IDCANCEL;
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
        Logic()->SetRole(who.identity);
        Logic()->GetConfig()->SetDeviceChecked(true);
        Logic()->GetConfig()->SetWebglCompatible(false);
        CLaunchParams::GetInstance()->SetLinkPending(false);
        for (int step = 0; step < 4; ++step) {
            CStartupSteps::GetInstance()->SetStepDone(step, false);
        }
        StartBrowser();
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const std::string& line : m_log->Lines()) {
                std::fprintf(stderr, "log: %s\n", line.c_str());
            }
            for (const std::string& line : ServiceLines()) {
                std::fprintf(stderr, "service: %s\n", line.c_str());
            }
        }
        if (m_main != nullptr && m_main->IsWindow()) {
            m_main->DestroyWindow();
        }
        m_main.reset();
        for (DWORD id : KesWin32::GetStartedProcessIds()) {
            kill(static_cast<pid_t>(id), SIGKILL);
            Loop([&] { return !KesWin32::IsStartedByThisProcess(id); });
        }
        StopBrowser();
        SOUI::SetMessageBoxScript(nullptr);
        MachineFacts::ResetForTesting();
        CUILanguage::GetInstance()->Init();
        unsetenv("KES_STANDIN_DIR");
        LoginTest::TearDown();
    }

    CLoginLogic* Logic() { return SControlCenter::GetInstance()->GetLoginLogic(); }
    CDataCenter* Data() { return SControlCenter::GetInstance()->GetDataCenter(); }

    // The student's schedule page as the login answer names it, with the
    // query the test adds.
    void OpenMain(const std::string& query) {
        Data()->SetHomeUrl(Utf8ToUnicode(m_server.Host() + "/pages/home.html?who=student1&" + query));
        m_main.reset(new CMainDlg());
        m_main->Create(nullptr, 0, 0, 0, 0);
        m_main->SendMessage(WM_INITDIALOG, 0, 0);
        m_main->ShowWindow(SW_SHOWNORMAL);
    }

    std::unique_ptr<kestest::CTempFolder> m_folder;
    std::unique_ptr<CMainDlg> m_main;
    std::vector<std::wstring> m_boxes;
};

TEST_F(MainBrowserTest, SchedulePageAsksForItsLessonAndTheLiveClientStarts) {
    // A credential in the page's address stays out of the log.
    OpenMain("sign=page-signature-7f3a");
    ASSERT_NE(m_main->GetWebPage(), nullptr);
    std::string recorded = m_folder->File("KestrinLive.txt");
    ASSERT_TRUE(Loop([&] { return !FileLines(recorded).empty(); }));
    std::vector<std::string> lines = FileLines(recorded);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("lessonID=10001,"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("lessonName=Loops and arrays%2C part 1,"), std::string::npos) << lines[0];
    EXPECT_TRUE(ServiceSaw("page student1/home: schedule page loaded"));
    EXPECT_TRUE(ServiceSaw("page student1/home: CallLiveClient {\"lessonId\":\"10001\""));
    EXPECT_FALSE(m_service->HasEntered("student1"));

    // The page asks again after 2 s: the live window is open, so it is only
    // raised and nothing new starts.
    ASSERT_TRUE(Loop([&] { return LogCount("CMainDlg::OnCallLiveClient:") >= 2; }));
    ASSERT_TRUE(Loop([&] { return LogCount("CMainDlg::CommonEnterRoom end") >= 2; }));
    EXPECT_EQ(FileLines(recorded).size(), 1u);

    // The live client enters (it asks for its class configuration): the
    // page sees it and stops asking.
    httplib::Client service(m_server.Host());
    httplib::Headers headers{{"token", Who("student1").token}};
    auto answer = service.Post("/student/owner/classConf", headers, "lessonId=10001",
                               "application/x-www-form-urlencoded");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_TRUE(m_service->HasEntered("student1"));
    EXPECT_FALSE(m_service->HasEntered("student2"));
    ASSERT_TRUE(Loop([&] { return ServiceSaw("page student1/home: entered lesson 10001"); }));

    ASSERT_GE(LogCount("CefWnd::OnWebLoadEnd("), 1);
    EXPECT_TRUE(m_log->Contains("sign=***"));
    EXPECT_EQ(LogCount("page-signature-7f3a"), 0);
}

TEST_F(MainBrowserTest, CodingWindowFromThePageFollowsItsPageAndPassesItsCalls) {
    OpenMain("auto=0");
    ASSERT_NE(m_main->GetWebPage(), nullptr);
    ASSERT_TRUE(Loop([&] { return ServiceSaw("page student1/home: schedule page loaded"); }));
    Press(m_main->GetWebPage(), "coding");
    HWND window = nullptr;
    ASSERT_TRUE(Loop([&] { return (window = FindWindowW(L"SOUIHOST", L"PopupBrowser")) != nullptr; }));
    auto* coding = dynamic_cast<CPopupCodingWnd*>(SOUI::SHostWnd::FromHwnd(window));
    ASSERT_NE(coding, nullptr);
    ASSERT_NE(coding->GetPageContainer(), nullptr);
    auto* page = dynamic_cast<KESTRIN::SCefPluginWrap*>(coding->GetPageContainer()->GetCurrentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetCefWnd(), nullptr);

    // No title of its own: the page's title, once the page has one.
    SOUI::SWindow* title = coding->FindChildByName(L"browtitle");
    ASSERT_TRUE(Loop([&] { return ServiceSaw("page student1/exercise: loaded for student1"); }));
    ASSERT_TRUE(Loop([&] { return std::wstring(title->GetWindowText().c_str()) == L"Exercise"; }));

    // The camera call is answered in the calling page; an error reaches the
    // main window, which sets the compatible mode and asks to restart.
    KESTRIN::CefWnd* browser = page->GetCefWnd();
    browser->ExecuteJavaScript(L"kesBridge('ClientCloseCamera', '')");
    ASSERT_TRUE(Loop([&] {
        return ServiceSaw("page student1/exercise: ListenClientCmd {\"msg\":\"ClientCameraClosed\"");
    }));
    browser->ExecuteJavaScript(
        L"kesBridge('ClientOpenCamera', ''); kesBridge('NotifyError', '{\"type\":1}')");
    ASSERT_TRUE(Loop([&] { return !m_boxes.empty(); }));
    EXPECT_EQ(m_boxes, std::vector<std::wstring>{L"The page could not be drawn. Compatible graphics are now "
                                                 L"on: click OK to start again with them."});
    EXPECT_TRUE(Logic()->GetConfig()->GetWebglCompatible());

    // Closing: hidden at once, then destroyed by the main window.
    ASSERT_TRUE(SOUI::SUiDriver::Click(coding, L"btn_close"));
    EXPECT_FALSE(IsWindowVisible(window));
    ASSERT_TRUE(Loop([&] { return !IsWindow(window); }));
    EXPECT_TRUE(m_main->IsWindow());
    EXPECT_TRUE(FileLines(m_folder->File("KestrinLive.txt")).empty());
}

// The user's default browser is a script that writes each address it is
// given, one line each, into a FIFO. A reader thread takes the lines and
// wakes the test's message loop, which meanwhile handles the window's
// messages (they open the addresses).
class COpenerFifo {
public:
    explicit COpenerFifo(kestest::CTempFolder& folder) : m_loopThread(GetCurrentThreadId()) {
        std::string fifo = folder.File("opened.fifo");
        mkfifo(fifo.c_str(), 0600);
        // Both ends here: opening never blocks, no end of file between runs.
        m_fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        pipe2(m_stop, O_CLOEXEC);
        std::string script = folder.File("opener.sh");
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << fifo << "'\n";
        chmod(script.c_str(), 0700);
        KesWin32::SetUrlOpener(script);
        m_reader = std::thread([this] { _Read(); });
    }
    ~COpenerFifo() {
        KesWin32::SetUrlOpener("");
        ssize_t written = write(m_stop[1], "x", 1);
        (void)written;
        m_reader.join();
        close(m_fd);
        close(m_stop[0]);
        close(m_stop[1]);
    }
    // The next address opened; "" when none comes within the bound.
    std::string Next() {
        std::string line;
        Loop([&] {
            std::lock_guard<std::mutex> guard(m_lock);
            size_t end = m_data.find('\n');
            if (end == std::string::npos) {
                return false;
            }
            line = m_data.substr(0, end);
            m_data.erase(0, end + 1);
            return true;
        });
        return line;
    }
    bool NothingMore() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_data.empty();
    }

private:
    void _Read() {
        for (;;) {
            pollfd entries[2] = {{m_fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (poll(entries, 2, -1) < 0 || entries[1].revents != 0) {
                return;
            }
            char buffer[512];
            ssize_t got = read(m_fd, buffer, sizeof(buffer));
            if (got > 0) {
                std::lock_guard<std::mutex> guard(m_lock);
                m_data.append(buffer, static_cast<size_t>(got));
            }
            PostThreadMessageW(m_loopThread, WM_NULL, 0, 0);
        }
    }

    DWORD m_loopThread;
    int m_fd = -1;
    int m_stop[2] = {-1, -1};
    std::mutex m_lock;
    std::string m_data;
    std::thread m_reader;
};

TEST_F(MainBrowserTest, PageAddressesOpenAndTheUnusedPageTextsAreFreed) {
    COpenerFifo opened(*m_folder);
    OpenMain("auto=0");
    KESTRIN::CefWnd* page = m_main->GetWebPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Loop([&] { return ServiceSaw("page student1/home: schedule page loaded"); }));

    // A teacher: both calls open the address in the default browser, whole.
    Logic()->SetRole(1);
    page->ExecuteJavaScript(L"kesBridge('OpenBrowser', 'http://127.0.0.1:9/open?a=1&b=%20x')");
    EXPECT_EQ(opened.Next(), "http://127.0.0.1:9/open?a=1&b=%20x");
    page->ExecuteJavaScript(L"kesBridge('CallNativeBrowser', 'https://127.0.0.1:9/native')");
    EXPECT_EQ(opened.Next(), "https://127.0.0.1:9/native");
    // So does the page window's "on_tran_url" for a teacher.
    KESTRIN::EventTranUrl tran(page);
    tran.url = L"http://127.0.0.1:9/tran";
    page->FireEvent(tran);
    EXPECT_EQ(opened.Next(), "http://127.0.0.1:9/tran");
    // An address that is not http or https opens nothing.
    page->ExecuteJavaScript(L"kesBridge('CallNativeBrowser', 'file:///etc/passwd')");
    ASSERT_TRUE(
        Loop([&] { return m_log->Contains("CMainDlg::OnTranUrl: not an http or https address, dropped"); }));

    // A student: "on_tran_url" opens nothing; the page's own address opens
    // in a pop-up of the main window.
    Logic()->SetRole(0);
    tran.url = L"http://127.0.0.1:9/student";
    page->FireEvent(tran);
    EXPECT_EQ(LogCount("CMainDlg::OnWebTranUrl:"), 2);
    std::wstring exercise = Utf8ToUnicode(m_server.Host() + "/pages/plugin/exercise.html?who=student1");
    page->ExecuteJavaScript(L"kesBridge('CallNativeBrowser', '" + exercise + L"')");
    HWND window = nullptr;
    ASSERT_TRUE(Loop([&] { return (window = FindWindowW(L"SOUIHOST", L"PopupBrowser")) != nullptr; }));
    auto* popup = dynamic_cast<PopupWebWnd*>(SOUI::SHostWnd::FromHwnd(window));
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->GetChild(), nullptr);
    ASSERT_TRUE(Loop([&] { return ServiceSaw("page student1/exercise: loaded for student1"); }));

    // The pop-up page's award and the schedule page's homework answer reach
    // the main window, which has no use for them: their texts are freed (a
    // leak fails the run).
    popup->GetChild()->ExecuteJavaScript(L"kesBridge('NotifyExcitation', '{\"award\":1}')");
    page->ExecuteJavaScript(L"kesBridge('saveHomeworkResponse', '{\"saved\":true}')");
    ASSERT_TRUE(Loop([&] { return m_log->Contains("page text of message 1206 not used, freed"); }));
    ASSERT_TRUE(Loop([&] { return m_log->Contains("page text of message 1247 not used, freed"); }));
    EXPECT_TRUE(m_main->IsWindow());
    EXPECT_TRUE(opened.NothingMore());
}

}  // namespace
}  // namespace maintest
