// Where an unpacked package may go: a tool with no known folder, or only a
// relative one, gets nothing unpacked (the run fails), and a package past
// the unpack bounds leaves nothing behind. Real runs of the dialog's queue
// against a loopback server.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>

#include "ArchiveFixtures.h"
#include "CDevCppPluginHelper.h"
#include "CInstallHelper.h"
#include "CLoopbackHttpServer.h"
#include "CPluginInstallDlg.h"
#include "CTempFolder.h"
#include "InstallTestSupport.h"
#include "Loglane.h"
#include "MD5.h"
#include "SevenZipExtractor.h"
#include "TestFiles.h"

namespace {

using installtest::CRecordingManager;
using installtest::Offer;
using kestest::ArchiveEntry;
namespace fs = std::filesystem;

// A tool whose folder is whatever the test says, also none.
class CFolderPlugin : public PluginHeader {
public:
    CFolderPlugin(int code, int kind, std::wstring folder)
        : PluginHeader(code, kind, 7, 1), m_folder(std::move(folder)) {
        m_strExeName = L"tool.exe";
    }
    std::wstring FindInstallFolder() override { return m_folder; }

private:
    std::wstring m_folder;
};

class InstallTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Raw().Get(R"(/pkg/(.+))",
                         [this](const httplib::Request& request, httplib::Response& response) {
                             std::lock_guard<std::mutex> guard(lock);
                             auto found = packages.find(request.matches[1]);
                             if (found == packages.end()) {
                                 response.status = 404;
                                 return;
                             }
                             response.set_content(found->second, "application/octet-stream");
                         });
        server.Start();
        manager.LoadPlugins(kestest::WidePath(folder / "vplugins.dat"));
        sink = Loglane::AddSinkForTesting([this](Loglane::Level level, const std::string& line) {
            if (level == Loglane::Level::Error) {
                std::lock_guard<std::mutex> guard(lock);
                errors.push_back(line);
            }
        });
    }
    void TearDown() override {
        Loglane::RemoveSinkForTesting(sink);
        SevenZip::SevenZipExtractor::SetLimitsForTesting(0, 0);
        server.Stop();
    }

    // Serves the package, offers it for the code as a "zip" and runs its
    // install to the end; the helper's row text afterwards.
    std::wstring Install(int code, const fs::path& package) {
        {
            std::lock_guard<std::mutex> guard(lock);
            packages[package.filename().string()] = kestest::ReadAll(package);
            errors.clear();
        }
        std::wstring md5;
        MD5::GetFileMD5(kestest::WidePath(package), md5);
        manager.UpdatePluginInfo(Offer(code, 2, server.Url("/pkg/" + package.filename().string()), md5));
        CPluginInstallDlg dialog(&manager);
        std::set<int> codes = {code};
        dialog.SetPluginList(&codes);
        dialog.LoadHelpers();
        IInstallHelper* helper = dialog.GetHelpers().at(0);
        helper->StartInstall();
        dialog.JoinInstallThreads();
        return dynamic_cast<KESTRIN::CInstallHelper*>(helper)->GetSnapshot().warningText;
    }
    std::vector<std::string> Errors() {
        std::lock_guard<std::mutex> guard(lock);
        return errors;
    }

    kestest::CTempFolder folder{"kes-install-target"};
    kestest::CLoopbackHttpServer server;
    CRecordingManager manager;
    std::mutex lock;
    std::map<std::string, std::string> packages;
    std::vector<std::string> errors;
    int sink = 0;
};

TEST_F(InstallTargetTest, AToolWithoutAnAbsoluteFolderGetsNothingUnpacked) {
    // The entry names this test's folder from the root: unpacked below an
    // empty folder it would land there, below a relative one wherever the
    // client runs.
    fs::path landing = folder / "landed.txt";
    ASSERT_TRUE(kestest::MakeZip(folder / "tool.zip", {{landing.relative_path().string(), "escaped"}}));
    fs::path relative = fs::relative(folder / "rel", fs::current_path());
    struct Case {
        const char* label;
        int code;
        std::unique_ptr<PluginHeader> plugin;
    };
    Case cases[2];
    // Dev-C++ itself, not installed: nothing on the machine names its folder.
    cases[0] = {"unknown", 7, std::make_unique<CDevCppPluginHelper>()};
    cases[1] = {"relative", 4902,
                std::make_unique<CFolderPlugin>(4902, 1, KesWin32::Utf8ToWide(relative.string() + "/"))};
    ASSERT_EQ(std::wstring(), cases[0].plugin->GetInstallFolder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int code = c.code;
        std::wstring warning = Install(code, folder / "tool.zip");
        EXPECT_EQ((std::vector<int>{0, 5, 6, 1, 7, 3}), manager.States(code));
        EXPECT_FALSE(warning.empty());
        EXPECT_FALSE(fs::exists(landing));
        EXPECT_FALSE(fs::exists(folder / "rel"));
        std::vector<std::string> lines = Errors();
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find("no install folder"));
    }
}

TEST_F(InstallTargetTest, APackagePastTheBoundLeavesNothing) {
    SevenZip::SevenZipExtractor::SetLimitsForTesting(4096, 0);
    ArchiveEntry big{"lib/big.bin", std::string(5000, 'z')};
    big.store = false;  // a few bytes packed
    ASSERT_TRUE(kestest::MakeZip(folder / "big.zip", {{"tool.exe", "tool"}, big}));
    fs::path target = folder / "Tool";
    CFolderPlugin plugin(4801, 1, kestest::WidePath(target) + L"/");
    Install(4801, folder / "big.zip");
    EXPECT_EQ((std::vector<int>{0, 5, 6, 1, 7, 3}), manager.States(4801));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(1u, Errors().size());

    // Within the bound the same kind of package installs.
    SevenZip::SevenZipExtractor::SetLimitsForTesting(8192, 0);
    Install(4801, folder / "big.zip");
    EXPECT_EQ(std::string(5000, 'z'), kestest::ReadAll(target / "lib" / "big.bin"));
}

}  // namespace
