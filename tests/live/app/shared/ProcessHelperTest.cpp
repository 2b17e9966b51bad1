// Process helpers on real child programs started under Windows names: found,
// counted and ended by name.
#include "ProcessHelper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cwctype>
#include <filesystem>
#include <set>

#include "Process.h"
#include "CChildFixture.h"
#include "ProgramSpawn.h"

using kestest::CChildFixture;
using kestest::Narrow;
using kestest::UniqueName;

namespace {

// A same-named program that this client did not start (the user's own
// copy of a tool): spawned behind the process layer's back.
class COutsider {
public:
    COutsider(CChildFixture& fixture, const std::wstring& program) {
        std::string file = Narrow(KesWin32::MapFileName(program));
        std::string fifo = fixture.Fifo();
        char* argv[] = {&file[0], const_cast<char*>("--ready"), &fifo[0], nullptr};
        if (posix_spawn(&m_pid, file.c_str(), nullptr, nullptr, argv, environ) != 0 ||
            fixture.ReadLine() != "ready " + std::to_string(m_pid)) {
            m_pid = 0;
        }
        if (m_pid != 0) {
            m_handle = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(m_pid));
        }
    }
    ~COutsider() {
        if (m_pid != 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_handle != nullptr) {
            CloseHandle(m_handle);
        }
    }
    DWORD Id() const { return static_cast<DWORD>(m_pid); }
    bool Running() const { return m_handle != nullptr && WaitForSingleObject(m_handle, 0) == WAIT_TIMEOUT; }

private:
    pid_t m_pid = 0;
    HANDLE m_handle = nullptr;
};

}  // namespace

TEST(ProcessHelperTest, FindsAndCountsByTheWholeNameWithoutCase) {
    CChildFixture fixture;
    std::wstring name = UniqueName(L"CodeBlocks_Kes");
    std::wstring program = fixture.InstallAs(name);
    DWORD first = fixture.StartReady(program);
    DWORD second = fixture.StartReady(program);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);

    std::wstring upper = KesWin32::ToLowerAscii(name);
    for (wchar_t& c : upper) {
        c = static_cast<wchar_t>(towupper(c));
    }
    EXPECT_EQ(CountProcessesByName(name), 2);
    EXPECT_EQ(CountProcessesByName(upper), 2);
    EXPECT_TRUE(CheckProcessByName(upper));
    DWORD found = GetProcessIdByName(upper);
    EXPECT_TRUE(found == first || found == second);
    EXPECT_EQ(GetProcessNameById(first), name);

    // Only the whole name matches.
    std::wstring stem = name.substr(0, name.size() - 4);
    EXPECT_EQ(CountProcessesByName(stem), 0);
    EXPECT_EQ(CountProcessesByName(stem.substr(0, stem.size() - 1) + L".exe"), 0);
    EXPECT_FALSE(CheckProcessByName(L"x" + name));

    EXPECT_EQ(GetProcessIdByName(L""), 0u);
    EXPECT_EQ(GetProcessNameById(0), L"");
    EXPECT_EQ(GetProcessNameById(0x7FFFFFF0u), L"");

    // This process counts, but is never "another" one.
    std::wstring self = GetProcessNameById(GetCurrentProcessId());
    EXPECT_EQ(self, L"live_app_shared_tests.exe");
    EXPECT_GE(CountProcessesByName(self), 1);
}

TEST(ProcessHelperTest, CheckWithOwnNameFindsOnlyOtherInstances) {
    CChildFixture fixture;
    std::wstring name = UniqueName(L"selfcheck");
    std::wstring program = fixture.InstallAs(name);
    std::wstring check = L"--check " + name;

    PROCESS_INFORMATION alone;
    ASSERT_TRUE(fixture.Start(program, check, alone));
    EXPECT_EQ(fixture.ReadLine(), "check 0 count 1");
    EXPECT_EQ(fixture.ReadLine(), "ready " + std::to_string(alone.dwProcessId));

    PROCESS_INFORMATION beside;
    ASSERT_TRUE(fixture.Start(program, check, beside));
    EXPECT_EQ(fixture.ReadLine(), "check 1 count 2");
}

TEST(ProcessHelperTest, EndsOnlyWhatThisClientStarted) {
    CChildFixture fixture;
    std::wstring name = UniqueName(L"wps_kes");
    std::wstring program = fixture.InstallAs(name);
    DWORD child = fixture.StartReady(program);
    ASSERT_NE(child, 0u);
    // A launcher of ours that starts the tool: the tool is ours too.
    std::wstring launcher = fixture.InstallAs(UniqueName(L"launcher"));
    PROCESS_INFORMATION launched;
    ASSERT_TRUE(fixture.Start(launcher, L"--spawn \"" + program + L"\"", launched));
    std::string spawned = fixture.ReadLine();
    ASSERT_EQ(spawned.compare(0, 8, "spawned "), 0);
    DWORD grandchild = static_cast<DWORD>(std::stoul(spawned.substr(8)));
    ASSERT_NE(grandchild, 0u);
    // Both the launcher and the tool report ready, in either order.
    std::set<std::string> ready = {fixture.ReadLine(), fixture.ReadLine()};
    EXPECT_EQ(ready.count("ready " + std::to_string(grandchild)), 1u);
    HANDLE grandchildHandle = OpenProcess(SYNCHRONIZE, FALSE, grandchild);
    ASSERT_NE(grandchildHandle, nullptr);

    COutsider outsider(fixture, program);
    ASSERT_NE(outsider.Id(), 0u);
    EXPECT_EQ(CountProcessesByName(name), 3);

    EXPECT_TRUE(CheckProcessByName(name, true));
    // Gone when it returns: neither waited for here nor counted any more.
    ASSERT_EQ(WaitForSingleObject(fixture.ProcessOf(child), 0), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(grandchildHandle, 0), WAIT_OBJECT_0);
    EXPECT_EQ(CountProcessesByName(name), 1);
    DWORD code = 1;
    EXPECT_TRUE(GetExitCodeProcess(fixture.ProcessOf(child), &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(grandchildHandle);
    // The user's own copy runs on, and is still found.
    EXPECT_TRUE(outsider.Running());
    EXPECT_TRUE(CheckProcessByName(name, false));

    // The main client's stop switch ends every one of this user's.
    EXPECT_TRUE(CheckProcessByName(name, true, EProcessEndScope::AnyOfThisUser));
    EXPECT_FALSE(outsider.Running());
    EXPECT_EQ(WaitForSingleObject(launched.hProcess, 0), WAIT_TIMEOUT);  // other names untouched
}

TEST(ProcessHelperTest, AnotherUsersProgramOfTheNameIsNeitherFoundNorCounted) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "starting a program as another user needs root";
    }
    CChildFixture fixture;
    std::wstring name = UniqueName(L"Recorder_Kes");
    std::wstring installed = fixture.InstallAs(name);
    // The same program run by "nobody".
    std::filesystem::path source = Narrow(KesWin32::MapFileName(installed));
    std::string folder, why;
    pid_t other = kestest::StartAsOtherUser(source.string(), source.filename().string(), &folder, &why);
    ASSERT_GT(other, 0) << why;

    EXPECT_EQ(CountProcessesByName(name), 0);
    EXPECT_FALSE(CheckProcessByName(name));
    EXPECT_EQ(GetProcessIdByName(name), 0u);
    // This user's own copy is found beside it.
    DWORD mine = fixture.StartReady(installed);
    ASSERT_NE(mine, 0u);
    EXPECT_EQ(GetProcessIdByName(name), mine);

    kestest::EndOtherUsersProgram(other, folder);
}
