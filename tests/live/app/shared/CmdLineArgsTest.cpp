#include "CCmdLineArgs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ShellOpen.h"

namespace {

struct ParseCase {
    const wchar_t* text;
    std::map<std::wstring, std::wstring> expected;
};

}  // namespace

TEST(CCmdLineArgs, ParseRules) {
    const ParseCase cases[] = {
        {L"identity=1,userKey=abc,", {{L"identity", L"1"}, {L"userKey", L"abc"}}},
        {L"identity=1,userKey=abc", {{L"identity", L"1"}, {L"userKey", L"abc"}}},
        {L"a=1,a=2,", {{L"a", L"2"}}},
        {L"a=,=b,,x,", {{L"x", L"x"}}},
        {L"url=x=y,", {{L"url", L"x=y"}}},
        {L" identity=1,", {{L" identity", L"1"}}},
        {L"name=a%2Cb%3Dc%25d%22e,", {{L"name", L"a,b=c%d\"e"}}},
        {L"name=100%,other=%41,", {{L"name", L"100%"}, {L"other", L"%41"}}},
        {L",,,", {}},
        {L"", {}},
    };
    for (const ParseCase& c : cases) {
        CCmdLineArgs args(c.text, L",");
        EXPECT_EQ(args.GetPairs(), c.expected) << "text: " << std::wstring(c.text).size();
    }
    CCmdLineArgs blank(L" identity=1,", L",");
    EXPECT_EQ(blank.GetValue(L"identity"), L"");
    EXPECT_EQ(blank.GetValue(nullptr), L"");
}

TEST(CCmdLineArgs, ToStringWritesKeyOrderAndRoundTripsEscapes) {
    CCmdLineArgs args(nullptr, L",");
    EXPECT_EQ(args.ToString(), L"");
    args.SetValue(L"b", L"2");
    EXPECT_EQ(args.SetValue(L"a", L"1"), L"");
    EXPECT_EQ(args.ToString(), L"a=1,b=2,");
    EXPECT_EQ(args.SetValue(L"a", L"x"), L"1");
    EXPECT_EQ(args.SetValue(L"", L"y"), L"");

    args.SetValue(L"lessonName", L"Loops, arrays = 100% fun");
    std::wstring line = args.ToString();
    CCmdLineArgs back(line.c_str(), L",");
    EXPECT_EQ(back.GetValue(L"lessonName"), L"Loops, arrays = 100% fun");
    EXPECT_EQ(back.GetPairs(), args.GetPairs());
}

// The line travels as a process's command line: split into arguments by the
// Windows rules and read back whole by the started program.
TEST(CCmdLineArgs, ValuesSurviveTheCommandLineOfAStartedProgram) {
    const std::wstring names[] = {L"Say \"hello\", world", L"\"", L"a\\\"b", L"C:\\dir\\ \"x\" = 1%"};
    for (const std::wstring& name : names) {
        CCmdLineArgs args(nullptr, L",");
        args.SetValue(L"identity", L"1");
        args.SetValue(L"lessonName", name.c_str());
        std::wstring line = L"\"C:\\Kestrin\\KestrinLive.exe\" " + args.ToString();
        std::vector<std::wstring> argv = KesWin32::SplitCommandLine(line.c_str());
        ASSERT_GE(argv.size(), 2u);
        std::wstring rebuilt =
            KesWin32::JoinCommandLine(std::vector<std::wstring>(argv.begin() + 1, argv.end()));
        CCmdLineArgs back(rebuilt.c_str(), L",");
        EXPECT_EQ(back.GetValue(L"lessonName"), name);
        EXPECT_EQ(back.GetValue(L"identity"), L"1");
    }
}
