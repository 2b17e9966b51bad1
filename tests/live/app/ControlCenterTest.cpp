#include "SControlCenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "CDeviceLogic.h"
#include "CLoginLogic.h"
#include "CPluginManager.h"
#include "CTempFolder.h"
#include "CUILogic.h"
#include "CWebRequest.h"
#include "CCaptureSink.h"
#include "Loglane.h"

namespace {

class SControlCenterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The application paths made on first use go to a folder of our own.
        static kestest::CTempFolder folder("kes-control");
        static std::string root = folder.Path().string();
        setenv("HOME", root.c_str(), 1);
        setenv("TMPDIR", root.c_str(), 1);
        setenv("KES_REGISTRY_FILE", (root + "/registry.json").c_str(), 1);
    }
    void TearDown() override { SControlCenter::Destroy(); }
};

TEST_F(SControlCenterTest, IdentitySelectsTheRoleLogic) {
    struct Case {
        const wchar_t* identity;
        int parsed;
        int role;  // -1: no role logic
    } cases[] = {
        {L"0", 0, 0},  {L"1", 1, 1},    {L"2", 2, 2},
        {L"+2", 2, 2}, {L"1abc", 1, 1}, {L"abc", 0, 0},
        {L"7", 7, -1}, {L"-1", -1, -1}, {L"99999999999", 2147483647, -1},
    };
    for (const Case& c : cases) {
        std::wstring line = std::wstring(L"startType=mainstartup,identity=") + c.identity + L",";
        SControlCenter* center = SControlCenter::Create(line.c_str());
        ASSERT_EQ(center, SControlCenter::GetInstance());
        EXPECT_EQ(center->GetLoginLogic()->GetIdentity(), c.parsed) << line.size();
        if (c.role < 0) {
            EXPECT_EQ(center->GetUILogic(), nullptr);
        } else {
            ASSERT_NE(center->GetUILogic(), nullptr);
            EXPECT_EQ(center->GetUILogic()->GetRole(), c.role);
        }
        SControlCenter::Destroy();
        EXPECT_EQ(SControlCenter::GetInstance(), nullptr);
    }
    // No identity at all: a student.
    SControlCenter* center = SControlCenter::Create(L"startType=mainstartup,");
    ASSERT_NE(center->GetUILogic(), nullptr);
    EXPECT_EQ(center->GetUILogic()->GetRole(), 0);
}

TEST_F(SControlCenterTest, SessionValuesReachTheDataCenterDecoded) {
    SControlCenter* center = SControlCenter::Create(
        L"appSecret=a%2Cb,fileVersion=1.2,identity=1,lessonID=L7,lessonName=Loops%2C arrays %3D 100%25,"
        L"logFilePrefix=pre,lsStartTime=17,onlineFlag=1,osBit=64,osName=Win10,refreshSecret=rs,"
        L"refreshToken=rt,regMacAddr=mac,startType=mainstartup,userKey=uk,");
    CDataCenter* data = center->GetDataCenter();
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data->GetAppSecret(), L"a,b");
    EXPECT_STREQ(data->GetLessonName(), L"Loops, arrays = 100%");
    EXPECT_STREQ(data->GetFileVersion(), L"1.2");
    EXPECT_STREQ(data->GetLessonID(), L"L7");
    EXPECT_STREQ(data->GetLogFilePrefix(), L"pre");
    EXPECT_STREQ(data->GetLsStartTime(), L"17");
    EXPECT_STREQ(data->GetOsBit(), L"64");
    EXPECT_STREQ(data->GetOsName(), L"Win10");
    EXPECT_STREQ(data->GetRefreshSecret(), L"rs");
    EXPECT_STREQ(data->GetRefreshToken(), L"rt");
    EXPECT_STREQ(data->GetRegMacAddr(), L"mac");
    EXPECT_STREQ(data->GetUserKey(), L"uk");
    EXPECT_TRUE(data->GetOnlineFlag());
    EXPECT_NE(center->GetWebRequest(), nullptr);
    EXPECT_NE(center->GetWebResponseDispatcher(), nullptr);
    EXPECT_NE(center->GetDownloader(), nullptr);
    EXPECT_NE(center->GetUploader(), nullptr);
    EXPECT_NE(center->GetDeviceLogic(), nullptr);
    EXPECT_NE(center->GetPluginManager(), nullptr);
    EXPECT_EQ(center->GetCloseReason(), 0);

    // A second Create hands back the same object and reads nothing.
    EXPECT_EQ(SControlCenter::Create(L"identity=2,lessonID=other,"), center);
    EXPECT_STREQ(data->GetLessonID(), L"L7");
    EXPECT_EQ(center->GetUILogic()->GetRole(), 1);
}

TEST_F(SControlCenterTest, OnlineFlagNeedsANonZeroNumber) {
    struct Case {
        const wchar_t* line;
        bool online;
    } cases[] = {
        {L"mainstartup,", false},   {L"onlineFlag=0,", false}, {L"onlineFlag=yes,", false},
        {L"onlineFlag=2,", true},   {L"onlineFlag=-1,", true}, {L"onlineFlag=,", false},
        {L" onlineFlag=1,", false},  // the blank belongs to the key
    };
    for (const Case& c : cases) {
        SControlCenter* center = SControlCenter::Create(c.line);
        EXPECT_EQ(center->GetDataCenter()->GetOnlineFlag(), c.online) << std::wstring(c.line).size();
        SControlCenter::Destroy();
    }
}

TEST_F(SControlCenterTest, ExitLeavesOnceInOrderAndKeepsTheObjects) {
    SControlCenter* center = SControlCenter::Create(L"identity=0,startType=mainstartup,");
    center->SetExitCode(5);
    Loglane::CCaptureSink sink;
    center->Exit();
    std::vector<std::string> lines = sink.Lines();
    auto indexOf = [&lines](const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(text) != std::string::npos) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    EXPECT_GE(indexOf("CLoginLogic::LeaveBegin"), 0);
    EXPECT_LT(indexOf("CLoginLogic::LeaveBegin"), indexOf("CDeviceLogic::RestorePowerSaving()"));
    EXPECT_LT(indexOf("CDeviceLogic::RestorePowerSaving()"), indexOf("SControlCenter::Exit"));
    EXPECT_TRUE(center->GetLoginLogic()->IsLeaving());
    EXPECT_EQ(center->GetCloseReason(), 5);
    EXPECT_NE(center->GetDataCenter(), nullptr);

    // The live window may close twice (a second Ctrl-C): the session is
    // left only once.
    sink.Clear();
    center->Exit();
    EXPECT_FALSE(sink.Contains("CLoginLogic::LeaveBegin"));
    EXPECT_TRUE(sink.Contains("SControlCenter::Exit"));
}

TEST_F(SControlCenterTest, DestroyReleasesRoomUsers) {
    SControlCenter* center = SControlCenter::Create(L"identity=1,");
    CAgoraUser* kept = new CAgoraUser(9, L"kept", 0);
    center->GetDataCenter()->AddUser(kept);
    CAgoraUser* listed = new CAgoraUser(10, L"listed", 0);
    center->GetDataCenter()->AddUser(listed);
    listed->Release();
    SControlCenter::Destroy();
    // The list's reference is gone; ours is the last one.
    EXPECT_EQ(kept->Release(), 0);
}

}  // namespace
