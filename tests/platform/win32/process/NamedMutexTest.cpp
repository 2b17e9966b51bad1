// Named mutexes of the Win32 stand-in: one name shared by the processes of
// one user, in a private runtime folder.
#include <windows.h>

#include "NamedMutex.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "CChildFixture.h"

using kestest::CChildFixture;
using kestest::kWaitMs;

namespace {

// Each test works in its own runtime folder, named by KES_RUNTIME_DIR, which keeps its mutex names
// apart from those of the user's real session. TearDown removes the variable so that later tests
// do not see it.
class NamedMutexTest : public testing::Test {
protected:
    void SetUp() override {
        // The folder is only named here, not created: one test checks the mode it gets when the
        // layer makes it, another makes it beforehand with too open a mode.
        m_runtime = m_fixture.Folder() + "/runtime";
        setenv("KES_RUNTIME_DIR", m_runtime.c_str(), 1);
        // The process id keeps test runs that go on side by side from sharing a name.
        m_name = L"Local\\KestrinTest_" + std::to_wstring(getpid());
    }
    void TearDown() override { unsetenv("KES_RUNTIME_DIR"); }

    CChildFixture m_fixture;
    std::string m_runtime;
    std::wstring m_name;
};

}  // namespace

TEST_F(NamedMutexTest, SecondHolderInThisProcessGetsAlreadyExists) {
    HANDLE first = CreateMutexW(nullptr, TRUE, m_name.c_str());
    ASSERT_NE(first, nullptr);
    // A successful create must reset the last error, because this value is how a caller tells a
    // new mutex from an existing one.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // An existing name still gives a valid handle; the request for initial ownership is ignored.
    HANDLE second = CreateMutexW(nullptr, TRUE, m_name.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

    // Owned once, by its creator's thread; the second create took no share.
    EXPECT_TRUE(ReleaseMutex(second));
    // Both handles stand for one mutex, so the release through "second" has already ended its
    // single ownership.
    EXPECT_FALSE(ReleaseMutex(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_FALSE(ReleaseMutex(second));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // All handles closed: the name is free again.
    HANDLE again = CreateMutexW(nullptr, FALSE, m_name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(again);

    // The runtime folder was made by the creates above and must be open to its owner only.
    struct stat info {};
    ASSERT_EQ(stat(m_runtime.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(NamedMutexTest, HoldersInTwoProcessesSeeEachOther) {
    std::wstring program = m_fixture.InstallAs(L"holder.exe");
    std::wstring quoted = L"\"" + m_name + L"\"";

    // The mutex is not owned, yet its existence is enough for the child to report 183, the value
    // of ERROR_ALREADY_EXISTS.
    HANDLE mine = CreateMutexW(nullptr, FALSE, m_name.c_str());
    ASSERT_NE(mine, nullptr);
    PROCESS_INFORMATION second;
    ASSERT_TRUE(m_fixture.Start(program, L"--mutex " + quoted + L" --exit 0", second));
    EXPECT_EQ(m_fixture.ReadLine(), "mutex 183");
    EXPECT_EQ(m_fixture.ReadLine(), "ready " + std::to_string(second.dwProcessId));
    // The first child has to be gone before "mine" is closed, or the name would still be in use
    // for the next one.
    EXPECT_EQ(WaitForSingleObject(second.hProcess, kWaitMs), WAIT_OBJECT_0);
    CloseHandle(mine);

    // The other process holds it now; when it dies, the name is free.
    PROCESS_INFORMATION holder;
    ASSERT_TRUE(m_fixture.Start(program, L"--mutex " + quoted, holder));
    EXPECT_EQ(m_fixture.ReadLine(), "mutex 0");
    EXPECT_EQ(m_fixture.ReadLine(), "ready " + std::to_string(holder.dwProcessId));
    HANDLE late = CreateMutexW(nullptr, TRUE, m_name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(ReleaseMutex(late));
    // An open handle keeps the name alive, so without this close the last create would find this
    // process's own mutex.
    CloseHandle(late);
    ASSERT_TRUE(TerminateProcess(holder.hProcess, 0));
    // Termination is not immediate; the name is free only once the process has ended.
    ASSERT_EQ(WaitForSingleObject(holder.hProcess, kWaitMs), WAIT_OBJECT_0);
    HANDLE after = CreateMutexW(nullptr, FALSE, m_name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(after);
}

TEST_F(NamedMutexTest, RuntimeFolderOpenToOthersIsRefused) {
    ASSERT_EQ(mkdir(m_runtime.c_str(), 0755), 0);
    // The umask may have narrowed the mode given to mkdir, so it is set again exactly.
    chmod(m_runtime.c_str(), 0755);
    EXPECT_EQ(KesWin32::GetUserRuntimeFolder(), "");
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, m_name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(NamedMutexTest, UnnamedMutexIsOwnedRecursivelyByOneThread) {
    // Created as owner, the thread holds it once: the first release balances that and the second
    // has nothing to give back.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    CloseHandle(mutex);
}
