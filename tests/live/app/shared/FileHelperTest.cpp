// File, folder and search-path helpers on real files and on the registry
// stand-in's file.
#include "FileHelper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "CTempFolder.h"
#include "TestFiles.h"
#include "KesWideText.h"
#include "Registry.h"

using kestest::CTempFolder;
using kestest::ReadAll;
using kestest::WriteAll;

namespace {

std::wstring W(const std::filesystem::path& path) {
    return kestest::WidePath(path);
}

// Splits a 64-bit tick count into the two 32-bit halves of a FILETIME. The cast to unsigned comes
// first so that masking and shifting work on plain bits: 0x100000002 gives high 1 and low 2.
FILETIME Ticks(int64_t ticks) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    return time;
}

// A FILETIME counts steps of 100 ns, ten million to the second, so this is 11644473600 seconds:
// the distance from the start of that count to the start of Unix time.
const int64_t kUnixEpochTicks = 116444736000000000LL;

}  // namespace

// The results are compared as 64-bit numbers, so one second before the epoch must come out as
// 4294967295 and not as -1.
TEST(FileHelperTest, FileTimesBecomeUnixSecondsKeptTo32Bits) {
    const std::pair<int64_t, int64_t> cases[] = {
        {kUnixEpochTicks, 0},
        {kUnixEpochTicks + 9999999, 0},  // whole seconds only
        {kUnixEpochTicks + 1609459200LL * 10000000, 1609459200},
        {kUnixEpochTicks - 10000000, 4294967295LL},      // before 1970: the low 32 bits
        {kUnixEpochTicks + 4294967296LL * 10000000, 0},  // past 2106 wraps
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileTimeToUnixSeconds(Ticks(c.first)), c.second) << c.first;
    }
}

TEST(FileHelperTest, FilesExtensionsAndModifyTimes) {
    CTempFolder folder;
    std::filesystem::path file = folder / "medal.png";
    WriteAll(file, "png");
    // Fixed access and modification times make the expected value independent of when the test
    // runs.
    struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    EXPECT_TRUE(FileExists(W(file)));
    // A folder counts as existing too, not only a regular file.
    EXPECT_TRUE(FileExists(W(folder.Path())));
    EXPECT_FALSE(FileExists(W(folder / "none.png")));
    EXPECT_EQ(GetFileExtension(W(file)), L".png");
    // The dot belongs to the folder "a.b", so the search for an extension must not go past the
    // last separator.
    EXPECT_EQ(GetFileExtension(W(folder / "a.b" / "noext")), L"");

    int64_t seconds = 0;
    EXPECT_TRUE(GetFileModifyTime(W(file), seconds));
    EXPECT_EQ(seconds, 1700000000);
    // A recognisable value shows that a failed call leaves the output alone.
    seconds = 77;
    EXPECT_FALSE(GetFileModifyTime(W(folder / "none.png"), seconds));
    EXPECT_EQ(seconds, 77);
}

// CreateDirectories makes the missing parents and succeeds when the folder is already there, but
// fails when a regular file holds the name or one of its parents.
TEST(FileHelperTest, CreateMoveAndSlash) {
    CTempFolder folder;
    std::wstring nested = W(folder / "a" / "b" / "c");
    EXPECT_TRUE(CreateDirectories(nested));
    EXPECT_TRUE(CreateDirectories(nested));  // already there
    WriteAll(folder / "file", "x");
    EXPECT_FALSE(CreateDirectories(W(folder / "file")));
    EXPECT_FALSE(CreateDirectories(W(folder / "file" / "sub")));

    WriteAll(folder / "pic.ktqpic", "new picture");
    WriteAll(folder / "pic.png", "old picture");
    EXPECT_TRUE(MoveFileReplace(W(folder / "pic.ktqpic"), W(folder / "pic.png")));
    EXPECT_EQ(ReadAll(folder / "pic.png"), "new picture");
    // The first move took the source away, so the same call now has nothing to move.
    EXPECT_FALSE(MoveFileReplace(W(folder / "pic.ktqpic"), W(folder / "pic.png")));

    // An empty path stays empty, as adding a slash would turn it into the root. Either kind of
    // separator at the end is enough, and the one that gets added is a forward slash.
    const std::pair<const wchar_t*, const wchar_t*> slashes[] = {
        {L"", L""}, {L"/a", L"/a/"}, {L"/a/", L"/a/"}, {L"C:\\a\\", L"C:\\a\\"}, {L"C:\\a", L"C:\\a/"}};
    for (const auto& c : slashes) {
        std::wstring path = c.first;
        AppendPathSlash(path);
        EXPECT_EQ(path, c.second);
    }
}

// The tree holds a link to a folder and a link to a file, both leading to "outside". Deletion has
// to remove the links themselves without descending into the folder or touching the file behind
// them.
TEST(FileHelperTest, DeleteDirectoryRemovesTheTreeButNoLinkTarget) {
    CTempFolder folder;
    std::filesystem::path outside = folder / "outside";
    std::filesystem::create_directories(outside / "deep");
    WriteAll(outside / "deep" / "precious", "keep");
    WriteAll(outside / "file", "keep too");

    std::filesystem::path tree = folder / "install";
    std::filesystem::create_directories(tree / "bin" / "lib");
    std::filesystem::create_directories(tree / "empty");
    WriteAll(tree / "a.exe", "a");
    WriteAll(tree / "bin" / "lib" / "b.dll", "b");
    std::filesystem::create_directory_symlink(outside, tree / "bin" / "outlink");
    std::filesystem::create_symlink(outside / "file", tree / "filelink");

    EXPECT_TRUE(DeleteDirectory(W(tree)));
    // symlink_status looks at the name itself. A plain exists() follows links and would report a
    // link with a missing target as gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(tree)));
    EXPECT_EQ(ReadAll(outside / "deep" / "precious"), "keep");
    EXPECT_EQ(ReadAll(outside / "file"), "keep too");

    // The folder given is itself a link: only the link goes.
    std::filesystem::create_directory_symlink(outside, folder / "toplink");
    // With a slash at the end, the system resolves the link to its target folder. The helper has
    // to cope with that, so that the link is removed and the target's content stays.
    EXPECT_TRUE(DeleteDirectory(W(folder / "toplink") + L"/"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder / "toplink")));
    EXPECT_EQ(ReadAll(outside / "deep" / "precious"), "keep");

    // An empty path counts as nothing to do and succeeds, whereas a named folder that is missing
    // is a failure.
    EXPECT_TRUE(DeleteDirectory(L""));
    EXPECT_FALSE(DeleteDirectory(W(folder / "missing")));
}

TEST(FileHelperTest, DeleteDirectorySaysFalseWhenSomethingIsLeft) {
    CTempFolder folder;
    std::filesystem::path tree = folder / "backup";
    std::filesystem::create_directories(tree / "sub");
    WriteAll(tree / "sub" / "locked.dat", "read-only");
    WriteAll(tree / "other.dat", "x");
    // POSIX lets a file be removed when its folder is writable, whatever the file's own mode. The
    // refusal expected below therefore has to come from the helper's own look at the read-only
    // mode.
    chmod((tree / "sub" / "locked.dat").c_str(), 0444);

    EXPECT_FALSE(DeleteDirectory(W(tree)));
    EXPECT_TRUE(std::filesystem::exists(tree / "sub" / "locked.dat"));
    EXPECT_FALSE(std::filesystem::exists(tree / "other.dat"));  // the rest went
    chmod((tree / "sub" / "locked.dat").c_str(), 0644);
}

// Entries are compared whole: neither the parent of a listed folder nor a name that merely starts
// the same, such as "bin" against "bin2", is a match. Empty entries between or after semicolons do
// not hide the ones that follow.
TEST(FileHelperTest, PathListsCompareFoldersWithoutCaseOrTrailingSeparator) {
    struct Case {
        const wchar_t* list;
        const wchar_t* folder;
        bool contained;
    };
    const Case cases[] = {
        {L"C:\\Windows;C:\\Tools\\MinGW\\bin\\", L"c:\\tools\\mingw\\BIN", true},
        {L"C:\\Windows;C:\\Tools\\MinGW\\bin", L"C:\\Tools\\MinGW\\bin\\", true},
        {L"/usr/bin;/opt/tool/", L"/opt/tool", true},
        {L"C:\\Tools\\MinGW\\bin", L"C:\\Tools\\MinGW", false},
        {L"C:\\Tools\\MinGW\\bin2", L"C:\\Tools\\MinGW\\bin", false},
        {L"", L"C:\\x", false},
        {L"C:\\a;;C:\\b;", L"C:\\b", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathListContains(c.list, c.folder), c.contained)
            << KesWin32::WideToUtf8(c.list) << " / " << KesWin32::WideToUtf8(c.folder);
    }
}

namespace {

// Points the registry at a file in the test's own folder, so each test begins without stored keys
// and its writes to HKEY_LOCAL_MACHINE stay in that file.
class SystemPathTest : public testing::Test {
protected:
    void SetUp() override { setenv("KES_REGISTRY_FILE", (m_folder / "registry").c_str(), 1); }
    void TearDown() override { unsetenv("KES_REGISTRY_FILE"); }

    static constexpr const wchar_t* kKey =
        L"System\\CurrentControlSet\\Control\\Session Manager\\Environment";

    // bytes: the value's size in bytes; by default with its terminator.
    void SetPath(const std::wstring& text, DWORD type, DWORD bytes = 0) {
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        DWORD size = bytes != 0 ? bytes : static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        ASSERT_EQ(RegSetValueExW(key, L"Path", 0, type, reinterpret_cast<const BYTE*>(text.c_str()), size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // The stored value with its type and raw size.
    std::wstring GetPath(DWORD& type, DWORD& size) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
        std::vector<BYTE> data(65536);
        size = static_cast<DWORD>(data.size());
        EXPECT_EQ(RegQueryValueExW(key, L"Path", nullptr, &type, data.data(), &size), ERROR_SUCCESS);
        RegCloseKey(key);
        return std::wstring(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    }

    CTempFolder m_folder;
};

}  // namespace

// The entry differs from the argument in case and in its trailing backslash, and still counts as
// present. Comparing the registry file's whole content shows that nothing was stored, not even
// under another type.
TEST_F(SystemPathTest, FolderAlreadyThereChangesNothing) {
    SetPath(L"%SystemRoot%;C:\\Tools\\MinGW\\bin\\", REG_EXPAND_SZ);
    std::string before = ReadAll(m_folder / "registry");
    EXPECT_TRUE(AddToSystemPath(L"c:\\TOOLS\\mingw\\bin"));
    EXPECT_EQ(ReadAll(m_folder / "registry"), before);
}

TEST_F(SystemPathTest, AppendsWithOneSeparatorKeepingTypeAndTerminator) {
    struct Case {
        std::wstring value;
        DWORD type;
        std::wstring expected;
    };
    // A list that already ends in a semicolon gets no second one, and an empty list gets none in
    // front. %SystemRoot% has to stay unexpanded, and the value keeps its type.
    const Case cases[] = {
        {L"%SystemRoot%;C:\\Bin;", REG_EXPAND_SZ, L"%SystemRoot%;C:\\Bin;C:\\Tools\\MinGW\\bin"},
        {L"C:\\Bin", REG_SZ, L"C:\\Bin;C:\\Tools\\MinGW\\bin"},
        {L"", REG_EXPAND_SZ, L"C:\\Tools\\MinGW\\bin"},
    };
    for (const Case& c : cases) {
        SetPath(c.value, c.type);
        EXPECT_TRUE(AddToSystemPath(L"C:\\Tools\\MinGW\\bin"));
        DWORD type = 0;
        DWORD size = 0;
        std::wstring stored = GetPath(type, size);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, (c.expected.size() + 1) * sizeof(wchar_t));
        EXPECT_EQ(stored, c.expected + L'\0');
    }
}

TEST_F(SystemPathTest, LongValueAndValueWithoutTerminator) {
    // Longer than the first 2048-byte read.
    std::wstring longValue;
    // The entries are 11 to 13 characters long, 2490 in all, so the value exceeds 2048 bytes
    // whatever the width of wchar_t.
    for (int i = 0; i < 200; ++i) {
        longValue += L"C:\\Folder" + std::to_wstring(i) + L";";
    }
    SetPath(longValue, REG_EXPAND_SZ);
    // Folder150 starts at character 1840, beyond the first 2048 bytes. If only those were
    // searched, it would be appended a second time and the comparison below would fail.
    EXPECT_TRUE(AddToSystemPath(L"C:\\Folder150"));
    EXPECT_TRUE(AddToSystemPath(L"D:\\New"));
    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(GetPath(type, size), longValue + L"D:\\New" + L'\0');

    std::wstring cut = L"C:\\A;C:\\B";
    // Stores the 9 characters without a terminator. The last one must not be mistaken for it and
    // dropped, and the value written back must have one.
    SetPath(cut, REG_SZ, static_cast<DWORD>(cut.size() * sizeof(wchar_t)));
    EXPECT_TRUE(AddToSystemPath(L"C:\\C"));
    EXPECT_EQ(GetPath(type, size), L"C:\\A;C:\\B;C:\\C" + std::wstring(1, L'\0'));
}

// Goes through the failures in turn: no key at all, an empty folder name although the value
// exists, then a Path value holding a number instead of text.
TEST_F(SystemPathTest, MissingKeyOrValueOrWrongTypeFails) {
    EXPECT_FALSE(AddToSystemPath(L"C:\\Tools"));
    SetPath(L"x", REG_SZ);
    EXPECT_FALSE(AddToSystemPath(L""));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    DWORD number = 7;
    ASSERT_EQ(
        RegSetValueExW(key, L"Path", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number)),
        ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_FALSE(AddToSystemPath(L"C:\\Tools"));
}
