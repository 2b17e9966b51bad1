// The first face provider: its digests and encodings against the RFC
// vectors, the Date header, and the signed request as a loopback service sees
// it (the signature recomputed here with OpenSSL's MAC interface from the
// bytes received).
#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <sys/file.h>
#include <fcntl.h>

#include <json/json.h>

#include "CCloudCrypto.h"
#include "CFaceRecognitionByAli.h"
#include "CloudTestServer.h"
#include "CTempFolder.h"
#include "KesClock.h"
#include "CCaptureSink.h"
#include "Loglane.h"

using namespace cloudtest;

namespace {

// Renders raw bytes as lowercase hex so they can be compared with the published digests. The loop
// variable must stay unsigned: byte 0xd4 gives the indexes 13 and 4, "d4", while a signed char
// would give a negative index into kHex.
std::string Hex(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// --- A second implementation for the service side of the tests. ---

std::string TestBase64(const std::string& in) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Takes whole groups of three bytes: 24 bits are packed into v and cut into four 6-bit indexes
    // from the top. "foo" is 0x666F6F, which cuts into 25, 38, 61, 47, or "Zm9v". The test is
    // written as i + 2 < size because size - 2 would wrap for inputs shorter than two bytes.
    for (; i + 2 < in.size(); i += 3) {
        uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        for (int s = 18; s >= 0; s -= 6) {
            out += kAlphabet[(v >> s) & 63];
        }
    }
    // One byte left over fills the first character and two bits of the second. "f" gives 25 and
    // 32, so "Zg==".
    if (in.size() - i == 1) {
        uint32_t v = uint8_t(in[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (in.size() - i == 2) {
        // Two bytes left over fill two characters and four bits of the third. "fo" gives 25, 38
        // and 60, so "Zm8=".
        uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Returns the 16 raw digest bytes, not hex, because the string to sign carries the Base64 of the
// raw digest. Empty data skips the update loop and still gives the valid digest of the empty
// message.
std::string TestMd5(const std::string& data) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    // Fed in pieces, unlike the library's one-shot digest.
    for (size_t i = 0; i < data.size(); i += 7) {
        // The last piece may be shorter than seven bytes: 16 bytes go in as 7, 7 and 2.
        EVP_DigestUpdate(ctx, data.data() + i, std::min<size_t>(7, data.size() - i));
    }
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    return std::string(reinterpret_cast<char*>(digest), length);
}

// Returns the raw 20-byte MAC, which ExpectSignedRequest encodes with TestBase64. Working through
// EVP_MAC keeps it a separate route from the CCloudCrypto call that the vectors below check.
std::string TestHmacSha1(const std::string& key, const std::string& data) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
    char digestName[] = "SHA1";
    // HMAC has no digest of its own, so the name has to reach EVP_MAC_init in this list. The entry
    // only points at digestName, which must therefore outlive the init call. A length of 0 makes
    // OpenSSL measure the string, and the end marker is what stops the reading of the list.
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                           OSSL_PARAM_construct_end()};
    EVP_MAC_init(ctx, reinterpret_cast<const unsigned char*>(key.data()), key.size(), params);
    EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    unsigned char out[EVP_MAX_MD_SIZE];
    size_t length = 0;
    EVP_MAC_final(ctx, out, &length, sizeof(out));
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    return std::string(reinterpret_cast<char*>(out), length);
}

// --- RFC vectors ---

TEST(CloudCryptoTest, Md5MatchesRfc1321) {
    // The lengths matter as much as the texts. The 62-character input fits in one 64-byte block,
    // but with MD5's padding byte and 8-byte length it needs 71, so a second block is processed.
    // The 80-digit input crosses the block border with its data.
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(v.second, Hex(CCloudCrypto::Md5(v.first))) << v.first;
    }
}

TEST(CloudCryptoTest, HmacSha1MatchesRfc2202) {
    // The fourth key is the 25 bytes 0x01 to 0x19, easier to build than to spell out.
    std::string key4;
    for (int i = 1; i <= 25; ++i) {
        key4 += static_cast<char>(i);
    }
    struct Vector {
        std::string key, data, digest;
    };
    // Keys and data of 0xaa, 0xcd and 0xdd have the high bit set, so signed char handling would
    // show. The two 80-byte keys are longer than SHA-1's 64-byte block, which makes HMAC hash the
    // key before using it.
    const std::vector<Vector> vectors = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {key4, std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(v.digest, Hex(CCloudCrypto::HmacSha1(v.key, v.data))) << v.data;
    }
}

TEST(CloudCryptoTest, Base64MatchesRfc4648) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(v.second, CCloudCrypto::Base64Encode(v.first)) << v.first;
    }
    // Long input crosses the encoder's slices without padding in between.
    std::string big(7 * 1024 * 1024 + 2, '\0');
    // i * 131 alone repeats every 256 bytes. The added i >> 9 shifts the pattern by one every 512
    // bytes, so it repeats only after 128 KiB and a doubled or lost short stretch changes the
    // result. The size, 7340034 bytes, is a multiple of three, so the right output has no '=' even
    // at its end.
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 131 + (i >> 9));
    }
    EXPECT_EQ(TestBase64(big), CCloudCrypto::Base64Encode(big));
}

// --- Date header ---

std::string AliConfig(const std::string& url, const std::string& path, long long timestamp,
                      const std::string& keyId = "AKID-1", const std::string& secret = "secret-1") {
    // The arguments are pasted in unescaped, so they must not contain quotes or backslashes. The
    // timestamp goes in as a JSON number of milliseconds. The default key id and secret are
    // repeated literally in ExpectSignedRequest, so a change here has to be made there too.
    return "{\"code\":0,\"data\":{\"CurrentConfing\":1,\"AliConfigdata\":{\"AccessKeyId\":\"" + keyId +
           "\",\"AccessKeySecret\":\"" + secret + "\",\"Url\":\"" + url + "\",\"path\":\"" + path +
           "\",\"timestamp\":" + std::to_string(timestamp) + "}}}";
}

// A whole second with no milliseconds, so offsets added in the tests show directly which side of a
// second they fall on.
const long long kRfc9110Ms = 784111777000LL;  // Sun, 06 Nov 1994 08:49:37 GMT
const char* kRfc9110Date = "Sun, 06 Nov 1994 08:49:37 GMT";

TEST(FaceAliDateTest, ServerTimePlusElapsedTicksCutToSeconds) {
    CFaceRecognitionByAli ali;
    // The server time is set 2100 ms before the reference date, to 08:49:34.900. With 2500 ms of
    // ticks on top it is 37.400, which has to be cut to second 37. A further 599 ms makes 37.999
    // and is still cut to 37, while 600 ms makes 38.000.
    ali.SetConfigData(AliConfig("u", "/p", kRfc9110Ms - 2500 + 400).c_str());
    struct Case {
        uint32_t configTick, nowTick;
        const char* date;
    };
    // In the second case the later tick wraps to 2244, smaller than the starting one. Only a
    // difference taken in 32-bit unsigned arithmetic still yields 2500.
    const std::vector<Case> cases = {
        {1000, 3500, kRfc9110Date},                       // 2500 ms later
        {0xFFFFFF00u, 0xFFFFFF00u + 2500, kRfc9110Date},  // the tick wraps
        {1000, 1000 + 2500 + 599, kRfc9110Date},          // 37.999 s
        {1000, 1000 + 2500 + 600, "Sun, 06 Nov 1994 08:49:38 GMT"},
    };
    for (const Case& c : cases) {
        ali.SetConfigTick(c.configTick);
        char out[260] = {0};
        // The return value is the length of the text without its terminator, 29 for these dates.
        int length = ali.MakeDateHeaderAt(out, c.nowTick);
        EXPECT_EQ(c.date, std::string(out));
        EXPECT_EQ(static_cast<int>(std::strlen(c.date)), length);
    }
    // A null buffer is answered with -1 and not written to.
    EXPECT_EQ(-1, ali.MakeDateHeader(nullptr));
}

// With equal ticks no time has passed. That is logged as an error, yet a usable date is still
// written, taken from the configured timestamp alone.
TEST(FaceAliDateTest, SameMillisecondLogsAndUsesTheTimestampItself) {
    CFaceRecognitionByAli ali;
    ali.SetConfigData(AliConfig("u", "/p", kRfc9110Ms).c_str());
    ali.SetConfigTick(777);
    // The sink has to exist before the call whose message it is asked about.
    Loglane::CCaptureSink log;
    char out[260] = {0};
    ali.MakeDateHeaderAt(out, 777);
    EXPECT_EQ(kRfc9110Date, std::string(out));
    EXPECT_TRUE(log.Contains("ERROR:dwDiffTick <= 0"));
}

TEST(FaceAliDateTest, RunsOnTheProcessClock) {
    CFaceRecognitionByAli ali;
    // 2500 ms of elapsed clock time lands in the middle of second 37.
    ali.SetConfigData(AliConfig("u", "/p", kRfc9110Ms - 2000).c_str());
    // Moves the configuration 2500 ms into the past: 35.000 plus 2.5 s is 37.500. That leaves
    // nearly half a second for the following lines to run before the date would turn to second 38.
    // The subtraction may wrap just after the clock's 32-bit value does, which the unsigned tick
    // difference absorbs.
    ali.SetConfigTick(static_cast<uint32_t>(KesClock::NowMs()) - 2500);
    char out[260] = {0};
    ali.MakeDateHeader(out);
    EXPECT_EQ(kRfc9110Date, std::string(out));
}

TEST(FaceAliDateTest, ConfigurationValuesAndBadTexts) {
    CFaceRecognitionByAli ali;
    // 5000000000 is above the 32-bit limit of 4294967295, so a timestamp narrowed on the way would
    // not come back equal.
    ali.SetConfigData(AliConfig("http://h/x", "/p", 5000000000LL).c_str());
    EXPECT_EQ("AKID-1", ali.GetAccessKeyId());
    EXPECT_EQ("http://h/x", ali.GetUrl());
    EXPECT_EQ("/p", ali.GetPath());
    EXPECT_EQ(5000000000LL, ali.GetTimestamp());
    // 5000 open brackets that never close test the nesting limit as well as the broken end.
    const std::string deep = "{\"data\":" + std::string(5000, '[');
    // Texts that are no JSON object leave the earlier configuration in place. "[]" is the odd one,
    // being valid JSON of the wrong kind. The pointer taken from deep stays valid because deep
    // outlives the loop.
    for (const char* bad : {"nope", "[]", "{\"data\":", deep.c_str()}) {
        ali.SetConfigData(bad);
    }
    EXPECT_EQ("http://h/x", ali.GetUrl());
    // A well-formed object does replace the configuration, even with unusable members. The text
    // timestamp becomes 0, the numeric Url becomes empty, and the absent AccessKeyId is emptied
    // rather than kept from the earlier text.
    ali.SetConfigData("{\"data\":{\"AliConfigdata\":{\"timestamp\":\"12\",\"Url\":7}}}");
    EXPECT_EQ(0, ali.GetTimestamp());
    EXPECT_EQ("", ali.GetUrl());
    EXPECT_EQ("", ali.GetAccessKeyId());
}

// --- The signed request ---

const char* kFacePath = "/faceid/v1/detect";

// Each test gets a folder holding 1.jpg, a loopback service and a provider configured to call it.
// m_ali is declared last so that it is destroyed first, before the recorder whose address it
// holds.
class FaceAliRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The length has to be given because the bytes contain a zero, at which a plain literal
        // would end. It must not exceed the 22 bytes of the literal, counting its terminator.
        m_jpeg = std::string("\xff\xd8\xff\xe0 jpeg bytes \x00\x01\x02\xff\xd9", 22);
        m_dir.Write("1.jpg", m_jpeg);
        m_ali.SetCallBack(&m_recorder);
        Configure(m_server.BaseUrl() + kFacePath);
    }
    // The clock scale is process-wide and one test raises it, so it is put back after each test
    // whatever its outcome.
    void TearDown() override { KesClock::SetScaleForTesting(1); }

    // The date a request made now carries.
    std::string DateNow() {
        // Gives the upper bound for ExpectSignedRequest, so it has to be called after the request
        // was made.
        char out[260] = {0};
        m_ali.MakeDateHeaderAt(out, static_cast<uint32_t>(KesClock::NowMs()));
        return out;
    }
    void Configure(const std::string& url) {
        // Ties 08:49:37.000 to the current tick. A request made 1200 ms later therefore carries
        // second 38.
        m_ali.SetConfigData(AliConfig(url, kFacePath, kRfc9110Ms).c_str());
        m_ali.SetConfigTick(static_cast<uint32_t>(KesClock::NowMs()));
    }
    void Answer(const std::string& body) {
        // The body is captured by value because the handler runs long after Answer has returned.
        m_server.On(kFacePath, [body](const Request&, httplib::Response& res) {
            res.set_content(body, "application/json");
        });
    }
    std::vector<FaceResult> Detect() {
        // The results are read as soon as Detect returns, so the callback must have run by then.
        // The recorder is not emptied, so results add up over several calls in one test.
        m_ali.Detect(m_dir.WFile("1.jpg").c_str());
        return m_recorder.Results();
    }

    kestest::CTempFolder m_dir;
    std::string m_jpeg;
    CCloudTestServer m_server;
    CFaceRecorder m_recorder;
    CFaceRecognitionByAli m_ali;
};

// What the service checks, recomputed from the received bytes. The date is
// the configured server time plus the time since: second 37, or a later one
// up to `latestDate` when the machine took its time.
void ExpectSignedRequest(const Request& request, const std::string& jpeg, const std::string& latestDate) {
    EXPECT_EQ("POST", request.method);
    EXPECT_EQ("application/json", request.Header("Content-Type"));
    EXPECT_EQ("application/json", request.Header("Accept"));
    const std::string date = request.Header("Date");
    EXPECT_EQ(latestDate.size(), date.size()) << date;
    EXPECT_LE(std::string(kRfc9110Date), date);  // one minute and day: the text orders as the time
    EXPECT_LE(date, latestDate);
    // The string to sign has six parts joined by line ends, with none after the path: method,
    // Accept, body digest, Content-Type, date and path. The digest comes from the bytes received,
    // so a body altered on the way fails here. Only the path is signed, not the whole URL.
    const std::string toSign = "POST\napplication/json\n" + TestBase64(TestMd5(request.body)) +
                               "\napplication/json\n" + date + "\n" + kFacePath;
    EXPECT_EQ("Dataplus AKID-1:" + TestBase64(TestHmacSha1("secret-1", toSign)),
              request.Header("Authorization"));

    // The styled form, one member per line in key order, ending in a line end.
    EXPECT_EQ("{\n   \"content\" : \"" + TestBase64(jpeg) + "\",\n   \"type\" : 1\n}\n", request.body);
    Json::Value body;
    Json::Reader reader;
    // A failed ASSERT in a helper returns from the helper only; the calling test carries on.
    ASSERT_TRUE(reader.parse(request.body, body));
    EXPECT_EQ(2u, body.size());
    EXPECT_EQ(1, body["type"].asInt());
    EXPECT_EQ(TestBase64(jpeg), body["content"].asString());
}

TEST_F(FaceAliRequestTest, SignedRequestAndOneFaceDelivered) {
    Answer("{\"errno\":0,\"face_num\":1,\"request_id\":\"r\"}");
    auto results = Detect();
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(Face(0, 1), results[0]);
    auto requests = m_server.Requests();
    ASSERT_EQ(1u, requests.size());
    ExpectSignedRequest(requests[0], m_jpeg, DateNow());
}

TEST_F(FaceAliRequestTest, EmptyJpegIsStillSent) {
    m_jpeg.clear();
    // Replaces the picture with an empty file. Zero bytes read must not be taken for a failed
    // read: the request goes out with an empty content member.
    m_dir.Write("1.jpg", m_jpeg);
    Answer("{\"errno\":0,\"face_num\":0}");
    auto results = Detect();
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(Face(0, 0), results[0]);
    auto requests = m_server.Requests();
    ASSERT_EQ(1u, requests.size());
    ExpectSignedRequest(requests[0], "", DateNow());
}

TEST_F(FaceAliRequestTest, RepliesGiveTheServiceFieldsOrAFailure) {
    struct Case {
        const char* name;
        std::string reply;
        FaceResult expected;
    };
    // The error number decides. Without a usable one the result is Face(-1, 0), even if face_num
    // is present; with one, a bad face_num only turns the count into 0. 0.0 and 3.0 pass as whole
    // numbers, while 99999999999 does not fit a 32-bit int. The huge reply is valid JSON of just
    // over 5 MiB, so only its size can be the reason to refuse it.
    const std::vector<Case> cases = {
        {"error number only", "{\"errno\":1001}", Face(1001, 0)},
        {"two faces", "{\"errno\":0,\"face_num\":2}", Face(0, 2)},
        {"integral double", "{\"errno\":0.0,\"face_num\":3.0}", Face(0, 3)},
        {"face count of a wrong type", "{\"errno\":0,\"face_num\":\"1\"}", Face(0, 0)},
        {"no error number", "{\"face_num\":1}", Face(-1, 0)},
        {"error number as text", "{\"errno\":\"0\",\"face_num\":1}", Face(-1, 0)},
        {"error number too large", "{\"errno\":99999999999,\"face_num\":1}", Face(-1, 0)},
        {"not JSON", "Service Unavailable", Face(-1, 0)},
        {"JSON array", "[0,1]", Face(-1, 0)},
        {"empty", "", Face(-1, 0)},
        {"huge", "{\"errno\":0,\"face_num\":1,\"pad\":\"" + std::string(5 << 20, 'x') + "\"}", Face(-1, 0)},
        {"nested too deep", "{\"errno\":" + std::string(5000, '['), Face(-1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Service, recorder and provider are new for each case, so exactly one result is expected
        // every time. No tick is set because the date is not looked at here.
        CCloudTestServer server;
        server.On(kFacePath, [&c](const Request&, httplib::Response& res) {
            res.set_content(c.reply, "application/json");
        });
        CFaceRecorder recorder;
        CFaceRecognitionByAli ali;
        ali.SetCallBack(&recorder);
        ali.SetConfigData(AliConfig(server.BaseUrl() + kFacePath, kFacePath, kRfc9110Ms).c_str());
        ali.Detect(m_dir.WFile("1.jpg").c_str());
        auto results = recorder.Results();
        ASSERT_EQ(1u, results.size());
        EXPECT_EQ(c.expected, results[0]);
    }
}

TEST_F(FaceAliRequestTest, MissingOrLockedFileFailsWithoutRequest) {
    Answer("{\"errno\":0,\"face_num\":1}");
    m_ali.Detect(m_dir.WFile("none.jpg").c_str());
    int fd = open(m_dir.File("1.jpg").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // flock belongs to the open file description, so the lock conflicts with the provider's own
    // open even though both are in one process. Closing fd below releases it.
    ASSERT_EQ(0, flock(fd, LOCK_EX));  // a writer holds it
    m_ali.Detect(m_dir.WFile("1.jpg").c_str());
    close(fd);
    auto results = m_recorder.Results();
    ASSERT_EQ(2u, results.size());
    // Both failures still reach the callback, once each, so a caller waiting for a result gets
    // one.
    EXPECT_EQ(Face(-1, 0), results[0]);
    EXPECT_EQ(Face(-1, 0), results[1]);
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(FaceAliRequestTest, UnreachableOrStalledServiceFailsAfterTheTimeOut) {
    m_server.On(kFacePath, [this](const Request&, httplib::Response& res) {
        m_server.Stall();
        res.set_content("{\"errno\":0,\"face_num\":1}", "application/json");
    });
    KesClock::SetScaleForTesting(200);
    // steady_clock does not follow the KesClock scale, so the ten-second limit below is real time.
    auto start = std::chrono::steady_clock::now();
    Detect();
    // Released only after Detect has given up, so the good answer behind the stall comes too late
    // to count.
    m_server.Release();
    Configure("");  // no endpoint at all
    Detect();
    Configure("file:///etc/passwd");  // only http and https are followed
    auto results = Detect();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // One result for each of the three calls: the stalled service, the empty address and the file
    // address.
    ASSERT_EQ(3u, results.size());
    for (const auto& r : results) {
        EXPECT_EQ(Face(-1, 0), r);
    }
}

TEST_F(FaceAliRequestTest, SignatureCoversEveryByteOfTheBody) {
    const std::string body = CFaceRecognitionByAli::MakeBody(m_jpeg);
    const std::string signature =
        CFaceRecognitionByAli::MakeSignature("secret-1", body, kRfc9110Date, kFacePath);
    // Samples every fifth byte. Flipping the lowest bit guarantees that the byte differs, whatever
    // it was.
    for (size_t i = 0; i < body.size(); i += 5) {
        std::string changed = body;
        changed[i] = static_cast<char>(changed[i] ^ 1);
        EXPECT_NE(signature,
                  CFaceRecognitionByAli::MakeSignature("secret-1", changed, kRfc9110Date, kFacePath))
            << i;
    }
}

TEST_F(FaceAliRequestTest, CertificatesAreVerified) {
    kestest::CLoopbackHttpServer server(true);  // self-signed
    // Atomic because the handler increments it on the server's thread. The handler's answer is a
    // good one, so a connection that was accepted would show both in this count and as Face(0, 1).
    std::atomic<int> served{0};
    server.Raw().Post(kFacePath, [&served](const httplib::Request&, httplib::Response& res) {
        ++served;
        res.set_content("{\"errno\":0,\"face_num\":1}", "application/json");
    });
    server.Start();
    // The port is read after Start, once the server is listening.
    int port = server.Port();
    Configure("https://127.0.0.1:" + std::to_string(port) + kFacePath);
    auto results = Detect();
    server.Stop();
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(Face(-1, 0), results[0]);  // a self-signed peer is refused
    EXPECT_EQ(0, served.load());
}

}  // namespace
