#include "CDataCenter.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <thread>

namespace {

std::wstring OpenSslLowerMd5(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    std::wstring hex;
    const wchar_t* digits = L"0123456789abcdef";
    for (unsigned int i = 0; i < size; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

CAgoraUser* MakeUser(int uid, int role, int order, int state) {
    CAgoraUser* user = new CAgoraUser(uid, L"user", role);
    user->SetOrder(order);
    user->SetState(state);
    return user;
}

}  // namespace

TEST(CDataCenter, SignatureIsLowerCaseMd5OfTheTwoSecrets) {
    CDataCenter data;
    EXPECT_EQ(std::wstring(data.GetSignature()), OpenSslLowerMd5("&"));
    data.SetAppSecret(L"app-s\u00e9cret");
    data.SetRefreshSecret(L"refresh");
    EXPECT_EQ(std::wstring(data.GetSignature()), OpenSslLowerMd5("app-s\xc3\xa9"
                                                                 "cret&refresh"));
}

TEST(CDataCenter, DefaultsAndScreenShareSize) {
    CDataCenter data;
    EXPECT_EQ(data.GetMaxScreenShareWidth(), 1280);
    EXPECT_EQ(data.GetMaxScreenShareHeight(), 720);
    EXPECT_EQ(std::wstring(data.GetLessonID()), L"");
    EXPECT_FALSE(data.GetOnlineFlag());
    EXPECT_EQ(data.FindUser(42), nullptr);
}

TEST(CDataCenter, SortPlacesTeacherThenPresentThenAbsentByPosition) {
    CDataCenter data;
    struct Row {
        int uid, role, order, state;
    } rows[] = {
        {10, 0, 1, 1},    // absent, position 1: key 99
        {11, 0, 5, 2},    // present, position 5: key 195
        {12, 1, 0, 2},    // teacher: key 1200
        {13, 0, 3, 2},    // present, position 3: key 197
        {14, 0, 150, 2},  // present, position 150: key 50
    };
    for (const Row& r : rows) {
        CAgoraUser* user = MakeUser(r.uid, r.role, r.order, r.state);
        data.AddUser(user);
        user->Release();
    }
    data.SortUsers();
    std::vector<int> uids;
    for (CAgoraUser* user : data.GetUserList()) {
        uids.push_back(user->GetUid());
    }
    EXPECT_EQ(uids, (std::vector<int>{12, 13, 11, 10, 14}));
    EXPECT_EQ(data.FindUser(14)->GetSortKey(), 50);
}

TEST(CDataCenter, SingleUserIsNotComparedAndKeepsItsKey) {
    CDataCenter data;
    CAgoraUser* user = MakeUser(1, 0, 2, 2);
    data.AddUser(user);
    user->Release();
    data.SortUsers();
    EXPECT_EQ(data.FindUser(1)->GetSortKey(), 0);
}

TEST(CDataCenter, UsersAddedAndSortedFromManyThreads) {
    CDataCenter data;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&data, t] {
            for (int i = 0; i < 100; ++i) {
                CAgoraUser* user = MakeUser(t * 1000 + i, 0, i, 1 + (i % 2));
                data.AddUser(user);
                user->Release();
                if (i % 10 == 0) {
                    data.SortUsers();
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(data.GetUserList().size(), 400u);
    EXPECT_NE(data.FindUser(3099), nullptr);
}

TEST(CAgoraUser, MicrophoneMarkerAndReset) {
    CAgoraUser* user = new CAgoraUser(5, L"Ann", 0);
    EXPECT_EQ(user->GetState(), 1);
    EXPECT_EQ(user->GetSortWeight(), 0);
    user->SetMicrophoneOpen(false);
    EXPECT_EQ(user->GetAudioMarker(), -1);
    EXPECT_FALSE(user->IsMicrophoneOpen());
    user->SetShareType(2);
    user->SetEnterHandled(true);
    user->ResetState(2);
    EXPECT_EQ(user->GetAudioMarker(), 0);
    EXPECT_TRUE(user->IsMicrophoneOpen());
    EXPECT_TRUE(user->IsEnterHandled());
    EXPECT_EQ(user->GetShareType(), 2);
    user->ResetState(1);
    EXPECT_FALSE(user->IsEnterHandled());
    user->Release();

    CAgoraUser* teacher = new CAgoraUser(1, L"T", 1);
    EXPECT_EQ(teacher->GetSortWeight(), 1000);
    teacher->Release();
}
