// The program's own module, libraries loaded by their Windows names, and
// the name table.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Win32Modules, ProgramPathIsTheExecutable) {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    ASSERT_GT(length, 0u);
    std::wstring text(path, length);
    EXPECT_EQ(L'/', text[0]);
    EXPECT_EQ(L"/win32_tests", text.substr(text.size() - 12));

    wchar_t small[5];
    EXPECT_EQ(5u, GetModuleFileNameW(nullptr, small, 5));  // truncated, still terminated
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(std::wstring(path, 4), std::wstring(small));
}

TEST(Win32Modules, LibrariesLoadByWindowsNameAndMissingOnesFailCleanly) {
    SetLastError(0);
    EXPECT_EQ(nullptr, LoadLibraryW(L"FaultDump.dll"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
    EXPECT_EQ(nullptr, LoadLibraryW(L"C:\\nowhere\\KesRes.dll"));
    EXPECT_EQ(nullptr, LoadLibraryW(L""));
    EXPECT_EQ(nullptr, GetProcAddress(nullptr, "NoSuchExport"));

    // Found beside the program, as on Windows.
    HMODULE library = LoadLibraryW(L"KesWin32TestLib.dll");
    ASSERT_NE(nullptr, library);
    auto initialize = reinterpret_cast<int (*)()>(GetProcAddress(library, "Initialize"));
    ASSERT_NE(nullptr, initialize);
    EXPECT_EQ(42, initialize());
    EXPECT_EQ(nullptr, GetProcAddress(library, "Missing"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
    wchar_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(library, path, MAX_PATH), 0u);
    EXPECT_NE(std::wstring::npos, std::wstring(path).find(L"libKesWin32TestLib.so"));
    EXPECT_TRUE(FreeLibrary(library));

    // Built-in system libraries exist; their exports are registered by stand-ins.
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    ASSERT_NE(nullptr, user32);
    EXPECT_EQ(user32, GetModuleHandleW(L"USER32.DLL"));
    EXPECT_EQ(nullptr, GetProcAddress(user32, "KesNeverRegistered"));
    KesWin32::RegisterBuiltinExport(L"user32.dll", "KesTestExport", reinterpret_cast<FARPROC>(&GetTickCount));
    EXPECT_EQ(reinterpret_cast<FARPROC>(&GetTickCount), GetProcAddress(user32, "KesTestExport"));
}

TEST(Win32Modules, NameTableMapsWindowsNames) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"FaultDump.dll", L"libFaultDump.so"},
        {L"faultdump.DLL", L"libFaultDump.so"},
        {L"C:\\kes\\FaultDump.dll", L"C:/kes/libFaultDump.so"},
        {L"/opt/kes/KesRes.dll", L"/opt/kes/libKesRes.so"},
        {L"imgdecoder-png", L"libimgdecoder-png.so"},
        {L"KestrinLive.exe", L"KestrinLive"},
        {L"obs32.exe", L"obs32"},
        {L"Other.dll", L"libOther.so"},
        {L"Tool.exe", L"Tool"},
        {L"plain", L"plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::wstring(c.second), KesWin32::MapFileName(c.first)) << c.first;
    }
    EXPECT_EQ(L"obs32.exe", KesWin32::UnmapFileName(L"obs32"));
    EXPECT_EQ(L"LogCarrier.exe", KesWin32::UnmapFileName(L"LogCarrier"));
    EXPECT_EQ(L"Other.dll", KesWin32::UnmapFileName(L"libOther.so"));
    EXPECT_EQ(L"bash", KesWin32::UnmapFileName(L"bash"));
}

}  // namespace
