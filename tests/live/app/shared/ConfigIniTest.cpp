// The client configuration "config.dat": format, defaults, tolerant parsing.
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CConfigIni.h"
#include "CTempFolder.h"
#include "DataTestSupport.h"
#include "TestFiles.h"
#include "CCaptureSink.h"
#include "Loglane.h"

using kestest::CTempFolder;
using kestest::ReadAll;
using kestest::WriteAll;

namespace {

const char kConfigFileKey[] = "%qtrawn~#+6491%x";

std::string Ecb(const std::string& input, bool encrypt) {
    return DataTest::OpenSslEcb(kConfigFileKey, input, encrypt);
}

// Writes `json` as the other program would: zero padding, file key.
void WriteConfig(const std::filesystem::path& file, const std::string& json) {
    WriteAll(file, Ecb(json + std::string(16 - json.size() % 16, '\0'), true));
}

std::string DecryptedText(const std::filesystem::path& file) {
    std::string plain = Ecb(ReadAll(file), false);
    return plain.substr(0, plain.find('\0'));
}

}  // namespace

TEST(ConfigIniTest, FirstRunKeepsDefaultsAndFirstSaveCreatesTheExactFile) {
    CTempFolder folder;
    std::filesystem::path file = folder / "config.dat";
    CConfigIni config;
    EXPECT_FALSE(config.LoadFile(file.wstring()));
    EXPECT_EQ(config.GetCameraId(), "");
    EXPECT_EQ(config.GetMicrophoneId(), "");
    EXPECT_EQ(config.GetSpeakerId(), "");
    EXPECT_EQ(config.GetVideoRenderType(), 0);
    EXPECT_FALSE(config.GetWebglCompatible());
    EXPECT_TRUE(config.GetFirstLogin());
    EXPECT_TRUE(config.GetOnlineFlag());
    EXPECT_TRUE(config.GetLiveDpiFlag());
    EXPECT_FALSE(config.GetDeviceChecked());
    EXPECT_FALSE(config.GetTeacherRole());

    config.SaveFile();
    EXPECT_EQ(DecryptedText(file),
              "{\"ver\":\"1.0\",\"fisrtlogin\":true,\"devicechecked\":false,\"speakerdev\":\"\","
              "\"macphonedev\":\"\",\"cameradev\":\"\",\"videoRenderType\":0,\"webglCompatible\":false,"
              "\"teacherRole\":false,\"onlineFlag\":true,\"liveDpiFlag\":true,\"lastUpdateFile\":\"\"}");
    EXPECT_EQ(ReadAll(file).size() % 16, 0u);
}

TEST(ConfigIniTest, RoundTripThroughTheFile) {
    CTempFolder folder;
    std::filesystem::path file = folder / "config.dat";
    CConfigIni config;
    config.LoadFile(file.wstring());
    config.SetCameraId("cam\\\\?\\usb#1");
    config.SetMicrophoneId("{0.0.1.00000000}.{mic}");
    config.SetSpeakerId("spk \"1\"");
    config.SetVideoRenderType(2);
    config.SetWebglCompatible(true);
    config.SetFirstLogin(false);
    config.SetDeviceChecked(true);
    config.SetTeacherRole(true);
    config.SetOnlineFlag(false);
    config.SetLiveDpiFlag(false);
    config.SetLastUpdateFile(L"C:\\更新\\setup.exe");
    config.SaveFile();
    EXPECT_EQ(DecryptedText(file),
              "{\"ver\":\"1.0\",\"fisrtlogin\":false,\"devicechecked\":true,\"speakerdev\":\"spk \\\"1\\\"\","
              "\"macphonedev\":\"{0.0.1.00000000}.{mic}\",\"cameradev\":\"cam\\\\\\\\?\\\\usb#1\","
              "\"videoRenderType\":2,\"webglCompatible\":true,\"teacherRole\":true,\"onlineFlag\":false,"
              "\"liveDpiFlag\":false,\"lastUpdateFile\":\"C:\\\\\xe6\x9b\xb4\xe6\x96\xb0\\\\setup.exe\"}");

    CConfigIni reader;
    Loglane::CCaptureSink sink;
    EXPECT_TRUE(reader.LoadFile(file.wstring()));
    EXPECT_EQ(reader.GetCameraId(), "cam\\\\?\\usb#1");
    EXPECT_EQ(reader.GetMicrophoneId(), "{0.0.1.00000000}.{mic}");
    EXPECT_EQ(reader.GetSpeakerId(), "spk \"1\"");
    EXPECT_EQ(reader.GetVideoRenderType(), 2);
    EXPECT_TRUE(reader.GetWebglCompatible());
    EXPECT_FALSE(reader.GetFirstLogin());
    EXPECT_TRUE(reader.GetDeviceChecked());
    EXPECT_TRUE(reader.GetTeacherRole());
    EXPECT_FALSE(reader.GetOnlineFlag());
    EXPECT_FALSE(reader.GetLiveDpiFlag());
    EXPECT_EQ(reader.GetLastUpdateFile(), L"C:\\更新\\setup.exe");
    std::vector<std::string> lines = sink.Lines();
    std::vector<std::string> expected = {
        "CConfigIni::_ParseUserData: camera id",     "cam\\\\?\\usb#1",
        "CConfigIni::_ParseUserData: microphone id", "{0.0.1.00000000}.{mic}",
        "CConfigIni::_ParseUserData: speaker id",    "spk \"1\""};
    EXPECT_EQ(lines, expected);
}

TEST(ConfigIniTest, FlagValues) {
    CTempFolder folder;
    struct Case {
        const char* member;
        bool expected;
    };
    const std::vector<Case> cases = {{"1", true},      {"true", true},   {"1.0", true},  {"2", false},
                                     {"\"1\"", false}, {"false", false}, {"0", false},   {"null", false},
                                     {"[1]", false},   {"-1", false},    {"1.5", false}, {"{}", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        std::filesystem::path file = folder / "flags.dat";
        WriteConfig(file, std::string("{\"fisrtlogin\":") + c.member + ",\"liveDpiFlag\":" + c.member +
                              ",\"devicechecked\":" + c.member + "}");
        CConfigIni config;
        config.SetFirstLogin(!c.expected);
        config.SetLiveDpiFlag(!c.expected);
        config.SetDeviceChecked(!c.expected);
        EXPECT_TRUE(config.LoadFile(file.wstring()));
        EXPECT_EQ(config.GetFirstLogin(), c.expected);
        EXPECT_EQ(config.GetLiveDpiFlag(), c.expected);
        EXPECT_EQ(config.GetDeviceChecked(), c.expected);
    }
}

TEST(ConfigIniTest, PartialFileChangesOnlyItsMembersAndSaveWritesAllTwelve) {
    CTempFolder folder;
    std::filesystem::path file = folder / "config.dat";
    WriteConfig(file, "{\"cameradev\":\"new-cam\"}");
    CConfigIni config;
    config.SetMicrophoneId("mic");
    config.SetVideoRenderType(3);
    config.SetWebglCompatible(true);
    config.SetLastUpdateFile(L"kept");
    Loglane::CCaptureSink sink;
    EXPECT_TRUE(config.LoadFile(file.wstring()));
    // Every id is logged, also the ones the file does not name.
    const std::vector<std::string> logged = {"CConfigIni::_ParseUserData: camera id",     "new-cam",
                                             "CConfigIni::_ParseUserData: microphone id", "mic",
                                             "CConfigIni::_ParseUserData: speaker id",    ""};
    EXPECT_EQ(sink.Lines(), logged);
    EXPECT_EQ(config.GetCameraId(), "new-cam");
    EXPECT_EQ(config.GetMicrophoneId(), "mic");
    EXPECT_EQ(config.GetVideoRenderType(), 3);
    EXPECT_TRUE(config.GetWebglCompatible());
    EXPECT_EQ(config.GetLastUpdateFile(), L"kept");
    config.SaveFile();
    EXPECT_EQ(DecryptedText(file),
              "{\"ver\":\"1.0\",\"fisrtlogin\":true,\"devicechecked\":false,\"speakerdev\":\"\","
              "\"macphonedev\":\"mic\",\"cameradev\":\"new-cam\",\"videoRenderType\":3,"
              "\"webglCompatible\":true,\"teacherRole\":false,\"onlineFlag\":true,\"liveDpiFlag\":true,"
              "\"lastUpdateFile\":\"kept\"}");
}

TEST(ConfigIniTest, WronglyTypedMembers) {
    CTempFolder folder;
    std::filesystem::path file = folder / "config.dat";
    WriteConfig(file,
                "{\"cameradev\":5,\"macphonedev\":null,\"speakerdev\":[\"x\"],\"videoRenderType\":\"7\","
                "\"lastUpdateFile\":12,\"teacherRole\":\"yes\"}");
    CConfigIni config;
    config.SetCameraId("cam");
    config.SetMicrophoneId("mic");
    config.SetSpeakerId("spk");
    config.SetVideoRenderType(1);
    config.SetLastUpdateFile(L"old");
    config.SetTeacherRole(true);
    EXPECT_TRUE(config.LoadFile(file.wstring()));
    EXPECT_EQ(config.GetCameraId(), "cam");
    EXPECT_EQ(config.GetMicrophoneId(), "mic");
    EXPECT_EQ(config.GetSpeakerId(), "spk");
    EXPECT_EQ(config.GetVideoRenderType(), 1);
    EXPECT_EQ(config.GetLastUpdateFile(), L"");
    EXPECT_FALSE(config.GetTeacherRole());
}

TEST(ConfigIniTest, UnreadableContentChangesNothing) {
    CTempFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"garbage", std::string("\x01\x02garbage-bytes-not-encrypted!!!!", 32)},
        {"notjson", Ecb(std::string("not json at all\0", 16), true)},
        {"array", Ecb(std::string("[1,2,3]") + std::string(9, '\0'), true)},
        {"cut", Ecb(std::string("{\"cameradev\":\"x") + std::string(1, '\0'), true)},
        {"empty", ""},
        {"twenty", std::string(20, '\x7f')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(folder / c.name, c.bytes);
        CConfigIni config;
        config.SetCameraId("cam");
        Loglane::CCaptureSink sink;
        EXPECT_FALSE(config.LoadFile((folder / c.name).wstring()));
        EXPECT_EQ(config.GetCameraId(), "cam");
        EXPECT_TRUE(config.GetFirstLogin());
        EXPECT_EQ(sink.Lines().size(), 1u);
    }
}

TEST(ConfigIniTest, OneProcessWideInstance) {
    std::shared_ptr<CConfigIni> first = CConfigIni::GetInstance();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, CConfigIni::GetInstance());
    EXPECT_EQ(first, g_spConfigIni);
}
