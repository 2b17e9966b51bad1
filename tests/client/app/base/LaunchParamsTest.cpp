#include "CLaunchParams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Link {
    int kind;
    std::wstring lessionId;
    std::wstring lessionName;
    std::wstring token;
    std::wstring secret;
};

Link Parse(const std::wstring& line) {
    CLaunchParams params;
    params.ParseCommandLineText(line);
    EXPECT_EQ(params.IsLinkPending(), params.GetLinkKind() >= 0);
    return Link{params.GetLinkKind(), params.GetLessionId(), params.GetLessionName(), params.GetToken(),
                params.GetSecret()};
}

}  // namespace

TEST(LaunchParams, LinksAsTheyArrive) {
    const std::wstring longValue(64 * 1024, L'x');
    struct Case {
        std::wstring line;
        Link expected;
    } cases[] = {
        {L"", {-1, L"", L"", L"", L""}},
        {L"Kestrin.exe", {-1, L"", L"", L"", L""}},
        {L"Kestrin.exe kestrinstudent://", {0, L"", L"", L"", L""}},
        // The scheme in any letter case; keys are case-sensitive.
        {L"Kestrin.exe KestrinStudent://lessionId=7&Token=t", {0, L"7", L"", L"", L""}},
        {L"Kestrin.exe kestrinstudent://?lessionId=7&token=t&secret=s", {0, L"7", L"", L"t", L"s"}},
        // The teacher's scheme wins wherever it stands.
        {L"Kestrin.exe kestrinstudent://lessionId=1 kestrinteacher://lessionId=2", {1, L"2", L"", L"", L""}},
        // Percent-encoded UTF-8 with a browser's trailing slash; "+" is a blank.
        {L"Kestrin.exe kestrinstudent://lessionId=5&lessionName=%E4%BD%A0+%E5%A5%BD/",
         {0, L"5", L"\u4f60 \u597d", L"", L""}},
        {L"Kestrin.exe kestrinstudent://lessionName=a%2bb%2Bc&lessionId=9", {0, L"9", L"a+b+c", L"", L""}},
        // An encoded "&" or "=" stays in its value and forges no key.
        {L"Kestrin.exe kestrinstudent://lessionName=x%26token%3Dforged&lessionId=1",
         {0, L"1", L"x&token=forged", L"", L""}},
        // A "%" without two hex digits is kept.
        {L"Kestrin.exe kestrinstudent://lessionId=1&lessionName=100%", {0, L"1", L"100%", L"", L""}},
        {L"Kestrin.exe kestrinstudent://lessionId=1&lessionName=a%4", {0, L"1", L"a%4", L"", L""}},
        {L"Kestrin.exe kestrinstudent://lessionId=1&lessionName=a%zz", {0, L"1", L"a%zz", L"", L""}},
        // Bytes that are not UTF-8 come back as replacement characters.
        {L"Kestrin.exe kestrinstudent://lessionName=%FF%FE", {0, L"", L"\ufffd\ufffd", L"", L""}},
        // A quoted link: the quotes belong to the command line, not the value.
        {L"Kestrin.exe \"kestrinstudent://lessionId=3&lessionName=a b\"", {0, L"3", L"a b", L"", L""}},
        // The link is its own argument: later arguments are not its text.
        {L"Kestrin.exe kestrinstudent://lessionId=4 --other", {0, L"4", L"", L"", L""}},
        {L"Kestrin.exe kestrinstudent://lessionId=1&lessionName=" + longValue,
         {0, L"1", longValue, L"", L""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 120));
        Link got = Parse(c.line);
        EXPECT_EQ(got.kind, c.expected.kind);
        EXPECT_EQ(got.lessionId, c.expected.lessionId);
        EXPECT_EQ(got.lessionName, c.expected.lessionName);
        EXPECT_EQ(got.token, c.expected.token);
        EXPECT_EQ(got.secret, c.expected.secret);
    }
}

TEST(LaunchParams, LinkIsReadOnceAndStepsGateTheLesson) {
    CLaunchParams params;
    params.ParseCommandLineText(L"K kestrinstudent://lessionId=1&appSecret=a&refreshToken=r&refreshSecret=q");
    EXPECT_EQ(params.GetAppSecret(), L"a");
    EXPECT_EQ(params.GetRefreshToken(), L"r");
    EXPECT_EQ(params.GetRefreshSecret(), L"q");
    // A second parse keeps the first link's values and clears the pending flag.
    params.ParseCommandLineText(L"K kestrinstudent://lessionId=2");
    EXPECT_EQ(params.GetLessionId(), L"1");
    EXPECT_FALSE(params.IsLinkPending());
    params.SetLinkPending(true);

    for (int step = 0; step < 3; ++step) {
        params.SetFlag(step, true);
    }
    EXPECT_FALSE(params.AllStepsDone());  // three steps are not enough
    EXPECT_FALSE(params.GetFlag(3));
    params.SetFlag(3, false);
    EXPECT_FALSE(params.AllStepsDone());
    params.SetFlag(3, true);
    EXPECT_TRUE(params.AllStepsDone());
    params.SetLinkPending(false);
    EXPECT_FALSE(params.AllStepsDone());

    params.ClearLinkLesson();
    EXPECT_EQ(params.GetLessionId(), L"");
    EXPECT_EQ(params.GetAppSecret(), L"a");
}
