// The application paths, each case in a fresh process (the object is built
// once per process) whose program folder, HOME and TMPDIR are test folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CTempFolder.h"
#include "TestFiles.h"
#include "CChildProcess.h"

using kestest::CTempFolder;
namespace fs = std::filesystem;

namespace {

class AppPathsTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = m_folder / "app";
        m_home = m_folder / "home";
        fs::create_directories(m_app);
        fs::create_directories(m_home);
        m_program = (m_app / "KestrinLive").string();
        fs::copy_file(KES_DATA_PROBE, m_program);
    }

    std::map<std::string, std::string> Run(const std::vector<std::string>& extraEnv) {
        std::vector<std::string> env = {"HOME=" + m_home.string(),
                                        "KES_LOG_DIR=" + (m_folder / "log").string()};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        kestest::ProcessResult result = kestest::RunProgram(m_program, {"paths"}, env);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.Values();
    }

    CTempFolder m_folder;
    fs::path m_app;
    fs::path m_home;
    std::string m_program;
};

bool EndsWithOneSlash(const std::string& path) {
    return path.size() >= 2 && path.back() == '/' && path[path.size() - 2] != '/';
}

}  // namespace

TEST_F(AppPathsTest, WithoutTmpdirTheTemporaryFolderIsDocuments) {
    std::map<std::string, std::string> paths = Run({});
    const std::string app = m_app.string() + "/";
    const std::string temp = (m_home / "Documents").string() + "/";

    EXPECT_EQ(paths["ExeDir"], app);
    EXPECT_EQ(paths["ConfigFile"], app + "config.dat");
    EXPECT_EQ(paths["LoginFile"], app + "login.dat");
    EXPECT_EQ(paths["TempDataFile"], app + "temp/temp.dat");
    EXPECT_EQ(paths["PluginListFile"], app + "plugins/vplugins.dat");
    EXPECT_EQ(paths["CodeBlocksDir"], app + "plugins/codeblocks/");
    EXPECT_EQ(paths["DeviceCheckDir"], app + "DeviceCheck/");
    EXPECT_EQ(paths["ResourcesDir"], app + "Resources/");
    EXPECT_EQ(paths["LogsDir"], app + "Logs/");
    EXPECT_EQ(paths["VsCodeDir"], (m_home / ".config").string() + "/Microsoft VS Code/");
    EXPECT_EQ(paths["DownloadDir"], temp + "kestrin/download/");
    EXPECT_EQ(paths["ImagesDir"], temp + "kestrin/images/");
    EXPECT_EQ(paths["Same"], "1");

    // Folders end with exactly one separator, files with none.
    for (const char* folder : {"ExeDir", "CodeBlocksDir", "VsCodeDir", "DeviceCheckDir", "ResourcesDir",
                               "ImagesDir", "DownloadDir", "LogsDir"}) {
        EXPECT_TRUE(EndsWithOneSlash(paths[folder])) << folder << " " << paths[folder];
    }
    for (const char* file : {"ConfigFile", "LoginFile", "TempDataFile", "PluginListFile"}) {
        EXPECT_NE(paths[file].back(), '/') << file;
    }

    // Created at build: exactly the folders that must exist.
    for (const std::string& made :
         {temp + "kestrin/download", temp + "kestrin/images", temp + "kestrin/try", temp + "kestrin/icon",
          app + "plugins", app + "onlineRecord", app + "temp", (m_home / ".config").string()}) {
        EXPECT_TRUE(fs::is_directory(made)) << made;
    }
    for (const std::string& notMade : {app + "plugins/codeblocks", app + "DeviceCheck", app + "Resources",
                                       app + "Logs", paths["VsCodeDir"]}) {
        EXPECT_FALSE(fs::exists(notMade)) << notMade;
    }
}

TEST_F(AppPathsTest, TemporaryFolderFromTmpdirAndItsFallbacks) {
    const std::string tmp = (m_folder / "tmp").string();
    const std::string documents = (m_home / "Documents").string() + "/";
    struct Case {
        std::string name;
        std::vector<std::string> env;
        std::string expectedTemp;
    };
    const std::vector<Case> cases = {
        {"plain", {"TMPDIR=" + tmp}, tmp + "/"},
        {"trailing slashes", {"TMPDIR=" + tmp + "//"}, tmp + "/"},
        {"relative", {"TMPDIR=relative/tmp"}, documents},
        {"empty", {"TMPDIR="}, documents},
        {"too long", {"TMPDIR=" + tmp + "/" + std::string(300, 'x')}, documents},
        {"xdg documents",
         {"XDG_DOCUMENTS_DIR=" + (m_folder / "docs").string()},
         (m_folder / "docs").string() + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> paths = Run(c.env);
        EXPECT_EQ(paths["DownloadDir"], c.expectedTemp + "kestrin/download/");
        EXPECT_TRUE(fs::is_directory(paths["DownloadDir"]));
    }
}

TEST(LiveGlobalsTest, ProcessWideObjectsStartEmpty) {
    CTempFolder folder;
    kestest::ProcessResult result =
        kestest::RunProgram(KES_DATA_PROBE, {"globals"},
                            {"HOME=" + folder.Path().string(), "KES_LOG_DIR=" + folder.Path().string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::map<std::string, std::string> values = result.Values();
    EXPECT_EQ(values["ConfigBefore"], "empty");
    EXPECT_EQ(values["EnvEmpty"], "1");
    EXPECT_EQ(values["Online"], "0");
    EXPECT_EQ(values["UserAgentEmpty"], "1");
    EXPECT_EQ(values["ConfigAfter"], "set");
}
