// The second face provider and its face client, against a loopback service
// that checks the token and the detection requests.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <fcntl.h>

#include <json/json.h>

#include "CBaiduFaceClient.h"
#include "CCloudSettings.h"
#include "CFaceRecognitionByBaidu.h"
#include "CloudTestServer.h"
#include "CTempFolder.h"
#include "KesClock.h"

using namespace cloudtest;

namespace {

const char* kTokenPath = "/oauth/2.0/token";
const char* kDetectPath = "/rest/2.0/face/v3/detect";

std::string TestBase64(const std::string& in) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        // One loop handles all groups. Missing bytes stay zero in v, and their characters become
        // '=' below. The single byte 0xff makes v 0xff0000, whose first two indexes are 63 and 48,
        // giving "/w==".
        uint32_t v = uint8_t(in[i]) << 16;
        if (i + 1 < in.size())
            v |= uint8_t(in[i + 1]) << 8;
        if (i + 2 < in.size())
            v |= uint8_t(in[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? kAlphabet[v & 63] : '=';
    }
    return out;
}

Json::Value ParseBody(const std::string& body) {
    Json::Value value;
    Json::Reader reader;
    reader.parse(body, value);
    return value;
}

// The fractions tell truncation from rounding: 10.6 and 120.8 must become 10 and 120, where
// rounding would give 11 and 121. The first location also has a rotation member, which must not
// disturb the others.
const char* kTwoFaces =
    "{\"error_code\":0,\"error_msg\":\"SUCCESS\",\"result\":{\"face_num\":2,\"face_list\":["
    "{\"face_token\":\"a\",\"location\":{\"left\":10.6,\"top\":20.2,\"width\":120.8,\"height\":130.1,"
    "\"rotation\":3}},"
    "{\"face_token\":\"b\",\"location\":{\"left\":300,\"top\":40,\"width\":60,\"height\":70}}]}}";

// Detection here takes two requests: credentials are exchanged for a token at kTokenPath, then the
// picture goes to kDetectPath with that token. The handlers check both. The provider is declared
// last and so is destroyed before the recorder it calls.
class FaceBaiduTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_jpeg = std::string("\xff\xd8\xff\xe0 face \x00\x7f\xff\xd9", 14);
        m_dir.Write("1.jpg", m_jpeg);
        // The added slash checks the joining of base and path. The tests compare the received path
        // with kTokenPath exactly, so a doubled slash would fail.
        CCloudSettings::SetBaiduBaseUrl(m_server.BaseUrl() + "/");
        // The key and secret contain '+', '&' and '='. Sent unescaped, '+' would be read as a
        // space and '&' would split the parameter, and the handler below would answer 401.
        CCloudSettings::SetBaiduFaceCredentials({"11112222", "api-key+1", "secret&key=2"});
        m_server.On(kTokenPath, [](const Request& request, httplib::Response& res) {
            if (request.Param("grant_type") == "client_credentials" &&
                request.Param("client_id") == "api-key+1" &&
                request.Param("client_secret") == "secret&key=2") {
                // The token contains '/' and '=' so that it needs escaping in turn when it is put
                // into the detection address.
                res.set_content("{\"access_token\":\"24.tok/en=\",\"expires_in\":2592000}",
                                "application/json");
            } else {
                res.status = 401;
                res.set_content("{\"error\":\"invalid_client\"}", "application/json");
            }
        });
        m_baidu.SetCallBack(&m_recorder);
    }
    void TearDown() override {
        // The settings are static and shared by the whole process; without the reset, later tests
        // would inherit this loopback address and these credentials.
        CCloudSettings::Reset();
        KesClock::SetScaleForTesting(1);
    }
    void Answer(const std::string& reply) {
        // The reply is captured by value because the handler outlives the argument. A wrong token
        // gets an error reply without a face list, so a token damaged on the way shows up as
        // missing results.
        m_server.On(kDetectPath, [reply](const Request& request, httplib::Response& res) {
            if (request.Param("access_token") != "24.tok/en=") {
                res.set_content("{\"error_code\":110,\"error_msg\":\"Access token invalid\"}",
                                "application/json");
                return;
            }
            res.set_content(reply, "application/json");
        });
    }
    std::vector<FaceResult> Detect() {
        // The recorder is read at once and never emptied. Unlike the first provider, this one
        // reports failures by delivering nothing, so an empty list is the sign of a failure.
        m_baidu.Detect(m_dir.WFile("1.jpg").c_str());
        return m_recorder.Results();
    }

    kestest::CTempFolder m_dir;
    std::string m_jpeg;
    CCloudTestServer m_server;
    CFaceRecorder m_recorder;
    CFaceRecognitionByBaidu m_baidu;
};

TEST_F(FaceBaiduTest, TwoFacesInListOrderWithTruncatedBoxes) {
    Answer(kTwoFaces);
    auto results = Detect();
    ASSERT_EQ(2u, results.size());
    // (error, count, left, top, height, width): height before width.
    EXPECT_EQ(Face(0, 2, 10, 20, 130, 120), results[0]);
    EXPECT_EQ(Face(0, 2, 300, 40, 70, 60), results[1]);

    auto requests = m_server.Requests();
    // Exactly one token request comes before the detection request.
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(kTokenPath, requests[0].path);
    EXPECT_EQ(kDetectPath, requests[1].path);
    EXPECT_EQ("POST", requests[1].method);
    EXPECT_EQ("application/json", requests[1].Header("Content-Type"));
    // The token travels escaped and arrives whole.
    EXPECT_NE(std::string::npos, requests[1].target.find("access_token=24.tok%2Fen%3D"));
    Json::Value body = ParseBody(requests[1].body);
    EXPECT_EQ(TestBase64(m_jpeg), body["image"].asString());
    EXPECT_EQ("BASE64", body["image_type"].asString());
    EXPECT_EQ("4", body["max_face_num"].asString());
    EXPECT_EQ("LIVE", body["face_type"].asString());
}

TEST_F(FaceBaiduTest, RepliesWithoutFacesDeliverNothingAndOthersAreReadSafely) {
    struct Case {
        const char* name;
        std::string reply;
        std::vector<FaceResult> expected;
    };
    // Results follow the entries of face_list and nothing else, so error code 18 with one entry
    // still delivers a face. Missing or mistyped numbers become 0, but a mistyped error_code
    // becomes -1. Truncation goes towards zero, -3.7 to -3 and 0.99 to 0, and 1e300, which no int
    // can hold, gives 0. The entry 7 is no object, yet it still yields a result with an empty box.
    const std::vector<Case> cases = {
        {"no face", "{\"error_code\":222202,\"error_msg\":\"pic not has face\",\"result\":null}", {}},
        {"empty list", "{\"error_code\":0,\"result\":{\"face_num\":0,\"face_list\":[]}}", {}},
        {"list is an object", "{\"error_code\":0,\"result\":{\"face_num\":1,\"face_list\":{\"a\":1}}}", {}},
        {"result is an array", "{\"error_code\":0,\"result\":[1]}", {}},
        {"not JSON", "<html>502</html>", {}},
        {"JSON array", "[{\"error_code\":0}]", {}},
        {"huge", std::string(kTwoFaces).substr(0, 20) + std::string(5 << 20, ' '), {}},
        {"nested too deep", "{\"error_code\":0,\"result\":" + std::string(5000, '['), {}},
        {"error code passed on",
         "{\"error_code\":18,\"result\":{\"face_num\":1,\"face_list\":[{\"location\":"
         "{\"left\":1,\"top\":2,\"width\":3,\"height\":4}}]}}",
         {Face(18, 1, 1, 2, 4, 3)}},
        {"no error code",
         "{\"result\":{\"face_list\":[{\"location\":{\"left\":-3.7,\"top\":0.99}}]}}",
         {Face(0, 0, -3, 0, 0, 0)}},
        {"fields of wrong types",
         "{\"error_code\":\"x\",\"result\":{\"face_num\":\"2\",\"face_list\":[7,"
         "{\"location\":{\"left\":\"5\",\"top\":1e300,\"width\":[1],\"height\":true}}]}}",
         {Face(-1, 0), Face(-1, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(c.reply);
        // Recorder and provider are new for each case, while the service is shared and only gets a
        // new reply.
        CFaceRecorder recorder;
        CFaceRecognitionByBaidu baidu;
        baidu.SetCallBack(&recorder);
        baidu.Detect(m_dir.WFile("1.jpg").c_str());
        EXPECT_EQ(c.expected, recorder.Results());
    }
}

TEST_F(FaceBaiduTest, MissingOrLockedFileAndRefusedTokenSendNoDetection) {
    Answer(kTwoFaces);
    m_baidu.Detect(m_dir.WFile("none.jpg").c_str());
    int fd = open(m_dir.File("1.jpg").c_str(), O_RDONLY);
    // The lock is tied to this descriptor, so the provider's own open of the file meets it as a
    // foreign lock. It lasts until the close below.
    ASSERT_EQ(0, flock(fd, LOCK_EX));
    m_baidu.Detect(m_dir.WFile("1.jpg").c_str());
    close(fd);
    // Not even a token was asked for, which shows that the file is read before any request is
    // made.
    EXPECT_TRUE(m_server.Requests().empty());

    // With credentials the service refuses, the token request is the only one that arrives.
    CCloudSettings::SetBaiduFaceCredentials({"11112222", "wrong", "wrong"});
    auto results = Detect();
    EXPECT_TRUE(results.empty());
    auto requests = m_server.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(kTokenPath, requests[0].path);
}

TEST_F(FaceBaiduTest, StalledServiceEndsAfterTheTimeOut) {
    // Only detection stalls; the token handler from SetUp answers at once, so the time-out under
    // test is that of the second request. The late reply holds two faces, which would show up if
    // it were still accepted.
    m_server.On(kDetectPath, [this](const Request&, httplib::Response& res) {
        m_server.Stall();
        res.set_content(kTwoFaces, "application/json");
    });
    KesClock::SetScaleForTesting(200);
    auto start = std::chrono::steady_clock::now();
    auto results = Detect();
    m_server.Release();
    EXPECT_TRUE(results.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(FaceBaiduTest, IgnoresTheConfigurationText) {
    Answer(kTwoFaces);
    // This text configures the first provider and names another address. Two faces arriving proves
    // that address and credentials still come from CCloudSettings.
    m_baidu.SetConfigData(
        "{\"data\":{\"CurrentConfing\":\"2\",\"AliConfigdata\":{\"AccessKeyId\":\"x\",\"Url\":\"http://"
        "0.0.0.0/\"}}}");
    EXPECT_EQ(2u, Detect().size());
}

TEST(CloudSettingsTest, ShippedValuesAreTheDefaults) {
    // Environment variables override the built-in values, so they have to be cleared before the
    // defaults can be seen.
    for (const char* name : {"KES_BAIDU_AIP_URL", "KES_BAIDU_FACE_APP_ID", "KES_BAIDU_FACE_API_KEY",
                             "KES_BAIDU_FACE_SECRET_KEY"}) {
        unsetenv(name);
    }
    CCloudSettings::Reset();
    BaiduFaceCredentials credentials = CCloudSettings::GetBaiduFaceCredentials();
    EXPECT_EQ("40385052", credentials.appId);
    EXPECT_EQ("Kq3LmR7xNw2PdHc6VtJe4Ysa", credentials.apiKey);
    EXPECT_EQ("hT5wQe9ZrLp2XuVb7NcKm4JdFa8GsY3o", credentials.secretKey);
    EXPECT_EQ("https://aip.baidubce.com", CCloudSettings::GetBaiduBaseUrl());

    setenv("KES_BAIDU_FACE_API_KEY", "from-env", 1);
    setenv("KES_BAIDU_AIP_URL", "http://127.0.0.1:1/", 1);
    // Reset is what makes changed variables take effect; setenv alone is not enough for this test.
    CCloudSettings::Reset();
    EXPECT_EQ("from-env", CCloudSettings::GetBaiduFaceCredentials().apiKey);
    // Each value falls back on its own: the id keeps its default although the key is overridden.
    EXPECT_EQ("40385052", CCloudSettings::GetBaiduFaceCredentials().appId);
    // The slash at the end of the address is dropped, so a path that begins with one can be
    // appended directly.
    EXPECT_EQ("http://127.0.0.1:1", CCloudSettings::GetBaiduBaseUrl());
    unsetenv("KES_BAIDU_FACE_API_KEY");
    unsetenv("KES_BAIDU_AIP_URL");
    // The checks above are EXPECT, which do not leave the test, so this clean-up runs even when
    // one of them fails.
    CCloudSettings::Reset();
}

}  // namespace
