// Processes of the Win32 stand-in: real child programs started, waited on,
// ended and listed by their Windows names.
#include <windows.h>

#include "Process.h"
#include "ProcessVariables.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "CChildFixture.h"

using kestest::CChildFixture;
using kestest::kWaitMs;
using kestest::Narrow;
using kestest::Wide;

namespace {

// Reads "key=value" lines and splits at the first "=", so a value may contain more of them. Keys
// may repeat, and a multimap keeps equal keys in insertion order, which preserves the order of the
// "arg" lines. A file that cannot be opened gives an empty map.
std::multimap<std::string, std::string> ReadReport(const std::string& path) {
    std::multimap<std::string, std::string> values;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        size_t equal = line.find('=');
        if (equal != std::string::npos) {
            values.emplace(line.substr(0, equal), line.substr(equal + 1));
        }
    }
    return values;
}

// Returns the values of one key in file order, or an empty list if the key is absent. Comparing
// with a whole list thus also catches a key that is missing or written twice.
std::vector<std::string> ValuesOf(const std::multimap<std::string, std::string>& values,
                                  const std::string& key) {
    std::vector<std::string> result;
    auto range = values.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        result.push_back(it->second);
    }
    return result;
}

struct SnapshotEntry {
    DWORD parent;
    std::wstring name;
};

// Lists the running processes by id. The name is copied into a string for each entry, since the
// loop reuses one PROCESSENTRY32W.
std::map<DWORD, SnapshotEntry> TakeSnapshot() {
    std::map<DWORD, SnapshotEntry> entries;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32W entry;
    // The size must be set before the first call, which refuses a structure that is too small.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        entries[entry.th32ProcessID] = SnapshotEntry{entry.th32ParentProcessID, entry.szExeFile};
    }
    // The loop ends on any false result; this check tells the regular end from a failure and must
    // come before CloseHandle.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(CloseHandle(snapshot));
    return entries;
}

}  // namespace

TEST(Win32ProcessTest, CommandLineWorkingFolderAndShowFlagReachTheChild) {
    CChildFixture fixture;
    std::wstring program = fixture.InstallAs(L"reporter.exe");
    std::string report = fixture.Folder() + "/report.txt";
    std::string workFolder = fixture.Folder() + "/work";
    std::filesystem::create_directory(workFolder);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // wShowWindow counts only when this flag is set.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINNOACTIVE;
    PROCESS_INFORMATION info;
    // Quotes group words, backslashes escape a quote only right before it.
    std::wstring arguments =
        L"--report \"" + Wide(report) + L"\" plain \"two words\" a\\\"b \"c:\\dir\\\\\" x\\\\y --exit 0";
    ASSERT_TRUE(fixture.Start(program, arguments, info, Wide(workFolder).c_str(), &startup));
    ASSERT_EQ(fixture.ReadLine(), "ready " + std::to_string(info.dwProcessId));
    // The report is read only after the child has ended, so it is complete by then.
    ASSERT_EQ(WaitForSingleObject(info.hProcess, kWaitMs), WAIT_OBJECT_0);

    auto values = ReadReport(report);
    std::vector<std::string> args = ValuesOf(values, "arg");
    // The second and third arguments are put in front by the fixture. In the rest, a\"b becomes
    // a"b, the two backslashes before the closing quote of "c:\dir\\" become one, and x\\y keeps
    // both because no quote follows them.
    std::vector<std::string> expected = {Narrow(program), "--ready", fixture.Fifo(), "--report",
                                         report,          "plain",   "two words",    "a\"b",
                                         "c:\\dir\\",     "x\\\\y",  "--exit",       "0"};
    EXPECT_EQ(args, expected);
    EXPECT_EQ(ValuesOf(values, "cwd"), std::vector<std::string>{workFolder});
    // 7 is the value of SW_SHOWMINNOACTIVE.
    EXPECT_EQ(ValuesOf(values, "show"), std::vector<std::string>{"7"});
    // Windows hands no handles to a child unless asked to.
    EXPECT_EQ(ValuesOf(values, "fd3"), std::vector<std::string>{"closed"});
}

TEST(Win32ProcessTest, EnvironmentBlockReplacesTheInheritedOne) {
    CChildFixture fixture;
    std::wstring program = fixture.InstallAs(L"envreader.exe");
    std::string report = fixture.Folder() + "/report.txt";
    setenv("KES_CHILD_VALUE", "inherited", 1);
    // An empty "expected" stands for a start without a block, where the child has to see the
    // inherited value.
    struct Case {
        bool unicode;
        std::string expected;
    };
    // The bytes C3 A9 are the UTF-8 form of U+00E9, so the first case also checks that the wide
    // block is converted for the child.
    for (const Case& c : {Case{true, "wide \xC3\xA9"}, Case{false, "narrow"}, Case{true, ""}}) {
        // Each entry of a block ends with a null and one more null ends the block. The nulls are
        // added as counted strings, because a literal converted to a string stops at its first
        // null.
        std::wstring wideBlock =
            L"KES_CHILD_VALUE=wide \u00e9" + std::wstring(1, L'\0') + L"A=1" + std::wstring(2, L'\0');
        std::string narrowBlock = "KES_CHILD_VALUE=narrow" + std::string(1, '\0') + std::string(1, '\0');
        LPVOID block = nullptr;
        if (!c.expected.empty()) {
            // The block's type has to agree with the creation flag below: with
            // CREATE_UNICODE_ENVIRONMENT it is read as wide text, without it as bytes.
            block = c.unicode ? static_cast<LPVOID>(&wideBlock[0]) : static_cast<LPVOID>(&narrowBlock[0]);
        }
        // The command line is built anew in each pass, as CreateProcessW takes a writable buffer
        // and may change it.
        std::wstring commandLine = L"envreader.exe --report \"" + Wide(report) + L"\" --exit 0";
        PROCESS_INFORMATION info{};
        ASSERT_TRUE(CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                                   c.unicode ? CREATE_UNICODE_ENVIRONMENT : 0, block, nullptr, nullptr,
                                   &info));
        ASSERT_EQ(WaitForSingleObject(info.hProcess, kWaitMs), WAIT_OBJECT_0);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
        auto values = ReadReport(report);
        EXPECT_EQ(ValuesOf(values, "value"),
                  std::vector<std::string>{c.expected.empty() ? "inherited" : c.expected});
        // No startup information is passed here, so the child reports -1 instead of a show value.
        EXPECT_EQ(ValuesOf(values, "show"), std::vector<std::string>{"-1"});
    }
    unsetenv("KES_CHILD_VALUE");
}

// A program's display or bus sets a variable while another thread starts a
// child: the child's start copies the variable list, which setting one may
// move (ThreadSanitizer sees the race without the shared lock).
TEST(Win32ProcessTest, VariablesSetWhileAnotherThreadStartsChildrenReachTheLaterOnes) {
    CChildFixture fixture;
    std::wstring program = fixture.InstallAs(L"envreader.exe");
    std::string report = fixture.Folder() + "/report.txt";
    std::wstring commandLine = L"envreader.exe --report \"" + Wide(report) + L"\" --exit 0";
    // Each start works on its own copy of the command line, which CreateProcessW may write to. The
    // result is true only if the child both started and ended in time.
    auto startAndWait = [&] {
        std::wstring line = commandLine;
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                            &info)) {
            return false;
        }
        bool ended = WaitForSingleObject(info.hProcess, kWaitMs) == WAIT_OBJECT_0;
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
        return ended;
    };
    constexpr int kVariables = 300;
    std::atomic<bool> setting{true};
    // Plain integers are enough: only the starter thread touches them until join(), and this
    // thread reads them after it.
    int started = 0, failed = 0;
    std::thread starter([&] {
        // The second condition keeps the loop going until one child has run, even if all variables
        // are set before the first start is through.
        while (setting.load() || started == 0) {
            (startAndWait() ? started : failed) += 1;
        }
    });
    for (int i = 0; i < kVariables; ++i) {
        std::string name = "KES_GROWING_" + std::to_string(i);
        // Setting goes through the layer's function, not setenv, because the starter thread may be
        // copying the variable list at this moment.
        EXPECT_TRUE(KesWin32::SetProcessVariable(name.c_str(), "x"));
    }
    setting = false;
    starter.join();
    EXPECT_GT(started, 0);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(KesWin32::ProcessVariable("KES_GROWING_7"), "x");
    EXPECT_EQ(KesWin32::ProcessVariable("KES_NEVER_SET", "none"), "none");
    ASSERT_TRUE(KesWin32::SetProcessVariable("KES_CHILD_VALUE", "set late"));
    // With false as the last argument an existing value stays, and the call still reports success.
    // The child started below therefore sees "set late".
    EXPECT_TRUE(KesWin32::SetProcessVariable("KES_CHILD_VALUE", "not kept", false));
    ASSERT_TRUE(startAndWait());
    EXPECT_EQ(ValuesOf(ReadReport(report), "value"), std::vector<std::string>{"set late"});
    // The starter thread has been joined, so nothing else starts children while the plain unsetenv
    // calls change the list.
    for (int i = 0; i < kVariables; ++i) {
        unsetenv(("KES_GROWING_" + std::to_string(i)).c_str());
    }
    unsetenv("KES_CHILD_VALUE");
}

TEST(Win32ProcessTest, ProgramThatExitsAtOnceSignalsItsHandlesWithItsExitCode) {
    CChildFixture fixture;
    std::wstring windowsName = kestest::UniqueName(L"quick");
    fixture.InstallAs(windowsName);
    // A bare Windows name is looked for on the search path under its
    // platform file name.
    std::string oldPath = getenv("PATH") != nullptr ? getenv("PATH") : "";
    // The fixture's folder goes first, so its program wins over one of the same name elsewhere on
    // the path.
    setenv("PATH", (fixture.Folder() + ":" + oldPath).c_str(), 1);
    std::wstring commandLine = windowsName + L" --exit 3";
    PROCESS_INFORMATION info{};
    // With no application given, the program is the first word of the command line.
    BOOL started = CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  nullptr, &info);
    // PATH is restored before the assertion, since a failing ASSERT_TRUE leaves the test at once
    // and later tests would inherit the changed path.
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(started);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, kWaitMs), WAIT_OBJECT_0);
    // The thread handle is signalled by the end of the process too, and below it gives the same
    // exit code.
    EXPECT_EQ(WaitForSingleObject(info.hThread, kWaitMs), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 3u);
    EXPECT_TRUE(GetExitCodeThread(info.hThread, &code));
    EXPECT_EQ(code, 3u);
    // Reaped: the id is no longer one of ours, and ending it is refused.
    EXPECT_FALSE(KesWin32::IsStartedByThisProcess(info.dwProcessId));
    // Once a child is reaped, the kernel may give its id to another process, so a signal sent by
    // id could hit a stranger.
    EXPECT_FALSE(TerminateProcess(info.hProcess, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    EXPECT_TRUE(CloseHandle(info.hThread));
}

TEST(Win32ProcessTest, StartFailuresGiveWindowsErrors) {
    CChildFixture fixture;
    std::wstring program = fixture.InstallAs(L"tool.exe");
    std::string plainFile = fixture.Folder() + "/notes.exe";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // program is started.
    std::ofstream(plainFile) << "not a program";
    // An empty application or folder is passed to CreateProcessW as null; the command line is
    // always passed as text, even when empty.
    struct Case {
        std::wstring application;
        std::wstring commandLine;
        std::wstring folder;
        DWORD error;
    };
    const std::wstring base = Wide(fixture.Folder());
    const Case cases[] = {
        {base + L"/missing.exe", L"missing.exe", L"", ERROR_FILE_NOT_FOUND},
        {base + L"/no/such/folder/tool.exe", L"x", L"", ERROR_PATH_NOT_FOUND},
        {L"", L"kes_no_such_program_anywhere.exe --x", L"", ERROR_FILE_NOT_FOUND},
        {L"", L"", L"", ERROR_INVALID_PARAMETER},
        {program, L"tool.exe", base + L"/no-folder", ERROR_DIRECTORY},
        {Wide(plainFile), L"notes.exe", L"", ERROR_BAD_EXE_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.application + L" | " + c.commandLine));
        // The cases are const, but the call needs a writable buffer. For an empty text,
        // &commandLine[0] points to its terminator, so the call gets an empty string and not null.
        std::wstring commandLine = c.commandLine;
        PROCESS_INFORMATION info{};
        EXPECT_FALSE(CreateProcessW(c.application.empty() ? nullptr : c.application.c_str(), &commandLine[0],
                                    nullptr, nullptr, FALSE, 0, nullptr,
                                    c.folder.empty() ? nullptr : c.folder.c_str(), nullptr, &info));
        EXPECT_EQ(GetLastError(), c.error);
        // A failed start must leave no handle behind that a caller might wait on or close.
        EXPECT_EQ(info.hProcess, nullptr);
    }
}

TEST(Win32ProcessTest, TerminateEndsTheChildWithTheGivenCodeAndNeedsTheRight) {
    CChildFixture fixture;
    std::wstring program = fixture.InstallAs(L"waiter.exe");
    PROCESS_INFORMATION info;
    // Without "--exit" the child keeps running until it is ended, which the checks for a live
    // process below rely on.
    ASSERT_TRUE(fixture.Start(program, L"", info));
    ASSERT_EQ(fixture.ReadLine(), "ready " + std::to_string(info.dwProcessId));
    EXPECT_TRUE(KesWin32::IsStartedByThisProcess(info.dwProcessId));
    EXPECT_EQ(GetProcessId(info.hProcess), info.dwProcessId);
    // A timeout of 0 only polls: WAIT_TIMEOUT means the process has not ended.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    // For a running process the call succeeds and gives STILL_ACTIVE in place of an exit code.
    EXPECT_EQ(code, STILL_ACTIVE);

    HANDLE queryOnly = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, info.dwProcessId);
    ASSERT_NE(queryOnly, nullptr);
    // The right to end a process belongs to the handle, not to the caller: this one was opened for
    // queries only, although the same process started the child.
    EXPECT_FALSE(TerminateProcess(queryOnly, 5));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    HANDLE opened = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, info.dwProcessId);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(TerminateProcess(opened, 42));
    // Every handle of the process sees the end and its code.
    HANDLE both[] = {info.hProcess, queryOnly};
    // With TRUE the wait ends only when both handles are signalled, and it then returns
    // WAIT_OBJECT_0.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, kWaitMs), WAIT_OBJECT_0);
    for (HANDLE handle : {info.hProcess, queryOnly, opened}) {
        ASSERT_TRUE(GetExitCodeProcess(handle, &code));
        EXPECT_EQ(code, 42u);
    }
    EXPECT_FALSE(KesWin32::IsStartedByThisProcess(info.dwProcessId));
    CloseHandle(queryOnly);
    CloseHandle(opened);
}

TEST(Win32ProcessTest, OpenProcessWatchesProcessesItDidNotStart) {
    // Neither id 0 nor an id without a process can be opened; 0x7FFFFFF0 is far above the ids that
    // Linux gives out.
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 0x7FFFFFF0u), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Started behind the layer's back: not one of ours, yet waitable.
    CChildFixture fixture;
    // posix_spawn knows nothing of Windows names, so the installed program's name is mapped to its
    // platform file first.
    std::string file = Narrow(KesWin32::MapFileName(fixture.InstallAs(L"outsider.exe")));
    std::string fifo = fixture.Fifo();
    char* argv[] = {&file[0], const_cast<char*>("--ready"), &fifo[0], nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv, environ), 0);
    ASSERT_EQ(fixture.ReadLine(), "ready " + std::to_string(pid));
    EXPECT_FALSE(KesWin32::IsStartedByThisProcess(static_cast<DWORD>(pid)));
    HANDLE handle = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(pid));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_TIMEOUT);
    kill(pid, SIGKILL);
    // The killed child is still unreaped at this point, so the handle must be signalled by its end
    // and not by its id disappearing.
    EXPECT_EQ(WaitForSingleObject(handle, kWaitMs), WAIT_OBJECT_0);
    // The wait on the handle must not have collected the child: its status is still there for the
    // code that really started it, so waitpid returns its id.
    EXPECT_EQ(waitpid(pid, nullptr, 0), pid);
    CloseHandle(handle);
}

TEST(Win32ProcessTest, SnapshotListsProgramsUnderTheirWindowsNames) {
    CChildFixture fixture;
    // Longer than the kernel's 15-character short name.
    std::wstring longName = kestest::UniqueName(L"a_rather_long_tool_name");
    // StartReady gives the child's id, with 0 checked below as failure.
    DWORD longId = fixture.StartReady(fixture.InstallAs(longName));
    // Listed in the shared name table: "obs32" here is "obs32.exe".
    DWORD recorderId = fixture.StartReady(fixture.InstallAs(L"obs32.exe"));
    ASSERT_NE(longId, 0u);
    ASSERT_NE(recorderId, 0u);

    auto entries = TakeSnapshot();
    // The count is checked before the entry is used, because operator[] on a map would add an
    // empty entry for an absent id.
    ASSERT_EQ(entries.count(longId), 1u);
    EXPECT_EQ(entries[longId].name, longName);
    EXPECT_EQ(entries[longId].parent, GetCurrentProcessId());
    EXPECT_EQ(entries[recorderId].name, L"obs32.exe");
    ASSERT_EQ(entries.count(GetCurrentProcessId()), 1u);
    // The running test program gets ".exe" added to its own file name as well.
    EXPECT_EQ(entries[GetCurrentProcessId()].name, L"win32_tests.exe");

    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry;
    // One byte short of the full structure is enough to be refused.
    entry.dwSize = sizeof(entry) - 1;
    EXPECT_FALSE(Process32FirstW(snapshot, &entry));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));
    CloseHandle(snapshot);
    // The snapshot has just been closed, so its handle no longer counts as valid.
    EXPECT_FALSE(Process32FirstW(snapshot, &entry));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Win32ProcessTest, ImagePathOfAProcess) {
    CChildFixture fixture;
    std::wstring program = fixture.InstallAs(L"imaged.exe");
    DWORD id = fixture.StartReady(program);
    ASSERT_NE(id, 0u);
    // The calls below give the path of the real image file, so they are compared with the mapped
    // name and not with the Windows one.
    std::wstring file = KesWin32::MapFileName(program);

    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    ASSERT_NE(process, nullptr);
    HMODULE module = nullptr;
    DWORD needed = 0;
    ASSERT_TRUE(EnumProcessModules(process, &module, sizeof(module), &needed));
    // The size needed is in bytes, and one HMODULE means that a single module is listed.
    EXPECT_EQ(needed, sizeof(HMODULE));
    wchar_t path[MAX_PATH];
    // The returned length counts characters without the terminator.
    EXPECT_EQ(GetModuleFileNameExW(process, module, path, MAX_PATH), file.size());
    EXPECT_EQ(std::wstring(path), file);

    // The size goes in as the buffer's capacity in characters and comes back as the length without
    // the terminator.
    DWORD size = MAX_PATH;
    ASSERT_TRUE(QueryFullProcessImageNameW(process, 0, path, &size));
    EXPECT_EQ(std::wstring(path), file);
    EXPECT_EQ(size, file.size());
    // Four characters cannot hold the path with its terminator, so the call must fail rather than
    // cut it off.
    size = 4;
    EXPECT_FALSE(QueryFullProcessImageNameW(process, 0, path, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    HANDLE terminateOnly = OpenProcess(PROCESS_TERMINATE, FALSE, id);
    // A null module asks for the program itself. The refusal comes from the handle, which carries
    // the right to terminate but none to query.
    EXPECT_EQ(GetModuleFileNameExW(terminateOnly, nullptr, path, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(terminateOnly);
    CloseHandle(process);
}

TEST(Win32ProcessTest, ProgramNamesOfImages) {
    // The name is the last path component with ".exe" added, unless it has that ending already in
    // any case: "bash" becomes "bash.exe", while "Tool.EXE" stays as it is. A path that ends in a
    // slash has no last component and gives an empty name.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"/opt/x/obs32", L"obs32.exe"}, {L"/opt/x/KestrinLive", L"KestrinLive.exe"},
        {L"/usr/bin/bash", L"bash.exe"}, {L"/opt/x/Tool.EXE", L"Tool.EXE"},
        {L"tool", L"tool.exe"},          {L"/opt/x/", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KesWin32::ProgramNameOfImage(c.first), c.second) << Narrow(c.first);
    }
}
