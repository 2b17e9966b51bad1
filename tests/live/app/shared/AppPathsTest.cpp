// The application paths, each case in a fresh process (the object is built
// once per process) whose program folder, HOME and TMPDIR are test folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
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

// A folder of this user that nobody else can open, and no link.
bool IsPrivateFolder(const fs::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 077) == 0;
}

// Hands a file, folder or link to another user (nobody); false where this
// process may not (not root).
bool GiveAway(const fs::path& path) {
    return lchown(path.c_str(), 65534, 65534) == 0;
}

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

// TMPDIR may be a folder that every user writes (/tmp: sticky, 1777). The
// client's folders there are its own: made 0700, and one that another user
// made first, that others can open, or that is a link is refused in favour
// of "kestrin-<uid>"; with both taken, a folder of an unpredictable name
// ("kestrin-<uid>-XXXXXX") is made. Another user's folder, and the link he
// planted in it, stay untouched.
TEST_F(AppPathsTest, TheClientsFoldersUnderASharedTmpdirAreItsOwn) {
    const std::string kUnique = "*";
    const std::string uid = std::to_string(geteuid());
    const fs::path victim = m_folder / "victim.zip";
    kestest::WriteAll(victim, "the user's own file");
    const fs::path elsewhere = m_folder / "elsewhere";
    fs::create_directories(elsewhere);
    fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);

    // Another user's "kestrin/download/" holding a link named like a package.
    auto foreign = [&](const fs::path& shared, const std::string& name) {
        fs::path download = shared / name / "download";
        fs::create_directories(download);
        fs::create_symlink(victim, download / "kes_plugin_7.zip");
        fs::permissions(shared / name, fs::perms::all, fs::perm_options::replace);
        fs::permissions(download, fs::perms::all, fs::perm_options::replace);
        return GiveAway(shared / name) && GiveAway(download) && GiveAway(download / "kes_plugin_7.zip");
    };
    struct Case {
        std::string name;
        std::function<bool(const fs::path&)> prepare;  // false: cannot be set up here
        std::string client;                            // kUnique: "kestrin-<uid>-XXXXXX"
    };
    const std::vector<Case> cases = {
        {"fresh", [](const fs::path&) { return true; }, "kestrin"},
        {"another user's", [&](const fs::path& shared) { return foreign(shared, "kestrin"); },
         "kestrin-" + uid},
        {"ours but open to all",
         [](const fs::path& shared) {
             fs::create_directories(shared / "kestrin");
             fs::permissions(shared / "kestrin", fs::perms::all, fs::perm_options::replace);
             return true;
         },
         "kestrin-" + uid},
        {"a link to a private folder",
         [&](const fs::path& shared) {
             fs::create_directory_symlink(elsewhere, shared / "kestrin");
             return true;
         },
         "kestrin-" + uid},
        {"both another user's",
         [&](const fs::path& shared) {
             return foreign(shared, "kestrin") && foreign(shared, "kestrin-" + uid);
         },
         kUnique},
        {"both links",
         [&](const fs::path& shared) {
             fs::create_directory_symlink(elsewhere, shared / "kestrin");
             fs::create_directory_symlink(elsewhere, shared / ("kestrin-" + uid));
             return true;
         },
         kUnique},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path shared = m_folder / ("shared-" + std::to_string(&c - &cases[0]));
        fs::create_directories(shared);
        fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
        if (!c.prepare(shared)) {
            GTEST_SKIP() << "another user's folder needs root";
        }
        std::map<std::string, std::string> paths = Run({"TMPDIR=" + shared.string()});
        fs::path client = shared / c.client;
        if (c.client == kUnique) {
            const std::string prefix = "kestrin-" + uid + "-";
            client = fs::path(paths["DownloadDir"]).parent_path().parent_path();
            EXPECT_EQ(client.parent_path(), shared);
            EXPECT_EQ(client.filename().string().rfind(prefix, 0), 0u) << client;
            EXPECT_EQ(client.filename().string().size(), prefix.size() + 6) << client;
        }
        EXPECT_EQ(paths["DownloadDir"], (client / "download").string() + "/");
        EXPECT_EQ(paths["ImagesDir"], (client / "images").string() + "/");
        EXPECT_TRUE(IsPrivateFolder(client));
        for (const char* sub : {"download", "images", "try", "icon"}) {
            EXPECT_TRUE(IsPrivateFolder(client / sub)) << sub;
        }
        EXPECT_EQ(kestest::ReadAll(victim), "the user's own file");
        EXPECT_TRUE(fs::is_empty(elsewhere));
        if (fs::is_symlink(shared / "kestrin" / "download" / "kes_plugin_7.zip")) {
            EXPECT_EQ(fs::read_symlink(shared / "kestrin" / "download" / "kes_plugin_7.zip"), victim);
        }
    }
}

// With both fixed names taken, the folder of an unpredictable name that one
// run made is the one later runs take again (the image cache and the last
// installer are found, both programs agree), while a folder of such a name
// that is not this user's alone, or a link, is passed over. With nowhere to
// make one the getters give "", never a path relative to the current folder.
TEST_F(AppPathsTest, TheUnpredictableFolderIsFoundAgainButNoLookAlike) {
    const std::string uid = std::to_string(geteuid());
    const fs::path shared = m_folder / "shared";
    const fs::path elsewhere = m_folder / "elsewhere";
    fs::create_directories(elsewhere);
    fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
    for (const std::string& name : {std::string("kestrin"), "kestrin-" + uid}) {
        fs::create_directory_symlink(elsewhere, shared / name);
    }
    // Sorted before anything mkdtemp makes ('0' < any letter or digit but
    // these): each would be taken first if it counted.
    fs::create_directory_symlink(elsewhere, shared / ("kestrin-" + uid + "-000000"));
    fs::create_directories(shared / ("kestrin-" + uid + "-000001"));
    fs::permissions(shared / ("kestrin-" + uid + "-000001"), fs::perms::all, fs::perm_options::replace);
    fs::create_directories(shared / ("kestrin-" + uid + "-000002"));
    fs::permissions(shared / ("kestrin-" + uid + "-000002"), fs::perms::owner_all, fs::perm_options::replace);
    const bool foreign = GiveAway(shared / ("kestrin-" + uid + "-000002"));

    std::map<std::string, std::string> first = Run({"TMPDIR=" + shared.string()});
    const fs::path client = fs::path(first["DownloadDir"]).parent_path().parent_path();
    EXPECT_EQ(client.parent_path(), shared);
    EXPECT_TRUE(IsPrivateFolder(client));
    for (const char* taken : {"-000000", "-000001"}) {
        EXPECT_NE(client.filename().string(), "kestrin-" + uid + taken);
    }
    // Another user's is passed over; where it cannot be given away it stays
    // ours and private, and is rightly taken.
    EXPECT_EQ(client.filename().string() == "kestrin-" + uid + "-000002", !foreign);
    std::map<std::string, std::string> again = Run({"TMPDIR=" + shared.string()});
    EXPECT_EQ(again["DownloadDir"], first["DownloadDir"]);
    EXPECT_EQ(again["ImagesDir"], first["ImagesDir"]);
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // A TMPDIR that is a file holds no folder at all.
    kestest::WriteAll(m_folder / "a-file", "");
    std::map<std::string, std::string> none = Run({"TMPDIR=" + (m_folder / "a-file").string()});
    EXPECT_EQ(none["DownloadDir"], "");
    EXPECT_EQ(none["ImagesDir"], "");
}
