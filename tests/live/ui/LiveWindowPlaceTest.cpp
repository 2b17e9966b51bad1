// The built KestrinLive placed from another process, as any program on the
// desktop may place a window it finds: at the int limits, empty, inside out,
// smaller than the layout's reserves. Each place is laid out (the video grid,
// the left panel, the class-start button, the class control window that
// follows); the program lives on, its windows keep ordered edges and sizes a
// screen can hold, and it ends as usual, with nothing reported by the
// sanitizers.
#include <windows.h>

#include <gtest/gtest.h>

#include <csignal>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "CLoopbackHttpServer.h"
#include "LiveProcessSupport.h"

namespace {

using LiveTest::CHeldService;
using LiveTest::CProgramRun;
using LiveTest::CRunFolder;

const std::string kProgram = KES_LIVE_PROGRAM;
const std::string kResDir = std::string(KES_SOURCE_DIR) + "/res";

// A teacher's lesson: the class-start button and the top bar are laid out too.
const char* const kTeacherSession =
    "appSecret=app-secret-value,fileVersion=1.2.3,identity=1,lessonID=L100,lessonName=Places,"
    "logFilePrefix=live,lsStartTime=1700000000,onlineFlag=0,osBit=64,osName=Win10,"
    "refreshSecret=refresh-secret-value,refreshToken=refresh-token-value,regMacAddr=00-11,"
    "startType=mainstartup,userKey=user-key-1,";

// The top-level windows of the process `pid`.
std::vector<HWND> WindowsOf(pid_t pid) {
    struct Found {
        pid_t pid;
        std::vector<HWND> windows;
    } found{pid, {}};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* f = reinterpret_cast<Found*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (static_cast<pid_t>(owner) == f->pid) {
                f->windows.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

TEST(LiveWindowPlace, APlaceAnywhereLeavesKestrinLiveRunningWithSaneWindows) {
    kestest::UsePrivateBus();
    CRunFolder folder;
    CHeldService service;
    CProgramRun live;
    ASSERT_TRUE(
        LiveTest::StartLive(live, kProgram, {kTeacherSession}, folder.Path(), kResDir, service.Env()));
    ASSERT_TRUE(live.WaitNext("CLiveDlg::OnInitDialog()")) << live.AllText();
    HWND liveWnd = FindWindowW(L"SOUIHOST", L"live");
    ASSERT_NE(liveWnd, nullptr);
    // Placed once the program's loop runs: a message sent is answered then.
    ASSERT_EQ(0, SendMessageW(liveWnd, WM_NULL, 0, 0));

    const int most = std::numeric_limits<int>::max();
    const int least = std::numeric_limits<int>::min();
    const struct {
        int x, y, cx, cy;
    } places[] = {
        {most, most, most, most},      // no room left: an empty window at the far corner
        {least, least, most, most},    // as large as a window gets
        {0, 0, 0, 0},                  // empty
        {-40, -30, -800, -600},        // a negative size
        {least, least, least, least},  // every value at the low limit
        {100, 100, 60, 40},            // smaller than the reserves above the tiles
        {most - 100, 0, 1280, 720},    // the far edge beyond the int range
        {0, 0, 1280, 720},             // and back to an ordinary place
    };
    int sizes = live.Count("CLiveDlg::OnSize");
    for (const auto& p : places) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << " " << p.cx << "x" << p.cy);
        // Across the process bus, answered once the window has taken it.
        ASSERT_TRUE(SetWindowPos(liveWnd, nullptr, p.x, p.y, p.cx, p.cy, SWP_NOZORDER | SWP_NOACTIVATE))
            << (live.WaitExit(std::chrono::seconds(5)), live.AllText());
        ASSERT_EQ(0, SendMessageW(liveWnd, WM_NULL, 0, 0)) << live.AllText();
        ASSERT_TRUE(IsWindow(liveWnd));
        std::vector<HWND> windows = WindowsOf(live.Pid());
        EXPECT_GE(windows.size(), 2u);  // the live window and the class control window at least
        for (HWND window : windows) {
            RECT rc{};
            ASSERT_TRUE(GetWindowRect(window, &rc));
            EXPECT_LE(rc.left, rc.right);
            EXPECT_LE(rc.top, rc.bottom);
            EXPECT_LE(static_cast<int64_t>(rc.right) - rc.left, 32767);
            EXPECT_LE(static_cast<int64_t>(rc.bottom) - rc.top, 32767);
        }
        RECT rc{};
        ASSERT_TRUE(GetWindowRect(liveWnd, &rc));
        EXPECT_EQ(p.x, rc.left);
        EXPECT_EQ(p.y, rc.top);
        // The class control window lies exactly over it.
        int over = 0;
        for (HWND window : windows) {
            RECT other{};
            if (window != liveWnd && GetWindowRect(window, &other) && other.left == rc.left &&
                other.top == rc.top && other.right == rc.right && other.bottom == rc.bottom) {
                ++over;
            }
        }
        EXPECT_GE(over, 1);
    }
    // Every place that changed the size was laid out.
    EXPECT_GE(live.Count("CLiveDlg::OnSize"), sizes + 5);

    // The lesson still closes as usual: asked, Ctrl-C confirms.
    ASSERT_TRUE(PostMessageW(liveWnd, WM_CLOSE, 0, 0));
    ASSERT_TRUE(live.WaitNext("CLiveDlg::OnClose() asks @string/msgbox_exitClass")) << live.AllText();
    ASSERT_TRUE(live.WaitNext("SMessageBox: ")) << live.AllText();
    live.Signal(SIGINT);
    ASSERT_TRUE(live.WaitNext("SControlCenter::Exit")) << live.AllText();
    service.Release();
    EXPECT_EQ(live.WaitExit(), 1) << live.AllText();
    const std::string all = live.AllText();
    EXPECT_EQ(all.find("runtime error"), std::string::npos) << all;
    EXPECT_EQ(all.find("Sanitizer"), std::string::npos) << all;
}

}  // namespace
