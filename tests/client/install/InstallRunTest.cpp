// Install runs of the dialog's queue against a loopback server: the states
// each situation reports, the digest and type checks, cancels, the limit of
// three runs, installer programs and the back-up around an install.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>

#include "ArchiveFixtures.h"
#include "CInstallHelper.h"
#include "CLoopbackHttpServer.h"
#include "CPluginInstallDlg.h"
#include "CPluginLocalInfo.h"
#include "CTempFolder.h"
#include "DrawnWindows.h"
#include "InstallTestSupport.h"
#include "KesClock.h"
#include "MD5.h"
#include "PluginInstallState.h"
#include "Registry.h"
#include "SListView.h"
#include "SPluginItemWnd.h"
#include "SProgress.h"
#include "SMessageBoxScript.h"
#include "TestFiles.h"

namespace {

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new installtest::CInstallEnvironment());

using installtest::CRecordingManager;
using installtest::CTestPlugin;
using installtest::Offer;
namespace fs = std::filesystem;

// Serves packages by name, and "/slow/<name>" and "/half/<name>": the first
// part of the package, then the rest once the test releases it.
class CPackageServer {
public:
    CPackageServer() {
        // The captured part of the path is the package name, which the handler looks up at request
        // time, so packages added after the server has started are found too.
        m_server.Raw().Get(R"(/pkg/(.+))",
                           [this](const httplib::Request& request, httplib::Response& response) {
                               // Requests run on the server's threads while the test may be adding
                               // packages, so the map is read under the lock.
                               std::lock_guard<std::mutex> guard(m_lock);
                               auto found = m_packages.find(request.matches[1]);
                               if (found == m_packages.end()) {
                                   // An unknown name gives a real 404, which the failed download
                                   // case relies on.
                                   response.status = 404;
                                   return;
                               }
                               response.set_content(found->second, "application/octet-stream");
                           });
        // "/slow/": one byte first; "/half/": half the package first.
        Held(R"(/slow/(.+))", [](size_t) { return size_t(1); });
        Held(R"(/half/(.+))", [](size_t size) { return size / 2; });
        // The server starts once all three routes are in place.
        m_server.Start();
    }
    ~CPackageServer() {
        // Releasing first wakes any response still held back, so stopping does not have to sit out
        // its twenty-second wait.
        Release();
        m_server.Stop();
    }
    void Add(const std::string& name, const std::string& bytes) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_packages[name] = bytes;
    }
    std::string Url(const std::string& path) { return m_server.Url(path); }
    // The count covers both held routes and is never reset, so a test passes the total it expects
    // so far. False means that twenty seconds went by first.
    bool WaitSlowStarted(int count) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_slowStarted >= count; });
    }
    void Release() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // The flag stays set for the rest of the server's life: downloads begun after a
            // release pass the holding point without a pause.
            m_released = true;
        }
        // Everyone is notified because the held responses and the test's own wait share this one
        // condition variable; each rechecks its own condition.
        m_changed.notify_all();
    }

private:
    // Sends `first(size)` bytes of the package, then the rest once released.
    void Held(const char* pattern, std::function<size_t(size_t)> first) {
        // Registers a route whose body is produced piece by piece. The provider runs after this
        // handler has returned, so it takes its own copy of the bytes and of the held size.
        m_server.Raw().Get(
            pattern, [this, first](const httplib::Request& request, httplib::Response& response) {
                std::string body;
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    body = m_packages[request.matches[1]];
                }
                const size_t held = first(body.size());
                response.set_content_provider(
                    body.size(), "application/octet-stream",
                    [this, body, held](size_t offset, size_t length, httplib::DataSink& sink) {
                        // The write is cut at the held size, so the offset lands on it exactly and
                        // the equality test below is reached. For "/slow/", offset 0 sends one
                        // byte and the next call comes with offset 1.
                        if (offset < held) {
                            return sink.write(body.data() + offset, std::min(length, held - offset));
                        }
                        if (offset == held) {
                            {
                                std::lock_guard<std::mutex> guard(m_lock);
                                // The count goes up before the wait, so the test learns that the
                                // first part has been written and the rest is being held.
                                ++m_slowStarted;
                            }
                            m_changed.notify_all();
                            // The lock lives only inside this block and is let go before the
                            // remaining bytes are written, so several held downloads can go on
                            // side by side.
                            std::unique_lock<std::mutex> lock(m_lock);
                            m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
                        }
                        // Past the holding point the rest goes out in pieces of at most 65536
                        // bytes, the provider being called again for each.
                        return sink.write(body.data() + offset, std::min<size_t>(length, 65536));
                    });
            });
    }

    kestest::CLoopbackHttpServer m_server;
    // Guards the package map, the counter and the release flag, which the server's threads and the
    // test thread share.
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<std::string, std::string> m_packages;
    int m_slowStarted = 0;
    bool m_released = false;
};

// Gives the wide text form of the digest that an offer carries, made with the same MD5 class the
// program has.
std::wstring Md5Of(const fs::path& file) {
    std::wstring digest;
    MD5::GetFileMD5(kestest::WidePath(file), digest);
    return digest;
}

class InstallRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One member sits in a subfolder, so an install also has to create folders while it
        // unpacks.
        ASSERT_TRUE(
            kestest::MakeZip(folder / "tool.zip", {{"tool.exe", "new tool"}, {"lib/data.txt", "data"}}));
        zipBytes = kestest::ReadAll(folder / "tool.zip");
        zipMd5 = Md5Of(folder / "tool.zip");
        server.Add("tool.zip", zipBytes);
        // Ties the manager to an installed list inside the test's own folder; tests can load the
        // same file afterwards to see what an install recorded.
        manager.LoadPlugins(kestest::WidePath(folder / "vplugins.dat"));
    }

    // Offers the plug-in, lets the helper start its install (as its row's
    // button does) and waits for the run to finish.
    void RunInstall(CPluginInstallDlg& dialog, int code) {
        IInstallHelper* helper = nullptr;
        for (IInstallHelper* listed : dialog.GetHelpers()) {
            if (listed->GetPluginCode() == code) {
                helper = listed;
            }
        }
        // A fatal failure here leaves only this function and not the calling test, which then goes
        // on to its own expectations.
        ASSERT_NE(nullptr, helper);
        helper->StartInstall();
        // Joining makes the result definite: the recorded states and the files are read only after
        // the install thread has ended.
        dialog.JoinInstallThreads();
    }

    // Members are destroyed in reverse order, so the folder goes last, after the manager and the
    // server.
    kestest::CTempFolder folder{"kes-install"};
    CPackageServer server;
    CRecordingManager manager;
    std::string zipBytes;
    std::wstring zipMd5;
};

TEST_F(InstallRunTest, EachSituationReportsItsStates) {
    ASSERT_TRUE(kestest::MakeZip(folder / "bad.zip", {{"tool.exe", std::string(4000, 't')}}));
    // The damage is done to a copy, and the digest is taken from that damaged copy. The download
    // therefore passes the digest check and fails only when it is unpacked.
    ASSERT_TRUE(kestest::DamageZipMember(folder / "bad.zip", folder / "damaged.zip", "tool.exe"));
    server.Add("damaged.zip", kestest::ReadAll(folder / "damaged.zip"));
    std::wstring damagedMd5 = Md5Of(folder / "damaged.zip");
    std::wstring upper = zipMd5;
    for (wchar_t& c : upper) {
        c = static_cast<wchar_t>(towupper(c));
    }
    std::wstring lower = zipMd5;
    for (wchar_t& c : lower) {
        c = static_cast<wchar_t>(towlower(c));
    }

    // The state lists show where a run went wrong. A success ends in 2, and a wrong digest, type
    // or member ends in 3 after the download has finished with 6. A failed download has 3 in place
    // of that 6 and ends in 4.
    struct Case {
        const char* label;
        int fileType;
        std::string url;
        std::wstring md5;
        std::vector<int> states;
        bool installed;
    } cases[] = {
        {"installed", 2, server.Url("/pkg/tool.zip"), lower, {0, 5, 6, 1, 7, 2}, true},
        {"digest in upper case", 2, server.Url("/pkg/tool.zip"), upper, {0, 5, 6, 1, 7, 2}, true},
        {"download fails", 2, server.Url("/pkg/missing.zip"), lower, {0, 5, 3, 1, 7, 4}, false},
        {"not a web address", 2, "file:///etc/hostname", lower, {0, 5, 3, 1, 7, 4}, false},
        {"digest differs",
         2,
         server.Url("/pkg/tool.zip"),
         L"00112233445566778899aabbccddeeff",
         {0, 5, 6, 1, 7, 3},
         false},
        {"no digest", 2, server.Url("/pkg/tool.zip"), L"", {0, 5, 6, 1, 7, 3}, false},
        {"type 0", 0, server.Url("/pkg/tool.zip"), lower, {0, 5, 6, 1, 7, 3}, false},
        {"damaged member", 2, server.Url("/pkg/damaged.zip"), damagedMd5, {0, 5, 6, 1, 7, 3}, false},
    };
    // Each case gets its own code and folder, so its recorded states and files cannot mix with
    // those of the case before, although the manager is shared.
    int code = 4201;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path target = folder / ("tool" + std::to_string(code));
        CTestPlugin plugin(code, 1, target);
        manager.UpdatePluginInfo(Offer(code, c.fileType, c.url, c.md5));
        {
            CPluginInstallDlg dialog(&manager);
            // Limits the dialog to this case's plug-in, since offers from earlier cases went to
            // the same manager.
            std::set<int> codes = {code};
            dialog.SetPluginList(&codes);
            dialog.LoadHelpers();
            RunInstall(dialog, code);
            EXPECT_EQ(c.states, manager.States(code));
            // Whatever the outcome, a finished run must give up its place in the queue.
            EXPECT_EQ(0, dialog.CountAll());
        }
        EXPECT_EQ(c.installed, fs::exists(target / "tool.exe"));
        // The package is gone whatever the outcome.
        EXPECT_FALSE(fs::exists(GetPluginPackagePath(&plugin)));
        // Only a success writes the installed list.
        CPluginLocalInfo installed;
        CPluginLocalItem item;
        // The list is loaded afresh from disk, so the check covers what was written and not just
        // what the manager holds in memory.
        installed.LoadFile(kestest::WidePath(folder / "vplugins.dat"));
        EXPECT_EQ(c.installed, installed.GetPluginItem(code, item));
        if (c.installed) {
            EXPECT_EQ(L"2.0", item.ver);
            EXPECT_EQ("new tool", kestest::ReadAll(target / "tool.exe"));
        }
        ++code;
    }
}

TEST_F(InstallRunTest, CancelledDownloadEndsAsCancelled) {
    const int code = 4301;
    CTestPlugin plugin(code, 1, folder / "cancelled");
    manager.UpdatePluginInfo(Offer(code, 2, server.Url("/slow/tool.zip"), zipMd5));
    CPluginInstallDlg dialog(&manager);
    dialog.LoadHelpers();
    IInstallHelper* helper = dialog.GetHelpers().at(0);
    helper->StartInstall();
    // Waits until the first byte is out, so the cancel falls inside a running download and not
    // before it.
    ASSERT_TRUE(server.WaitSlowStarted(1));
    // The cancel has to come before the release; the other way round the remaining bytes could
    // arrive first and the install could succeed.
    helper->Cancel();
    server.Release();
    dialog.JoinInstallThreads();
    // Compared with a failed download, {0, 5, 3, 1, 7, 4}, only the 3 is absent: a cancel skips
    // the failure report but ends the same way.
    EXPECT_EQ((std::vector<int>{0, 5, 1, 7, 4}), manager.States(code));
    EXPECT_FALSE(fs::exists(folder / "cancelled" / "tool.exe"));

    // The snapshot is reached through the concrete helper class, not through the interface that
    // the dialog hands out.
    auto* row = dynamic_cast<KESTRIN::CInstallHelper*>(helper);
    // Cancelled, not failed: the download reports no failure once cancelled.
    EXPECT_EQ(L"Installation cancelled", row->GetSnapshot().warningText);
}

TEST_F(InstallRunTest, ARowShowsItsDownloadProgressWhileItDownloads) {
    const int code = 4351;
    CTestPlugin plugin(code, 1, folder / "trickled");
    manager.UpdatePluginInfo(Offer(code, 2, server.Url("/half/tool.zip"), zipMd5));
    // The row's window class, as the program registers it.
    SOUI::SApplication::getSingleton().RegisterWindowClass<KESTRIN::SPluginItemWnd>();
    CPluginInstallDlg dialog(&manager);
    std::set<int> codes = {code};
    // The filter must be set before the initialisation message, because that message fills the
    // list; this test never calls LoadHelpers itself.
    dialog.SetPluginList(&codes);
    ASSERT_NE(nullptr, dialog.Create(nullptr, WS_POPUP, 0, 0, 0, 560, 420));
    dialog.SendMessage(WM_INITDIALOG);
    auto* list = dialog.FindChildByName2<SOUI::SListView>(L"lsviewDownLoad");
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(1, list->GetItemCount());
    // The list builds its rows anew at each refresh: the row's bar is looked
    // up each time.
    auto bar = [&]() -> SOUI::SProgress* {
        SOUI::SWindow* row = list->GetItemPanel(0);
        return row != nullptr ? SOUI::sobj_cast<SOUI::SProgress>(row->FindChildByName(L"dwnprogress"))
                              : nullptr;
    };
    // The list makes its rows once it shows.
    dialog.ShowWindow(SW_SHOWNOACTIVATE);
    // Rows are made and refreshed through window messages, so the test has to pump them while it
    // waits; a plain sleep would leave the list unchanged.
    ASSERT_TRUE(KesDrawnTesting::PumpUntil([&] { return bar() != nullptr; }, 30000));
    // Before the install starts the bar exists but is hidden, so its showing later comes from the
    // download.
    EXPECT_FALSE(bar()->IsVisible());

    dialog.GetHelpers().at(0)->StartInstall();
    ASSERT_TRUE(server.WaitSlowStarted(1));
    // Half the package has come and the rest waits: the row shows it.
    const int half = static_cast<int>(zipBytes.size() / 2 * 100 / zipBytes.size());
    EXPECT_TRUE(KesDrawnTesting::PumpUntil(
        [&] { return bar() != nullptr && bar()->IsVisible() && bar()->GetValue() == half; }, 30000))
        << (bar() != nullptr ? bar()->GetValue() : -1);
    server.Release();
    // The queue is drained while messages are still being pumped, as in the running program; the
    // join after it only waits for the thread to end.
    EXPECT_TRUE(KesDrawnTesting::PumpUntil([&] { return dialog.CountAll() == 0; }, 30000));
    dialog.JoinInstallThreads();
    EXPECT_EQ((std::vector<int>{0, 5, 6, 1, 7, 2}), manager.States(code));
    EXPECT_EQ("new tool", kestest::ReadAll(folder / "trickled" / "tool.exe"));
    dialog.DestroyWindow();
}

TEST_F(InstallRunTest, AFourthInstallWaitsForTheTimer) {
    std::vector<std::unique_ptr<CTestPlugin>> plugins;
    // All four offers point to the held route, so the first three runs keep their places for as
    // long as the test needs.
    for (int code = 4401; code <= 4404; ++code) {
        plugins.push_back(std::make_unique<CTestPlugin>(code, 1, folder / ("t" + std::to_string(code))));
        manager.UpdatePluginInfo(Offer(code, 2, server.Url("/slow/tool.zip"), zipMd5));
    }
    CPluginInstallDlg dialog(&manager);
    dialog.LoadHelpers();
    for (IInstallHelper* helper : dialog.GetHelpers()) {
        helper->StartInstall();
    }
    // Three held downloads prove that three runs are active at the same moment, and the fourth
    // must not have reached the server.
    ASSERT_TRUE(server.WaitSlowStarted(3));
    // The argument chooses between the running helpers (true) and the waiting ones (false).
    EXPECT_EQ(3, dialog.CountHelpers(true));
    EXPECT_EQ(1, dialog.CountHelpers(false));
    // The waiting plug-in has reported 0 and 1 but no 5, the state that follows once its run
    // begins.
    EXPECT_EQ((std::vector<int>{0, 1}), manager.States(4404));
    EXPECT_TRUE(dialog.IsTimerRunning());

    // Starting it again adds nothing.
    dialog.GetHelpers().at(3)->StartInstall();
    // The repeated start also leaves no trace in the states: the final list for 4404 holds the
    // waiting pair 0, 1 only once.
    EXPECT_EQ(1, dialog.CountHelpers(false));

    server.Release();
    dialog.JoinInstallThreads();
    // The three finished runs have left the queue, but their ending alone does not start the
    // waiting one; that takes a timer tick.
    EXPECT_EQ(1, dialog.CountAll());
    dialog.OnTimer(1001);  // the refresh timer's tick finds a free place
    dialog.JoinInstallThreads();
    // The waiting pair is followed by a complete run. The server is already released, so this
    // download is not held.
    EXPECT_EQ((std::vector<int>{0, 1, 0, 5, 6, 1, 7, 2}), manager.States(4404));
    for (int code = 4401; code <= 4403; ++code) {
        EXPECT_EQ((std::vector<int>{0, 5, 6, 1, 7, 2}), manager.States(code));
    }
    // A tick that finds the queue empty stops the timer.
    dialog.OnTimer(1001);
    EXPECT_FALSE(dialog.IsTimerRunning());
}

TEST_F(InstallRunTest, ClosingAsksCancelsTheRunsAndEndsAfterTheLastThread) {
    const int code = 4501;
    CTestPlugin plugin(code, 1, folder / "closing");
    manager.UpdatePluginInfo(Offer(code, 2, server.Url("/slow/tool.zip"), zipMd5));
    CPluginInstallDlg dialog(&manager);
    dialog.LoadHelpers();
    dialog.GetHelpers().at(0)->StartInstall();
    ASSERT_TRUE(server.WaitSlowStarted(1));

    std::vector<std::wstring> asked;
    int answer = IDCANCEL;
    // The script answers in place of the user. It holds the answer by reference, so changing the
    // variable changes the reply to the next question.
    SOUI::SetMessageBoxScript([&](HWND, const SOUI::SStringW& text, const SOUI::SStringW& caption, UINT) {
        asked.push_back(std::wstring(text.c_str()) + L"|" + caption.c_str());
        return answer;
    });
    dialog.OnBtnClose();  // the user says Cancel: nothing happens
    // After a refused close a tick must leave the run alone, which the count of one running helper
    // confirms.
    dialog.OnTimer(1001);
    EXPECT_EQ(1, dialog.CountHelpers(true));
    answer = IDOK;
    dialog.OnBtnClose();
    // The script refers to local variables, so it is removed as soon as the last question has been
    // answered.
    SOUI::SetMessageBoxScript(nullptr);
    EXPECT_EQ((std::vector<std::wstring>{L"Tools are still being installed. Cancel and close?|Tip",
                                         L"Tools are still being installed. Cancel and close?|Tip"}),
              asked);
    // Agreeing only marks the dialog as closing. The end code stays 0 because a thread is still at
    // work.
    EXPECT_EQ(0, dialog.GetEndCode());
    dialog.OnTimer(1001);  // cancels the run
    server.Release();
    dialog.JoinInstallThreads();
    // Even with the thread gone the dialog has not ended; the next tick notices the empty queue
    // and does it.
    EXPECT_EQ(0, dialog.GetEndCode());
    dialog.OnTimer(1001);  // nothing left: the dialog ends
    EXPECT_EQ(IDCANCEL, dialog.GetEndCode());
    EXPECT_EQ((std::vector<int>{0, 5, 1, 7, 4}), manager.States(code));

    // With nothing running, closing ends at once without a question.
    CPluginInstallDlg idle(&manager);
    idle.OnBtnClose();
    EXPECT_EQ(IDCANCEL, idle.GetEndCode());
}

// Another user took both fixed folder names under the shared temporary
// folder first (the environment planted them, with a link named like this
// package): the package still downloads, into the client's own private
// folder of an unpredictable name, and the tool installs; the planted link
// is neither written through nor touched.
TEST_F(InstallRunTest, AnotherUsersFixedFoldersDoNotStopAnInstall) {
    const auto* env = static_cast<const installtest::CInstallEnvironment*>(g_environment);
    // The planted folders must belong to another user, and creating them takes root, so the test
    // is skipped where the environment could not do it.
    if (!env->planted) {
        GTEST_SKIP() << "another user's folders need root";
    }
    const int code = 4101;
    fs::path target = folder / "tool4101";
    CTestPlugin plugin(code, 1, target);
    manager.UpdatePluginInfo(Offer(code, 2, server.Url("/pkg/tool.zip"), zipMd5));
    // The package path has the form root, private folder, "download", package file, so its parents
    // are checked one level at a time.
    const fs::path downloads = fs::path(GetPluginPackagePath(&plugin)).parent_path();
    // The trailing dash matters: the fixed name ends after the user id, so only a name with
    // something added to it can match this prefix.
    const std::string prefix = "kestrin-" + std::to_string(geteuid()) + "-";
    EXPECT_EQ(downloads.filename(), "download");
    EXPECT_EQ(downloads.parent_path().parent_path(), fs::path(env->root));
    // A reverse search limited to position 0 is a plain "starts with" test.
    EXPECT_EQ(downloads.parent_path().filename().string().rfind(prefix, 0), 0u) << downloads;
    struct stat info {};
    // Uses lstat so that a symbolic link would show up as a link and not as the directory it
    // points to.
    ASSERT_EQ(lstat(downloads.parent_path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, geteuid());
    // The mask 077 covers the rights of group and others: mode 0700 leaves 0, while 0755 would
    // leave 055.
    EXPECT_EQ(info.st_mode & 077, 0u);
    {
        CPluginInstallDlg dialog(&manager);
        std::set<int> codes = {code};
        dialog.SetPluginList(&codes);
        dialog.LoadHelpers();
        RunInstall(dialog, code);
    }
    EXPECT_EQ((std::vector<int>{0, 5, 6, 1, 7, 2}), manager.States(code));
    EXPECT_EQ("new tool", kestest::ReadAll(target / "tool.exe"));
    // The planted link leads to this file; unchanged contents show that the download did not write
    // through it.
    EXPECT_EQ("the user's own file", kestest::ReadAll(env->victim));
    // Both fixed names are checked, the plain one and the one with the user id, and in each the
    // link must still be a link.
    for (const std::string& name : {std::string("kestrin"), "kestrin-" + std::to_string(geteuid())}) {
        const fs::path link = fs::path(env->root) / name / "download" / "kestrin_plugin_4101.zip";
        EXPECT_TRUE(fs::is_symlink(link)) << link;
    }
}

TEST_F(InstallRunTest, AnInstallerProgramInstallsItsTool) {
    const int code = 4601;
    fs::path target = folder / "installed";
    fs::create_directories(target);
    setenv("KES_FAKE_INSTALL_TARGET", (target / "tool.exe").c_str(), 1);
    std::string installer = kestest::ReadAll(KES_FAKE_INSTALLER);
    server.Add("setup.exe", installer);
    // The same bytes are also written to disk because the digest helper works on a file.
    kestest::WriteAll(folder / "setup.exe", installer);
    CTestPlugin plugin(code, 1, target);
    // File type 1 marks the package as a program, so it is run rather than unpacked.
    manager.UpdatePluginInfo(Offer(code, 1, server.Url("/pkg/setup.exe"), Md5Of(folder / "setup.exe")));
    // Speeds up the program's clock so that its waits around the installer pass quickly. The scale
    // is set back to 1 after the run, since later tests in this process share it.
    KesClock::SetScaleForTesting(20);
    {
        CPluginInstallDlg dialog(&manager);
        dialog.LoadHelpers();
        RunInstall(dialog, code);
    }
    KesClock::SetScaleForTesting(1);
    // An installer program reports the same sequence as an unpacked archive.
    EXPECT_EQ((std::vector<int>{0, 5, 6, 1, 7, 2}), manager.States(code));
    EXPECT_EQ("installed tool", kestest::ReadAll(target / "tool.exe"));
    EXPECT_EQ(0, plugin.GetInstallFlag());
}

TEST_F(InstallRunTest, BackUpAroundAnUnpackedInstall) {
    // Install kind 2: the old installation moves aside and comes back when
    // the new one fails; a stale back-up blocks nothing.
    const int code = 4701;
    fs::path target = folder / "CodeTool";
    fs::create_directories(target);
    kestest::WriteAll(target / "tool.exe", "old tool");
    // A back-up folder is already there before the first run, with a file that belongs to neither
    // version of the tool.
    fs::create_directories(folder / "CodeTool_backup");
    kestest::WriteAll(folder / "CodeTool_backup" / "stale.txt", "stale");
    ASSERT_TRUE(kestest::MakeZip(folder / "bad.zip", {{"tool.exe", std::string(4000, 't')}}));
    ASSERT_TRUE(kestest::DamageZipMember(folder / "bad.zip", folder / "damaged.zip", "tool.exe"));
    server.Add("damaged.zip", kestest::ReadAll(folder / "damaged.zip"));

    CTestPlugin plugin(code, 2, target);
    manager.UpdatePluginInfo(Offer(code, 2, server.Url("/pkg/damaged.zip"), Md5Of(folder / "damaged.zip")));
    {
        CPluginInstallDlg dialog(&manager);
        dialog.LoadHelpers();
        RunInstall(dialog, code);
    }
    // The archive passed its digest but failed while unpacking, so the old tool has to be back in
    // place. The back-up folder is gone as well, stale file included.
    EXPECT_EQ("old tool", kestest::ReadAll(target / "tool.exe"));
    EXPECT_FALSE(fs::exists(folder / "CodeTool_backup"));

    // An empty back-up folder is put in the way again, this time before an install that succeeds.
    fs::create_directories(folder / "CodeTool_backup");
    // A new offer for the same code replaces the damaged package, so the second run uses the good
    // archive.
    manager.UpdatePluginInfo(Offer(code, 2, server.Url("/pkg/tool.zip"), zipMd5));
    {
        CPluginInstallDlg dialog(&manager);
        dialog.LoadHelpers();
        RunInstall(dialog, code);
    }
    EXPECT_EQ("new tool", kestest::ReadAll(target / "tool.exe"));
    EXPECT_EQ("data", kestest::ReadAll(target / "lib" / "data.txt"));
    // After a success the old version is no longer needed, so its back-up must not stay behind.
    EXPECT_FALSE(fs::exists(folder / "CodeTool_backup"));
    // Both runs use one code, so their states follow each other in one record: the failed run ends
    // in 3, the good one in 2.
    EXPECT_EQ((std::vector<int>{0, 5, 6, 1, 7, 3, 0, 5, 6, 1, 7, 2}), manager.States(code));
}

// Reads the machine-wide Path from the registry, where the install is expected to change it, and
// not from this process's environment. If the key cannot be opened the result is empty.
std::wstring MachinePath() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager\\Environment",
                      0, KEY_READ, &key) != ERROR_SUCCESS) {
        return L"";
    }
    wchar_t buffer[4096] = {0};
    // The size offered is one character short of the zeroed buffer, so the text stays terminated
    // even if the stored value has no terminator.
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    RegQueryValueExW(key, L"Path", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    return buffer;
}

size_t CountOf(const std::wstring& text, const std::wstring& part) {
    size_t count = 0;
    // The search resumes one character after each hit, so overlapping matches count as well: "aa"
    // is found twice in "aaa".
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(InstallRunTest, CodeBlocksAddsBothCompilerFoldersOnce) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              L"System\\CurrentControlSet\\Control\\Session Manager\\Environment", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const wchar_t system[] = L"C:\\Windows\\system32";
    // Gives the Path a known starting value without the compiler folders, so each occurrence
    // counted later comes from the installs. The byte size includes the terminating zero.
    RegSetValueExW(key, L"Path", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(system), sizeof(system));
    RegCloseKey(key);
    fs::path target = folder / "CodeBlocks";
    CTestPlugin plugin(1, 2, target);
    manager.UpdatePluginInfo(Offer(1, 2, server.Url("/pkg/tool.zip"), zipMd5));
    // The second round installs over the first, when the Path already holds both folders, so it
    // must add neither again.
    for (int round = 0; round < 2; ++round) {
        CPluginInstallDlg dialog(&manager);
        std::set<int> codes = {1};
        dialog.SetPluginList(&codes);
        dialog.LoadHelpers();
        RunInstall(dialog, 1);
    }
    std::wstring path = MachinePath();
    // The expected entries are the target folder with forward slashes, built the same way here so
    // the text matches exactly.
    std::wstring folderText = KesWin32::Utf8ToWide(target.string() + "/");
    // Neither folder's text is contained in the other's, so the two counts are independent. A
    // count of 2 would mean that the second round had added the folder again.
    EXPECT_EQ(1u, CountOf(path, folderText + L"MinGW/bin")) << KesWin32::WideToUtf8(path);
    EXPECT_EQ(1u, CountOf(path, folderText + L"MinGW/mingw32/bin"));
}

}  // namespace
