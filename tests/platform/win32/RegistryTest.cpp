// The registry stand-in: typed values in a per-user file, Windows result
// codes, safe string hand-out, atomic rewrites shared between processes.
#include <windows.h>

#include "Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "CTempFolder.h"
#include "TestFiles.h"
#include "CCaptureSink.h"

using kestest::CTempFolder;
using kestest::ReadAll;
using kestest::WriteAll;

namespace {

class RegistryTest : public testing::Test {
protected:
    void SetUp() override {
        m_file = m_folder / "sub" / "registry";
        setenv("KES_REGISTRY_FILE", m_file.c_str(), 1);
    }
    void TearDown() override { unsetenv("KES_REGISTRY_FILE"); }

    HKEY CreateKey(const wchar_t* path, REGSAM access = KEY_ALL_ACCESS) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, access, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }

    static LSTATUS SetText(HKEY key, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
        return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    }

    CTempFolder m_folder;
    std::filesystem::path m_file;
};

}  // namespace

TEST_F(RegistryTest, StringValueWithSizeQueryAndMoreData) {
    HKEY key = CreateKey(L"Software\\Kestrin\\Test");
    ASSERT_EQ(SetText(key, L"Path", L"C:\\Program Files\\Tool"), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    HKEY read = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"software\\KESTRIN\\test", 0, KEY_READ, &read),
              ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    const DWORD expected = static_cast<DWORD>((wcslen(L"C:\\Program Files\\Tool") + 1) * sizeof(WCHAR));
    EXPECT_EQ(RegQueryValueExW(read, L"PATH", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, expected);

    WCHAR small[4] = {L'x', L'x', L'x', L'x'};
    size = sizeof(small);
    EXPECT_EQ(RegQueryValueExW(read, L"Path", nullptr, &type, reinterpret_cast<LPBYTE>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, expected);

    WCHAR buffer[64];
    size = sizeof(buffer);
    EXPECT_EQ(RegQueryValueExW(read, L"Path", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(buffer, L"C:\\Program Files\\Tool");
    EXPECT_EQ(size, expected);

    // Read-only handle, missing value, missing key, invalid handle.
    EXPECT_EQ(SetText(read, L"Other", L"x"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegQueryValueExW(read, L"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    HKEY none = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Nobody", 0, KEY_READ, &none),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Kestrin\\Test", 0, KEY_READ, &none),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(read), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(read), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(read, L"Path", nullptr, &type, nullptr, &size), ERROR_INVALID_HANDLE);

    // A parent of a created key exists too.
    HKEY parent = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Kestrin", 0, KEY_READ, &parent), ERROR_SUCCESS);
    RegCloseKey(parent);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Kest", 0, KEY_READ, &parent),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, DwordAndDefaultValueAndShGetValue) {
    HKEY key = CreateKey(L"Software\\Classes\\htmlfile\\shell\\open\\command");
    DWORD number = 0x12345678;
    EXPECT_EQ(RegSetValueExW(key, L"Flags", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 2),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExW(key, L"Flags", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(SetText(key, nullptr, L"\"browser\" %1"), ERROR_SUCCESS);
    setenv("KES_REG_TEST_DIR", "/opt/tools", 1);
    EXPECT_EQ(SetText(key, L"Where", L"%KES_REG_TEST_DIR%\\bin;%KES_REG_UNSET%;50%", REG_EXPAND_SZ),
              ERROR_SUCCESS);
    RegCloseKey(key);

    DWORD type = 0;
    DWORD read = 0;
    DWORD size = sizeof(read);
    EXPECT_EQ(SHGetValueW(HKEY_CURRENT_USER, L"Software\\Classes\\htmlfile\\shell\\open\\command", L"Flags",
                          &type, &read, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(read, number);

    WCHAR text[64];
    size = sizeof(text);
    EXPECT_EQ(SHGetValueW(HKEY_CURRENT_USER, L"Software\\Classes\\htmlfile\\shell\\open\\command", L"", &type,
                          text, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, L"\"browser\" %1");

    size = sizeof(text);
    EXPECT_EQ(SHGetValueW(HKEY_CURRENT_USER, L"Software\\Classes\\htmlfile\\shell\\open\\command", L"Where",
                          &type, text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(text, L"/opt/tools\\bin;%KES_REG_UNSET%;50%");
    EXPECT_EQ(size, (wcslen(text) + 1) * sizeof(WCHAR));
    unsetenv("KES_REG_TEST_DIR");
}

TEST_F(RegistryTest, StringWithoutTerminatorIsHandedOutTerminated) {
    HKEY key = CreateKey(L"Software\\Raw");
    const std::wstring text = L"abc";
    // No terminator, and a cut last character.
    ASSERT_EQ(RegSetValueExW(key, L"NoNul", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                             static_cast<DWORD>(text.size() * sizeof(WCHAR))),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, L"Cut", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text.data()),
                             static_cast<DWORD>(text.size() * sizeof(WCHAR) - 1)),
              ERROR_SUCCESS);
    struct Case {
        const wchar_t* name;
        const wchar_t* expected;
    };
    for (const Case& c : {Case{L"NoNul", L"abc"}, Case{L"Cut", L"ab"}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(size, (wcslen(c.expected) + 1) * sizeof(WCHAR));
        // A heap buffer of exactly the reported size: ASan sees any overrun.
        std::unique_ptr<WCHAR[]> buffer(new WCHAR[size / sizeof(WCHAR)]);
        EXPECT_EQ(
            RegQueryValueExW(key, c.name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer.get()), &size),
            ERROR_SUCCESS);
        EXPECT_STREQ(buffer.get(), c.expected);
    }
    RegCloseKey(key);
}

TEST_F(RegistryTest, FileIsPrivateRewrittenWholeAndToleratesDamage) {
    HKEY key = CreateKey(L"Software\\A");
    ASSERT_EQ(SetText(key, L"Name\twith\ntabs\\", L"v"), ERROR_SUCCESS);
    RegCloseKey(key);
    struct stat info;
    ASSERT_EQ(stat(m_file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    for (const auto& entry : std::filesystem::directory_iterator(m_file.parent_path())) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }

    // Damaged lines are skipped with one log line; the good ones stay.
    std::string content = ReadAll(m_file);
    WriteAll(m_file, content + "V\tHKCU\tSoftware\\A\tbad\t1\t0g\nJUNK\nV\tHKXX\tx\ty\t1\t00\n");
    Loglane::CCaptureSink sink;
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\A", 0, KEY_READ, &again), ERROR_SUCCESS);
    WCHAR buffer[8];
    DWORD size = sizeof(buffer);
    EXPECT_EQ(RegQueryValueExW(again, L"Name\twith\ntabs\\", nullptr, nullptr,
                               reinterpret_cast<LPBYTE>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(buffer, L"v");
    EXPECT_EQ(sink.Lines().size(), 1u);
    RegCloseKey(again);
}

TEST_F(RegistryTest, ValueWrittenByAnotherProcessIsSeen) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HKEY key = nullptr;
        LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Child", 0, nullptr, 0, KEY_WRITE,
                                         nullptr, &key, nullptr);
        DWORD value = 7;
        if (status == ERROR_SUCCESS) {
            status = RegSetValueExW(key, L"N", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
            RegCloseKey(key);
        }
        _exit(status == ERROR_SUCCESS ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    DWORD value = 0;
    DWORD size = sizeof(value);
    EXPECT_EQ(SHGetValueW(HKEY_CURRENT_USER, L"Software\\Child", L"N", nullptr, &value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);
}
