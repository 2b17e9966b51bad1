#include "CWebRequestUtil.h"

#include <cJSON.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "CAgoraUser.h"
#include "CCaptureSink.h"
#include "CDataCenter.h"
#include "CExcitationAnimationList.h"
#include "CExcitationDataManager.h"
#include "CLogUpLoadLauncher.h"
#include "CLoginLogic.h"
#include "CWebRequest.h"
#include "RestTestSupport.h"
#include "SControlCenter.h"
#include "StringHelper.h"

namespace {

using Lines = std::vector<std::string>;
using Handler = void (CWebRequestUtil::*)(int, const char*, const char*, const char*, int);

struct JsonDoc {
    explicit JsonDoc(const char* text) : json(cJSON_Parse(text)) {}
    ~JsonDoc() { cJSON_Delete(json); }
    cJSON* json;
};

TEST(WebReadingRules, ValuesAreReadLenientlyAndSaturate) {
    struct IntCase {
        const char* json;
        int64_t asInt;
        int64_t asInt64;
        uint32_t asUid;
    } ints[] = {
        {"{\"v\":\"12ab\"}", 12, 12, 12},
        {"{\"v\":\"  -7\"}", -7, -7, 0},
        {"{\"v\":\"\"}", 0, 0, 0},
        {"{\"v\":\"abc\"}", 0, 0, 0},
        {"{\"v\":3.9}", 3, 3, 3},
        {"{\"v\":-3.9}", -3, -3, 0},
        {"{\"V\":5}", 5, 5, 5},
        {"{\"v\":true}", 0, 0, 0},
        {"{\"v\":null}", 0, 0, 0},
        {"{\"v\":{}}", 0, 0, 0},
        {"{}", 0, 0, 0},
        {"{\"v\":4294967295}", 2147483647, 4294967295LL, 4294967295u},
        {"{\"v\":\"3000000000\"}", 2147483647, 3000000000LL, 3000000000u},
        {"{\"v\":\"4294967296\"}", 2147483647, 4294967296LL, 4294967295u},
        {"{\"v\":\"-99999999999\"}", -2147483647 - 1, -99999999999LL, 0},
        {"{\"v\":1e300}", 2147483647, std::numeric_limits<int64_t>::max(), 4294967295u},
        {"{\"v\":-1e300}", -2147483647 - 1, std::numeric_limits<int64_t>::min(), 0},
        {"{\"v\":\"99999999999999999999999\"}", 2147483647, std::numeric_limits<int64_t>::max(), 4294967295u},
        {"{\"v\":\"-9223372036854775808\"}", -2147483647 - 1, std::numeric_limits<int64_t>::min(), 0},
    };
    for (const IntCase& c : ints) {
        JsonDoc doc(c.json);
        ASSERT_NE(doc.json, nullptr) << c.json;
        EXPECT_EQ(CWebRequestUtil::ReadInt(doc.json, "v"), c.asInt) << c.json;
        EXPECT_EQ(CWebRequestUtil::ReadInt64(doc.json, "v"), c.asInt64) << c.json;
        EXPECT_EQ(CWebRequestUtil::ReadUid(doc.json, "v"), c.asUid) << c.json;
    }
    JsonDoc doc("{\"d\":2.5,\"s\":\"2.5\",\"t\":\"é\",\"n\":5,\"o\":{\"x\":1}}");
    EXPECT_EQ(CWebRequestUtil::ReadDouble(doc.json, "d"), 2.5);
    EXPECT_EQ(CWebRequestUtil::ReadDouble(doc.json, "s"), 0.0);
    EXPECT_EQ(CWebRequestUtil::ReadDouble(doc.json, "none"), 0.0);
    EXPECT_EQ(CWebRequestUtil::ReadWText(doc.json, "t"), L"é");
    EXPECT_EQ(CWebRequestUtil::ReadText(doc.json, "n"), "");
    EXPECT_EQ(CWebRequestUtil::ReadText(doc.json, "o"), "");
    EXPECT_TRUE(CWebRequestUtil::IsPresent(doc.json, "O"));
    EXPECT_FALSE(CWebRequestUtil::IsPresent(nullptr, "o"));
    EXPECT_EQ(CWebRequestUtil::ReadInt(CWebRequestUtil::Member(doc.json, "o"), "x"), 1);
    EXPECT_EQ(CWebRequestUtil::ReadInt(CWebRequestUtil::Member(doc.json, "none"), "x"), 0);

    struct EnvelopeCase {
        const char* json;
        bool code;
        bool state;
    } envelopes[] = {
        {"{\"code\":0}", true, false},
        {"{\"code\":\"0\"}", true, false},
        {"{\"code\":\"00\"}", true, false},
        {"{\"code\":0.0}", true, false},
        {"{}", false, false},
        {"{\"code\":\"ok\"}", false, false},
        {"{\"code\":\"0x\"}", false, false},
        {"{\"code\":1}", false, false},
        {"{\"code\":null}", false, false},
        {"{\"code\":\"\"}", false, false},
        {"{\"state\":1}", false, true},
        {"{\"state\":\"1\"}", false, true},
        {"{\"state\":2}", false, false},
        {"[1]", false, false},
    };
    for (const EnvelopeCase& c : envelopes) {
        JsonDoc envelope(c.json);
        EXPECT_EQ(CWebRequestUtil::IsCodeSuccess(envelope.json), c.code) << c.json;
        EXPECT_EQ(CWebRequestUtil::IsStateSuccess(envelope.json), c.state) << c.json;
    }
}

class ResponseHandlerTest : public resttest::RestFixture {
protected:
    void SetUp() override {
        RestFixture::SetUp();
        m_util = SControlCenter::GetInstance()->GetWebResponseDispatcher();
        m_data = SControlCenter::GetInstance()->GetDataCenter();
        m_model = CExcitationDataManager::GetInstance();
    }
    void Call(Handler handler, const char* text, int userValue = 0, int status = 3) {
        (m_util->*handler)(status, "host", "/path", text, userValue);
    }

    CWebRequestUtil* m_util = nullptr;
    CDataCenter* m_data = nullptr;
    CExcitationDataManager* m_model = nullptr;
};

struct RewardCase {
    const char* name;
    Handler handler;
    const char* text;
    int userValue;
    int status;
    Lines notices;
    std::function<void(CExcitationDataManager*)> check;
};

TEST_F(ResponseHandlerTest, RewardsAnswersFillTheModelAndNotify) {
    const char* giftById7Without =
        "{\"code\":0,\"data\":{\"id\":7,\"name\":\"n\",\"price\":1,\"status\":1,\"picUrl\":\"p\"}}";
    const RewardCase cases[] = {
        {"gift list",
         &CWebRequestUtil::OnFindAllGiftByUser,
         "{\"code\":\"0\",\"data\":{\"useNum\":2,\"maxNum\":\"5\",\"giftList\":[{\"id\":\"12ab\",\"name\":"
         "\"红\","
         "\"price\":2.5,\"status\":1,\"picUrl\":\"p\",\"gifUrl\":\"g\"},{\"id\":3},{\"id\":12,\"name\":"
         "\"again\"}]}}",
         0,
         3,
         {"gift-list"},
         [](CExcitationDataManager* m) {
             EXPECT_EQ(m->GetGiftList(), (std::vector<int>{12, 3, 12}));
             EXPECT_EQ(m->GetGiftUseNum(), 2);
             EXPECT_EQ(m->GetGiftMaxNum(), 5);
             UsPropInfo twelve = m->GetGiftItem(12, false)->GetInfo();
             EXPECT_EQ(twelve.name, L"again");
             EXPECT_EQ(twelve.price, 0.0);
             EXPECT_EQ(m->GetGiftItem(3, false)->GetInfo().price, 0.0);
         }},
        {"gift list without the list",
         &CWebRequestUtil::OnFindAllGiftByUser,
         "{\"code\":0,\"data\":{\"useNum\":9}}",
         0,
         3,
         {},
         [](CExcitationDataManager* m) { EXPECT_EQ(m->GetGiftUseNum(), 0); }},
        {"gift list without a code",
         &CWebRequestUtil::OnFindAllGiftByUser,
         "{\"data\":{\"giftList\":[{\"id\":1}]}}",
         0,
         3,
         {},
         [](CExcitationDataManager* m) { EXPECT_EQ(m->GetGiftItem(1, false), nullptr); }},
        {"gift list with a word for a code",
         &CWebRequestUtil::OnFindAllGiftByUser,
         "{\"code\":\"ok\",\"data\":{\"giftList\":[{\"id\":1}]}}",
         0,
         3,
         {},
         nullptr},
        {"gift list with code 1",
         &CWebRequestUtil::OnFindAllGiftByUser,
         "{\"code\":1,\"data\":{\"giftList\":[{\"id\":1}]}}",
         0,
         3,
         {},
         nullptr},
        {"gift list that failed",
         &CWebRequestUtil::OnFindAllGiftByUser,
         "{\"code\":0,\"data\":{\"giftList\":[{\"id\":1}]}}",
         0,
         4,
         {},
         nullptr},
        {"ornament list",
         &CWebRequestUtil::OnFindAllSkin,
         "{\"code\":0,\"data\":{\"allSkin\":[{\"id\":1},{\"id\":2}],\"userSkin\":[{\"id\":2,"
         "\"skinUseStatus\":\"2\"},"
         "{\"id\":9,\"skinUseStatus\":1}]}}",
         0,
         3,
         {"ornament-list"},
         [](CExcitationDataManager* m) {
             EXPECT_EQ(m->GetOrnamentList(), (std::vector<int>{1, 2}));
             EXPECT_TRUE(m->GetOrnamentItem(2, false)->IsGot());
             EXPECT_TRUE(m->GetOrnamentItem(2, false)->IsUsing());
             EXPECT_TRUE(m->GetOrnamentItem(9, false)->IsGot());
             EXPECT_FALSE(m->GetOrnamentItem(9, false)->IsUsing());
             EXPECT_FALSE(m->GetOrnamentItem(1, false)->IsGot());
         }},
        {"ornament list without allSkin",
         &CWebRequestUtil::OnFindAllSkin,
         "{\"code\":0,\"data\":{\"userSkin\":[{\"id\":2}]}}",
         0,
         3,
         {},
         [](CExcitationDataManager* m) { EXPECT_EQ(m->GetOrnamentItem(2, false), nullptr); }},
        {"blocks balance",
         &CWebRequestUtil::OnExcitingMyScore,
         "{\"code\":0,\"data\":{\"remainCount\":12.5}}",
         0,
         3,
         {"remain"},
         [](CExcitationDataManager* m) { EXPECT_EQ(m->GetRemainCount(), 12.5); }},
        {"current items, ornament incomplete",
         &CWebRequestUtil::OnSkinDataClientInit,
         "{\"code\":0,\"data\":{\"usingSkin\":{\"skinName\":\"s\",\"skinId\":4},\"usingMedal\":{"
         "\"medalName\":\"m\","
         "\"medalId\":\"6\",\"littlePic\":\"lp\"}}}",
         0,
         3,
         {"current-ornament", "current-medal"},
         [](CExcitationDataManager* m) {
             std::shared_ptr<CExcitationUserData> own = m->GetUserData(0);
             EXPECT_EQ(own->GetCurrentOrnamentId(), -1);
             EXPECT_EQ(own->GetCurrentOrnament()->GetId(), -1);
             EXPECT_EQ(own->GetCurrentOrnament()->GetInfo().name, L"");
             EXPECT_EQ(own->GetCurrentMedalId(), 6);
             EXPECT_EQ(own->GetCurrentMedal()->GetInfo().picUrl, "lp");
             EXPECT_EQ(m->GetMedalItem(6, false), nullptr);
         }},
        {"gift by id without gifUrl",
         &CWebRequestUtil::OnGiftById,
         giftById7Without,
         7,
         3,
         {"gift-info 7 0"},
         [](CExcitationDataManager* m) { EXPECT_EQ(m->GetGiftItem(7, false), nullptr); }},
        {"gift by id, not json", &CWebRequestUtil::OnGiftById, "{", 7, 3, {"gift-info 7 0"}, nullptr},
        {"gift by id, no text", &CWebRequestUtil::OnGiftById, nullptr, 7, 3, {"gift-info 7 0"}, nullptr},
        {"ornament by id",
         &CWebRequestUtil::OnSkinById,
         "{\"code\":0,\"data\":{\"id\":8,\"name\":\"o\",\"price\":3,\"status\":2,\"picUrl\":\"p\",\"gifUrl\":"
         "\"g\"}}",
         8,
         3,
         {"ornament-info 8 1"},
         [](CExcitationDataManager* m) { EXPECT_EQ(m->GetOrnamentItem(8, false)->GetInfo().gifUrl, "g"); }},
        {"medal by id",
         &CWebRequestUtil::OnMedalById,
         "{\"code\":0,\"data\":{\"id\":21,\"name\":\"m\",\"littlePic\":\"lp\",\"gifUrl\":\"g\"}}",
         21,
         3,
         {"medal-info 21 1"},
         nullptr},
        {"awarded medal without useStatus",
         &CWebRequestUtil::OnAccountMedalInfoById,
         "{\"code\":0,\"data\":{\"medalId\":31,\"medalName\":\"m\",\"littlePic\":\"lp\",\"gifUrl\":\"g\"}}",
         0,
         3,
         {},
         [](CExcitationDataManager* m) { EXPECT_EQ(m->GetMedalItem(31, false), nullptr); }},
        {"awarded medal",
         &CWebRequestUtil::OnAccountMedalInfoById,
         "{\"code\":0,\"data\":{\"medalId\":31,\"medalName\":\"m\",\"littlePic\":\"lp\",\"gifUrl\":\"g\","
         "\"useStatus\":2}}",
         0,
         3,
         {"new-medal 31"},
         [](CExcitationDataManager* m) { EXPECT_EQ(m->GetMedalItem(31, false)->GetInfo().status, 2); }},
        {"gift bought and given",
         &CWebRequestUtil::OnGiftBuyAndGive,
         "{\"code\":0,\"data\":{\"gift\":{\"id\":4,\"price\":1.5},\"useNum\":3,\"maxNum\":4}}",
         4,
         3,
         {"buy-gift 4 1"},
         [](CExcitationDataManager* m) { EXPECT_EQ(m->GetGiftUseNum(), 3); }},
        {"gift not bought",
         &CWebRequestUtil::OnGiftBuyAndGive,
         "{\"code\":3}",
         4,
         3,
         {"buy-gift 4 0"},
         nullptr},
        {"ornament bought",
         &CWebRequestUtil::OnSkinBuyAndUse,
         "{\"code\":0,\"data\":{\"id\":6}}",
         6,
         3,
         {"buy-ornament 6 1"},
         [](CExcitationDataManager* m) { EXPECT_FALSE(m->GetOrnamentItem(6, false)->IsGot()); }},
        {"ornament put on",
         &CWebRequestUtil::OnSkinUse,
         "{\"code\":0,\"data\":\"6\"}",
         6,
         3,
         {"use-ornament 6 1"},
         nullptr},
        {"another ornament put on",
         &CWebRequestUtil::OnSkinUse,
         "{\"code\":0,\"data\":5}",
         6,
         3,
         {"use-ornament 6 0"},
         nullptr},
        {"score report",
         &CWebRequestUtil::OnExcitingScoreReportUpload,
         "{\"code\":0,\"data\":{\"addScore\":2.5,\"addScoreDesc\":\"好\"}}",
         0,
         3,
         {"score 2.500000 好"},
         nullptr},
        {"score report without a description",
         &CWebRequestUtil::OnExcitingScoreReportUpload,
         "{\"code\":0,\"data\":{\"addScore\":2.5}}",
         0,
         3,
         {},
         nullptr},
        {"lesson medal",
         &CWebRequestUtil::OnAccountMedalSendForLesson,
         "{\"code\":0,\"data\":{\"accountMedalId\":\"41\"}}",
         0,
         3,
         {"lesson-medal 41"},
         nullptr},
        {"lesson medal without an id",
         &CWebRequestUtil::OnAccountMedalSendForLesson,
         "{\"code\":0,\"data\":{}}",
         0,
         3,
         {},
         nullptr},
        {"gift medal",
         &CWebRequestUtil::OnAccountMedalSendForGift,
         "{\"code\":0,\"data\":{\"accountMedalId\":42}}",
         0,
         3,
         {"gift-medal 42"},
         nullptr},
        {"open",
         &CWebRequestUtil::OnStudentConf,
         "{\"code\":0,\"data\":{\"isOpenExcited\":\"1\"}}",
         0,
         3,
         {"open-status"},
         [](CExcitationDataManager* m) { EXPECT_EQ(m->GetOpenFlags(), 15); }},
        {"closed",
         &CWebRequestUtil::OnStudentConf,
         "{\"code\":0,\"data\":{\"isOpenExcited\":2}}",
         0,
         3,
         {"open-status"},
         [](CExcitationDataManager* m) { EXPECT_EQ(m->GetOpenFlags(), 0); }},
        {"no switch", &CWebRequestUtil::OnStudentConf, "{\"code\":0,\"data\":{}}", 0, 3, {}, nullptr},
    };
    for (const RewardCase& c : cases) {
        // A fresh model for each case.
        CExcitationDataManager::DestroyForTesting();
        m_model = CExcitationDataManager::Create();
        m_model->RegisterItemsDataObserver(m_observer);
        m_observer->Clear();
        Call(c.handler, c.text, c.userValue, c.status);
        EXPECT_EQ(m_observer->Lines(), c.notices) << c.name;
        if (c.check) {
            SCOPED_TRACE(c.name);
            c.check(m_model);
        }
    }
}

TEST_F(ResponseHandlerTest, TheTokenRefreshStoresCredentialsOrTellsTheLiveWindow) {
    struct Case {
        const char* name;
        const char* text;
        int status;
        const char* line;
        const wchar_t* token;  // after the answer
    } cases[] = {
        {"code 0 without data", "{\"code\":0}", 3, "1032 0", L""},
        {"credentials", "{\"code\":\"0\",\"data\":{\"token\":\"t1\",\"secret\":\"s1\"}}", 3, "1032 0", L"t1"},
        {"code 401", "{\"code\":401,\"message\":\"登录过期\"}", 3, "1032 401 登录过期", L"t1"},
        {"no answer", nullptr, 4, "1032 -1 网络超时", L"t1"},
        {"not json", "<html>", 3, "1032 -1 网络超时", L"t1"},
        {"no code", "{\"data\":{\"token\":\"t2\"}}", 3, "1032 -1 网络超时", L"t1"},
        {"a word for a code", "{\"code\":\"fine\",\"data\":{\"token\":\"t2\"}}", 3, "1032 -1 网络超时",
         L"t1"},
        {"a forged header line", "{\"code\":0,\"data\":{\"token\":\"t2\\r\\nX-Evil: 1\",\"secret\":\"s\"}}",
         3, "1032 -1 网络超时", L"t1"},
        {"a header separator", "{\"code\":0,\"data\":{\"token\":\"t2\",\"secret\":\"s||os:2\"}}", 3,
         "1032 -1 网络超时", L"t1"},
    };
    int count = 0;
    std::map<std::string, int> seen;
    for (const Case& c : cases) {
        Call(&CWebRequestUtil::OnUserEncry, c.text, 0, c.status);
        ASSERT_TRUE(m_window->WaitFor(c.line, ++seen[c.line])) << c.name;
        EXPECT_EQ(m_window->Lines().size(), static_cast<size_t>(++count)) << c.name;
        EXPECT_EQ(std::wstring(m_data->GetExtraValue()), c.token) << c.name;
    }
    EXPECT_STREQ(m_data->GetSecret(), L"s1");
}

TEST_F(ResponseHandlerTest, ClassMembersFillTheUserList) {
    CAgoraUser* known = new CAgoraUser(9, L"known", 0);
    m_data->AddUser(known);
    known->Release();
    Call(&CWebRequestUtil::OnGetClassMembers,
         "{\"state\":1,\"data\":{\"uid\":\"4294967295\",\"teacher\":{\"uid\":3000000000,\"name\":\"老师\"},"
         "\"students\":[{\"uid\":7},{\"uid\":8,\"name\":\"b\"},{\"uid\":9,\"name\":\"renamed\"}]}}",
         55);
    ASSERT_TRUE(m_window->WaitFor("1031 55"));
    EXPECT_EQ(static_cast<uint32_t>(m_data->GetUid()), 4294967295u);
    EXPECT_EQ(static_cast<uint32_t>(m_data->GetTeacherUid()), 3000000000u);
    CAgoraUser* teacher = m_data->FindUser(static_cast<int>(3000000000u));
    ASSERT_NE(teacher, nullptr);
    EXPECT_STREQ(teacher->GetName(), L"老师");
    EXPECT_EQ(teacher->GetRole(), 1);
    EXPECT_EQ(m_data->FindUser(7), nullptr);
    ASSERT_NE(m_data->FindUser(8), nullptr);
    EXPECT_EQ(m_data->FindUser(8)->GetOrder(), 2);
    EXPECT_STREQ(m_data->FindUser(9)->GetName(), L"known");
    EXPECT_EQ(m_data->FindUser(9)->GetOrder(), 3);
    size_t users = m_data->GetUserList().size();

    struct Case {
        const char* name;
        const char* text;
        int status;
        bool posted;
    } cases[] = {
        {"no teacher: no phantom", "{\"state\":1,\"data\":{\"students\":[]}}", 3, true},
        {"teacher uid 0", "{\"state\":1,\"data\":{\"teacher\":{\"uid\":0,\"name\":\"x\"}}}", 3, true},
        {"no students", "{\"state\":1,\"data\":{\"teacher\":{\"uid\":3000000000}}}", 3, true},
        {"students not a list", "{\"state\":1,\"data\":{\"students\":{\"uid\":5,\"name\":\"x\"}}}", 3, true},
        {"state 0", "{\"state\":0,\"data\":{\"students\":[{\"uid\":5,\"name\":\"x\"}]}}", 3, true},
        {"not json", "nope", 3, false},
        {"failed", "{\"state\":1}", 4, false},
    };
    int uid = 100;
    for (const Case& c : cases) {
        Call(&CWebRequestUtil::OnGetClassMembers, c.text, ++uid, c.status);
    }
    // Posted in order: the last posted one shows that every earlier one came.
    ASSERT_TRUE(m_window->WaitFor("1031 105"));
    Call(&CWebRequestUtil::OnGetClassMembers, "{\"state\":0}", 999);
    ASSERT_TRUE(m_window->WaitFor("1031 999"));
    Lines lines = m_window->Lines();
    uid = 100;
    for (const Case& c : cases) {
        bool found = std::find(lines.begin(), lines.end(), "1031 " + std::to_string(++uid)) != lines.end();
        EXPECT_EQ(found, c.posted) << c.name;
    }
    EXPECT_EQ(m_data->GetUserList().size(), users);
    EXPECT_EQ(m_data->FindUser(0), nullptr);
    EXPECT_EQ(static_cast<uint32_t>(m_data->GetTeacherUid()), 3000000000u);
}

TEST_F(ResponseHandlerTest, IncentiveItemsGoToTheCatalogueAndStartTheWorker) {
    CExcitationAnimationList* catalogue = CExcitationAnimationList::GetInstance();
    std::filesystem::path folder(catalogue->InitFolder());
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "cached-rest-test.png") << "x";
    size_t before = catalogue->GetCount();
    Call(
        &CWebRequestUtil::OnGetIncentiveItemList,
        "{\"state\":1,\"data\":{\"animations\":["
        "{\"id\":1,\"type\":1,\"thumbnails\":[{\"imageName\":\"a.png\",\"url\":\"u1\"},{\"imageName\":"
        "\"cached-rest-test.png\",\"url\":\"u2\"},{\"imageName\":\"c.png\"}],\"animation\":[{"
        "\"animationnNameApng\":"
        "\"a.apng\",\"urlApng\":\"ua\"}]},"
        "{\"id\":2,\"type\":2,\"thumbnails\":[{\"imageName\":\"b.png\",\"url\":\"u\"}],\"animation\":[{"
        "\"animationnNameApng\":\"b.apng\",\"urlApng\":\"ub\"}]},"
        "{\"id\":3,\"type\":1,\"thumbnails\":[{\"imageName\":\"../evil.png\",\"url\":\"u\"}],\"animation\":[{"
        "\"animationnNameApng\":\"c.apng\",\"urlApng\":\"uc\"}]},"
        "{\"id\":4,\"type\":1,\"thumbnails\":[{\"imageName\":\"d.png\",\"url\":\"u\"}],\"animation\":[{"
        "\"animationnNameApng\":\"C:x.apng\",\"urlApng\":\"ud\"}]},"
        "{\"id\":5,\"type\":1,\"thumbnails\":[{\"imageName\":\"e.png\",\"url\":\"u\"}]},"
        "{\"type\":1}]}}");
    ASSERT_TRUE(m_window->WaitFor("1094"));
    std::filesystem::remove(folder / "cached-rest-test.png");
    ASSERT_EQ(catalogue->GetCount(), before + 1);
    UsIncentiveItem item = catalogue->GetAt(before);
    EXPECT_EQ(item.id, 1);
    EXPECT_EQ(item.type, 1);
    EXPECT_EQ(item.imageName, L"cached-rest-test.png");
    EXPECT_EQ(item.imageUrl, L"u2");
    EXPECT_EQ(item.animationUrl, L"ua");
    EXPECT_EQ(item.imagePresent, 1);
    EXPECT_EQ(item.animationPresent, 0);

    // No list still starts the worker; a failed state does not.
    Call(&CWebRequestUtil::OnGetIncentiveItemList, "{\"state\":1,\"data\":{}}");
    Call(&CWebRequestUtil::OnGetIncentiveItemList, "{\"state\":0,\"data\":{\"animations\":[]}}");
    Call(&CWebRequestUtil::OnGetIncentiveItemList, "{\"state\":1,\"data\":{\"animations\":[]}}");
    ASSERT_TRUE(m_window->WaitFor("1094", 3));
    EXPECT_EQ(m_window->Lines().size(), 3u);
    EXPECT_EQ(catalogue->GetCount(), before + 1);
}

TEST_F(ResponseHandlerTest, ClassSettingsArmTheTimersAndStoreTheShareSize) {
    CLoginLogic* login = SControlCenter::GetInstance()->GetLoginLogic();
    struct Case {
        const char* name;
        Handler handler;
        const char* text;
        int64_t bell;       // after the answer
        int64_t encourage;  // after the answer
    } cases[] = {
        {"bell before the channel", &CWebRequestUtil::OnTeacherOwnerClassConf,
         "{\"code\":0,\"timestamp\":1000,\"data\":{\"lessonStartTime\":1000,\"bell\":10}}", -1, -1},
        {"joined", nullptr, nullptr, -1, -1},
        {"bell in ten minutes", &CWebRequestUtil::OnTeacherOwnerClassConf,
         "{\"code\":0,\"timestamp\":1000,\"data\":{\"lessonStartTime\":\"1000\",\"bell\":10}}", 600000, -1},
        {"bell in the past", &CWebRequestUtil::OnTeacherOwnerClassConf,
         "{\"code\":0,\"timestamp\":99999999,\"data\":{\"lessonStartTime\":1,\"bell\":1}}", 0, -1},
        {"bell 0 leaves it", &CWebRequestUtil::OnTeacherOwnerClassConf,
         "{\"code\":0,\"timestamp\":1000,\"data\":{\"lessonStartTime\":1000,\"bell\":0}}", 0, -1},
        {"huge values saturate", &CWebRequestUtil::OnTeacherOwnerClassConf,
         "{\"code\":0,\"timestamp\":1,\"data\":{\"lessonStartTime\":9e30,\"bell\":\"99999999999999999999\"}}",
         std::numeric_limits<int64_t>::max(), -1},
        {"no timestamp", &CWebRequestUtil::OnTeacherOwnerClassConf,
         "{\"code\":0,\"data\":{\"lessonStartTime\":1000,\"bell\":10}}", std::numeric_limits<int64_t>::max(),
         -1},
        {"score report while rewards are closed", &CWebRequestUtil::OnStudentOwnerClassConf,
         "{\"code\":0,\"timestamp\":1000,\"data\":{\"lessonStartTime\":1000,\"encourageTime\":1}}",
         std::numeric_limits<int64_t>::max(), -1},
        {"open", nullptr, nullptr, std::numeric_limits<int64_t>::max(), -1},
        {"score report", &CWebRequestUtil::OnStudentOwnerClassConf,
         "{\"code\":0,\"timestamp\":1000,\"data\":{\"lessonStartTime\":1000,\"encourageTime\":\"2\"}}",
         std::numeric_limits<int64_t>::max(), 120000},
        {"score report code 1", &CWebRequestUtil::OnStudentOwnerClassConf,
         "{\"code\":1,\"timestamp\":1000,\"data\":{\"lessonStartTime\":1000,\"encourageTime\":5}}",
         std::numeric_limits<int64_t>::max(), 120000},
    };
    for (const Case& c : cases) {
        if (std::string(c.name) == "joined") {
            login->OnChannelJoined(true, 1);
        } else if (std::string(c.name) == "open") {
            m_model->SetOpenFlags(15);
        } else {
            Call(c.handler, c.text);
        }
        EXPECT_EQ(login->GetBellDelay(), c.bell) << c.name;
        EXPECT_EQ(login->GetEncourageDelay(), c.encourage) << c.name;
    }

    struct SizeCase {
        const char* text;
        int width;
        int height;
    } sizes[] = {
        {"{\"code\":0,\"data\":{\"maxScreenShareEncodingWidth\":1920,\"maxScreenShareEncodingHeight\":0}}",
         1280, 720},
        {"{\"code\":0,\"data\":{\"maxScreenShareEncodingWidth\":1920}}", 1280, 720},
        {"{\"code\":0,\"data\":{\"maxScreenShareEncodingWidth\":\"1920\",\"maxScreenShareEncodingHeight\":"
         "\"1080\"}}",
         1920, 1080},
        {"{\"code\":0,\"data\":{\"maxScreenShareEncodingWidth\":-1,\"maxScreenShareEncodingHeight\":5}}",
         1920, 1080},
    };
    for (const SizeCase& c : sizes) {
        Call(&CWebRequestUtil::OnStudentOwnerClassConf, c.text);
        EXPECT_EQ(m_data->GetMaxScreenShareWidth(), c.width) << c.text;
        EXPECT_EQ(m_data->GetMaxScreenShareHeight(), c.height) << c.text;
    }
}

TEST_F(ResponseHandlerTest, EachFamilyEndToEndThroughThePool) {
    CWebRequest* web = SControlCenter::GetInstance()->GetWebRequest();
    m_service->Script("/api/user/encry",
                      {{200,
                        std::string("{\"code\":0,\"data\":{\"token\":\"") + resttest::kToken +
                            "\",\"secret\":\"" + resttest::kSecret + "\"}}",
                        false}});
    m_service->Script(
        "/client/getOssConfig",
        {{200, std::string("{\"state\":1,\"data\":{\"ossConfig\":\"") + resttest::kOssText + "\"}}", false}});
    m_service->Script(
        "/AG/getClassMembers",
        {{200, "{\"state\":1,\"data\":{\"students\":[{\"uid\":4000000000,\"name\":\"s\"}]}}", false}});
    m_service->Script("/services/api/student/skin/use", {{200, "{\"code\":0,\"data\":33}", false}});
    m_data->SetUserKey(L"key-1");
    m_data->SetLogFilePrefix(L"pre");

    web->Request_UserEncry(L"rt", L"sig");
    ASSERT_TRUE(m_window->WaitFor("1032 0"));
    EXPECT_EQ(UnicodeToUtf8(m_data->GetExtraValue()), resttest::kToken);
    EXPECT_EQ(UnicodeToUtf8(m_data->GetSecret()), resttest::kSecret);

    web->Request_GetOssConfig(L"l", L"u", 1, m_data);
    web->Request_GetClassMembers(L"c", L"s", 7, 1, m_data);
    web->Request_SkinUse(L"key-1", 33, 1, m_data);
    ASSERT_TRUE(WaitHandled(4));
    EXPECT_TRUE(m_window->WaitFor("1031 7"));
    EXPECT_NE(m_data->FindUser(static_cast<int>(4000000000u)), nullptr);
    EXPECT_EQ(UnicodeToUtf8(CLogUpLoadLauncher::GetInstance()->GetLogParam()), resttest::kOssText);
    EXPECT_EQ(CLogUpLoadLauncher::GetInstance()->GetUserKey(), L"key-1");
    EXPECT_EQ(CLogUpLoadLauncher::GetInstance()->GetLogPrefix(), L"pre");
    EXPECT_EQ(m_observer->Lines(), Lines{"use-ornament 33 1"});
    // The later requests carried the refreshed credentials.
    std::vector<resttest::SeenRequest> seen = m_service->Requests();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[3].Header("token"), resttest::kToken);
}

// Runs around the whole suite: no log line of any test may hold the test's
// credentials or storage text.
class NoSecretInLogs : public ::testing::Environment {
public:
    void SetUp() override { m_sink.reset(new Loglane::CCaptureSink()); }
    void TearDown() override {
        for (const std::string& line : m_sink->Lines()) {
            for (const char* marker : {"Zq81", "Wm27", "Pk93"}) {
                EXPECT_EQ(line.find(marker), std::string::npos) << line;
            }
        }
        m_sink.reset();
    }

private:
    std::unique_ptr<Loglane::CCaptureSink> m_sink;
};

const ::testing::Environment* const g_noSecretInLogs =
    ::testing::AddGlobalTestEnvironment(new NoSecretInLogs());

}  // namespace
