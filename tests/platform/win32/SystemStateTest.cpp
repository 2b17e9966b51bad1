// Process and machine state of the Win32 stand-in: the current folder, OLE's
// count, the keep-awake state and the screen saver's switch.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Asks twice: with no buffer the call returns the size including the NUL, and with enough room the
// length without it. For "/tmp" that is 5, then 4, and the resize drops the NUL that was written
// into the string.
std::wstring CurrentFolder() {
    DWORD needed = GetCurrentDirectoryW(0, nullptr);
    std::wstring text(needed, L'\0');
    DWORD length = GetCurrentDirectoryW(needed, &text[0]);
    text.resize(length);
    return text;
}

// The current folder belongs to the whole process, so it is saved before each test and put back
// afterwards.
class Win32CurrentDirectory : public testing::Test {
protected:
    void SetUp() override {
        m_saved = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "kes-cwd-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // storage.
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        // Symbolic links are resolved here because the system reports the current folder in
        // resolved form. Without this the comparisons would fail wherever the temporary folder is
        // reached through a link.
        m_root = fs::canonical(pattern);
        fs::create_directories(m_root / "tools folder");
        std::ofstream(m_root / "plain.txt") << "x";
    }
    void TearDown() override {
        // The process leaves the folder before the tree is deleted, so that it never stands in a
        // removed folder.
        fs::current_path(m_saved);
        fs::remove_all(m_root);
    }

    fs::path m_saved;
    fs::path m_root;
};

}  // namespace

TEST_F(Win32CurrentDirectory, FolderCutFromAModulePathBecomesCurrent) {
    // A folder written the Windows way, with its trailing separator kept.
    std::wstring windowsForm = m_root.wstring() + L"\\tools folder\\";
    // Backslashes must be taken as separators and the last one dropped, while the space in the
    // name stays.
    ASSERT_TRUE(SetCurrentDirectoryW(windowsForm.c_str()));
    const std::wstring expected = (m_root / "tools folder").wstring();
    EXPECT_EQ(fs::current_path().wstring(), expected);
    EXPECT_EQ(CurrentFolder(), expected);

    // Too small a buffer: the size needed with its NUL, the buffer untouched.
    wchar_t small[4] = {L'a', L'b', L'c', L'\0'};
    EXPECT_EQ(GetCurrentDirectoryW(4, small), expected.size() + 1);
    EXPECT_STREQ(small, L"abc");
    // The boundary case: room for every character but not for the NUL still counts as too small.
    EXPECT_EQ(GetCurrentDirectoryW(static_cast<DWORD>(expected.size()), small), expected.size() + 1);
    std::wstring exact(expected.size() + 1, L'#');
    EXPECT_EQ(GetCurrentDirectoryW(static_cast<DWORD>(exact.size()), &exact[0]), expected.size());
    // Appending a NUL to the expected text makes the comparison cover the last element too, so a
    // '#' left there would fail.
    EXPECT_EQ(exact, expected + L'\0');
}

TEST_F(Win32CurrentDirectory, FailuresNameTheirCauseAndKeepTheFolder) {
    ASSERT_TRUE(SetCurrentDirectoryW(m_root.wstring().c_str()));
    // These strings must outlive the table below, which holds pointers into them.
    const std::wstring missing = (m_root / "missing").wstring();
    const std::wstring file = (m_root / "plain.txt").wstring();
    struct Case {
        const wchar_t* path;
        DWORD error;
    } cases[] = {
        {nullptr, ERROR_INVALID_PARAMETER},
        {L"", ERROR_INVALID_PARAMETER},
        {missing.c_str(), ERROR_PATH_NOT_FOUND},
        {file.c_str(), ERROR_DIRECTORY},
    };
    for (const Case& c : cases) {
        // Cleared first, so that a code left by the previous case cannot pass for this one.
        SetLastError(0);
        EXPECT_FALSE(SetCurrentDirectoryW(c.path));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error));
        EXPECT_EQ(CurrentFolder(), m_root.wstring());
    }
}

TEST(Win32Ole, InitialisationIsCountedPerThread) {
    EXPECT_EQ(KesWin32::GetOleInitCount(), 0u);
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    // S_FALSE is still a success and raises the count, so it needs an OleUninitialize of its own.
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    EXPECT_EQ(KesWin32::GetOleInitCount(), 2u);
    // Runs while this thread's count is 2. The S_OK inside shows that the count is not shared
    // between threads.
    std::thread other([] {
        // Another thread starts from nothing.
        EXPECT_EQ(OleInitialize(nullptr), S_OK);
        OleUninitialize();
        EXPECT_EQ(KesWin32::GetOleInitCount(), 0u);
    });
    other.join();
    OleUninitialize();
    OleUninitialize();
    OleUninitialize();  // unmatched: nothing to undo
    EXPECT_EQ(KesWin32::GetOleInitCount(), 0u);
    // S_OK again shows that the unmatched call above left the count at zero and not below it.
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    OleUninitialize();
}

TEST(Win32Power, ContinuousRequirementsStayUntilReplaced) {
    const EXECUTION_STATE start = KesWin32::GetExecutionState();
    const EXECUTION_STATE awake = ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED;
    // Each accepted call returns the state that was in force before it, so the return values below
    // also check the preceding step.
    EXPECT_EQ(SetThreadExecutionState(awake), start);
    EXPECT_EQ(KesWin32::GetExecutionState(), awake);

    // A one-time reset of the idle timers leaves the kept state alone, and
    // refused flags change nothing.
    EXPECT_EQ(SetThreadExecutionState(ES_SYSTEM_REQUIRED), awake);
    EXPECT_EQ(SetThreadExecutionState(0x100u), 0u);
    // Away mode is refused when ES_CONTINUOUS does not come with it.
    EXPECT_EQ(SetThreadExecutionState(ES_AWAYMODE_REQUIRED), 0u);
    // Getting awake back proves that neither the one-time reset nor the two refused calls changed
    // the kept state.
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_USER_PRESENT), awake);
    EXPECT_EQ(KesWin32::GetExecutionState(), ES_CONTINUOUS);  // user presence is never kept

    EXPECT_EQ(SetThreadExecutionState(start), ES_CONTINUOUS);
}

TEST(Win32Power, ScreenSaverSwitchIsASettableMachineFact) {
    MachineFacts::ResetForTesting();
    // Starts as the opposite of the expected answer, so a call that wrote nothing would be
    // noticed.
    BOOL active = FALSE;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_EQ(active, TRUE);

    // When setting, the new value travels in the second argument and the pointer is unused; when
    // reading, the answer comes through the pointer.
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_SENDCHANGE));
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_EQ(active, FALSE);
    EXPECT_EQ(MachineFacts::Get().screenSaverActive, FALSE);

    MachineFacts::Facts facts = MachineFacts::Defaults();
    facts.screenSaverActive = FALSE;
    MachineFacts::SetForTesting(facts);
    // The switch is off at this point, and 7 must read back as exactly TRUE, not as 7.
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, 7, nullptr, 0));  // any non-zero is on
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_EQ(active, TRUE);

    SetLastError(0);
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SystemParametersInfoW(0x1234u, 0, &active, 0));
    // Drops the facts set above, so that they do not carry over into later tests.
    MachineFacts::ResetForTesting();
}

namespace {

// The facts file gives the screen and its work area (programs run side by
// side on one display each take a part of it) and the person a camera
// sees; a malformed entry keeps the defaults.
TEST(Win32MachineFacts, TheFactsFileGivesTheScreenTheWorkAreaAndTheCamerasPerson) {
    // The process id keeps test runs going on at the same time from sharing one file.
    const std::string path =
        (fs::temp_directory_path() / ("kes-facts-" + std::to_string(getpid()) + ".json")).string();
    // With no work area given, the whole screen is used: 1366 by 768. In the third case the screen
    // lacks its height and the work area ends at 5, left of its start at 10, so both fall back to
    // the defaults.
    struct Case {
        const char* json;
        RECT work;
        int screenWidth;
    } cases[] = {
        {R"({"screen":[3840,720],"workArea":[1280,0,2560,720]})", {1280, 0, 2560, 720}, 3840},
        {R"({"screen":[1366,768]})", {0, 0, 1366, 768}, 1366},
        {R"({"screen":[1366],"workArea":[10,0,5,720]})", {0, 0, 1920, 1040}, 1920},
        {R"({"screen":"big","workArea":[0,0,-4,720]})", {0, 0, 1920, 1040}, 1920},
        {R"(not json)", {0, 0, 1920, 1040}, 1920},
    };
    setenv("KES_MACHINE_FACTS", path.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // Defaults reads it. Each pass rewrites the file, which means Defaults has to read it
        // afresh on every call.
        std::ofstream(path, std::ios::trunc) << c.json;
        const MachineFacts::Facts facts = MachineFacts::Defaults();
        EXPECT_EQ(facts.screenWidth, c.screenWidth);
        EXPECT_EQ(facts.workArea.left, c.work.left);
        EXPECT_EQ(facts.workArea.right, c.work.right);
        EXPECT_EQ(facts.workArea.bottom, c.work.bottom);
    }
    std::ofstream(path, std::ios::trunc)
        << R"({"cameras":[{"id":"c1","person":"Wang Fang"},{"id":"c2","person":7}]})";
    // The second camera's person is a number, not a string, so that entry is left out and the
    // first one is kept.
    const MachineFacts::Devices devices = MachineFacts::ReadDevices();
    ASSERT_EQ(devices.cameras.size(), 1u);
    EXPECT_EQ(devices.cameras[0].person, "Wang Fang");
    unsetenv("KES_MACHINE_FACTS");
    fs::remove(path);
}

}  // namespace
