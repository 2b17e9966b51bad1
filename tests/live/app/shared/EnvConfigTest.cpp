// The environment table and the default-browser opener.
#include <windows.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAppSettings.h"
#include "CDefaultBrowser.h"
#include "CTempFolder.h"
#include "TestFiles.h"
#include "EnvConfig.h"
#include "CCaptureSink.h"
#include "Loglane.h"
#include "MachineFacts.h"
#include "Registry.h"
#include "ShellOpen.h"
#include "StringHelper.h"
#include "SystemHelper.h"

using kestest::CTempFolder;
using kestest::ReadAll;
using kestest::WriteAll;

// Fills the environment table three ways in one process: test values, online values, then values
// taken from KES_ environment variables. The fills run back to back on the global g_EnvConfig, so
// each must overwrite what the one before it left. strSecondAppId is expected to be the same in
// both environments, while the host and the mobile address must differ.
TEST(EnvConfigTest, OnlineAndTestValuesAndOverwrite) {
    InitEnvConfig(false);
    EXPECT_FALSE(IsOnlineEnv());
    EXPECT_EQ(g_EnvConfig.strRtcAppId, "c8e05b3f1a7d92e4b6f0c3a85d17e29a");
    EXPECT_EQ(g_EnvConfig.strSecondAppId, "e58b17d04fa93c62b0e7d4195ac8f2d3");
    EXPECT_EQ(g_EnvConfig.strThirdAppId, "f3a8d16b20e7c59a4d1f8b03c6e2a97b");
    EXPECT_EQ(g_EnvConfig.strApiBaseUrl, "https://" + g_EnvConfig.strApiHost + "/api");
    // Copies, because the next InitEnvConfig writes into the same global and the later comparison
    // would otherwise set a value against itself.
    const std::string testHost = g_EnvConfig.strApiHost;
    const std::wstring testMobile = g_EnvConfig.strMobileBaseUrl;

    InitEnvConfig(true);
    EXPECT_TRUE(IsOnlineEnv());
    EXPECT_EQ(g_EnvConfig.strRtcAppId, "9f7b2d40e6c1a35f8b0d2e97c4a16f3b");
    EXPECT_EQ(g_EnvConfig.strSecondAppId, "e58b17d04fa93c62b0e7d4195ac8f2d3");
    EXPECT_EQ(g_EnvConfig.strThirdAppId, "3c9a07d1e6b24f58a0d7c4e1b9f62a85");
    EXPECT_NE(g_EnvConfig.strApiHost, testHost);
    EXPECT_NE(g_EnvConfig.strMobileBaseUrl, testMobile);
    for (const std::wstring& url : {g_EnvConfig.strMobileBaseUrl, g_EnvConfig.strWebSiteBaseUrl}) {
        EXPECT_EQ(url.compare(0, 8, L"https://"), 0);
        EXPECT_GT(url.size(), 8u);
        EXPECT_NE(url.back(), L'/');
    }

    // Hosts and identifiers are deployment settings.
    setenv("KES_ApiHostTest", "127.0.0.1:8080", 1);
    // Three steps in this order: set the variables, reset CAppSettings, fill the table again. The
    // scheme check below repeats them.
    setenv("KES_RtcAppIdTest", "00000000000000000000000000000001", 1);
    CAppSettings::ResetForTesting();
    InitEnvConfig(false);
    EXPECT_EQ(g_EnvConfig.strApiHost, "127.0.0.1:8080");
    EXPECT_EQ(g_EnvConfig.strApiBaseUrl, "https://127.0.0.1:8080/api");
    EXPECT_EQ(g_EnvConfig.strRtcAppId, "00000000000000000000000000000001");
    // The base URL follows the API host's scheme.
    setenv("KES_ApiScheme", "http", 1);
    CAppSettings::ResetForTesting();
    InitEnvConfig(false);
    EXPECT_EQ(g_EnvConfig.strApiBaseUrl, "http://127.0.0.1:8080/api");
    // Environment variables belong to the whole process, so they are removed and the settings
    // reset before another test fills the table.
    unsetenv("KES_ApiScheme");
    unsetenv("KES_ApiHostTest");
    unsetenv("KES_RtcAppIdTest");
    CAppSettings::ResetForTesting();
}

namespace {

// A stand-in opener: writes its arguments, each followed by a line break,
// then "END", into a FIFO that the test reads with a bound; exits with the
// code given in its own name's companion file.
class DefaultBrowserTest : public testing::Test {
protected:
    // Creates the FIFO inside this test's own folder, with access for the owner only, and opens it
    // before an opener can run.
    void SetUp() override {
        m_fifo = (m_folder / "args.fifo").string();
        ASSERT_EQ(mkfifo(m_fifo.c_str(), 0600), 0);
        // Read and write ends in this process: opening never blocks and the
        // reader sees no end of file between writers.
        m_fd = open(m_fifo.c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(m_fd, 0);
        // The machine facts and cached system values are process-wide. They are reset here and
        // again in TearDown, so the XP facts one test sets do not reach the next.
        MachineFacts::ResetForTesting();
        ResetSystemHelperCachesForTesting();
    }
    void TearDown() override {
        close(m_fd);
        KesWin32::SetUrlOpener("");
        unsetenv("KES_REGISTRY_FILE");
        MachineFacts::ResetForTesting();
        ResetSystemHelperCachesForTesting();
    }

    // Writes a shell script that reports through the FIFO: MakeOpener(3) yields a file named
    // opener3 whose last line is "exit 3". The script opens the FIFO twice, once for the arguments
    // and once for END, and the write end held in m_fd keeps the reader from seeing an end of file
    // in between. The FIFO path stands in single quotes, so the folder's path must not contain
    // one.
    std::string MakeOpener(int exitCode) {
        std::string path = (m_folder / ("opener" + std::to_string(exitCode))).string();
        WriteAll(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + m_fifo +
                           "'\nprintf 'END\\n' > '" + m_fifo + "'\nexit " + std::to_string(exitCode) + "\n");
        // The script is started as a program, so it needs the execute bit.
        chmod(path.c_str(), 0700);
        return path;
    }

    // The arguments of the next opener run; empty after the bound.
    std::vector<std::string> ReadArgs(int boundMs = 20000) {
        std::string data;
        while (data.find("END\n") == std::string::npos) {
            struct pollfd entry = {m_fd, POLLIN, 0};
            if (poll(&entry, 1, boundMs) <= 0) {
                return {};
            }
            char buffer[512];
            ssize_t got = read(m_fd, buffer, sizeof(buffer));
            if (got > 0) {
                data.append(buffer, static_cast<size_t>(got));
            }
        }
        // Cuts from the marker to the end of the data, so the marker never shows up as an
        // argument.
        data.erase(data.find("END\n"));
        std::vector<std::string> args;
        size_t start = 0;
        // A line break closes each argument, so nothing is left over after the last one, and an
        // empty argument is kept as an empty string.
        for (size_t end; (end = data.find('\n', start)) != std::string::npos; start = end + 1) {
            args.push_back(data.substr(start, end - start));
        }
        return args;
    }

    // A poll with a zero timeout returns 0 when no bytes are waiting at this moment. It takes
    // nothing out of the FIFO.
    bool NothingRan() {
        struct pollfd entry = {m_fd, POLLIN, 0};
        return poll(&entry, 1, 0) == 0;
    }

    CTempFolder m_folder;
    std::string m_fifo;
    int m_fd = -1;
};

}  // namespace

// The address is full of characters a shell would act on: a quote, a semicolon, a pipe, $(id) and
// backticks. Getting it back unchanged as a single argument shows that no shell split or expanded
// it. The second address shows that a scheme in capitals is accepted and passed on as written.
TEST_F(DefaultBrowserTest, OpensHttpAddressesAsOneArgument) {
    KesWin32::SetUrlOpener(MakeOpener(0));
    const std::wstring url = L"https://lessons.example.test/a?b=1&c='x';$(id)|`id`#frag";
    CDefaultBrowser browser;
    EXPECT_TRUE(browser.OpenUrl(url));
    EXPECT_EQ(ReadArgs(),
              std::vector<std::string>{"https://lessons.example.test/a?b=1&c='x';$(id)|`id`#frag"});

    EXPECT_TRUE(browser.OpenUrl(L"HTTP://Example.test"));
    EXPECT_EQ(ReadArgs(), std::vector<std::string>{"HTTP://Example.test"});
}

TEST_F(DefaultBrowserTest, OpenerFailureIsReportedAsFalse) {
    CDefaultBrowser browser;
    for (int code : {3, 4, 2}) {
        SCOPED_TRACE(code);
        KesWin32::SetUrlOpener(MakeOpener(code));
        EXPECT_FALSE(browser.OpenUrl(L"http://example.test/"));
        // One argument arrived, so the opener did run and the false result stems from its exit
        // code.
        EXPECT_EQ(ReadArgs().size(), 1u);
        // ShellExecuteW reports success with a value above 32, so a failing opener must give 32 or
        // less here.
        HINSTANCE result =
            ShellExecuteW(nullptr, L"open", L"http://example.test/", nullptr, nullptr, SW_SHOWNORMAL);
        EXPECT_LE(reinterpret_cast<intptr_t>(result), 32);
        // Drains the second run's output. Left in the FIFO, it would be read as the answer of the
        // next round.
        ReadArgs();
    }
    KesWin32::SetUrlOpener((m_folder / "no-such-opener").string());
    EXPECT_FALSE(browser.OpenUrl(L"http://example.test/"));
}

TEST_F(DefaultBrowserTest, RefusesEverythingButAbsoluteHttpAddresses) {
    KesWin32::SetUrlOpener(MakeOpener(0));
    CDefaultBrowser browser;
    Loglane::CCaptureSink sink;
    for (const wchar_t* url :
         {L"", L"file:///etc/passwd", L"javascript:alert(1)", L"C:\\Windows\\system32\\calc.exe",
          L"/usr/bin/xterm", L"--help", L"ftp://example.test/", L"mailto:a@example.test", L"http://",
          L"https:///path", L"http:/x", L"http://a b", L"http://a\nb", L"http://a\tb", L"httpx://a",
          L"www.example.test"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(url)));
        EXPECT_FALSE(browser.OpenUrl(url));
    }
    EXPECT_TRUE(NothingRan());
    // One log line each, and an address cannot add lines of its own.
    EXPECT_EQ(sink.Lines().size(), 16u);
    // Two of the addresses contain a line break or a tab, which must not appear raw in the log.
    for (const std::string& line : sink.Lines()) {
        EXPECT_EQ(line.find_first_of("\n\t"), std::string::npos) << line;
    }
}

TEST_F(DefaultBrowserTest, WindowsXpStartsTheRegisteredBrowserDirectly) {
    setenv("KES_REGISTRY_FILE", (m_folder / "registry").c_str(), 1);
    MachineFacts::Facts facts = MachineFacts::Defaults();
    facts.osMajor = 5;
    facts.osMinor = 1;
    MachineFacts::SetForTesting(facts);
    // Comes after the facts are set, so that values cached from the earlier facts are not used.
    ResetSystemHelperCachesForTesting();
    CDefaultBrowser browser;
    KesWin32::SetUrlOpener(MakeOpener(0));  // must not be used on XP

    // No registered browser.
    EXPECT_FALSE(browser.OpenUrl(L"http://example.test/"));

    // This script exits with 7, yet OpenUrl is expected to return true: on this path the browser's
    // exit code does not count as a failure.
    const std::string program = MakeOpener(7);
    struct Case {
        std::wstring command;
        std::vector<std::string> expected;
    };
    // The quotes and the %20 must reach the browser as they are. Without a %1 in the command the
    // address becomes the last argument; with one it takes that place, so "-new" still follows it.
    const std::string url = "http://example.test/x?a=\"b\"%20c";
    const std::vector<Case> cases = {
        {L"\"" + Utf8ToUnicode(program) + L"\" -nohome", {"-nohome", url}},
        {L"\"" + Utf8ToUnicode(program) + L"\" -url \"%1\" -new", {"-url", url, "-new"}},
    };
    for (const Case& c : cases) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"htmlfile\\shell\\open\\command", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The null name selects the key's default value, which each round replaces. The size
        // counts the terminator too.
        ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(c.command.c_str()),
                                 static_cast<DWORD>((c.command.size() + 1) * sizeof(WCHAR))),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_TRUE(browser.OpenUrl(Utf8ToUnicode(url)));
        EXPECT_EQ(ReadArgs(), c.expected);
    }
}

// Backslashes are special only in front of a quote. Two of them and a quote give one backslash and
// open or close a quoted part; one and a quote give a literal quote; elsewhere they stay as they
// are. A doubled quote inside quotes is one quote, blanks alone give no argument, and an unclosed
// quote runs to the end of the line.
TEST(ShellOpenSplitTest, CommandLineSplitting) {
    struct Case {
        std::wstring line;
        std::vector<std::wstring> args;
    };
    const std::vector<Case> cases = {
        {L"a b  c", {L"a", L"b", L"c"}},
        {L"\"C:\\Program Files\\x.exe\" -nohome", {L"C:\\Program Files\\x.exe", L"-nohome"}},
        {L"a\\\\\"b c\" d", {L"a\\b c", L"d"}},
        {L"a\\\"b", {L"a\"b"}},
        {L"a\\\\b", {L"a\\\\b"}},
        {L"\"a\"\"b\"", {L"a\"b"}},
        {L"  ", {}},
        {L"\"unterminated arg", {L"unterminated arg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        EXPECT_EQ(KesWin32::SplitCommandLine(c.line), c.args);
    }
}
