// Files and folders of the Win32 stand-in, on real files in a temporary
// folder.
#include <windows.h>

#include "FileApi.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "CTempFolder.h"
#include "TestFiles.h"
#include "KesWideText.h"

using kestest::CTempFolder;
using kestest::ReadAll;
using kestest::WriteAll;

namespace {

// The callers use c_str() of the returned text inside the same call expression, so the temporary
// lives until the Win32 call has returned.
std::wstring W(const std::filesystem::path& path) {
    return kestest::WidePath(path);
}

}  // namespace

TEST(Win32FileApiTest, ExtensionIsFoundInTheLastComponent) {
    // Each pair is a path and the extension expected for it. Only a dot after the last separator
    // counts, so "/a.b/c" has none; the last such dot wins, so "/a/b.tar.gz" gives ".gz"; a space
    // after the dot cancels it, as in "x.tar gz".
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"/a/b.txt", L".txt"},   {L"/a.b/c", L""},   {L"/a/b.tar.gz", L".gz"}, {L"file.", L"."},
        {L".bashrc", L".bashrc"}, {L"x.tar gz", L""}, {L"C:\\d.x\\y", L""},     {L"", L""},
    };
    for (const auto& c : cases) {
        LPWSTR extension = PathFindExtensionW(c.first);
        ASSERT_NE(extension, nullptr);
        EXPECT_EQ(std::wstring(extension), c.second) << KesWin32::WideToUtf8(c.first);
        // It points into the given text.
        EXPECT_GE(extension, c.first);
        // The end of the text is an allowed result: a path without an extension yields the address
        // of its own terminator, so callers can read the result without a null check.
        EXPECT_LE(extension, c.first + wcslen(c.first));
    }
    EXPECT_EQ(PathFindExtensionW(nullptr), nullptr);
}

TEST(Win32FileApiTest, AttributesTimesAndSize) {
    CTempFolder folder;
    std::filesystem::path file = folder / "data.bin";
    WriteAll(file, std::string(5000, 'x'));
    // 2021-01-01T00:00:00Z and a half second.
    struct timespec times[2] = {{1609459200, 500000000}, {1609459200, 500000000}};
    // The first entry is the access time and the second the modification time. They are set after
    // the write, because writing stamps the file with the current time.
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(W(file).c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(data.nFileSizeLow, 5000u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    // FILETIME splits its 64-bit count into two 32-bit halves. The high half is widened before the
    // shift, since shifting a 32-bit value by 32 is undefined.
    uint64_t written = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                       data.ftLastWriteTime.dwLowDateTime;
    // FILETIME counts steps of 100 ns from 1601, which is 11644473600 seconds before the Unix
    // epoch. The seconds add up to 13253932800, times 10000000 steps, and the half second adds
    // 5000000 more.
    EXPECT_EQ(written, (1609459200ull + 11644473600ull) * 10000000ull + 5000000ull);

    ASSERT_TRUE(GetFileAttributesExW(W(folder.Path()).c_str(), GetFileExInfoStandard, &data));
    EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

    // Mode 0444 has no write bit left, which shows as the read-only attribute.
    chmod(file.c_str(), 0444);
    EXPECT_NE(GetFileAttributesW(W(file).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);

    // The two errors tell which part is absent: "missing" lacks only its last component, while
    // "no/such" already fails at the folder "no".
    EXPECT_FALSE(GetFileAttributesExW(W(folder / "missing").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(W(folder / "no" / "such").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(PathFileExistsW(W(file).c_str()));
    EXPECT_TRUE(PathFileExistsW(W(folder.Path()).c_str()));
    EXPECT_FALSE(PathFileExistsW(W(folder / "missing").c_str()));
    EXPECT_FALSE(PathFileExistsW(L""));
}

TEST(Win32FileApiTest, CreateAndRemoveFolders) {
    CTempFolder folder;
    std::wstring made = W(folder / "made");
    EXPECT_TRUE(CreateDirectoryW(made.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryW(made.c_str(), nullptr));
    // The error is read straight after the failing call, because a later Win32 call may overwrite
    // it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // One call makes one level only: "a" does not exist, so "b" cannot be created in it.
    EXPECT_FALSE(CreateDirectoryW(W(folder / "a" / "b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    WriteAll(folder / "made" / "f", "x");
    EXPECT_FALSE(RemoveDirectoryW(made.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    // The refusal must leave the file in place, since the DeleteFileW below still has to find it.
    EXPECT_FALSE(RemoveDirectoryW(W(folder / "made" / "f").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_TRUE(DeleteFileW(W(folder / "made" / "f").c_str()));
    EXPECT_TRUE(RemoveDirectoryW(made.c_str()));
    EXPECT_FALSE(RemoveDirectoryW(made.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Win32FileApiTest, DeletesNeverFollowLinks) {
    CTempFolder folder;
    std::filesystem::create_directory(folder / "target");
    WriteAll(folder / "target" / "kept", "keep me");
    std::filesystem::create_directory_symlink(folder / "target", folder / "dirlink");
    std::filesystem::create_symlink(folder / "target" / "kept", folder / "filelink");

    // The attributes are those of the link itself, not of the folder it leads to.
    EXPECT_NE(GetFileAttributesW(W(folder / "dirlink").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    // The target folder holds a file, so following the link would end in ERROR_DIR_NOT_EMPTY.
    // Success means that just the link was removed.
    EXPECT_TRUE(RemoveDirectoryW(W(folder / "dirlink").c_str()));
    EXPECT_TRUE(DeleteFileW(W(folder / "filelink").c_str()));
    // symlink_status looks at the link itself. A plain exists() follows links and would report a
    // leftover dangling link as gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder / "dirlink")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder / "filelink")));
    EXPECT_EQ(ReadAll(folder / "target" / "kept"), "keep me");

    // A folder is no file; a read-only file stays, as on Windows.
    EXPECT_FALSE(DeleteFileW(W(folder / "target").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // POSIX unlink asks for write permission on the folder, not on the file, so the refusal below
    // has to come from looking at the file's own mode.
    chmod((folder / "target" / "kept").c_str(), 0444);
    EXPECT_FALSE(DeleteFileW(W(folder / "target" / "kept").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(std::filesystem::exists(folder / "target" / "kept"));
    EXPECT_FALSE(DeleteFileW(W(folder / "missing").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Win32FileApiTest, MoveReplacesOnlyWhenAsked) {
    CTempFolder folder;
    WriteAll(folder / "new", "new");
    WriteAll(folder / "old", "old");
    std::filesystem::create_directory(folder / "dir");

    EXPECT_FALSE(MoveFileExW(W(folder / "new").c_str(), W(folder / "old").c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ReadAll(folder / "old"), "old");
    // The replace flag covers files only; a folder as the target is still refused. "new" must
    // survive both refusals, because the next move needs it.
    EXPECT_FALSE(
        MoveFileExW(W(folder / "new").c_str(), W(folder / "dir").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    EXPECT_TRUE(MoveFileExW(W(folder / "new").c_str(), W(folder / "old").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadAll(folder / "old"), "new");
    EXPECT_FALSE(std::filesystem::exists(folder / "new"));
    // Without the flag a move succeeds as long as the target name is free, also into another
    // folder.
    EXPECT_TRUE(MoveFileExW(W(folder / "old").c_str(), W(folder / "dir" / "moved").c_str(), 0));
    EXPECT_EQ(ReadAll(folder / "dir" / "moved"), "new");

    EXPECT_FALSE(MoveFileExW(W(folder / "gone").c_str(), W(folder / "x").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The source exists here, so the error speaks of the target's folder "no".
    EXPECT_FALSE(MoveFileExW(W(folder / "dir" / "moved").c_str(), W(folder / "no" / "x").c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(Win32FileApiTest, ListingWithPatterns) {
    CTempFolder folder;
    WriteAll(folder / "a.TXT", "12345");
    WriteAll(folder / "b.txt", "");
    WriteAll(folder / "c.png", "");
    WriteAll(folder / "noext", "");
    std::filesystem::create_directory(folder / "sub");
    std::filesystem::create_directory_symlink(folder / "sub", folder / "link");

    // Collects the matches by name, so the map's size counts distinct names. A search that fails
    // to start gives an empty map, and its error stays readable through GetLastError.
    auto list = [&](const std::wstring& pattern) {
        std::map<std::wstring, WIN32_FIND_DATAW> found;
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW(pattern.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) {
            return found;
        }
        // FindFirstFileW has already filled in the first match, so the body has to run before the
        // first FindNextFileW.
        do {
            found[data.cFileName] = data;
        } while (FindNextFileW(find, &data));
        // A false result means either the end or a failure; this code marks the end. It is checked
        // before FindClose, which could change it.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(find));
        return found;
    };
    // "*.*" matches every name, also those without a dot: four files, "sub", "link", "." and ".."
    // make 8.
    auto all = list(W(folder.Path()) + L"/*.*");
    EXPECT_EQ(all.size(), 8u);  // with "." and ".."
    EXPECT_EQ(all.count(L"."), 1u);
    EXPECT_EQ(all.count(L"noext"), 1u);
    EXPECT_EQ(all[L"a.TXT"].nFileSizeLow, 5u);
    EXPECT_NE(all[L"sub"].dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(all[L"sub"].dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_NE(all[L"link"].dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

    // Patterns ignore case, so "*.txt" finds both "a.TXT" and "b.txt".
    auto texts = list(W(folder.Path()) + L"/*.txt");
    EXPECT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts.count(L"a.TXT"), 1u);
    // "?" stands for one character, which leaves "c.png" as the only match.
    EXPECT_EQ(list(W(folder.Path()) + L"/?.png").size(), 1u);

    WIN32_FIND_DATAW data;
    // A pattern without a match in an existing folder is an error of the first call, not an empty
    // listing.
    EXPECT_EQ(FindFirstFileW((W(folder.Path()) + L"/*.doc").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileW(W(folder / "missing" / "*.*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // A value that was never handed out as a search handle has to be recognised and refused, not
    // used as a pointer.
    EXPECT_FALSE(FindNextFileW(reinterpret_cast<HANDLE>(0x1234), &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindClose(reinterpret_cast<HANDLE>(0x1234)));
}
