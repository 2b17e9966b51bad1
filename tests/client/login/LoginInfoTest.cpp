#include "CLoginInfo.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <string>
#include <vector>

#include "CTempFolder.h"
#include "KesWideText.h"

namespace {

// The file as the client writes it: AES-128-ECB of the text and 1 to 16 zero
// bytes, through OpenSSL rather than the code under test.
std::string Encrypt(const std::string& text) {
    std::string padded = text + std::string(16 - text.size() % 16, '\0');
    std::string key = CLocalData::GetDataKey();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::vector<unsigned char> out(padded.size() + 32);
    int len1 = 0;
    int len2 = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                       nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out.data(), &len1, reinterpret_cast<const unsigned char*>(padded.data()),
                      static_cast<int>(padded.size()));
    EVP_EncryptFinal_ex(ctx, out.data() + len1, &len2);
    EVP_CIPHER_CTX_free(ctx);
    return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(len1 + len2));
}

CLoginRecord* Record(const wchar_t* account, int uid) {
    CLoginRecord* record = new CLoginRecord();
    record->useraccount = account;
    record->uid = uid;
    return record;
}

class LoginInfoTest : public ::testing::Test {
protected:
    std::wstring File(const std::string& name) {
        return KesWin32::Utf8ToWide((m_folder.Path() / name).string());
    }
    void Write(const std::wstring& path, const std::string& bytes) {
        std::ofstream(KesWin32::WideToUtf8(path), std::ios::binary) << bytes;
    }
    kestest::CTempFolder m_folder{"kes-login"};
};

}  // namespace

TEST_F(LoginInfoTest, SavedRecordReadsBack) {
    std::wstring path = File("login.dat");
    {
        CLoginInfo info;
        EXPECT_FALSE(info.LoadFile(path));  // no file yet: an empty list
        CLoginRecord* record = Record(L"13800000000", 42);
        record->name = L"\u5f20\u4e09";
        record->pwd = L"p\"w";
        record->logintoken = L"tok";
        record->autologin = 1;
        record->savepwd = 1;
        record->loginidentity = 2;
        info.Add(record);
        info.Add(Record(L"", 43));  // not written
        info.SaveFile();
    }
    CLoginInfo info;
    ASSERT_TRUE(info.LoadFile(path));
    ASSERT_EQ(info.GetCount(), 1);
    const CLoginRecord* back = info.GetAt(0);
    EXPECT_EQ(back->useraccount, L"13800000000");
    EXPECT_EQ(back->name, L"\u5f20\u4e09");
    EXPECT_EQ(back->pwd, L"p\"w");
    EXPECT_EQ(back->logintoken, L"tok");
    EXPECT_EQ(back->uid, 42);
    EXPECT_EQ(back->autologin, 1);
    EXPECT_EQ(back->savepwd, 1);
    EXPECT_EQ(back->loginidentity, 2);
    EXPECT_EQ(info.FindByAccount(L"13800000000"), back);
    EXPECT_EQ(info.FindByAccount(L"13800000001"), nullptr);
    EXPECT_EQ(info.GetAt(-1), nullptr);
    EXPECT_EQ(info.GetAt(1), nullptr);
}

TEST_F(LoginInfoTest, AddReplacesTheSameUidAndEvictsTheOldest) {
    CLoginInfo info;
    for (int uid = 1; uid <= 10; ++uid) {
        info.Add(Record((L"a" + std::to_wstring(uid)).c_str(), uid));
    }
    ASSERT_EQ(info.GetCount(), 10);
    // The same uid again: moved to the front, nothing evicted.
    info.Add(Record(L"again", 5));
    EXPECT_EQ(info.GetCount(), 10);
    EXPECT_EQ(info.GetAt(0)->useraccount, L"again");
    EXPECT_EQ(info.FindByAccount(L"a5"), nullptr);
    EXPECT_NE(info.FindByAccount(L"a1"), nullptr);
    // An eleventh uid drops the oldest.
    info.Add(Record(L"new", 11));
    EXPECT_EQ(info.GetCount(), 10);
    EXPECT_EQ(info.FindByAccount(L"a1"), nullptr);
    EXPECT_EQ(info.GetAt(0)->useraccount, L"new");
    info.Clear();
    EXPECT_EQ(info.GetCount(), 0);
}

TEST_F(LoginInfoTest, BadFilesLoadNothingHarmful) {
    std::string many = "{\"userinfo\":[";
    for (int i = 0; i < 10000; ++i) {
        many += (i > 0 ? ",{\"useraccount\":\"u" : "{\"useraccount\":\"u") + std::to_string(i) +
                "\",\"uid\":" + std::to_string(i) + "}";
    }
    many += "]}";
    struct Case {
        const char* name;
        std::string bytes;
        bool loaded;
        int count;
        const wchar_t* firstAccount;
    } cases[] = {
        {"not JSON", Encrypt("not json {"), false, 0, nullptr},
        {"no list", Encrypt("{\"ver\":\"1.0\"}"), false, 0, nullptr},
        {"list not an array", Encrypt("{\"userinfo\":{\"a\":1}}"), false, 0, nullptr},
        {"wrong types",
         Encrypt("{\"userinfo\":[{\"useraccount\":5,\"uid\":\"7\",\"autologin\":\"1\",\"name\":\"n\"}]}"),
         true, 1, L""},
        {"non-objects", Encrypt("{\"userinfo\":[1,\"x\",null,{\"useraccount\":\"ok\",\"autologin\":1}]}"),
         true, 4, L""},
        {"ten thousand", Encrypt(many), true, 10, L"u0"},
        {"undecryptable", std::string(40, 'z'), false, 0, nullptr},
        {"empty", "", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring path = File(std::string("bad_") + std::to_string(&c - cases));
        Write(path, c.bytes);
        CLoginInfo info;
        EXPECT_EQ(info.LoadFile(path), c.loaded);
        ASSERT_EQ(info.GetCount(), c.count);
        if (c.firstAccount != nullptr) {
            EXPECT_EQ(info.GetAt(0)->useraccount, c.firstAccount);
        }
    }
    // Wrong types leave the fields as a new record has them.
    Write(File("types"),
          Encrypt("{\"userinfo\":[{\"uid\":\"7\",\"autologin\":\"1\",\"savepwd\":true,\"name\":\"n\"}]}"));
    CLoginInfo typed;
    ASSERT_TRUE(typed.LoadFile(File("types")));
    EXPECT_EQ(typed.GetAt(0)->uid, 0);
    EXPECT_EQ(typed.GetAt(0)->autologin, 0);
    EXPECT_EQ(typed.GetAt(0)->savepwd, 1);
    EXPECT_EQ(typed.GetAt(0)->name, L"n");
    // A folder in the file's place.
    std::filesystem::create_directory(m_folder.Path() / "folder.dat");
    CLoginInfo folder;
    EXPECT_FALSE(folder.LoadFile(File("folder.dat")));
    EXPECT_EQ(folder.GetCount(), 0);
}
