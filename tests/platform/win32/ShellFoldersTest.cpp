// Known folders, the temporary folder and the path functions of the Win32
// stand-in, with HOME and the XDG variables pointed at a test folder.
#include <windows.h>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CTempFolder.h"
#include "TestFiles.h"
#include "ShellFolders.h"
#include "KesWideText.h"

using kestest::CTempFolder;
using kestest::WriteAll;
namespace fs = std::filesystem;

namespace {

// Sets environment variables for one test and restores them afterwards.
class CScopedEnv {
public:
    // Only the first Set of a name records its value, so a test may change a variable many times
    // and still get back what it had at the start. The bool in the pair tells "was unset" from
    // "was set to an empty string", two states that must be restored differently. The old value is
    // copied into a std::string because the pointer from getenv may not survive a later setenv.
    void Set(const char* name, const char* value) {
        if (m_saved.count(name) == 0) {
            const char* old = getenv(name);
            m_saved[name] = old == nullptr ? std::make_pair(false, std::string())
                                           : std::make_pair(true, std::string(old));
        }
        if (value == nullptr) {
            unsetenv(name);
        } else {
            setenv(name, value, 1);
        }
    }
    ~CScopedEnv() {
        for (const auto& entry : m_saved) {
            if (entry.second.first) {
                setenv(entry.first.c_str(), entry.second.second.c_str(), 1);
            } else {
                unsetenv(entry.first.c_str());
            }
        }
    }

private:
    std::map<std::string, std::pair<bool, std::string>> m_saved;
};

// Points HOME into a fresh folder and unsets the XDG variables and TMPDIR, so the fallback paths
// can be predicted whatever the caller's environment holds. Members are destroyed in reverse
// order, so m_env restores the variables before m_folder goes.
class ShellFoldersTest : public testing::Test {
protected:
    void SetUp() override {
        m_home = (m_folder / "home").string();
        m_env.Set("HOME", m_home.c_str());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR",
                                 "XDG_CACHE_HOME", "TMPDIR"}) {
            m_env.Set(name, nullptr);
        }
    }

    CTempFolder m_folder;
    CScopedEnv m_env;
    std::string m_home;
};

std::wstring Wide(const std::string& text) {
    return KesWin32::Utf8ToWide(text);
}

}  // namespace

// Takes each folder through four lookups: variable unset, unset with creation asked for, set to an
// absolute path, and set to a relative one.
TEST_F(ShellFoldersTest, KnownFoldersFollowXdgUnderHome) {
    struct Case {
        int csidl;
        const char* variable;
        std::string fallback;
    };
    const std::vector<Case> cases = {
        {CSIDL_APPDATA, "XDG_CONFIG_HOME", m_home + "/.config"},
        {CSIDL_LOCAL_APPDATA, "XDG_DATA_HOME", m_home + "/.local/share"},
        {CSIDL_PERSONAL, "XDG_DOCUMENTS_DIR", m_home + "/Documents"},
        {CSIDL_DESKTOPDIRECTORY, "XDG_DESKTOP_DIR", m_home + "/Desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        wchar_t path[MAX_PATH];
        ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, c.csidl, FALSE));
        EXPECT_EQ(path, Wide(c.fallback));
        // A plain lookup names the folder without making it. This has to be checked before the
        // next call, which passes TRUE and does create it.
        EXPECT_FALSE(fs::exists(c.fallback));
        ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, c.csidl, TRUE));
        EXPECT_TRUE(fs::is_directory(c.fallback));

        std::string own = (m_folder / "own" / c.variable).string();
        // The added slash must be gone from the result. Here creation is asked for by
        // CSIDL_FLAG_CREATE inside the id while the last argument stays FALSE, and the missing
        // parent "own" is made as well.
        m_env.Set(c.variable, (own + "/").c_str());
        ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, c.csidl | CSIDL_FLAG_CREATE, FALSE));
        EXPECT_EQ(path, Wide(own));
        EXPECT_TRUE(fs::is_directory(own));
        // A relative value counts as if the variable were unset, so the fallback under HOME comes
        // back.
        m_env.Set(c.variable, "relative/ignored");
        ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, c.csidl, FALSE));
        EXPECT_EQ(path, Wide(c.fallback));
    }
    wchar_t path[MAX_PATH];
    EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, 0x7777, FALSE));
    // An absolute path with a 300-character name cannot fit in MAX_PATH, and the call must fail
    // instead of returning a shortened path.
    std::string tooLong = (m_folder / std::string(300, 'd')).string();
    m_env.Set("XDG_CONFIG_HOME", tooLong.c_str());
    EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, FALSE));
}

// Checks the order of precedence by removing one source at a time: KES_COMMON_APPDATA, then the
// first entry of XDG_DATA_DIRS, then a fixed default.
TEST_F(ShellFoldersTest, CommonAppDataIsSettableElseTheFirstSharedDataFolder) {
    wchar_t path[MAX_PATH];
    std::string common = (m_folder / "ProgramData").string();
    m_env.Set("KES_COMMON_APPDATA", common.c_str());
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_APPDATA, FALSE));
    EXPECT_EQ(path, Wide(common));
    m_env.Set("KES_COMMON_APPDATA", nullptr);
    m_env.Set("XDG_DATA_DIRS", "/opt/shared:/usr/share");
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_APPDATA, FALSE));
    EXPECT_EQ(std::wstring(path), L"/opt/shared");
    m_env.Set("XDG_DATA_DIRS", nullptr);
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_APPDATA, FALSE));
    EXPECT_EQ(std::wstring(path), L"/usr/local/share");
}

TEST_F(ShellFoldersTest, TempPathIsTmpdirOrAPrivateFolderOfTheUser) {
    wchar_t buffer[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, buffer);
    const std::string own = m_home + "/.cache/kestrin/tmp/";
    EXPECT_EQ(buffer, Wide(own));
    // On success the length leaves out the NUL but counts the closing slash, which is already part
    // of own.
    EXPECT_EQ(length, own.size());
    struct stat info;
    // Nothing in the test made this folder, so finding it shows that GetTempPathW did. The mask
    // drops the file type bits and leaves the permissions, which must admit the owner alone.
    ASSERT_EQ(stat(own.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const std::string tmp = (m_folder / "tmp").string();
    // Two slashes at the end must be reduced to exactly one.
    m_env.Set("TMPDIR", (tmp + "//").c_str());
    length = GetTempPathW(MAX_PATH, buffer);
    EXPECT_EQ(buffer, Wide(tmp + "/"));
    // Too small: the size needed with its NUL, buffer untouched.
    wchar_t small[4] = {L'x', 0, 0, 0};
    // The 2 stands for the closing slash and the NUL: a tmp of 10 characters needs 12.
    EXPECT_EQ(GetTempPathW(4, small), tmp.size() + 2);
    EXPECT_EQ(small[0], L'x');
}

TEST_F(ShellFoldersTest, RemoveFileSpecAndCreateDirectoryCodes) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
        BOOL removed;
    };
    // The BOOL tells whether the text was shortened. A trailing slash is cut by itself, so "/a/b/"
    // gives "/a/b", the root keeps its slash, and a bare name becomes empty yet counts as removed.
    for (const Case& c :
         {Case{L"/a/b/c.exe", L"/a/b", TRUE}, Case{L"/a", L"/", TRUE}, Case{L"/", L"/", FALSE},
          Case{L"/a/b/", L"/a/b", TRUE}, Case{L"name", L"", TRUE}, Case{L"", L"", FALSE}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.in)));
        wchar_t path[64];
        // The function edits its argument in place, so each literal is copied to a writable buffer
        // first.
        wcscpy(path, c.in);
        EXPECT_EQ(PathRemoveFileSpecW(path), c.removed);
        EXPECT_STREQ(path, c.out);
    }

    const std::string deep = (m_folder / "x" / "y" / "z").string();
    // The result is an error code, not a BOOL. The missing parents x and y are made along with z.
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, Wide(deep).c_str(), nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, Wide(deep).c_str(), nullptr), ERROR_ALREADY_EXISTS);
    WriteAll(m_folder / "file", "x");
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, Wide((m_folder / "file").string()).c_str(), nullptr),
              ERROR_FILE_EXISTS);
    // A plain file in the middle of the path gives another code than a file at its end.
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, Wide((m_folder / "file" / "sub").string()).c_str(), nullptr),
              ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, L"relative/dir", nullptr), ERROR_BAD_PATHNAME);
}
