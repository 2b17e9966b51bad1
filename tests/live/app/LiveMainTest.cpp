/*
 * Checks the start-up decisions read from the command line, the masking of that line for the log,
 * and the single start of the embedded browser. The command line tests walk tables of independent
 * inputs with their expected results. The browser test depends on state that outlives a call, so
 * its steps must run in the order written and begin before anything else in the process has called
 * InitCef.
 */
#include "LiveMain.h"

#include <gtest/gtest.h>

#include "CefProcess.h"

// The two flags are judged separately, so a line may set both or neither. The lesson value is
// matched with its case, and the browser switch must begin a word: the "--type=" inside
// "lessonName=a--type=b," does not count.
TEST(LiveMain, CommandLineGates) {
    struct Case {
        const wchar_t* line;
        bool lesson;
        bool cef;
    } cases[] = {
        {nullptr, false, false},
        {L"", false, false},
        {L"startType=mainstartup,identity=1,", true, false},
        {L"startType=Mainstartup,", false, false},
        // A lesson name may hold "type"; only the browser's switch counts.
        {L"startType=mainstartup,lessonName=prototype types,", true, false},
        {L"--type=renderer --lang=en-US", false, true},
        {L"\"C:\\k\\KestrinLive.exe\" --type=gpu-process", false, true},
        {L"startType=mainstartup, --type=gpu-process", true, true},
        {L"lessonName=a--type=b,", false, false},
        {L"--typeless type=x", false, false},
    };
    for (const Case& c : cases) {
        // The length marks the failing row. Null is caught first because a std::wstring cannot be
        // built from it; the null and the empty row both show 0.
        SCOPED_TRACE(c.line != nullptr ? std::wstring(c.line).size() : 0);
        EXPECT_EQ(HasLessonStartFlag(c.line), c.lesson);
        EXPECT_EQ(HasCefProcessType(c.line), c.cef);
    }
}

// A masked value runs up to the next comma, so "accessToken=y=z" and "refreshSecret=r2 --x=1" each
// become one "***". An empty value stays empty.
TEST(LiveMain, LoggedCommandLineMasksCredentials) {
    struct Case {
        const wchar_t* line;
        const wchar_t* logged;
    } cases[] = {
        {L"appSecret=a1,identity=1,refreshSecret=r2,refreshToken=t3,userKey=u4,",
         L"appSecret=***,identity=1,refreshSecret=***,refreshToken=***,userKey=u4,"},
        {L"token=x,accessToken=y=z,password=p,lessonName=Token talk",
         L"token=***,accessToken=***,password=***,"
         L"lessonName=Token talk"},
        {L"\"C:\\k\\KestrinLive.exe\" appSecret=s,startType=mainstartup",
         L"\"C:\\k\\KestrinLive.exe\" appSecret=***,startType=mainstartup"},
        {L"appSecret=,secret,,", L"appSecret=,secret,,"},
        // A blank before "=" does not hide the key.
        {L"appSecret =s1,x refreshToken\t=t2,", L"appSecret =***,x refreshToken\t=***,"},
        // Whatever stands in front of a pair in its piece: every pair counts.
        {L"--type=renderer appSecret=X,refreshToken=t,identity=1",
         L"--type=renderer appSecret=***,refreshToken=***,identity=1"},
        {L"\"C:\\k\\KestrinLive.exe\" --type=renderer --lang=en-US refreshSecret=r2 --x=1,",
         L"\"C:\\k\\KestrinLive.exe\" --type=renderer --lang=en-US refreshSecret=***,"},
        {L"lessonName=a b token=c,userKey=u=accessToken=v",
         L"lessonName=a b token=***,userKey=u=accessToken=***"},
        {L"=x,==,a=b=", L"=x,==,a=b="},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MaskCommandLineForLog(c.line), c.logged);
    }
}

TEST(LiveMain, BrowserSubProcessIsTheTypeSwitch) {
    EXPECT_TRUE(IsCefSubProcessArgs({"--type=renderer"}));
    EXPECT_TRUE(IsCefSubProcessArgs({"startType=mainstartup,", "--type=gpu-process"}));
    EXPECT_FALSE(IsCefSubProcessArgs({"startType=mainstartup,lessonName=types,"}));
    EXPECT_FALSE(IsCefSubProcessArgs({}));
}

TEST(LiveMain, BrowserStartsOnceWithTheUserAgentSetBeforeIt) {
    EXPECT_TRUE(GetCefStartUserAgent().empty());
    SetCefUserAgent(L"Mozilla/5.0 kestrin_teacher_Win10(1.0)");
    EXPECT_EQ(g_strUserAgent, L"Mozilla/5.0 kestrin_teacher_Win10(1.0)");
    // The test program itself is no browser helper.
    EXPECT_TRUE(InitCef());
    EXPECT_EQ(GetCefStartUserAgent(), L"Mozilla/5.0 kestrin_teacher_Win10(1.0)");

    // Too late for the browser that runs.
    SetCefUserAgent(L"late");
    // A repeated call still reports success but keeps the agent of the first start, so from here
    // the two strings differ.
    EXPECT_TRUE(InitCef());
    EXPECT_EQ(GetCefStartUserAgent(), L"Mozilla/5.0 kestrin_teacher_Win10(1.0)");
    EXPECT_EQ(g_strUserAgent, L"late");
}

// There is no expectation here: the test passes when the call returns.
TEST(LiveMain, CrashReporterAbsenceIsIgnored) {
    InitCrashReport();  // no "FaultDump.dll" beside the test program
}
