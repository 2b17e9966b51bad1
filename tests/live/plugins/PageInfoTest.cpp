// The lesson's page list read from the server's page array and from a link,
// with the reading rules' edge cases.
#include <cjson/cJSON.h>

#include <climits>
#include <iterator>
#include <set>
#include <string>
#include <memory>

#include "CPluginPageInfoMgr.h"

#include <gtest/gtest.h>

namespace {

struct JsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

Json Parse(const char* text) {
    return Json(cJSON_Parse(text));
}

// One page object with every member, the given ones replaced.
std::string Page(const std::string& members) {
    std::string base =
        "\"appName\":\"app\",\"isDefault\":0,\"name\":\"n\",\"pCode\":0,\"showType\":0,"
        "\"url\":\"https://u\",\"outSiteUrl\":\"https://o\",\"webId\":0";
    return "{" + members + (members.empty() ? "" : ",") + base + "}";
}

TEST(PageInfoTest, PageArraysFollowTheReadingRules) {
    // Later members of the same name are ignored by the reader: the given
    // ones come first.
    std::string text =
        "[" + Page("\"name\":\"Slides\",\"isDefault\":1,\"webId\":\"3\"") + "," +
        "{\"appName\":\"\",\"isDefault\":0,\"name\":\"no outSiteUrl\",\"pCode\":0,\"showType\":0,"
        "\"url\":\"\",\"webId\":0}," +
        Page("\"name\":\"Coding\",\"showType\":\"3\",\"pCode\":5") + "," +
        Page("\"name\":\"Second coding\",\"showType\":3,\"pCode\":5,\"isDefault\":true,\"webId\":2.9") + "," +
        Page(
            "\"name\":\"\xff\xfe bad\",\"pCode\":\"99999999999\",\"showType\":-4,\"isDefault\":\"x1\","
            "\"webId\":null,\"url\":7,\"appName\":{}") +
        ",7," + Page("\"name\":5,\"pCode\":\"-12\",\"showType\":\"\",\"webId\":false") + "]";
    Json array = Parse(text.c_str());
    ASSERT_NE(array, nullptr);
    CPluginPageInfoMgr pages;
    EXPECT_EQ(1, pages.ParsePageInfo(array.get()));

    const struct {
        int order, showType, pCode, isDefault, webId;
        const wchar_t* url;
    } kExpected[] = {
        {1, 0, 0, 1, 3, L"https://u"},    // "3" and 3 read alike
        {3, 3, 5, 0, 0, L"https://u"},    // orders keep their positions
        {4, 3, 5, 1, 2, L"https://u"},    // true is 1, 2.9 is 2
        {5, -4, INT_MAX, 0, 0, L""},      // too big for an int; not a string
        {7, 0, -12, 0, 0, L"https://u"},  // an empty string and false are 0
    };
    ASSERT_EQ(std::size(kExpected), pages.GetPageList().size());
    size_t i = 0;
    for (const CPluginPageInfo* info : pages.GetPageList()) {
        const auto& e = kExpected[i++];
        SCOPED_TRACE(e.order);
        EXPECT_EQ(e.order, info->order);
        EXPECT_EQ(e.showType, info->showType);
        EXPECT_EQ(e.pCode, info->pCode);
        EXPECT_EQ(e.isDefault, info->isDefault);
        EXPECT_EQ(e.webId, info->webId);
        EXPECT_EQ(e.url, info->url);
        EXPECT_EQ(-1, info->attachMode);
        EXPECT_EQ(0, info->openNow);
        EXPECT_TRUE(info->codes.empty());
    }
    // Two pages of code 5: the code finds the first.
    ASSERT_NE(nullptr, pages.FindPageByCode(5));
    EXPECT_EQ(3, pages.FindPageByCode(5)->order);
    EXPECT_EQ(nullptr, pages.FindPageByCode(0));
    EXPECT_EQ("Slides", pages.GetPageName(0));
    EXPECT_EQ("Coding", pages.GetPageName(1));
    EXPECT_EQ("\xff\xfe bad", pages.GetPageName(3));  // the bytes as the server sent them
    EXPECT_EQ("", pages.GetPageName(4));              // a name that is not a string
    EXPECT_EQ("", pages.GetPageName(5));              // past the end

    // Pages added alone have no name; Clear keeps the names.
    CPluginPageInfo extra;
    extra.pCode = 9;
    pages.AddPage(extra);
    EXPECT_EQ(6u, pages.GetPageList().size());
    EXPECT_EQ("", pages.GetPageName(5));
    pages.Clear();
    EXPECT_TRUE(pages.GetPageList().empty());
    EXPECT_EQ(nullptr, pages.FindPageByCode(5));
    EXPECT_EQ("Slides", pages.GetPageName(0));

    // No array, or something else: nothing.
    EXPECT_EQ(0, pages.ParsePageInfo(nullptr));
    for (const char* other : {"5", "\"[]\"", "{\"a\":{\"appName\":1}}"}) {
        Json value = Parse(other);
        EXPECT_EQ(0, pages.ParsePageInfo(value.get())) << other;
    }
    EXPECT_TRUE(pages.GetPageList().empty());
}

TEST(PageInfoTest, LinkPagesTakeTheirKindFromTheLinkAndTheCodes) {
    const std::set<int> twoAndFive{5, 2};
    const std::set<int> three{3};
    const std::set<int> none;
    const struct {
        const char* object;
        const std::set<int>* codes;
        int result, showType, pCode;
        const wchar_t* url;
    } kCases[] = {
        {"{\"linkUrl\":\"https://l\",\"ideMode\":1}", &twoAndFive, 1, 5, 2, L"https://l"},
        {"{\"linkUrl\":\"https://l\"}", nullptr, 1, 1, 0, L"https://l"},
        {"{\"linkUrl\":\"https://l\"}", &none, 1, 1, 0, L"https://l"},
        {"{\"linkUrl\":3}", nullptr, 1, 1, 0, L""},
        {"{\"ideMode\":1}", &three, 1, 3, 3, L""},
        {"{\"ideMode\":1}", &none, 0, 0, 0, nullptr},
        {"{}", nullptr, 0, 0, 0, nullptr},
        {nullptr, &twoAndFive, 0, 0, 0, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.object != nullptr ? c.object : "null");
        CPluginPageInfoMgr pages;
        Json object = c.object != nullptr ? Parse(c.object) : Json();
        EXPECT_EQ(c.result, pages.AddLinkPage(object.get(), c.codes));
        if (c.result == 0) {
            EXPECT_TRUE(pages.GetPageList().empty());
            continue;
        }
        ASSERT_EQ(1u, pages.GetPageList().size());
        const CPluginPageInfo* info = pages.GetPageList().front();
        EXPECT_EQ(c.showType, info->showType);
        EXPECT_EQ(c.pCode, info->pCode);
        EXPECT_EQ(c.url, info->url);
        EXPECT_EQ(1, info->isDefault);
        EXPECT_EQ(1, info->order);
        EXPECT_EQ("", pages.GetPageName(0));
    }
}

}  // namespace
