// The pieces at the channels' edges: code-page conversions, uids, room ids,
// the factories, the SDK callback object's codes and the handled-id record.
#include <gtest/gtest.h>

#include "CAgoraSignalInstance.h"
#include "CAgoraSignalMsgFactory.h"
#include "CMsgHandled.h"
#include "CNimGroupMsgFactory.h"
#include "CNimSignalMsg.h"
#include "CNimSignalMsgFactory.h"
#include "CSingleCallBack.h"
#include "SignalDefine.h"
#include "SignalTestSupport.h"
#include "SignalText.h"

namespace {

// Records events as lines and frees their records, as the window would.
class CEventLines : public ISignalMsgCallBack {
public:
    void OnCallBack(uint32_t message, WPARAM wParam, LPARAM lParam) override {
        std::string line = std::to_string(message) + " " + std::to_string(lParam);
        switch (message) {
            case WM_SIGNAL_LOGOUT: {
                auto* r = reinterpret_cast<KESTRIN::SignalLogout*>(wParam);
                line += " " + std::to_string(r->scode) + " " + std::to_string(r->ecode);
                break;
            }
            case WM_SIGNAL_LOGIN_FAILED: {
                auto* r = reinterpret_cast<KESTRIN::SignalLoginFailed*>(wParam);
                line += " " + std::to_string(r->scode) + " " + std::to_string(r->ecode);
                break;
            }
            case WM_SIGNAL_CHANNEL_JOIN_FAILED: {
                auto* r = reinterpret_cast<KESTRIN::SignalChannelJoinFailed*>(wParam);
                line += " " + std::to_string(r->scode) + " " + r->channelId;
                break;
            }
            case WM_SIGNAL_CHANNEL_RECEIVE: {
                auto* r = reinterpret_cast<KESTRIN::SignalMessageChannelReceive*>(wParam);
                line += " " + std::to_string(r->uid) + " " + r->msg;
                break;
            }
            default:
                break;
        }
        FreeSignalRecord(message, wParam);
        lines.Add(line);
    }
    CLines lines;
};

}  // namespace

TEST(SignalTextTest, CodePage936AndUtf8ConvertBothWays) {
    const std::string gbk = "\xC4\xE3\xBA\xC3-1";
    const std::string utf8 = "\xE4\xBD\xA0\xE5\xA5\xBD-1";
    EXPECT_EQ(GbkToUtf8(gbk), utf8);
    EXPECT_EQ(Utf8ToGbk(utf8), gbk);
    EXPECT_EQ(GbkToUtf8(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(Utf8ToGbk(""), "");
    EXPECT_EQ(SignalIntToText(-42), "-42");
    EXPECT_EQ(SignalFloatToText(1.5), "1.500000");
    EXPECT_EQ(SignalTextToInt("17abc"), 17);
    EXPECT_DOUBLE_EQ(SignalTextToFloat("2.25"), 2.25);
}

TEST(SignalTextTest, SenderAccountsAreUnsigned32BitDecimalsOnly) {
    struct {
        const char* account;
        bool ok;
        uint32_t uid;
    } cases[] = {
        {"1001", true, 1001},
        {"3000000000", true, 3000000000u},
        {"4294967295", true, 4294967295u},
        {"4294967296", false, 0},
        {"-1", false, 0},
        {"12ab", false, 0},
        {"", false, 0},
        {"00000000001", false, 0},
    };
    for (const auto& c : cases) {
        uint32_t uid = 0;
        EXPECT_EQ(ParseSignalUid(c.account, uid), c.ok) << c.account;
        if (c.ok) {
            EXPECT_EQ(uid, c.uid) << c.account;
        }
    }
}

TEST(SignalTextTest, ChatRoomIdsAreTheLeadingSignedDigits) {
    struct {
        const char* channel;
        int64_t room;
    } cases[] = {{"12345", 12345}, {"abc", 0}, {"  -7x", -7}, {"+42", 42}, {"9223372036854775808", INT64_MAX},
                 {"", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(CNimSignalMsg::RoomId(c.channel), c.room) << c.channel;
    }
}

TEST(SignalFactoryTest, AChannelPerEntryWithTheUidAsAccount) {
    CLines log;
    CScriptedFactory factory(0, &log);
    std::shared_ptr<ISignalMsg> out;
    SignalInfo empty;
    EXPECT_EQ(factory.Create(7, empty, out), 1);
    EXPECT_FALSE(out);

    SignalInfo entry{0, L"app", "tok", "room-1"};
    ASSERT_EQ(factory.Create(4294967295u, entry, out), 0);
    ASSERT_TRUE(out);
    EXPECT_EQ(factory.Product()->Account(), "4294967295");

    EXPECT_EQ(CAgoraSignalMsgFactory().GetType(), 0);
    EXPECT_EQ(CAgoraSignalMsgFactory().GetName(), "Agora Signal");
    EXPECT_EQ(CNimGroupMsgFactory().GetType(), 1);
    EXPECT_EQ(CNimGroupMsgFactory().GetName(), "Nim Group Signal");
    EXPECT_EQ(CNimSignalMsgFactory().GetType(), 2);
    EXPECT_EQ(CNimSignalMsgFactory().GetName(), "Nim Signal");
}

TEST(SingleCallBackTest, SdkCodesBecomeFailureKinds) {
    CEventLines events;
    CSingleCallBack callback(0);
    callback.SetCallBack(&events);
    callback.onLogout(102);
    callback.onLogout(103);
    callback.onLogout(101);
    callback.onLoginFailed(201);
    callback.onLoginFailed(204);
    callback.onLoginFailed(209);
    callback.onLoginFailed(205);
    callback.onChannelJoinFailed("c", 1, 204);
    callback.onChannelJoinFailed("c", 1, 209);
    callback.onMessageChannelReceive("c", 1, "3000000000", 10, 0, "hi", 2);
    // A sender that is no uid is dropped; so is one above 32 bits.
    callback.onMessageChannelReceive("c", 1, "teacher", 7, 0, "x", 1);
    callback.onMessageChannelReceive("c", 1, "4294967296", 10, 0, "x", 1);
    std::vector<std::string> expected = {
        "1029 0 5 102", "1029 0 6 103", "1029 0 7 101", "1030 0 1 201", "1030 0 2 204",
        "1030 0 3 209", "1030 0 4 205", "1035 0 2 c",   "1035 0 4 c",   "1056 0 3000000000 hi",
    };
    EXPECT_EQ(events.lines.Lines(), expected);

    // Without a callback the records are freed (the leak checker tells).
    callback.SetCallBack(nullptr);
    callback.onLoginSuccess(1, 1);
    callback.onError("e", 1, 1, "d", 1);
    EXPECT_EQ(events.lines.Lines().size(), expected.size());
}

TEST(SignalInstanceTest, OneWrapperWhateverTheLaterAppId) {
    CAgoraSignalInstance* first = CAgoraSignalInstance::GetInstance("");
    EXPECT_EQ(first->GetAppId(), "");
    EXPECT_EQ(CAgoraSignalInstance::GetInstance("real-app"), first);
    EXPECT_EQ(first->GetSdkVersion(), "SDKVERSION: 10000");
    CAgoraSignalInstance::DestroyInstance();
}

TEST(MsgHandledTest, ExpiresAtRegistrationPlusLifetime) {
    CMsgHandled handled("id", 1000, 600000);
    EXPECT_FALSE(handled.IsExpired(600999));
    EXPECT_TRUE(handled.IsExpired(601000));
    // Clock milliseconds beyond 32 bits do not wrap.
    CMsgHandled late("id", 0x100000000ull, 600000);
    EXPECT_FALSE(late.IsExpired(0x100000000ull + 599999));
}
