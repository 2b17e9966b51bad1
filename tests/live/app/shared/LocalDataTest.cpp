// The cipher and the local data file format, with OpenSSL's AES-128-ECB as
// the independent reference.
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "AES.h"
#include "CAppSettings.h"
#include "CChildProcess.h"
#include "CConfigIni.h"
#include "CLocalData.h"
#include "CTempFolder.h"
#include "DataTestSupport.h"
#include "TestFiles.h"
#include "CCaptureSink.h"
#include "Loglane.h"
#include "StringHelper.h"

using kestest::CTempFolder;
using kestest::ReadAll;
using kestest::WriteAll;

namespace {

const char kFileKey[] = "%qtrawn~#+6491%x";

using DataTest::OpenSslEcb;

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// A local data file whose JSON is any text: it keeps what it was given and
// what it last parsed.
class CTextData : public CLocalData {
public:
    std::string m_text;
    std::string m_parsed;
    int m_parseCalls = 0;
    bool m_parseResult = true;
    bool m_packResult = true;

protected:
    bool _ParseUserData(const char* text) override {
        ++m_parseCalls;
        m_parsed = text;
        return m_parseResult;
    }
    bool _PackUserData(char** text) override {
        if (!m_packResult) {
            return false;
        }
        *text = strdup(m_text.c_str());
        return true;
    }
};

}  // namespace

TEST(AesTest, MatchesFips197VectorAndOpenSsl) {
    std::string key = FromHex("000102030405060708090a0b0c0d0e0f");
    std::string plain = FromHex("00112233445566778899aabbccddeeff");
    AES aes(reinterpret_cast<const unsigned char*>(key.data()));
    std::string block = plain;
    aes.EncryptBlock(reinterpret_cast<unsigned char*>(&block[0]));
    EXPECT_EQ(block, FromHex("69c4e0d86a7b0430d8cdb78070b4c55a"));
    aes.DecryptBlock(reinterpret_cast<unsigned char*>(&block[0]));
    EXPECT_EQ(block, plain);

    // Many blocks under the file key, every byte value, against OpenSSL.
    std::string data;
    for (int i = 0; i < 64 * 16; ++i) {
        data.push_back(static_cast<char>((i * 131 + 7) & 0xff));
    }
    AES fileAes(reinterpret_cast<const unsigned char*>(kFileKey));
    std::string ours = data;
    fileAes.Encrypt(&ours[0], ours.size());
    EXPECT_EQ(ours, OpenSslEcb(kFileKey, data, true));
    fileAes.Decrypt(&ours[0], ours.size());
    EXPECT_EQ(ours, data);
}

TEST(AesTest, PartialLengthStillCoversTheLastWholeBlock) {
    AES aes(reinterpret_cast<const unsigned char*>(kFileKey));
    std::string buffer(32, 'a');
    std::string expected = OpenSslEcb(kFileKey, buffer, true);
    aes.Encrypt(&buffer[0], 17);
    EXPECT_EQ(buffer, expected);
}

TEST(LocalDataTest, SavedFileIsPaddedTextUnderTheFileKey) {
    CTempFolder folder;
    // text length -> file length
    const std::vector<std::pair<size_t, size_t>> cases = {{0, 16},  {1, 16},  {15, 16}, {16, 32},
                                                          {17, 32}, {31, 32}, {32, 48}, {100, 112}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.first);
        std::string text;
        for (size_t i = 0; i < entry.first; ++i) {
            text.push_back(static_cast<char>('A' + i % 26));
        }
        std::filesystem::path file = folder / ("data" + std::to_string(entry.first) + ".dat");
        CTextData data;
        EXPECT_FALSE(data.LoadFile(file.wstring()));  // missing: remembers the path
        data.m_text = text;
        data.SaveFile();
        std::string bytes = ReadAll(file);
        ASSERT_EQ(bytes.size(), entry.second);
        std::string plain = OpenSslEcb(kFileKey, bytes, false);
        EXPECT_EQ(plain, text + std::string(entry.second - entry.first, '\0'));

        CTextData reader;
        EXPECT_TRUE(reader.LoadFile(file.wstring()));
        EXPECT_EQ(reader.m_parsed, text);
    }
}

TEST(LocalDataTest, FileWrittenByOtherProgramLoads) {
    CTempFolder folder;
    std::string text = "{\"a\":\"\xe4\xb8\xad\"}";
    std::string padded = text + std::string(16 - text.size() % 16, '\0');
    WriteAll(folder / "other.dat", OpenSslEcb(kFileKey, padded, true));
    CTextData data;
    EXPECT_TRUE(data.LoadFile((folder / "other.dat").wstring()));
    EXPECT_EQ(data.m_parsed, text);
}

TEST(LocalDataTest, BadFilesAreRefusedWithOneLogLineAndNoOverread) {
    CTempFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        bool reachesParser;
    };
    const std::vector<Case> cases = {
        {"twenty", std::string(20, 'x'), false},
        {"fifteen", std::string(15, 'x'), false},
        {"truncated", OpenSslEcb(kFileKey, std::string(32, 'q'), true).substr(0, 31), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(folder / c.name, c.bytes);
        Loglane::CCaptureSink sink;
        CTextData data;
        EXPECT_FALSE(data.LoadFile((folder / c.name).wstring()));
        EXPECT_EQ(data.m_parseCalls, c.reachesParser ? 1 : 0);
        EXPECT_EQ(sink.Lines().size(), 1u);
        EXPECT_EQ(data.GetFilePath(), (folder / c.name).wstring());
    }
}

TEST(LocalDataTest, EmptyFileHandsEmptyTextToTheParser) {
    CTempFolder folder;
    WriteAll(folder / "empty.dat", "");
    CTextData data;
    data.m_parsed = "unchanged";
    EXPECT_TRUE(data.LoadFile((folder / "empty.dat").wstring()));
    EXPECT_EQ(data.m_parseCalls, 1);
    EXPECT_EQ(data.m_parsed, "");
}

TEST(LocalDataTest, GarbageWithoutZeroIsTerminatedAfterTheBuffer) {
    // Bytes that decrypt to 32 non-zero bytes: the parser sees exactly them.
    CTempFolder folder;
    std::string plain(32, 'Z');
    WriteAll(folder / "nozero.dat", OpenSslEcb(kFileKey, plain, true));
    CTextData data;
    EXPECT_TRUE(data.LoadFile((folder / "nozero.dat").wstring()));
    EXPECT_EQ(data.m_parsed, plain);
}

TEST(LocalDataTest, PathHandlingOfSaveAndReload) {
    CTempFolder folder;
    // Never loaded: no path, nothing written.
    CTextData fresh;
    fresh.m_text = "{}";
    fresh.SaveFile();
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));

    // A failed pack writes nothing, a folder as path fails to load.
    CTextData data;
    std::filesystem::path file = folder / "x.dat";
    EXPECT_FALSE(data.LoadFile(file.wstring()));
    data.m_packResult = false;
    data.SaveFile();
    EXPECT_FALSE(std::filesystem::exists(file));
    data.m_packResult = true;
    data.m_text = "{\"v\":1}";
    data.SaveFile();
    EXPECT_TRUE(data.ReloadFile());
    EXPECT_EQ(data.m_parsed, "{\"v\":1}");
    EXPECT_FALSE(data.LoadFile(folder.Path().wstring()));

    // A folder that cannot be written: the save is skipped without harm.
    CTextData lost;
    lost.LoadFile((folder / "missing" / "y.dat").wstring());
    lost.m_text = "{}";
    lost.SaveFile();
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST(LocalDataTest, KeyIsASettingWithTheBuiltInDefault) {
    EXPECT_EQ(CLocalData::GetDataKey(), kFileKey);
    setenv("KES_LocalDataKey", "0123456789abcdef", 1);
    CAppSettings::ResetForTesting();
    EXPECT_EQ(CLocalData::GetDataKey(), "0123456789abcdef");
    setenv("KES_LocalDataKey", "short", 1);
    CAppSettings::ResetForTesting();
    EXPECT_EQ(CLocalData::GetDataKey(), kFileKey);
    unsetenv("KES_LocalDataKey");
    CAppSettings::ResetForTesting();
}

// A pipe or device in place of a data file must not hang start-up at the
// open, and a file larger than any real data file is refused before it is
// read and deciphered.
TEST(LocalDataTest, PipesAndHugeFilesAreRefusedUnread) {
    CTempFolder folder;
    const std::filesystem::path fifo = folder / "config.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto load = std::async(std::launch::async, [&] {
        CTextData data;
        return data.LoadFile(fifo.wstring());
    });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the blocked open go, so the test can end.
        int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            close(writer);
        }
        load.wait();
        FAIL() << "LoadFile blocked on a pipe";
    }
    EXPECT_FALSE(load.get());

    const std::filesystem::path huge = folder / "huge.dat";
    WriteAll(huge, "");
    std::filesystem::resize_file(huge, 64u * 1024u * 1024u);  // sparse: no disk used
    Loglane::CCaptureSink sink;
    CTextData data;
    EXPECT_FALSE(data.LoadFile(huge.wstring()));
    EXPECT_EQ(data.m_parseCalls, 0);
    EXPECT_TRUE(sink.Contains("too large")) << (sink.Lines().empty() ? "" : sink.Lines()[0]);
}

namespace {

mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// The saved logins hold passwords: the file is this user's alone, whatever
// mode an older file had, and a save replaces it whole. A writer killed
// after writing the new file but before the rename (a real process, held at
// that point) leaves the old file whole, and the next start reads it.
TEST(LocalDataTest, LoginFileIsPrivateAndNeverSeenHalfWritten) {
    CTempFolder folder;
    CTempFolder home;
    const std::filesystem::path login = folder / "login.dat";
    const std::string first = "{\"userinfo\":[{\"useraccount\":\"first\",\"pwd\":\"secret\"}]}";
    WriteAll(login, "an older file");
    ASSERT_EQ(chmod(login.c_str(), 0644), 0);
    std::vector<std::string> env = {"HOME=" + home.Path().string(), "KES_LOG_DIR=" + home.File("log")};

    kestest::ProcessResult saved = kestest::RunProgram(KES_DATA_PROBE, {"save", login.string(), first}, env);
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    EXPECT_EQ(ModeOf(login), 0600u);
    const std::string whole = ReadAll(login);
    ASSERT_EQ(whole.size() % 16, 0u);

    kestest::CChildProcess writer;
    ASSERT_TRUE(writer.Start(KES_DATA_PROBE, {"save", login.string(), "{\"userinfo\":[]}", "hold"}, env));
    std::string holding = writer.WaitLine("Holding=");
    ASSERT_FALSE(holding.empty()) << "the writer never reached the rename";
    const std::filesystem::path newFile = holding.substr(holding.find('=') + 1);
    // The new file sits beside the old one, already private.
    EXPECT_EQ(newFile.parent_path(), folder.Path());
    EXPECT_EQ(ModeOf(newFile), 0600u);
    writer.Kill();

    EXPECT_EQ(ReadAll(login), whole);
    kestest::ProcessResult loaded = kestest::RunProgram(KES_DATA_PROBE, {"load", login.string()}, env);
    EXPECT_EQ(loaded.Values()["Text"], first);

    // A save that completes leaves only the file itself behind.
    std::filesystem::remove(newFile);
    saved = kestest::RunProgram(KES_DATA_PROBE, {"save", login.string(), "{}"}, env);
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"login.dat"}));
    EXPECT_EQ(ModeOf(login), 0600u);
}

// A save killed before its rename leaves a whole copy of the saved logins
// beside the file. The next save of that file removes it, and only what is
// its own: names of another pattern or of another file, another user's
// file, a link and a folder stay, and so does the new file of a save still
// under way in another process, which then completes.
TEST(LocalDataTest, ASaveRemovesTheNewFilesACrashedSaveLeft) {
    CTempFolder folder;
    CTempFolder home;
    const std::filesystem::path login = folder / "login.dat";
    std::vector<std::string> env = {"HOME=" + home.Path().string(), "KES_LOG_DIR=" + home.File("log")};
    ASSERT_EQ(kestest::RunProgram(KES_DATA_PROBE, {"save", login.string(), "{}"}, env).exitCode, 0);

    auto holdSave = [&](kestest::CChildProcess& writer, const std::string& text) {
        if (!writer.Start(KES_DATA_PROBE, {"save", login.string(), text, "hold"}, env)) {
            return std::filesystem::path();
        }
        std::string holding = writer.WaitLine("Holding=");
        return std::filesystem::path(holding.empty() ? "" : holding.substr(holding.find('=') + 1));
    };
    kestest::CChildProcess working;
    const std::filesystem::path busy = holdSave(working, "{\"later\":1}");
    ASSERT_FALSE(busy.empty()) << "the writer never reached the rename";
    kestest::CChildProcess crashed;
    const std::filesystem::path stale = holdSave(crashed, "{\"crashed\":1}");
    ASSERT_FALSE(stale.empty()) << "the second writer never reached the rename";
    crashed.Kill();

    const std::filesystem::path victim = home / "victim";
    WriteAll(victim, "the user's own file");
    const std::vector<std::string> files = {"login.dat.0123456789AB.new", "login.dat.0123456789a.new",
                                            "login.dat.0123456789ab.new.bak", "login.dat.Ab12Cd",
                                            "config.dat.0123456789ab.new"};
    for (const std::string& name : files) {
        WriteAll(folder / name, "not a stale save of login.dat");
    }
    std::filesystem::create_symlink(victim, folder / "login.dat.0123456789ac.new");
    std::filesystem::create_directory(folder / "login.dat.0123456789ad.new");
    const std::filesystem::path foreign = folder / "login.dat.0123456789ae.new";
    WriteAll(foreign, "another user's");
    const bool foreignOwned = lchown(foreign.c_str(), 65534, 65534) == 0;

    kestest::ProcessResult saved =
        kestest::RunProgram(KES_DATA_PROBE, {"save", login.string(), "{\"now\":1}"}, env);
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(busy));
    for (const std::string& name : files) {
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "login.dat.0123456789ac.new"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "login.dat.0123456789ad.new"));
    EXPECT_EQ(ReadAll(victim), "the user's own file");
    if (foreignOwned) {
        EXPECT_TRUE(std::filesystem::exists(foreign));
    }

    // The save under way was left alone: released, it takes the name.
    EXPECT_EQ(working.Finish(), 0);
    EXPECT_FALSE(std::filesystem::exists(busy));
    kestest::ProcessResult loaded = kestest::RunProgram(KES_DATA_PROBE, {"load", login.string()}, env);
    EXPECT_EQ(loaded.Values()["Text"], "{\"later\":1}");
}
