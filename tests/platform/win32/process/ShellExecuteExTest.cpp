// ShellExecuteExW: a downloaded ".exe" without execute permission really
// starts with its parameters and folder, and its process handle comes back;
// the failures carry their Windows errors.
#include <windows.h>

#include "ShellApi.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "CChildFixture.h"

using kestest::CChildFixture;
using kestest::kWaitMs;
using kestest::Narrow;
using kestest::Wide;

namespace {

// The structure points into the caller's texts: they outlive it.
SHELLEXECUTEINFOW StartInfo(const std::wstring& file, LPCWSTR parameters, LPCWSTR folder) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = file.c_str();
    info.lpParameters = parameters;
    info.lpDirectory = folder;
    info.nShow = SW_SHOWNORMAL;
    return info;
}

}  // namespace

TEST(Win32ShellExecuteExTest, DownloadedProgramStartsWithItsParametersAndHandle) {
    CChildFixture fixture;
    // As a download leaves it: a plain file under a Windows name, no execute
    // permission, in a folder whose name has a space.
    std::string folder = fixture.Folder() + "/down load";
    std::filesystem::create_directory(folder);
    std::string file = folder + "/setup.exe";
    std::filesystem::copy_file(KES_PROCESS_CHILD, file);
    chmod(file.c_str(), 0644);
    std::string report = fixture.Folder() + "/report.txt";
    std::wstring parameters = L"--report \"" + Wide(report) + L"\" --exit 5";
    std::wstring wideFile = Wide(file);
    std::wstring wideFolder = Wide(fixture.Folder());
    SHELLEXECUTEINFOW info = StartInfo(wideFile, parameters.c_str(), wideFolder.c_str());
    ASSERT_TRUE(ShellExecuteExW(&info));
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_GT(reinterpret_cast<intptr_t>(info.hInstApp), 32);
    ASSERT_EQ(WaitForSingleObject(info.hProcess, kWaitMs), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 5u);
    EXPECT_TRUE(CloseHandle(info.hProcess));
    std::ifstream in(report);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("arg=" + file + "\n"), std::string::npos) << all;
    EXPECT_NE(all.find("cwd=" + fixture.Folder() + "\n"), std::string::npos) << all;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
}

TEST(Win32ShellExecuteExTest, FailuresGiveWindowsErrorsAndNoHandle) {
    CChildFixture fixture;
    std::string notProgram = fixture.Folder() + "/notes.exe";
    std::ofstream(notProgram) << "not a program";
    std::filesystem::create_directory(fixture.Folder() + "/folder.exe");
    // Other files go to the opener; this one answers "no such file".
    KesWin32::SetUrlOpener("false");
    struct Case {
        std::wstring file;
        DWORD error;
    } cases[] = {
        {Wide(fixture.Folder() + "/missing.exe"), ERROR_FILE_NOT_FOUND},
        {Wide(notProgram), ERROR_BAD_EXE_FORMAT},
        {Wide(fixture.Folder() + "/folder.exe"), ERROR_ACCESS_DENIED},
        {L"", ERROR_FILE_NOT_FOUND},
        {Wide(fixture.Folder() + "/notes.txt"), ERROR_NO_ASSOCIATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.file));
        SHELLEXECUTEINFOW info = StartInfo(c.file, L"", L"");
        EXPECT_FALSE(ShellExecuteExW(&info));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(info.hProcess, nullptr);
        EXPECT_LE(reinterpret_cast<intptr_t>(info.hInstApp), 32);
    }
    KesWin32::SetUrlOpener("");
    std::wstring wideNotProgram = Wide(notProgram);
    SHELLEXECUTEINFOW wrongSize = StartInfo(wideNotProgram, L"", L"");
    wrongSize.cbSize = 60 - 1;
    EXPECT_FALSE(ShellExecuteExW(&wrongSize));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
