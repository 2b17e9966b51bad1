#include "CCmdLineArgs.h"

#include <gtest/gtest.h>

#include <map>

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
        {L"name=a%2Cb%3Dc%25d,", {{L"name", L"a,b=c%d"}}},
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
