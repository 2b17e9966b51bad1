// The tool base's rules without a tool running, and the helpers' install
// folders and installer command lines from a real registry file and real
// folders.
#include <windows.h>

#include "CAppPaths.h"
#include "CCodeBlockHelper.h"
#include "CRobotPluginsHelper.h"
#include "CVsCodePluginHelper.h"
#include "CWpsPluginHelper.h"
#include "PluginHeader.h"
#include "PrivateBus.h"
#include "ToolMachine.h"

#include <gtest/gtest.h>

namespace {

using plugintest::CToolMachine;
using plugintest::SetRegistryText;
using plugintest::Wide;

// Initialised with the program's other globals, so the call has been made before the first test
// body runs.
const std::string& g_busOfPluginHeaderTest = kestest::UsePrivateBus();

// A tool installed nowhere unless told.
class CToolDouble : public PluginHeader {
public:
    // The modes are a bit mask: the default 7 is 1 + 2 + 4, so attach modes 1, 2 and 4 are
    // supported and 8 is not.
    explicit CToolDouble(int code, int modes = 7) : PluginHeader(code, 1, modes, 1) {}
    // Answers whatever the test has put in the member below. It starts empty, which makes Open
    // answer 0 for a tool that is not installed.
    std::wstring FindInstallFolder() override { return folder; }
    std::wstring folder;
};

TEST(PluginHeaderTest, TheRegistryKnowsHelpersByCodeAndTheLastOneWins) {
    // Code 0 stays out of the registry. The other doubles in these tests use it too, so they never
    // displace a real helper.
    CToolDouble unregistered(0);
    EXPECT_EQ(nullptr, PluginHeader::GetPlugin(0));
    {
        // Code 40 is none of the real helpers' codes looked up below. The inner scopes matter:
        // each double leaves the registry as its scope ends, and the lookup after it shows who is
        // left.
        CToolDouble first(40);
        EXPECT_EQ(&first, PluginHeader::GetPlugin(40));
        {
            CToolDouble second(40);
            EXPECT_EQ(&second, PluginHeader::GetPlugin(40));
            // The constructor's code is also the uid of the local item, before any installed list
            // has been read.
            EXPECT_EQ(40, second.GetLocalItem().uid);
        }
        EXPECT_EQ(&first, PluginHeader::GetPlugin(40));  // nothing dangles
    }
    EXPECT_EQ(nullptr, PluginHeader::GetPlugin(40));
    PluginHeader* helpers[] = {&CCodeBlockHelper::GetInstance(), &CWpsPluginHelper::GetInstance(),
                               &CRobotPluginsHelper::GetInstance(), &CVsCodePluginHelper::GetInstance()};
    EXPECT_EQ(helpers[0], PluginHeader::GetPlugin(1));
    EXPECT_EQ(helpers[1], PluginHeader::GetPlugin(2));
    EXPECT_EQ(helpers[2], PluginHeader::GetPlugin(3));
    EXPECT_EQ(helpers[3], PluginHeader::GetPlugin(5));
}

// A tool whose window and process come and go on the test's word. Its
// process check runs the test's step first: that is where a page's hide
// can land between the watch's first look at the shown state and its
// restart. Each watch round ends in SyncPluginWnd, which counts it.
class CScriptedTool : public CToolDouble {
public:
    CScriptedTool() : CToolDouble(0) {}
    // Overrides the empty install folder of the base double, so that Open goes on to launch.
    int IsInstalled() override { return 1; }
    // Starts no real process. It counts the launch and raises the flag that CheckPluginWnd reads,
    // so the window seems to be there at once.
    int LaunchProcess(int) override {
        ++launches;
        windowUp = true;
        return 1;
    }
    int CheckPluginWnd() override { return windowUp ? 1 : 0; }
    // The process counts as gone on every call, even while the window is up; whether the tool
    // seems alive hangs on windowUp alone. The step runs before the answer is given, so whatever
    // it changes is in place when the caller acts on the 0.
    int IsProcessRunning() override {
        if (beforeProcessCheck) {
            beforeProcessCheck();
        }
        return 0;
    }
    // The count changes under the same lock that WaitRounds holds while it checks, so a round
    // cannot slip between its check and its wait.
    void SyncPluginWnd() override {
        std::lock_guard<std::mutex> guard(m_roundsLock);
        ++m_rounds;
        m_round.notify_all();
    }
    int Rounds() {
        std::lock_guard<std::mutex> guard(m_roundsLock);
        return m_rounds;
    }
    // Waits until the watch has made `count` rounds in all.
    bool WaitRounds(int count) {
        std::unique_lock<std::mutex> lock(m_roundsLock);
        // The count is checked before any waiting, so a number already reached returns at once.
        // False means that 60 seconds passed without it.
        return m_round.wait_for(lock, std::chrono::seconds(60), [&] { return m_rounds >= count; });
    }

    // Atomic because the watch works on another thread: the test's own thread is blocked in
    // WaitRounds while the rounds go on.
    std::atomic<int> launches{0};
    std::atomic<bool> windowUp{false};
    std::function<void()> beforeProcessCheck;

private:
    std::mutex m_roundsLock;
    std::condition_variable m_round;
    int m_rounds = 0;
};

// A tool that the page hides and that then ends is not started again, even
// when the hide comes after the watch's first look at the shown state.
TEST(PluginHeaderTest, AToolHiddenJustBeforeItEndsIsNotRestarted) {
    CScriptedTool tool;
    plugintest::CRecordingPage page;
    tool.SetWatchOptions(1, 10, 0);
    ASSERT_EQ(1, tool.Open(PluginHostInfo(), &page));
    ASSERT_TRUE(page.WaitFor("opened"));
    // The tool has to be shown first, or the hide made from inside the process check would change
    // nothing.
    tool.ShowPlugin(1);
    tool.beforeProcessCheck = [&tool] { tool.ShowPlugin(0); };  // set before the window goes
    // Read before the window goes. With 4 rounds so far the test waits for 7: the first of the
    // three may have begun while the window was still up, but the later ones began after it went
    // and had every chance to restart the tool.
    int rounds = tool.Rounds();
    tool.windowUp = false;
    ASSERT_TRUE(tool.WaitRounds(rounds + 3));
    // The one launch is Open's own; a restart would make it 2.
    EXPECT_EQ(1, tool.launches.load());
    EXPECT_EQ(0, page.Count("restarting"));
    EXPECT_EQ(1, tool.Close());
}

TEST(PluginHeaderTest, AttachModesAreSetOnlyWhenSupportedAndIdle) {
    CToolDouble tool(0, 7);
    // The rows run in turn on one tool. 2, 4 and 1 are accepted, then 0 and 8 are refused and
    // leave the mode alone, so the tool ends with 1.
    const struct { int mode, result; } kIdle[] = {{2, 1}, {4, 1}, {1, 1}, {0, 0}, {8, 0}};
    for (const auto& c : kIdle) {
        EXPECT_EQ(c.result, tool.SetAttachMode(c.mode)) << c.mode;
    }
    EXPECT_EQ(1, tool.GetAttachMode());
    EXPECT_EQ(0, CRobotPluginsHelper::GetInstance().SetAttachMode(1));  // supports none

    // Not installed: Open answers 0 and the helper waits until closed.
    EXPECT_EQ(1, tool.Close());  // idle: nothing else
    PluginHostInfo info;
    EXPECT_EQ(0, tool.Open(info, nullptr));
    EXPECT_EQ(PLUGIN_STATE_WAITING, tool.GetState());
    // Mode 2 was accepted above while idle. A waiting helper refuses it, and a second Open as
    // well, until Close brings it back to idle.
    EXPECT_EQ(0, tool.SetAttachMode(2));
    EXPECT_EQ(0, tool.Open(info, nullptr));
    tool.Close();
    EXPECT_EQ(PLUGIN_STATE_IDLE, tool.GetState());
    EXPECT_EQ(1, tool.SetAttachMode(2));
}

TEST(PluginHeaderTest, NeedUpdateComparesVersionsAsNumbers) {
    // The parts are compared as numbers: 1.2 against 1.10 is 2 against 10, so an update is due,
    // although as text "1.10" sorts before "1.2". An empty installed version is older than any
    // offered here, and an empty offer is never an update.
    const struct {
        const wchar_t* installed;
        const wchar_t* offered;
        int result;
    } kCases[] = {
        {L"1.2", L"1.10", 1}, {L"1.10", L"1.2", 0}, {L"1.0", L"1.0", 0},
        {L"", L"", 0},        {L"", L"1.0", 1},     {L"1.0", L"", 0},
    };
    CToolDouble tool(0);
    for (const auto& c : kCases) {
        CPluginLocalItem item;
        item.ver = c.installed;
        tool.SetLocalItem(item);
        CPluginServerInfo server;
        server.version = c.offered;
        tool.SetServerInfo(server);
        EXPECT_EQ(c.result, tool.NeedUpdate()) << c.installed << L" vs " << c.offered;
    }
    // The server record left by the last row has no name, so the installed name is shown. Once the
    // server gives a name, that one goes first.
    CPluginLocalItem item;
    item.name = L"installed name";
    tool.SetLocalItem(item);
    EXPECT_EQ(L"installed name", tool.GetDisplayName());
    CPluginServerInfo server;
    server.name = L"offered name";
    tool.SetServerInfo(server);
    EXPECT_EQ(L"offered name", tool.GetDisplayName());
}

TEST(PluginHeaderTest, InstallerCommandLines) {
    const wchar_t* installer = L"/dl/setup.exe";
    // These two hand the path back as it came, without quotes or switches. The two below quote it
    // and add their switches.
    EXPECT_STREQ(installer, CCodeBlockHelper::GetInstance().MakeInstallCmdLine(installer));
    EXPECT_STREQ(installer, CWpsPluginHelper::GetInstance().MakeInstallCmdLine(installer));
    EXPECT_EQ(std::wstring(L"\"/dl/setup.exe\" /silent"),
              CRobotPluginsHelper::GetInstance().MakeInstallCmdLine(installer));
    EXPECT_EQ(
        L"\"/dl/setup.exe\" /silent /dir=\"" + std::wstring(CAppPaths::GetInstance().GetVsCodeDir()) + L"\"",
        std::wstring(CVsCodePluginHelper::GetInstance().MakeInstallCmdLine(installer)));
}

TEST(PluginHeaderTest, VsCodeIsFoundThroughTheUserPathThenTheMachinePathElseItsDefaultFolder) {
    CToolMachine& machine = CToolMachine::Get();
    // The Path entry names the "bin" folder, but the helper answers its parent with a closing
    // separator: X/bin gives X/.
    std::wstring installed = Wide(machine.VsCodeFolder().string()) + L"/";
    std::wstring bin = Wide((machine.VsCodeFolder() / "bin").string());
    std::wstring fallback = CAppPaths::GetInstance().GetVsCodeDir();
    // At four bytes a character this is 80000 bytes, past the 65536 of 64 KiB. The good entry
    // behind it must then go unused, as the whole value is given up.
    std::wstring huge(20000, L'x');  // over 64 KiB
    // A matching name is not enough. In the last row the user's entry has the right name but no
    // program in it, so the search goes on to the machine's value. Where that is empty or does not
    // match, the default folder is the answer.
    const struct {
        const char* what;
        std::wstring user;
        DWORD userType;
        bool terminated;
        std::wstring machineValue;
        std::wstring folder;
    } kCases[] = {
        {"the user's entry; its own folder holds \"bin\" too", L"/usr/bin;" + bin + L";/x", REG_SZ, true, L"",
         installed},
        {"an expandable value, its entry ending in a separator", bin + L"/", REG_EXPAND_SZ, true, L"",
         installed},
        {"only the machine's", L"/usr/bin", REG_SZ, true, L"/sbin;" + bin, installed},
        {"neither", L"/usr/bin", REG_SZ, true, L"/sbin", fallback},
        {"unterminated", L"/usr/bin;" + bin, REG_SZ, false, L"", installed},
        {"only a separator", L";", REG_SZ, true, L"", fallback},
        {"mistyped", bin, REG_BINARY, true, L"", fallback},
        {"over 64 KiB", huge + L";" + bin, REG_SZ, true, L"", fallback},
        {"the name at the very start", L"Microsoft VS Code/bin", REG_SZ, true, L"", fallback},
        {"a folder without the program", L"/nowhere/Microsoft VS Code/bin", REG_SZ, true, bin, installed},
    };
    CVsCodePluginHelper& helper = CVsCodePluginHelper::GetInstance();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        SetRegistryText(HKEY_CURRENT_USER, plugintest::kUserEnvironment, L"Path", c.user, c.terminated,
                        c.userType);
        // An empty text stands for no value at all. Deleting it also keeps the machine path of an
        // earlier row from being found in this one.
        if (c.machineValue.empty()) {
            plugintest::DeleteRegistryValue(HKEY_LOCAL_MACHINE, plugintest::kMachineEnvironment, L"Path");
        } else {
            SetRegistryText(HKEY_LOCAL_MACHINE, plugintest::kMachineEnvironment, L"Path", c.machineValue);
        }
        // Comes after both values are written, so that the lookup below searches again instead of
        // answering with the folder of the row before.
        helper.Reset();
        EXPECT_EQ(c.folder, std::wstring(helper.GetInstallFolder()));
    }
    // The last row leaves a useless user entry behind; this puts a good one back.
    SetRegistryText(HKEY_CURRENT_USER, plugintest::kUserEnvironment, L"Path", L"/usr/bin;" + bin);
    plugintest::DeleteRegistryValue(HKEY_LOCAL_MACHINE, plugintest::kMachineEnvironment, L"Path");
    helper.Reset();
    EXPECT_EQ(1, helper.IsInstalled());
}

TEST(PluginHeaderTest, WpsWithoutAnInstallRootIsNotInstalledAndOpensNothing) {
    CToolMachine& machine = CToolMachine::Get();
    // Fetched before the loop because the last helper made for a code wins: the shared one has to
    // be older than the fresh ones to be covered by them and to come back afterwards.
    PluginHeader* registered = &CWpsPluginHelper::GetInstance();
    // A root that is mistyped or too long counts as no root, while one that merely lacks its
    // terminating zero is still read in full.
    const struct {
        const char* what;
        bool present;
        DWORD type;
        bool terminated;
        std::wstring root;
        std::wstring folder;
    } kCases[] = {
        {"missing", false, REG_SZ, true, L"", L""},
        {"mistyped", true, REG_DWORD, true, L"1234", L""},
        {"too long", true, REG_SZ, true, std::wstring(300, L'w'), L""},
        {"unterminated", true, REG_SZ, false, Wide(machine.WpsRoot().string()),
         Wide(machine.WpsRoot().string())},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        if (c.present) {
            SetRegistryText(HKEY_CURRENT_USER, plugintest::kWpsKey, L"InstallRoot", c.root, c.terminated,
                            c.type);
        } else {
            plugintest::DeleteRegistryValue(HKEY_CURRENT_USER, plugintest::kWpsKey, L"InstallRoot");
        }
        // Lives for one row only. Its end takes it out of the registry, so the next row's helper
        // starts without a remembered folder.
        CWpsPluginHelper fresh;  // its folder not found yet
        EXPECT_EQ(&fresh, PluginHeader::GetPlugin(2));
        EXPECT_EQ(c.folder, std::wstring(fresh.GetInstallFolder()));
        if (c.folder.empty()) {
            plugintest::CRecordingPage page;
            // The failed Open still leaves the helper waiting with this page attached, which is
            // why Close has someone to report to.
            EXPECT_EQ(0, fresh.Open(PluginHostInfo(), &page));
            EXPECT_EQ(1, fresh.Close());
            EXPECT_EQ("closed", page.Sequence());  // nothing else was reported
        }
    }
    SetRegistryText(HKEY_CURRENT_USER, plugintest::kWpsKey, L"InstallRoot", Wide(machine.WpsRoot().string()));
    EXPECT_EQ(registered, PluginHeader::GetPlugin(2));  // back once the fresh ones went
}

}  // namespace
