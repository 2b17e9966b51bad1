#include "RequestBase.h"

#include <gtest/gtest.h>

#include "CDataCenter.h"

TEST(RequestBase, UrlEncodingKeepsItsOwnSetAndEscapesTheRest) {
    struct Case {
        const wchar_t* in;
        const char* out;
    } cases[] = {
        {L"a=b c&d", "a=b+c%26d"},
        {L"é", "%C3%A9"},
        {L"~(x)!", "~(x)!"},
        {L"-_.~!=()", "-_.~!=()"},
        {L"\t\n\r\v\f ", "++++++"},
        {L"+/%", "%2B%2F%25"},
        {L"\U0001F600", "%F0%9F%98%80"},
        {L"漢", "%E6%BC%A2"},
        {L"AZaz09", "AZaz09"},
        {L"\"#'*,:;<>?@[]^`{|}", "%22%23%27%2A%2C%3A%3B%3C%3E%3F%40%5B%5D%5E%60%7B%7C%7D"},
        {L"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RequestBase::UrlEncodeW(c.in), c.out) << c.out;
    }
    // The narrow forms encode bytes by the same rule.
    EXPECT_EQ(RequestBase::UrlEncode("a=b c&d\xC3\xA9"), "a=b+c%26d%C3%A9");
    EXPECT_EQ(RequestBase::UrlEncode(nullptr), "");
    EXPECT_EQ(RequestBase::UrlEncodeString(std::string("a\0b", 3)), "a%00b");
}

TEST(RequestBase, CommonQueryEncodesEachFactAndKeepsEmptyOnes) {
    EXPECT_EQ(RequestBase::BuildCommonQuery(1, L"1.0 &", L"", L"64", L"Win 10"),
              "role=1&clientType=1&clientVersion=1.0+%26&platform=1&macAddr=&OSbit=64&OSName=Win+10");
    CDataCenter data;
    data.SetFileVersion(L"2.1");
    data.SetRegMacAddr(L"aa:bb");
    data.SetOsBit(L"32");
    data.SetOsName(L"Windows 7");
    EXPECT_EQ(RequestBase::MakeCommonQuery(&data, 0),
              "role=0&clientType=1&clientVersion=2.1&platform=1&macAddr=aa%3Abb&OSbit=32&OSName=Windows+7");
    EXPECT_EQ(RequestBase::MakeCommonQuery(nullptr, 1), "");
}
