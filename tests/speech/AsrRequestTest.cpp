// The cloud speech request: what goes on the wire, and one result per item
// for every kind of reply.
#include <gtest/gtest.h>

#include "CFaceRecognitionByAli.h"
#include "CSpeechRecognitionByAli.h"
#include "CloudTestServer.h"
#include "CTempFolder.h"
#include "KesClock.h"
#include "CCaptureSink.h"
#include "Loglane.h"

using namespace cloudtest;

namespace {

const char* kAsrPath = "/stream/v1/asr";

std::string Config(const std::string& url, const std::string& appKey, const std::string& token) {
    return "{\"code\":0,\"data\":{\"CurrentConfing\":\"1\",\"AliConfigdata\":{\"AppKey\":\"" + appKey +
           "\",\"AppToken\":\"" + token + "\",\"Url\":\"" + url + "\"}}}";
}

// A small WAV: 44-byte header, then samples that include NUL and 0xFF bytes.
std::string WavBytes() {
    const unsigned char bytes[] = {'R', 'I', 'F', 'F',  0x2c, 0,    0,    0,    'W',  'A',  'V',  'E',  'f',
                                   'm', 't', ' ', 0x10, 0,    0,    0,    1,    0,    1,    0,    0x80, 0x3e,
                                   0,   0,   0,   0x7d, 0,    0,    2,    0,    16,   0,    'd',  'a',  't',
                                   'a', 8,   0,   0,    0,    0x00, 0x01, 0xff, 0x7f, 0x00, 0x80, 0x10, 0x00};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

class AsrRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_wav = m_dir.Write("b.wav", WavBytes());
        m_asr.SetCallBack(&m_recorder);
    }
    void TearDown() override { KesClock::SetScaleForTesting(1); }

    void Answer(int status, const std::string& body) {
        m_server.On(kAsrPath, [status, body](const Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
    }
    void Configure(const std::string& appKey = "app-key", const std::string& token = "token-1") {
        m_asr.SetConfigData(Config(m_server.BaseUrl() + kAsrPath, appKey, token).c_str());
    }
    std::wstring WavPath() const { return m_dir.WFile("b.wav"); }

    kestest::CTempFolder m_dir;
    std::string m_wav;
    CCloudTestServer m_server;
    CSpeechRecorder m_recorder;
    CSpeechRecognitionByAli m_asr;
};

TEST_F(AsrRequestTest, SendsTheFileWithQueryAndTokenAndDeliversTheText) {
    Answer(200, "{\"task_id\":\"t\",\"result\":\"hello world\",\"status\":20000000}");
    // Values with query syntax in them stay one value each.
    Configure("key&format=wav", "token-1");
    m_asr.Recognize(WavPath().c_str());

    auto results = m_recorder.Results();
    ASSERT_EQ(1u, results.size());
    EXPECT_TRUE(results[0].first);
    EXPECT_EQ("hello world", results[0].second);

    auto requests = m_server.Requests();
    ASSERT_EQ(1u, requests.size());
    const Request& request = requests[0];
    EXPECT_EQ("POST", request.method);
    EXPECT_EQ(std::string(kAsrPath) +
                  "?appkey=key%26format%3Dwav&format=pcm&sample_rate=16000"
                  "&enable_punctuation_prediction=true&enable_inverse_text_normalization=true",
              request.target);
    EXPECT_EQ("key&format=wav", request.Param("appkey"));
    EXPECT_EQ("token-1", request.Header("X-NLS-Token"));
    EXPECT_EQ("application/octet-stream", request.Header("Content-Type"));
    EXPECT_EQ(std::to_string(WavBytes().size()), request.Header("Content-Length"));
    EXPECT_EQ(WavBytes(), request.body);  // header bytes included, byte for byte
}

TEST_F(AsrRequestTest, EveryReplyThatIsNoTextGivesOneFailure) {
    struct Case {
        const char* name;
        int status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"empty result", 200, "{\"status\":40000000,\"result\":\"\"}"},
        {"no result", 200, "{\"status\":40000001,\"message\":\"Gateway:ACCESS_DENIED\"}"},
        {"result is an array", 200, "{\"result\":[\"a\"]}"},
        {"result is an object", 200, "{\"result\":{\"text\":\"a\"}}"},
        {"not JSON", 200, "<html>bad gateway</html>"},
        {"JSON array", 200, "[\"result\"]"},
        {"JSON text", 200, "\"result\""},
        {"empty body", 500, ""},
        {"huge", 200, "{\"result\":\"" + std::string(5 * 1024 * 1024, 'a') + "\"}"},
        // Deeper than the JSON reader's nesting limit, where it throws.
        {"nested too deep", 200, std::string(5000, '[')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCloudTestServer server;
        server.On(kAsrPath, [&c](const Request&, httplib::Response& res) {
            res.status = c.status;
            res.set_content(c.body, "application/json");
        });
        CSpeechRecorder recorder;
        CSpeechRecognitionByAli asr;
        asr.SetCallBack(&recorder);
        asr.SetConfigData(Config(server.BaseUrl() + kAsrPath, "k", "t").c_str());
        asr.Recognize(WavPath().c_str());
        auto results = recorder.Results();
        ASSERT_EQ(1u, results.size());
        EXPECT_FALSE(results[0].first);
        EXPECT_EQ("", results[0].second);
        EXPECT_EQ(1u, server.Requests().size());
    }
}

TEST_F(AsrRequestTest, ReplyThatIsNotJsonIsLoggedAsFailure) {
    Answer(200, "not json");
    Configure();
    Loglane::CCaptureSink log;
    m_asr.Recognize(WavPath().c_str());
    EXPECT_TRUE(log.Contains("Ali SpeechRelay fail"));
    ASSERT_EQ(1u, m_recorder.Results().size());
    EXPECT_FALSE(m_recorder.Results()[0].first);
}

TEST_F(AsrRequestTest, ConfigurationWithoutServiceSettingsLeavesValuesEmptyAndFails) {
    Configure();
    ASSERT_FALSE(m_asr.GetUrl().empty());
    m_asr.SetConfigData("{\"code\":0,\"data\":{\"CurrentConfing\":\"1\"}}");
    EXPECT_EQ("", m_asr.GetAppKey());
    EXPECT_EQ("", m_asr.GetAppToken());
    EXPECT_EQ("", m_asr.GetUrl());

    Loglane::CCaptureSink log;
    m_asr.Recognize(WavPath().c_str());
    ASSERT_EQ(1u, m_recorder.Results().size());
    EXPECT_FALSE(m_recorder.Results()[0].first);
    EXPECT_TRUE(log.Contains("CRestfulAsrByAli::sendAsrRequest, curl error:"));
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(AsrRequestTest, ConfigurationThatDoesNotParseKeepsThePreviousValues) {
    Configure("key-a", "token-a");
    const std::string deep = "{\"data\":" + std::string(5000, '[');
    for (const char* bad : {"not json", "{\"data\":", "[1,2]", "", deep.c_str()}) {
        m_asr.SetConfigData(bad);
    }
    m_asr.SetConfigData(nullptr);
    EXPECT_EQ("key-a", m_asr.GetAppKey());
    EXPECT_EQ("token-a", m_asr.GetAppToken());
    EXPECT_EQ(m_server.BaseUrl() + kAsrPath, m_asr.GetUrl());
    // Wrong types read as missing.
    m_asr.SetConfigData("{\"data\":{\"AliConfigdata\":{\"AppKey\":5,\"AppToken\":[1],\"Url\":{}}}}");
    EXPECT_EQ("", m_asr.GetAppKey());
    EXPECT_EQ("", m_asr.GetAppToken());
    EXPECT_EQ("", m_asr.GetUrl());
}

TEST_F(AsrRequestTest, MissingFileFailsWithoutRequest) {
    Answer(200, "{\"result\":\"x\"}");
    Configure();
    Loglane::CCaptureSink log;
    const std::wstring missing = m_dir.WFile("missing.wav");
    m_asr.Recognize(missing.c_str());
    ASSERT_EQ(1u, m_recorder.Results().size());
    EXPECT_FALSE(m_recorder.Results()[0].first);
    EXPECT_TRUE(log.Contains("CRestfulAsrByAli::sendAsrRequest, input file open failed."));
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(AsrRequestTest, TokenWithLineBreakCannotAddHeaders) {
    Answer(200, "{\"result\":\"x\"}");
    Configure("k", "t\\r\\nX-Injected: 1");
    m_asr.Recognize(WavPath().c_str());
    ASSERT_EQ(1u, m_recorder.Results().size());
    EXPECT_FALSE(m_recorder.Results()[0].first);
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(AsrRequestTest, StalledServerFailsAfterTheTimeOut) {
    m_server.On(kAsrPath, [this](const Request&, httplib::Response& res) {
        m_server.Stall();
        res.set_content("{\"result\":\"late\"}", "application/json");
    });
    Configure();
    KesClock::SetScaleForTesting(200);  // the 30 s time-out lasts 150 ms
    Loglane::CCaptureSink log;
    auto start = std::chrono::steady_clock::now();
    m_asr.Recognize(WavPath().c_str());
    auto spent = std::chrono::steady_clock::now() - start;
    m_server.Release();
    ASSERT_EQ(1u, m_recorder.Results().size());
    EXPECT_FALSE(m_recorder.Results()[0].first);
    EXPECT_TRUE(log.Contains("CRestfulAsrByAli::sendAsrRequest, curl error:28"));
    EXPECT_LT(spent, std::chrono::seconds(10));
}

TEST_F(AsrRequestTest, WithoutCallbackTheResultIsDropped) {
    Answer(200, "{\"result\":\"x\"}");
    Configure();
    m_asr.SetCallBack(nullptr);
    m_asr.Recognize(WavPath().c_str());
    EXPECT_TRUE(m_recorder.Results().empty());
    EXPECT_EQ(1u, m_server.Requests().size());
}

// The speech and the face worker make requests at the same time; libcurl's
// process-wide set-up must hold for both.
TEST_F(AsrRequestTest, SpeechAndFaceRequestsRunSideBySide) {
    Answer(200, "{\"result\":\"ok\"}");
    m_server.On("/face", [](const Request&, httplib::Response& res) {
        res.set_content("{\"errno\":0,\"face_num\":1}", "application/json");
    });
    Configure();
    m_dir.Write("1.jpg", "jpeg");
    const int kRounds = 25;
    CFaceRecorder faces;
    std::thread faceThread([&] {
        CFaceRecognitionByAli ali;
        ali.SetCallBack(&faces);
        ali.SetConfigData(
            ("{\"data\":{\"AliConfigdata\":{\"Url\":\"" + m_server.BaseUrl() + "/face\"}}}").c_str());
        for (int i = 0; i < kRounds; ++i) {
            ali.Detect(m_dir.WFile("1.jpg").c_str());
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        m_asr.Recognize(WavPath().c_str());
    }
    faceThread.join();
    auto speech = m_recorder.Results();
    ASSERT_EQ(size_t(kRounds), speech.size());
    for (const auto& r : speech) {
        EXPECT_TRUE(r.first);
    }
    auto results = faces.Results();
    ASSERT_EQ(size_t(kRounds), results.size());
    for (const auto& r : results) {
        EXPECT_EQ(Face(0, 1), r);
    }
}

}  // namespace
