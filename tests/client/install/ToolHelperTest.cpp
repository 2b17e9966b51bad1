// The Python IDE's and Dev-C++'s helpers: install folders from registry
// values, the silent install command line, and the Dev-C++ installer watch
// over real windows of real processes (the bus peer under the package's
// name and under another).
#include <gtest/gtest.h>

#include <filesystem>

#include "CChildProcess.h"
#include "CCompilerPluginHelper.h"
#include "CDevCppPluginHelper.h"
#include "CTempFolder.h"
#include "PluginRegistryFolder.h"
#include "PrivateBus.h"
#include "Registry.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;

const std::string& g_busOfToolHelperTest = kestest::UsePrivateBus();

TEST(ToolHelperTest, FolderFromARegistryList) {
    struct {
        const wchar_t* list;
        const wchar_t* folder;
    } cases[] = {
        {L"D:\\x;C:\\Tools\\ksEditer.exe", L"C:\\Tools\\"},
        {L"ksEditer.exe;D:\\a\\ksEditer\\ksEditer.exe",
         L"D:\\a\\"},  // one that starts with the word is passed over
        {L"ksEditer.exe", L""},
        {L";;C:\\Py\\ksEditer.exe;", L"C:\\Py\\"},
        {L"C:\\nothing;D:\\else", L""},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.folder, PluginFolderFromList(c.list, L"ksEditer", L"ksEditer"))
            << KesWin32::WideToUtf8(c.list);
    }
    EXPECT_EQ(L"C:\\Dev-Cpp\\", PluginFolderFromList(L"C:\\Dev-Cpp\\devcpp.exe", L"devcpp", L"devcpp.exe"));
}

TEST(ToolHelperTest, CompilerFolderFromTheRegistryAndItsLaunchLine) {
    kestest::CTempFolder folder("kes-install-tools");
    fs::create_directories(folder / "ide");
    kestest::WriteAll(folder / "ide" / "ksEditer.exe", "ide");
    std::wstring value = L"D:\\x;" + kestest::WidePath(folder / "ide") + L"/ksEditer.exe";
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\kestrin\\KsCompiler", 0, nullptr,
                                             0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegSetValueExW(key, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);

    CCompilerPluginHelper helper;
    std::wstring ide = kestest::WidePath(folder / "ide") + L"/";
    EXPECT_EQ(ide, std::wstring(helper.GetInstallFolder()));
    EXPECT_EQ(1, helper.IsInstalled());
    EXPECT_EQ(std::wstring(L"/pkg.exe"), helper.MakeInstallCmdLine(L"/pkg.exe"));

    // A file that is not there starts the IDE without it.
    helper.SetLaunchArgument(kestest::WidePath(folder / "missing.py"));
    EXPECT_EQ(ide + L"ksEditer.exe", helper.BuildLaunchCommandLine());
    kestest::WriteAll(folder / "lesson.py", "print(1)");
    helper.SetLaunchArgument(kestest::WidePath(folder / "lesson.py"));
    EXPECT_EQ(L"\"" + ide + L"ksEditer.exe\"  \"" + kestest::WidePath(folder / "lesson.py") + L"\"",
              helper.BuildLaunchCommandLine());
}

// A window of a process that runs under `programName` (a copy of the bus
// peer), titled `title`.
class CInstallerWindow {
public:
    CInstallerWindow(const fs::path& folder, const std::string& programName, const std::string& title) {
        fs::path program = folder / programName;
        if (!fs::exists(program)) {
            fs::copy_file(KES_BUS_PEER, program);
        }
        EXPECT_TRUE(m_peer.Start(program.string(), {"TInstaller", title}));
        EXPECT_EQ("READY " + std::to_string(m_peer.Pid()), m_peer.WaitLine("READY"));
    }
    ~CInstallerWindow() {
        m_peer.Command("quit");
        m_peer.Finish();
    }

private:
    kestest::CChildProcess m_peer;
};

TEST(ToolHelperTest, DevCppWatchFollowsItsInstallerWindows) {
    kestest::CTempFolder folder("kes-install-tools");
    CDevCppPluginHelper helper;
    EXPECT_EQ(L"\"/dl/kestrin_plugin_7.exe\" /silent /dir=\"\"",
              std::wstring(helper.MakeInstallCmdLine(L"/dl/kestrin_plugin_7.exe")));
    helper.SetInstallFlag(1);

    for (int install = 0; install < 2; ++install) {
        SCOPED_TRACE("install " + std::to_string(install));
        helper.MakeInstallCmdLine(L"/dl/kestrin_plugin_7.exe");
        {
            CInstallerWindow unpacking(folder.Path(), "kestrin_plugin_7.exe", "Setup - unpacking data");
            EXPECT_EQ(0, helper.IsInstalled());
            EXPECT_EQ(1, helper.GetInstallerStage());
        }
        {
            CInstallerWindow language(folder.Path(), "kestrin_plugin_7.exe", "Installer Language");
            // Another program's window of the same title keeps nothing waiting.
            CInstallerWindow other(folder.Path(), "other_setup.exe", "Installer Language");
            EXPECT_EQ(0, helper.IsInstalled());
            EXPECT_EQ(2, helper.GetInstallerStage());
        }
        {
            CInstallerWindow main(folder.Path(), "kestrin_plugin_7.exe", "Dev-C++ 5.11 Setup");
            EXPECT_EQ(0, helper.IsInstalled());
        }
        {
            CInstallerWindow other(folder.Path(), "other_setup.exe", "Installer Language");
            EXPECT_EQ(1, helper.IsInstalled());
        }
    }
    helper.SetInstallFlag(0);
    EXPECT_EQ(0, helper.IsInstalled());  // no program file
}

}  // namespace
