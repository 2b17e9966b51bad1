// Runs the built KestrinLive: the command-line gates, the start-up and
// tear-down order with the role the identity selects, the end through its
// window being closed from another process or by Ctrl-C (a close without a
// reason asks first; Ctrl-C at the question confirms it), and the start-up
// stops of a missing resource library.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

#include "CLoopbackHttpServer.h"
#include "InProcessMessages.h"
#include "LiveProcessSupport.h"

namespace {

using LiveTest::CHeldService;
using LiveTest::CProgramRun;
using LiveTest::CRunFolder;

const std::string kProgram = KES_LIVE_PROGRAM;
const std::string kResDir = std::string(KES_SOURCE_DIR) + "/res";

std::string SessionLine(int identity, const std::string& lessonName) {
    // As the main client writes it: key order, a comma after every pair.
    return "appSecret=app-secret-value,fileVersion=1.2.3,identity=" + std::to_string(identity) +
           ",lessonID=L100,lessonName=" + lessonName +
           ",logFilePrefix=live,lsStartTime=1700000000,onlineFlag=0,osBit=64,osName=Win10,"
           "refreshSecret=refresh-secret-value,refreshToken=refresh-token-value,regMacAddr=00-11,"
           "startType=mainstartup,userKey=user-key-1,";
}

// The main client's window in this process: "SOUIHOST" titled
// "KESTRIN_MAIN", recording the live client's quit notice.
std::atomic<int> g_quitNotices{0};
std::atomic<intptr_t> g_lastCloseReason{-1};

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == 1088) {
        g_lastCloseReason = static_cast<intptr_t>(wParam);
        ++g_quitNotices;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND CreateMainClientWindow() {
    static bool registered = [] {
        WNDCLASSEXW wndClass{};
        wndClass.cbSize = sizeof(wndClass);
        wndClass.lpfnWndProc = MainWndProc;
        wndClass.lpszClassName = L"SOUIHOST";
        return RegisterClassExW(&wndClass) != 0;
    }();
    if (!registered) {
        return nullptr;
    }
    return CreateWindowExW(0, L"SOUIHOST", L"KESTRIN_MAIN", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                           nullptr, nullptr, nullptr);
}

// Handles this thread's messages until the quit notice came (bounded).
bool PumpUntilQuitNotice(int before, int timeoutMs = 30000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (g_quitNotices.load() == before) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) {
            return false;
        }
        MSG msg;
        if (KesGetMessageTimeout(&msg, static_cast<DWORD>(left)) == KES_LOOP_MESSAGE) {
            DispatchMessageW(&msg);
        }
    }
    return true;
}

std::vector<std::string> FileLines(const LiveTest::fs::path& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        lines.push_back(line);
    }
    return lines;
}

class KestrinLiveProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LiveTest::UsePrivateBus(); }

    // Ctrl-C and termination go to the main window once the program's loop
    // runs (before that, to its visible windows): a message sent to the live
    // window is answered only then.
    static bool WaitLoopRunning() {
        HWND liveWnd = FindWindowW(L"SOUIHOST", L"live");
        return liveWnd != nullptr && SendMessageW(liveWnd, WM_NULL, 0, 0) == 0 && IsWindow(liveWnd);
    }

    // Starts a lesson over the held service and waits until its loop runs.
    static void StartHeldLesson(CProgramRun& live, const CRunFolder& folder, const CHeldService& service,
                                const std::string& sessionLine) {
        ASSERT_TRUE(
            LiveTest::StartLive(live, kProgram, {sessionLine}, folder.Path(), kResDir, service.Env()));
        ASSERT_TRUE(live.WaitNext("CLiveDlg::OnInitDialog()")) << live.AllText();
        ASSERT_TRUE(WaitLoopRunning());
    }

    // Closes the running lesson by signal as a user at the terminal would:
    // the first one closes the live window, which asks; the second answers
    // the question with OK. The lesson then ends with 1.
    static void CloseBySignal(CProgramRun& live, CHeldService& service, int signal) {
        kill(live.Pid(), signal);
        ASSERT_TRUE(live.WaitNext("CLiveDlg::OnClose() asks @string/msgbox_exitClass")) << live.AllText();
        ASSERT_TRUE(live.WaitNext("SMessageBox: ")) << live.AllText();
        kill(live.Pid(), signal);
        ASSERT_TRUE(live.WaitNext("SControlCenter::Exit")) << live.AllText();
        service.Release();
        EXPECT_EQ(live.WaitExit(), 1) << live.AllText();
    }
};

TEST_F(KestrinLiveProcess, WithoutLessonStartOrBrowserSwitchEndsAtOnceWithZero) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"hello", "world"},
        {"identity=1,userKey=abc,startType=other,"},
        {"--typeless", "type=renderer"},
    };
    for (const auto& args : cases) {
        CRunFolder folder;
        CProgramRun live;
        ASSERT_TRUE(LiveTest::StartLive(live, kProgram, args, folder.Path(), kResDir));
        EXPECT_EQ(live.WaitExit(), 0);
        std::string joined;
        for (const std::string& arg : args) {
            joined += (joined.empty() ? "" : " ") + arg;
        }
        // Only the command line is logged, nothing of the start-up.
        std::vector<std::string> messages = live.Messages();
        ASSERT_EQ(messages.size(), 1u) << live.AllText();
        EXPECT_EQ(messages[0], joined);
        EXPECT_EQ(FileLines(folder.Path() / "logs" / "KestrinLive.log").size(), 1u);
    }
}

TEST_F(KestrinLiveProcess, BrowserSubProcessReturnsZeroWithoutCompositionRoot) {
    const std::vector<std::vector<std::string>> cases = {
        {"--type=renderer", "--lang=en-US"},
        {SessionLine(1, "Loops"), "--type=gpu-process"},
    };
    for (const auto& args : cases) {
        CRunFolder folder;
        CProgramRun live;
        ASSERT_TRUE(LiveTest::StartLive(live, kProgram, args, folder.Path(), kResDir));
        EXPECT_EQ(live.WaitExit(), 0);
        EXPECT_EQ(live.IndexOf("SControlCenter::_ParseCmdLine"), -1) << live.AllText();
        EXPECT_EQ(live.IndexOf("main::enter"), -1);
        EXPECT_NE(live.IndexOf("SetProcessDpiAwarenessWrapper"), -1);
    }
}

struct RoleCase {
    int identity;
    const char* role;  // the role logic's constructor line, or null for none
};

TEST_F(KestrinLiveProcess, LessonRunsInOrderAndEndsWithOneWhenClosedFromAnotherProcess) {
    HWND mainWnd = CreateMainClientWindow();
    ASSERT_NE(mainWnd, nullptr);
    const RoleCase cases[] = {
        {0, "CUILogic_Student::CUILogic_Student()"},
        {1, "CUILogic_Teacher::CUILogic_Teacher()"},
        {2, "CUILogic_Assistant::CUILogic_Assistant()"},
        {7, nullptr},
    };
    for (const RoleCase& c : cases) {
        SCOPED_TRACE(c.identity);
        CRunFolder folder;
        CHeldService service;
        CProgramRun live;
        // A lesson whose name holds "type" is still a lesson.
        ASSERT_TRUE(LiveTest::StartLive(live, kProgram, {SessionLine(c.identity, "prototype basics")},
                                        folder.Path(), kResDir, service.Env()));
        ASSERT_TRUE(live.WaitNext("CLiveDlg::OnInitDialog()")) << live.AllText();

        HWND liveWnd = FindWindowW(L"SOUIHOST", L"live");
        ASSERT_NE(liveWnd, nullptr);
        DWORD livePid = 0;
        GetWindowThreadProcessId(liveWnd, &livePid);
        EXPECT_EQ(static_cast<pid_t>(livePid), live.Pid());
        // The program's folder is the lesson's current folder.
        EXPECT_EQ(LiveTest::fs::read_symlink("/proc/" + std::to_string(live.Pid()) + "/cwd"),
                  LiveTest::fs::canonical(LiveTest::fs::path(kProgram).parent_path()));
        int before = g_quitNotices.load();
        ASSERT_TRUE(PostMessageW(liveWnd, WM_CLOSE, 0, 0));
        // Without a reason to leave, the user is asked; Ctrl-C confirms.
        ASSERT_TRUE(live.WaitNext("CLiveDlg::OnClose() asks @string/msgbox_exitClass")) << live.AllText();
        // The box is open (and takes an interrupt as its answer) once shown.
        ASSERT_TRUE(live.WaitNext("SMessageBox: ")) << live.AllText();
        EXPECT_EQ(g_quitNotices.load(), before);
        kill(live.Pid(), SIGINT);
        EXPECT_TRUE(PumpUntilQuitNotice(before));
        EXPECT_EQ(g_lastCloseReason.load(), 0);
        service.Release();
        EXPECT_EQ(live.WaitExit(), 1) << live.AllText();

        const char* order[] = {"SetProcessDpiAwarenessWrapper Success!",
                               "SControlCenter::_ParseCmdLine",
                               "KESLIVE::CLoginLogic::InitBegin()",
                               "main::enter",
                               "kestrinlive-UI-scale-factor value:",
                               "CExcitationDataManager::Init()",
                               "CLiveDlg::OnInitDialog()",
                               "CLiveDlg::OnClose()",
                               "CCloseSignalWatcher: signal 2 answers the open question",
                               "CLiveDlg::OnClose() answered 1",
                               "CLoginLogic::LeaveBegin",
                               "SControlCenter::Exit",
                               "CLiveDlg::OnDestroy() releases the media engine in 30 s",
                               "main::leave"};
        int previous = -1;
        for (const char* text : order) {
            int index = live.IndexOf(text);
            EXPECT_GT(index, previous) << text << "\n" << live.AllText();
            previous = index;
        }
        for (const char* role :
             {"CUILogic_Student::CUILogic_Student()", "CUILogic_Teacher::CUILogic_Teacher()",
              "CUILogic_Assistant::CUILogic_Assistant()"}) {
            bool expected = c.role != nullptr && std::string(c.role) == role;
            EXPECT_EQ(live.IndexOf(role) != -1, expected) << role;
        }
        if (c.role != nullptr) {
            EXPECT_LT(live.IndexOf(c.role), live.IndexOf("main::enter"));
        } else {
            EXPECT_NE(live.IndexOf("unknown identity 7"), -1);
        }
    }
    DestroyWindow(mainWnd);
}

TEST_F(KestrinLiveProcess, CtrlCClosesTheLessonCleanlyAndSecretsStayOutOfTheLog) {
    CRunFolder folder;
    CHeldService service;
    CProgramRun live;
    ASSERT_NO_FATAL_FAILURE(StartHeldLesson(live, folder, service, SessionLine(0, "Arrays")));
    // The live window is hidden: Ctrl-C still reaches it.
    ASSERT_NO_FATAL_FAILURE(CloseBySignal(live, service, SIGINT));
    EXPECT_NE(live.IndexOf("CCloseSignalWatcher: signal 2, closing the main window"), -1);
    EXPECT_NE(live.IndexOf("SControlCenter::Exit"), -1);
    EXPECT_NE(live.IndexOf("main::leave"), -1);

    std::ifstream file(folder.Path() / "logs" / "KestrinLive.log");
    std::stringstream logged;
    logged << file.rdbuf();
    std::string log = logged.str();
    EXPECT_NE(log.find("appSecret=***,"), std::string::npos) << log;
    EXPECT_NE(log.find("refreshSecret=***,refreshToken=***,"), std::string::npos);
    for (const char* secret : {"app-secret-value", "refresh-secret-value", "refresh-token-value"}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
    EXPECT_NE(log.find("userKey=user-key-1"), std::string::npos);
}

// This test is another program of the user: it finds the lesson's windows
// by their titles, as any program can, and posts and sends each of them every
// message of the in-process list with parameters that would be addresses in
// the lesson. None is delivered, no handler of them runs, and the lesson goes
// on (it still answers and closes as ever).
TEST_F(KestrinLiveProcess, AddressMessagesFromAnotherProcessAreRefused) {
    CRunFolder folder;
    CHeldService service;
    CProgramRun live;
    ASSERT_NO_FATAL_FAILURE(StartHeldLesson(live, folder, service, SessionLine(1, "Forged")));
    HWND liveWnd = FindWindowW(L"SOUIHOST", L"live");
    HWND controlWnd = FindWindowW(L"SOUIHOST", L"LiveControl");
    ASSERT_NE(liveWnd, nullptr);
    ASSERT_NE(controlWnd, nullptr);
    for (HWND target : {liveWnd, controlWnd}) {
        DWORD owner = 0;
        GetWindowThreadProcessId(target, &owner);
        ASSERT_EQ(static_cast<pid_t>(owner), live.Pid());
        for (const KESTRIN::InProcessMessageRange& range : KESTRIN::kInProcessMessages) {
            for (UINT message = range.first; message <= range.last; ++message) {
                SCOPED_TRACE(message);
                EXPECT_FALSE(PostMessageW(target, message, 0x10, 0x20));
                DWORD_PTR answer = 0;
                EXPECT_EQ(SendMessageTimeoutW(target, message, 0x10, 0x20, SMTO_ABORTIFHUNG, 5000, &answer),
                          0);
            }
        }
        // The window is within reach of this process all the same.
        DWORD_PTR answer = 1;
        EXPECT_NE(SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 30000, &answer), 0);
    }
    // A lesson that got one of them would have acted on it (or crashed on
    // its address) before it answered this.
    ASSERT_TRUE(WaitLoopRunning()) << live.AllText();
    for (const char* handled : {"CLiveDlg::onClassInfoError", "CLiveDlg::OnWebErrorMsg",
                                "CLiveDlg::OnWebNotifyExcitationMsg", "CLiveDlg::OnOpenBrowser"}) {
        EXPECT_EQ(live.IndexOf(handled), -1) << handled << "\n" << live.AllText();
    }
    CloseBySignal(live, service, SIGINT);
}

TEST_F(KestrinLiveProcess, MalformedSessionLineStartsAStudentLesson) {
    CRunFolder folder;
    CHeldService service;
    CProgramRun live;
    ASSERT_TRUE(LiveTest::StartLive(live, kProgram,
                                    {"mainstartup,identity=abc,=x,,noequals,onlineFlag=zz,lessonName=,"},
                                    folder.Path(), kResDir, service.Env()));
    ASSERT_TRUE(live.WaitNext("CLiveDlg::OnInitDialog()")) << live.AllText();
    EXPECT_NE(live.IndexOf("CUILogic_Student::CUILogic_Student()"), -1);
    ASSERT_TRUE(WaitLoopRunning());
    // Termination is taken as Ctrl-C is: it asks, and a second one confirms.
    CloseBySignal(live, service, SIGTERM);
}

TEST_F(KestrinLiveProcess, MissingResourceLibraryStopsStartUpWithItsCode) {
    CRunFolder folder;
    // The program alone in a folder: no "KesRes.dll" beside it.
    LiveTest::fs::path copy = folder.Path() / "KestrinLive";
    ASSERT_TRUE(LiveTest::PlaceFile(kProgram, folder.Path(), "KestrinLive"));
    CProgramRun live;
    ASSERT_TRUE(LiveTest::StartLive(live, copy.string(), {SessionLine(1, "Loops")}, folder.Path(), kResDir));
    EXPECT_EQ(live.WaitExit(), 4) << live.AllText();
    EXPECT_NE(live.IndexOf("cannot load the resource library \"KesRes.dll\""), -1) << live.AllText();
    EXPECT_NE(live.IndexOf("main::enter"), -1);
    EXPECT_EQ(live.IndexOf("CLiveDlg::OnInitDialog()"), -1);
    // The power settings switched at start-up are put back before the end.
    EXPECT_GT(live.IndexOf("CDeviceLogic::RestorePowerSaving()"),
              live.IndexOf("CDeviceLogic::DisablePowerSaving()"));
    EXPECT_NE(live.IndexOf("CDeviceLogic::DisablePowerSaving()"), -1);
}

TEST_F(KestrinLiveProcess, CrashReporterBesideTheProgramIsInitialisedFirst) {
    CRunFolder folder;
    // Beside the program, and in a folder whose path does not fit the
    // 260-character module path: there it is skipped, never overrun.
    LiveTest::fs::path shortDir = folder.Path() / "bin";
    LiveTest::fs::path longDir =
        folder.Path() / std::string(120, 'a') / std::string(120, 'b') / std::string(40, 'c');
    for (const LiveTest::fs::path& dir : {shortDir, longDir}) {
        ASSERT_TRUE(LiveTest::PlaceFile(kProgram, dir, "KestrinLive"));
        ASSERT_TRUE(LiveTest::PlaceFile(KES_TEST_FAULTDUMP, dir, "libFaultDump.so"));
        ASSERT_TRUE(LiveTest::PlaceFile(KES_LIVE_RESLIB, dir, "libKesRes.so"));
    }
    const LiveTest::fs::path mark = folder.Path() / "faultdump.mark";
    const std::string markEnv = "KES_TEST_FAULTDUMP_MARK=" + mark.string();
    {
        CProgramRun live;
        ASSERT_TRUE(LiveTest::StartLive(live, (shortDir / "KestrinLive").string(), {"nothing"}, folder.Path(),
                                        kResDir, {markEnv}));
        EXPECT_EQ(live.WaitExit(), 0);
        EXPECT_EQ(FileLines(mark), std::vector<std::string>{"Initialize"});
    }
    LiveTest::fs::remove(mark);
    {
        CProgramRun live;
        ASSERT_TRUE(LiveTest::StartLive(live, (longDir / "KestrinLive").string(), {"nothing"}, folder.Path(),
                                        kResDir, {markEnv}));
        EXPECT_EQ(live.WaitExit(), 0) << live.AllText();
        EXPECT_FALSE(LiveTest::fs::exists(mark));
    }
}

}  // namespace
