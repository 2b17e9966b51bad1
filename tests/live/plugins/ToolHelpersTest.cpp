// The four tool helpers with real stand-in tools: real processes that own
// real windows on the window bus, started from real install folders that the
// registry and the known folders name, embedded into a window of this
// process, watched, restarted and ended.
#include <windows.h>

#include "CChildProcess.h"
#include "CCodeBlockHelper.h"
#include "CRobotPluginsHelper.h"
#include "CVsCodePluginHelper.h"
#include "CWpsPluginHelper.h"
#include "KesBusProbe.h"
#include "KesClock.h"
#include "PrivateBus.h"
#include "PluginProcesses.h"
#include "StartedProcesses.h"
#include "ToolMachine.h"
#include "WindowThread.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

namespace {

using plugintest::CRecordingPage;
using plugintest::CToolMachine;
using plugintest::Field;

const std::string& g_busOfToolHelpersTest = kestest::UsePrivateBus();

// A style as the tools report it, visibility left out (the page decides it).
std::string Hex(LONG_PTR value) {
    char text[32];
    snprintf(text, sizeof(text), "%08lx",
             static_cast<unsigned long>(value & ~static_cast<LONG_PTR>(WS_VISIBLE)));
    return text;
}

std::string StyleOf(const std::string& state) {
    return Hex(static_cast<LONG_PTR>(strtoul(Field(state, "style").c_str(), nullptr, 16)));
}

class ToolHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(g_busOfToolHelpersTest.empty());
        machine.Forget();
        host = CreateTestWindow(&handler, L"LIVE_HOST");
        ASSERT_NE(nullptr, host);
        hostInfo.hostWnd = host;
    }
    void TearDown() override {
        for (PluginHeader* plugin : std::initializer_list<PluginHeader*>{
                 &CCodeBlockHelper::GetInstance(), &CWpsPluginHelper::GetInstance(),
                 &CVsCodePluginHelper::GetInstance(), &CRobotPluginsHelper::GetInstance()}) {
            // A test that stopped at a failed assertion has lost its page:
            // the helper forgets it rather than report the close to it.
            if (HasFailure()) {
                plugin->Reset();
            }
            plugin->Close();
        }
        for (const char* variable :
             {"KES_TOOL_CODEBLOCKS_KESTRIN", "KES_TOOL_CODE", "KES_TOOL_WPS", "KES_TOOL_RIRIZ"}) {
            unsetenv(variable);
        }
        KesClock::SetScaleForTesting(1);
        DestroyWindow(host);
        kestest::EndStartedProcesses();
    }

    CToolMachine& machine = CToolMachine::Get();
    WindowHandler handler;
    HWND host = nullptr;
    PluginHostInfo hostInfo;
    const std::string self = std::to_string(getpid());
};

TEST_F(ToolHelpers, CodeBlocksIsStartedHiddenEmbeddedMovedAndGivenBack) {
    // A window that was visible comes back to its place; one that was
    // minimised is minimised again.
    const struct {
        const char* options;
        const char* afterDetach;
    } kCases[] = {{"show=5", "rect=100,50,740,530 visible=1 min=0"}, {"show=2", "min=1"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.options);
        setenv("KES_TOOL_CODEBLOCKS_KESTRIN", c.options, 1);
        CCodeBlockHelper helper;  // a helper of its own: no place kept from the case before
        // Its watch would put a shown tool back on its page rectangle, and
        // restore a minimised one, at any tick: after the detach too.
        helper.SetWatchOptions(0, 1000, 0);
        helper.Reset();
        CRecordingPage page;
        ASSERT_EQ(1, helper.Open(hostInfo, &page));

        std::string start = machine.WaitLine("start codeblocks_kestrin");
        EXPECT_EQ("0", Field(start, "show")) << start;
        EXPECT_EQ("hide", Field(start, "cmd")) << start;
        std::string folder = plugintest::Narrow(helper.GetInstallFolder());
        EXPECT_EQ(folder.substr(0, folder.size() - 1), Field(start, "cwd")) << start;

        ASSERT_TRUE(page.WaitFor("opened"));
        HWND tool = helper.GetPluginWnd();
        ASSERT_TRUE(KesWin32::IsRemoteWindow(tool));
        EXPECT_NE(std::this_thread::get_id(), page.Events()[0].thread);  // the wait thread
        helper.ShowPlugin(1);                                            // as its page does
        LONG_PTR style = GetWindowLongPtrW(tool, GWL_STYLE);

        EXPECT_EQ(1, helper.AttachWindow(host, RECT{0, 0, 1, 1}));
        std::string attached = machine.StateOf(tool);
        EXPECT_EQ(self, Field(attached, "parent")) << attached;
        EXPECT_EQ(Hex(style & static_cast<LONG_PTR>(0xFF38FFFF)), StyleOf(attached)) << attached;
        EXPECT_EQ("0,0,1,1", Field(attached, "rect")) << attached;
        EXPECT_EQ(nullptr, FindWindowW(L"wxWindowClassNR", L"codeblocks_kestrin"));  // a child now

        helper.SetPluginRect(RECT{10, 20, 310, 220});
        EXPECT_EQ("10,20,310,220", Field(machine.StateOf(tool), "rect"));
        helper.SetPluginRect(RECT{10, 20, 10, 220});  // no width: ignored
        EXPECT_EQ("10,20,310,220", Field(machine.StateOf(tool), "rect"));

        EXPECT_EQ(1, helper.DetachWindow());
        std::string detached = machine.StateOf(tool);
        EXPECT_EQ("0", Field(detached, "parent")) << detached;
        EXPECT_EQ(Hex(style | 0x00C70000), StyleOf(detached)) << detached;
        for (const char* expected : {"rect", "visible", "min"}) {
            std::string wanted = Field(std::string(" ") + c.afterDetach, expected);
            if (wanted != "?") {
                EXPECT_EQ(wanted, Field(detached, expected)) << expected << ": " << detached;
            }
        }
        EXPECT_EQ(1, page.Count("opened"));
        EXPECT_EQ(1, helper.Close());
        EXPECT_EQ("opened,closed", page.Sequence());
        EXPECT_EQ(PLUGIN_STATE_IDLE, helper.GetState());
        EXPECT_EQ(0, PluginProcesses::CountOurs(L"codeblocks_kestrin.exe"));
    }
}

TEST_F(ToolHelpers, AttachModeFourMovesWpsButNeverTouchesItsStyle) {
    CWpsPluginHelper& helper = CWpsPluginHelper::GetInstance();
    helper.Reset();
    EXPECT_EQ(plugintest::Wide(machine.WpsRoot().string()), helper.GetInstallFolder());
    CRecordingPage page;
    ASSERT_EQ(1, helper.Open(hostInfo, &page));
    std::string start = machine.WaitLine("start wps");
    EXPECT_EQ("5", Field(start, "show")) << start;
    EXPECT_FALSE(machine.WaitLine("start wpscenter").empty());
    ASSERT_TRUE(page.WaitFor("opened")) << "start: " << start << "\nwindow: " << machine.WaitLine("window", 0)
                                        << "\nstate " << helper.GetState();
    HWND tool = helper.GetPluginWnd();
    LONG_PTR style = GetWindowLongPtrW(tool, GWL_STYLE);
    EXPECT_EQ(1, helper.AttachWindow(host, RECT{5, 6, 105, 206}));
    std::string attached = machine.StateOf(tool);
    EXPECT_EQ(self, Field(attached, "parent")) << attached;
    EXPECT_EQ(Hex(style), StyleOf(attached)) << attached;
    EXPECT_EQ("5,6,105,206", Field(attached, "rect")) << attached;
    EXPECT_EQ(1, helper.DetachWindow());
    EXPECT_EQ(Hex(style), StyleOf(machine.StateOf(tool)));

    // Closing ends the background centre with it.
    EXPECT_EQ(1, helper.Close());
    EXPECT_EQ(0, PluginProcesses::CountOurs(L"wps.exe"));
    EXPECT_EQ(0, PluginProcesses::CountOurs(L"wpscenter.exe"));
}

TEST_F(ToolHelpers, AShownToolThatEndsIsRestartedWithinOneIntervalAHiddenOneIsNot) {
    CVsCodePluginHelper& helper = CVsCodePluginHelper::GetInstance();
    helper.Reset();
    CRecordingPage page;
    ASSERT_EQ(1, helper.Open(hostInfo, &page));
    std::string start = machine.WaitLine("start code");
    EXPECT_EQ("0", Field(start, "show")) << start;
    EXPECT_EQ(plugintest::Narrow(helper.GetExePath()) + "|--disable-gpu", Field(start, "cmd")) << start;
    ASSERT_TRUE(page.WaitFor("opened"));
    helper.ShowPlugin(1);

    uint64_t crashedAt = KesClock::NowMs();
    PostMessageW(helper.GetPluginWnd(), plugintest::WM_TOOL_CRASH, 0, 0);
    ASSERT_TRUE(page.WaitFor("reopened"));
    auto events = page.Events();
    ASSERT_EQ("opened,restarting,reopened", page.Sequence());
    EXPECT_LE(events[1].atMs - crashedAt, 1000u + 500u);  // one interval, and a round's work
    EXPECT_FALSE(machine.WaitLine("start code").empty());

    KesClock::SetScaleForTesting(10);  // the watch interval of a second lasts 100 ms
    helper.ShowPlugin(0);
    PostMessageW(helper.GetPluginWnd(), plugintest::WM_TOOL_CRASH, 0, 0);
    // Three intervals go by without a restart.
    EXPECT_FALSE(page.WaitFor("restarting", 2, 300));
    EXPECT_EQ(1, helper.Close());
    EXPECT_EQ("opened,restarting,reopened,closed", page.Sequence());
}

TEST_F(ToolHelpers, CloseReturnsAtOnceWhenTheWindowNeverComesAndOpenWorksAgain) {
    const char* kOptions[] = {"window=0", "exit=3", "delay=60000"};
    CCodeBlockHelper& helper = CCodeBlockHelper::GetInstance();
    for (const char* options : kOptions) {
        SCOPED_TRACE(options);
        setenv("KES_TOOL_CODEBLOCKS_KESTRIN", options, 1);
        helper.Reset();
        CRecordingPage page;
        ASSERT_EQ(1, helper.Open(hostInfo, &page));
        EXPECT_FALSE(machine.WaitLine("start codeblocks_kestrin").empty());
        EXPECT_EQ(PLUGIN_STATE_WAITING, helper.GetState());
        EXPECT_EQ(0, helper.Open(hostInfo, &page));  // not idle
        auto before = std::chrono::steady_clock::now();
        helper.Close();
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
        EXPECT_EQ(PLUGIN_STATE_IDLE, helper.GetState());
        EXPECT_EQ("closed", page.Sequence());
    }
    unsetenv("KES_TOOL_CODEBLOCKS_KESTRIN");
    CRecordingPage page;
    ASSERT_EQ(1, helper.Open(hostInfo, &page));
    std::string started = machine.WaitLine("start codeblocks_kestrin");
    // What the tool reported says where a missing "opened" was lost.
    EXPECT_TRUE(page.WaitFor("opened"))
        << "start: " << started << "\nwindow: " << machine.WaitLine("window", 0) << "\nstate "
        << helper.GetState();
    EXPECT_EQ(1, helper.Close());
}

// A helper taken down while its wait thread still looks for the window (a
// program ending while its tool starts): the thread is stopped before the
// helper's own part goes, and never calls into it (ThreadSanitizer reports
// the wait thread's call against the destructor otherwise).
TEST_F(ToolHelpers, AHelperDestroyedWhileItWaitsForTheWindowStopsItsThreadsFirst) {
    setenv("KES_TOOL_CODEBLOCKS_KESTRIN", "window=0", 1);
    for (int round = 0; round < 3; ++round) {
        CRecordingPage page;
        {
            CCodeBlockHelper helper;
            helper.Reset();
            ASSERT_EQ(1, helper.Open(hostInfo, &page));
            EXPECT_FALSE(machine.WaitLine("start codeblocks_kestrin").empty());
            EXPECT_EQ(PLUGIN_STATE_WAITING, helper.GetState());
        }
        EXPECT_EQ("", page.Sequence()) << "round " << round;
    }
}

TEST_F(ToolHelpers, ASameNamedToolThatAnotherProcessStartedIsLeftAlone) {
    setenv("KES_TOOL_CODEBLOCKS_KESTRIN", "show=5", 1);
    kestest::CChildProcess foreign;  // not started by the client
    ASSERT_TRUE(foreign.Start(machine.ToolProgram("codeblocks_kestrin"), {}));
    const std::string pid = std::to_string(foreign.Pid());
    ASSERT_FALSE(machine.WaitLine("start codeblocks_kestrin " + pid).empty());
    ASSERT_FALSE(machine.WaitLine("window codeblocks_kestrin " + pid).empty());
    HWND theirs = FindWindowW(L"wxWindowClassNR", L"codeblocks_kestrin");
    ASSERT_NE(nullptr, theirs);

    CCodeBlockHelper& helper = CCodeBlockHelper::GetInstance();
    helper.Reset();
    EXPECT_EQ(0, helper.CheckPluginWnd());
    EXPECT_EQ(0, helper.IsPluginWindow(theirs));
    EXPECT_EQ(0, helper.IsProcessRunning());
    CRecordingPage page;
    ASSERT_EQ(1, helper.Open(hostInfo, &page));
    ASSERT_TRUE(page.WaitFor("opened"));
    EXPECT_NE(theirs, helper.GetPluginWnd());
    EXPECT_EQ(1, helper.IsProcessRunning());
    helper.ShowPlugin(0);
    EXPECT_EQ(1, helper.Close());
    // Theirs is still there, shown and top-level.
    EXPECT_TRUE(IsWindowVisible(theirs));
    EXPECT_EQ(theirs, FindWindowW(L"wxWindowClassNR", L"codeblocks_kestrin"));
    EXPECT_EQ(0, kill(foreign.Pid(), 0));
}

TEST_F(ToolHelpers, TheRobotToolIsOpenedOnceItRunsAndEndedOnClose) {
    CRobotPluginsHelper& helper = CRobotPluginsHelper::GetInstance();
    helper.Reset();
    std::wstring folder = helper.GetInstallFolder();
    EXPECT_EQ(plugintest::Wide((machine.Root() / "ProgramData" / "rIriz" / "launcher").string()) + L"/",
              folder);
    CRecordingPage page;
    ASSERT_EQ(1, helper.Open(hostInfo, &page));
    ASSERT_TRUE(page.WaitFor("opened"));
    EXPECT_EQ(nullptr, helper.GetPluginWnd());
    EXPECT_EQ(1, helper.AttachWindow(host, RECT{0, 0, 1, 1}));  // never embedded
    EXPECT_EQ(1, PluginProcesses::CountOurs(L"rIriz.exe"));
    EXPECT_EQ(1, helper.Close());
    EXPECT_EQ(0, PluginProcesses::CountOurs(L"rIriz.exe"));
    EXPECT_EQ("opened,closed", page.Sequence());
}

TEST_F(ToolHelpers, WpsCountsAsRunningOnlyBesideMoreThanItsCentre) {
    setenv("KES_TOOL_WPS", "window=0,centre=0", 1);
    CWpsPluginHelper& helper = CWpsPluginHelper::GetInstance();
    std::wstring wps = (machine.WpsRoot() / "office6" / "wps.exe").wstring();
    std::wstring centre = plugintest::Wide(machine.ToolProgram("wpscenter"));
    const struct {
        int wps, centres, running;
    } kCases[] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 0}, {2, 1, 1}};  // processes so far
    int startedWps = 0, startedCentres = 0;
    for (const auto& c : kCases) {
        for (; startedWps < c.wps; ++startedWps) {
            ASSERT_TRUE(StartPluginProcess(wps, L"wps", L"", 0));
            ASSERT_FALSE(machine.WaitLine("start wps ").empty());
        }
        for (; startedCentres < c.centres; ++startedCentres) {
            ASSERT_TRUE(StartPluginProcess(centre, L"wpscenter", L"", 0));
            ASSERT_FALSE(machine.WaitLine("start wpscenter").empty());
        }
        EXPECT_EQ(c.running, helper.IsProcessRunning()) << c.wps << " " << c.centres;
    }
    EXPECT_EQ(1, helper.TerminateOrHide(0));  // ends them, hiding asked or not
    EXPECT_EQ(0, PluginProcesses::CountOurs(L"wps.exe"));
    EXPECT_EQ(0, PluginProcesses::CountOurs(L"wpscenter.exe"));
}

}  // namespace
