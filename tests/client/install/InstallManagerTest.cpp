// The manager's plug-in list and checks, the package names, the dialog's
// list order, and the row data's texts.
#include <gtest/gtest.h>

#include <filesystem>

#include "CInstallHelper.h"
#include "CPluginInstallDlg.h"
#include "CPluginItemData.h"
#include "CTempFolder.h"
#include "InstallTestSupport.h"
#include "PluginInstallState.h"
#include "SPluginItemWnd.h"
#include "TestFiles.h"

namespace {

using installtest::CTestPlugin;
using installtest::Offer;
namespace fs = std::filesystem;

TEST(InstallManagerTest, ListChecksAndPackageNames) {
    kestest::CTempFolder folder("kes-install-manager");
    CPluginManagerEx manager;
    std::list<PluginHeader*> plugins;
    // A manager without any offers answers 0 to each of these calls, which is the baseline for the
    // results below.
    EXPECT_EQ(0, manager.GetPluginList(plugins));
    EXPECT_EQ(0, manager.CheckPlugins(true, 0, false));
    EXPECT_EQ(0, manager.CloseAllPlugins());

    CTestPlugin missing(5101, 1, folder / "missing");
    CTestPlugin installed(5102, 1, folder / "installed");
    CTestPlugin compiler(6, 1, folder / "compiler");
    // Only this plug-in gets both a tool.exe on disk and a local version record; the other two
    // have no folder, so they count as missing.
    fs::create_directories(folder / "installed");
    kestest::WriteAll(folder / "installed" / "tool.exe", "x");
    CPluginLocalItem item;
    item.uid = 5102;
    item.ver = L"1.0";
    installed.SetLocalItem(item);

    manager.UpdatePluginInfo(Offer(5999, 2, "http://x/", L"m"));  // no helper: dropped
    manager.UpdatePluginInfo(Offer(5101, 2, "http://x/", L"m"));
    manager.UpdatePluginInfo(Offer(5102, 2, "http://x/", L"m", L"1.0"));
    manager.UpdatePluginInfo(
        Offer(5101, 3, "http://y/", L"m"));  // again: the record changes, the list does not
    // The return value is not the number of entries: it is 1 while the list holds two plug-ins.
    // Four offers came in, but 5999 was dropped and 5101 came twice.
    ASSERT_EQ(1, manager.GetPluginList(plugins));
    ASSERT_EQ(2u, plugins.size());
    EXPECT_EQ(&missing, plugins.front());
    // The second offer for 5101 replaced file type 2 with 3, while its place at the front of the
    // list stayed.
    EXPECT_EQ(3, missing.GetServerInfo().fileType);

    // The second and third rows differ only in the threshold: one needed plug-in gives 1 against a
    // threshold of 0 but 0 against 1, so the count must exceed the threshold. The fourth row
    // limits the check to the compiler, which has not been offered yet, so the needed 5101 does
    // not count.
    struct Case {
        int missingNeeded;
        bool checkUpdates;
        int threshold;
        bool compilerOnly;
        int result;
    } cases[] = {
        {0, false, 0, false, 0}, {1, false, 0, false, 1}, {1, false, 1, false, 0},
        {1, false, 0, true, 0},  {0, true, 0, false, 1},
    };
    for (const Case& c : cases) {
        missing.SetNeeded(c.missingNeeded);
        // The inputs are printed on a failure because the rows carry no label.
        EXPECT_EQ(c.result, manager.CheckPlugins(c.checkUpdates, c.threshold, c.compilerOnly))
            << c.missingNeeded << c.checkUpdates << c.threshold << c.compilerOnly;
    }
    missing.SetNeeded(0);
    // The installed copy is 1.0, so offering 1.1 makes 5102 an update while nothing is marked as
    // needed.
    manager.UpdatePluginInfo(Offer(5102, 2, "http://x/", L"m", L"1.1"));
    EXPECT_EQ(1, manager.CheckPlugins(true, 0, false));
    manager.UpdatePluginInfo(Offer(6, 2, "http://x/", L"m"));
    // Code 6 is the one that the compiler-only check looks at: once it is offered and needed, the
    // same kind of call that gave 0 in the table gives 1.
    compiler.SetNeeded(1);
    EXPECT_EQ(1, manager.CheckPlugins(false, 0, true));

    // The file type picks the extension: 1 is exe, 2 is zip and 3 is 7z. Type 0 and the unknown
    // type 9 both give the bare name.
    EXPECT_EQ(L"/d/kestrin_plugin_7", GetPluginPackagePath(L"/d/", 7, 0));
    EXPECT_EQ(L"/d/kestrin_plugin_7.exe", GetPluginPackagePath(L"/d/", 7, 1));
    EXPECT_EQ(L"/d/kestrin_plugin_7.zip", GetPluginPackagePath(L"/d/", 7, 2));
    EXPECT_EQ(L"/d/kestrin_plugin_7.7z", GetPluginPackagePath(L"/d/", 7, 3));
    EXPECT_EQ(L"/d/kestrin_plugin_7", GetPluginPackagePath(L"/d/", 7, 9));
}

TEST(InstallManagerTest, QueueRequestsNeedAQueueAndAListener) {
    kestest::CTempFolder folder("kes-install-manager");
    CPluginManagerEx manager;
    CTestPlugin plugin(5201, 1, folder / "t");
    manager.UpdatePluginInfo(Offer(5201, 2, "http://127.0.0.1:1/none", L"m"));
    // This helper belongs to no dialog, so it can act as a listener without being in any queue.
    KESTRIN::CInstallHelper loose(&plugin, &manager);
    manager.QueueInstall(5201, &loose);  // no dialog: nothing happens
    {
        // Constructing the dialog registers it with the manager as the installer, and the inner
        // scope ends that registration before the last check.
        CPluginInstallDlg dialog(&manager);
        EXPECT_EQ(&dialog, static_cast<CPluginInstallDlg*>(manager.GetInstaller()));
        dialog.LoadHelpers();
        // Each of the three requests lacks one thing: a plug-in code, a listener, or an offer for
        // the code. None of them may add to the queue.
        manager.QueueInstall(0, &loose);
        manager.QueueInstall(5201, nullptr);
        manager.QueueInstall(5999, &loose);
        EXPECT_EQ(0, dialog.CountAll());
    }
    // The registration went with the dialog.
    EXPECT_EQ(nullptr, manager.GetInstaller());
}

TEST(InstallManagerTest, DialogListOrder) {
    kestest::CTempFolder folder("kes-install-manager");
    CPluginManagerEx manager;
    std::vector<std::unique_ptr<CTestPlugin>> plugins;
    // The codes are offered in this order, which is the order the expected lists keep within each
    // group. Code 6 is offered too, but it appears in none of them.
    for (int code : {5301, 5302, 6, 5303, 5304}) {
        plugins.push_back(std::make_unique<CTestPlugin>(code, 1, folder / std::to_string(code)));
        manager.UpdatePluginInfo(Offer(code, 2, "http://x/", L"m"));
    }
    // 5302 and 5304 are installed.
    for (int code : {5302, 5304}) {
        // A tool.exe in the plug-in's folder is enough to count as installed here; no local
        // version record is set.
        fs::create_directories(folder / std::to_string(code));
        kestest::WriteAll(folder / std::to_string(code) / "tool.exe", "x");
    }
    auto codesOf = [](CPluginInstallDlg& dialog) {
        std::vector<int> codes;
        for (IInstallHelper* helper : dialog.GetHelpers()) {
            codes.push_back(helper->GetPluginCode());
        }
        return codes;
    };
    {
        CPluginInstallDlg dialog(&manager);
        dialog.LoadHelpers();
        // Missing plug-ins come before installed ones: 5301 and 5303 first, then 5302 and 5304.
        EXPECT_EQ((std::vector<int>{5301, 5303, 5302, 5304}), codesOf(dialog));
    }
    {
        CPluginInstallDlg dialog(&manager);
        // The plug-ins named here move to the front, and missing before installed still holds
        // inside that group: 5303, then 5302 and 5304. The unnamed 5301 comes last although it is
        // missing.
        dialog.SetIdeModePluginCodes({5302, 5304, 5303});
        dialog.LoadHelpers();
        EXPECT_EQ((std::vector<int>{5303, 5302, 5304, 5301}), codesOf(dialog));
    }
    {
        CPluginInstallDlg dialog(&manager);
        // The dialog is given the address of this set, so the set is kept alive until the helpers
        // are loaded. Listing code 6 explicitly does not bring it into the dialog.
        std::set<int> codes = {6, 5303};
        dialog.SetPluginList(&codes);
        dialog.LoadHelpers();
        EXPECT_EQ((std::vector<int>{5303}), codesOf(dialog));
    }
    {
        CPluginInstallDlg dialog(&manager);
        // One code is kept out of the list and the other was never offered, so the filter leaves
        // nothing.
        std::set<int> codes = {6, 9999};
        dialog.SetPluginList(&codes);
        dialog.LoadHelpers();
        EXPECT_TRUE(codesOf(dialog).empty());
    }
}

TEST(InstallManagerTest, RowData) {
    struct {
        int64_t bytes;
        const wchar_t* text;
    } sizes[] = {
        {-5, L"-5"},           {0, L"0"},          {1024, L"1024"},    {1025, L"1.0K"},
        {1048576, L"1024.0K"}, {1048577, L"1.0M"}, {1572864, L"1.5M"}, {1073741824, L"1024.0M"},
        {1073741825, L"1.0G"},
    };
    for (const auto& size : sizes) {
        EXPECT_EQ(size.text, KESTRIN::CPluginItemData::FormatSize(size.bytes)) << size.bytes;
    }
    KESTRIN::CPluginItemData data;
    // With a total of 0 there is no meaningful "done of total", so the size text stays empty while
    // the percentage is still shown.
    data.SetDownloadProgress(40, 2048, 0, L"1.00M");
    EXPECT_EQ(L"", data.GetSnapshot().sizeText);
    EXPECT_EQ(L"40%", data.GetSnapshot().percentText);
    data.SetDownloadProgress(50, 1536, 3072, L"1.00M");
    // 1536 / 1024 gives 1.5K and 3072 / 1024 gives 3.0K; the speed text is passed in ready
    // formatted and only gets "/s" added.
    EXPECT_EQ(L"1.5K / 3.0K  1.00M/s", data.GetSnapshot().sizeText);

    kestest::CTempFolder folder("kes-install-manager");
    CPluginManagerEx manager;
    CTestPlugin plugin(5401, 1, folder / "t");
    manager.UpdatePluginInfo(Offer(5401, 2, "http://x/", L"m"));
    KESTRIN::CInstallHelper helper(&plugin, &manager);
    auto row = helper.GetSnapshot();
    EXPECT_EQ(L"Tool 5401", row.caption);
    EXPECT_EQ(L"skin_device_btn_ok_small", row.buttonSkin);
    EXPECT_EQ(L"Install", row.buttonText);
    EXPECT_EQ(0, row.installedShown);
    // The test plays the installer and reports states to the helper directly. A failure sets the
    // warning, and the next downloading report has to clear it.
    helper.OnInstallState(&helper, PLUGIN_INSTALL_FAILED, L"");
    EXPECT_EQ(L"Installation failed", helper.GetSnapshot().warningText);
    helper.OnInstallState(&helper, PLUGIN_INSTALL_DOWNLOADING, L"");
    EXPECT_TRUE(helper.GetSnapshot().warningText.empty());
    EXPECT_EQ(L"Downloading...", helper.GetSnapshot().statusText);
    helper.OnInstallState(&helper, PLUGIN_INSTALL_WAITING, L"");
    EXPECT_EQ(L"Waiting to install...", helper.GetSnapshot().statusText);
    // Unpacking goes on only while the helper runs.
    EXPECT_FALSE(helper.OnFileBegin(L"/d/", L"a"));
    helper.StartInstall();  // no dialog: only marks it running
    EXPECT_TRUE(helper.OnFileBegin(L"/d/", L"a"));
    helper.Cancel();
    // After the cancel the file callback answers false, which is how a running unpack learns that
    // it should stop.
    EXPECT_FALSE(helper.OnFileEnd(L"/d/a", 1));
}

}  // namespace

namespace {

TEST(InstallRowTest, RowShowsItsDataAndHoverSurvivesTheRefresh) {
    kestest::CTempFolder folder("kes-install-row");
    CPluginManagerEx manager;
    CTestPlugin plugin(5501, 1, folder / "t");
    fs::create_directories(folder / "t");
    kestest::WriteAll(folder / "t" / "tool.exe", "x");
    manager.UpdatePluginInfo(
        Offer(5501, 2, "http://x/", L"m", L"3.0"));  // installed, a newer version offered
    // The row takes its data from this helper, which combines the installed tool.exe with the
    // offer of 3.0 into an available update.
    KESTRIN::CInstallHelper helper(&plugin, &manager);

    KESTRIN::SPluginItemWnd row;
    // The creation handler is called by hand because no parent window does it here; the row's
    // children are looked up only after it.
    row.OnCreate(nullptr);
    SOUI::SWindow* button = row.FindChildByName(L"btn_install");
    ASSERT_NE(nullptr, button);
    row.SetItemData(&helper);
    // Setting the data comes first, and the refresh then copies the helper's state into the child
    // windows.
    row.Refresh();
    EXPECT_EQ(SOUI::SStringW(L"Update available"), button->GetWindowText());
    EXPECT_TRUE(row.FindChildByName(L"imgInstalled")->IsVisible());
    EXPECT_FALSE(row.FindChildByName(L"dwnprogress")->IsVisible());
    EXPECT_FALSE(row.FindChildByName(L"warmingWnd")->IsVisible());

    // Hovering swaps the state text for the action text. The refresh in between must not undo it,
    // and leaving brings the state text back.
    row.OnInstallHover(nullptr);
    EXPECT_EQ(SOUI::SStringW(L"Update"), button->GetWindowText());
    row.Refresh();  // the list's timer: the hover text stays
    EXPECT_EQ(SOUI::SStringW(L"Update"), button->GetWindowText());
    row.OnInstallLeave(nullptr);
    EXPECT_EQ(SOUI::SStringW(L"Update available"), button->GetWindowText());

    // Progress is reported on both sides of the failure, so the late report must not clear the
    // warning: the bar and the warning are expected together.
    helper.SetDownloadProgress(1, 10, 1000, L"1K");
    helper.OnInstallState(&helper, PLUGIN_INSTALL_FAILED, L"");
    helper.SetDownloadProgress(1, 10, 1000, L"1K");
    row.Refresh();
    EXPECT_TRUE(row.FindChildByName(L"dwnprogress")->IsVisible());
    EXPECT_TRUE(row.FindChildByName(L"warmingWnd")->IsVisible());
    EXPECT_EQ(SOUI::SStringW(L"Installation failed"), row.FindChildByName(L"textWarm")->GetWindowText());
}

}  // namespace
