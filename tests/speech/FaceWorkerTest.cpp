// The face worker: queueing and copying frames, newest first, Reset, the
// provider chosen by the configuration, and results on the worker thread.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <turbojpeg.h>

#include <filesystem>

#include <json/json.h>

#include "CCloudSettings.h"
#include "CFaceRecognition.h"
#include "CloudTestServer.h"
#include "CTempFolder.h"
#include "IntelligencePlugin.h"

using namespace cloudtest;

namespace {

const char* kFacePath = "/face/detect";

std::vector<uint8_t> Frame(int width, int height, uint8_t luma = 100) {
    std::vector<uint8_t> f(size_t(width) * height + 2 * (size_t(width / 2) * (height / 2)), 128);
    std::fill(f.begin(), f.begin() + size_t(width) * height, luma);
    return f;
}

std::string Base64Decode(const std::string& text) {
    std::string out(text.size() / 4 * 3 + 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                            reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0) {
        return std::string();
    }
    size_t pad = 0;
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) {
        ++pad;
    }
    out.resize(size_t(n) - pad);
    return out;
}

// The width of the JPEG picture that a face request carries; -1 when none.
int SentWidth(const Request& request) {
    Json::Value body;
    Json::Reader reader;
    if (!reader.parse(request.body, body) || !body.isObject()) {
        return -1;
    }
    const std::string jpeg = Base64Decode(body["content"].asString());
    tjhandle tj = tjInitDecompress();
    int width = -1, height = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), &width,
                            &height, &subsamp, &colorspace) != 0) {
        width = -1;
    }
    tjDestroy(tj);
    return width;
}

std::string Config(const std::string& number, const std::string& url) {
    return "{\"code\":0,\"data\":{\"CurrentConfing\":" + number +
           ",\"AliConfigdata\":{\"AccessKeyId\":\"id\",\"AccessKeySecret\":\"s\",\"Url\":\"" + url +
           "\",\"path\":\"/face/detect\",\"timestamp\":1700000000000}}}";
}

class FaceWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_server.On(kFacePath, [](const Request&, httplib::Response& res) {
            res.set_content("{\"errno\":0,\"face_num\":1}", "application/json");
        });
        m_worker.SetConfigData(Config("\"1\"", m_server.BaseUrl() + kFacePath).c_str());
        m_worker.SetCallBack(&m_recorder);
    }
    void Add(int width, int height, const std::string& name = "1.jpg") {
        std::vector<uint8_t> frame = Frame(width, height);
        m_worker.AddItem(m_dir.File(name).c_str(), frame.data(), 90, width, height);
    }
    std::vector<int> SentWidths() {
        std::vector<int> widths;
        for (const Request& request : m_server.Requests()) {
            widths.push_back(SentWidth(request));
        }
        return widths;
    }

    kestest::CTempFolder m_dir;
    CCloudTestServer m_server;
    CFaceRecorder m_recorder;
    CFaceRecognition m_worker;
};

TEST_F(FaceWorkerTest, FramesAreCopiedAndBadFramesIgnored) {
    std::vector<uint8_t> frame = Frame(4, 2);
    m_worker.AddItem("a.jpg", nullptr, 90, 4, 2);
    m_worker.AddItem("a.jpg", frame.data(), 90, 0, 2);
    m_worker.AddItem("a.jpg", frame.data(), 90, 4, 0);
    m_worker.AddItem("a.jpg", frame.data(), 90, -4, 2);
    EXPECT_EQ(0, m_worker.GetItemCount());
    m_worker.AddItem("a.jpg", frame.data(), 90, 4, 2);
    std::fill(frame.begin(), frame.end(), 0);  // the caller reuses its buffer at once
    ASSERT_EQ(1, m_worker.GetItemCount());
    FaceItem item;
    ASSERT_TRUE(m_worker.PopNewest(item));
    EXPECT_EQ(L"a.jpg", item.jpegPath);
    EXPECT_EQ(12u, item.frameSize);  // 4*2 + 2*(2*1)
    EXPECT_EQ(100, item.frame[0]);
    EXPECT_EQ(128, item.frame[11]);
    EXPECT_FALSE(m_worker.PopNewest(item));
}

TEST_F(FaceWorkerTest, NewestFrameFirstAndResultsOnTheWorkerThread) {
    Add(16, 16);
    Add(32, 16);
    Add(48, 16);
    m_worker.Start();
    ASSERT_TRUE(m_recorder.WaitFor(3));
    EXPECT_EQ((std::vector<int>{48, 32, 16}), SentWidths());
    for (const FaceResult& r : m_recorder.Results()) {
        EXPECT_EQ(Face(0, 1), r);
        EXPECT_EQ(m_worker.GetThreadId(), r.threadId);
        EXPECT_NE(CurrentThreadId(), r.threadId);
    }
}

TEST_F(FaceWorkerTest, ResetDropsQueuedFramesUnreported) {
    m_worker.Reset();  // empty: nothing changes
    Add(16, 16);
    Add(32, 16);
    m_worker.Reset();
    EXPECT_EQ(0, m_worker.GetItemCount());
    Add(24, 16);
    m_worker.Start();
    ASSERT_TRUE(m_recorder.WaitFor(1));
    EXPECT_EQ(std::vector<int>{24}, SentWidths());
    EXPECT_EQ(1u, m_recorder.Results().size());
}

TEST_F(FaceWorkerTest, FailedJpegWriteGivesAFailureAndSendsNothing) {
    // An older picture at the path must not go out for this frame.
    m_dir.Write("old.jpg", "stale");
    Add(16, 16, "missing-folder/1.jpg");
    testing::internal::CaptureStderr();
    m_worker.Start();
    ASSERT_TRUE(m_recorder.WaitFor(1));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Face(-1, 0), m_recorder.Results()[0]);
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(FaceWorkerTest, NumberWithoutProviderStillEncodesButReportsNothing) {
    CLogWaiter log;
    m_worker.SetConfigData(Config("0", m_server.BaseUrl() + kFacePath).c_str());
    EXPECT_EQ(0, m_worker.GetConfiguredNumber());
    Add(40, 30, "none.jpg");
    m_worker.Start();
    ASSERT_TRUE(log.WaitFor("CFaceRecognition::CreateRecognition(0)"));
    EXPECT_TRUE(std::filesystem::exists(m_dir.File("none.jpg")));

    // Back to provider 1: the next frame is reported, the earlier one never was.
    m_worker.SetConfigData(Config("\"1\"", m_server.BaseUrl() + kFacePath).c_str());
    Add(20, 10);
    ASSERT_TRUE(m_recorder.WaitFor(1));
    EXPECT_EQ(1u, m_recorder.Results().size());
    EXPECT_EQ(std::vector<int>{20}, SentWidths());
}

TEST_F(FaceWorkerTest, ConfigurationTextsOfOtherShapes) {
    struct Case {
        const char* text;
        int number;
    };
    const std::vector<Case> cases = {
        {"{\"data\":{\"CurrentConfing\":\"2\"}}", 2}, {"not json", 2},
        {"{\"data\":{\"CurrentConfing\":1}}", 1},     {"{\"data\":{\"CurrentConfing\":\"abc\"}}", 0},
        {"{\"data\":{\"CurrentConfing\":\"1\"}}", 1}, {"{\"data\":[1]}", 0},
        {"{\"data\":{\"CurrentConfing\":[2]}}", 0},   {"[]", 0},
        {"{\"data\":{\"CurrentConfing\":2.5}}", 2},   {"{\"data\":{\"CurrentConfing\":-1.9}}", -1},
        {"{\"data\":{\"CurrentConfing\":1e300}}", 0},
    };
    for (const Case& c : cases) {
        m_worker.SetConfigData(c.text);
        EXPECT_EQ(c.number, m_worker.GetConfiguredNumber()) << c.text;
    }
    m_worker.SetConfigData(nullptr);
    EXPECT_EQ(0, m_worker.GetConfiguredNumber());
    // Nesting deeper than the JSON reader's limit is no JSON: the number stays.
    m_worker.SetConfigData("{\"data\":{\"CurrentConfing\":\"2\"}}");
    m_worker.SetConfigData(("{\"data\":" + std::string(5000, '[')).c_str());
    EXPECT_EQ(2, m_worker.GetConfiguredNumber());
}

TEST_F(FaceWorkerTest, CallbackRemovedDuringARequestGetsNoResult) {
    CCloudTestServer server;
    server.On(kFacePath, [&server](const Request&, httplib::Response& res) {
        server.Stall();
        res.set_content("{\"errno\":0,\"face_num\":1}", "application/json");
    });
    CLogWaiter log;
    CFaceRecorder recorder;
    {
        CFaceRecognition worker;
        worker.SetConfigData(Config("1", server.BaseUrl() + kFacePath).c_str());
        worker.SetCallBack(&recorder);
        std::vector<uint8_t> frame = Frame(16, 16);
        worker.AddItem(m_dir.File("1.jpg").c_str(), frame.data(), 90, 16, 16);
        worker.Start();
        ASSERT_TRUE(server.WaitForRequests(1));
        worker.SetCallBack(nullptr);  // while the provider waits for its answer
        server.Release();
        ASSERT_TRUE(log.WaitFor("CFaceRecognitionByAli::Detect, reply"));
    }  // the worker's thread is joined here, after its delivery
    EXPECT_TRUE(recorder.Results().empty());
}

// Through the library's exports, as the device check drives them.
TEST(FaceExportsTest, ProviderChangeRebuildsOnceAndResultsStayOnTheWorkerThread) {
    kestest::CTempFolder dir;
    CCloudTestServer server;
    server.On(kFacePath, [](const Request&, httplib::Response& res) {
        res.set_content("{\"errno\":0,\"face_num\":1}", "application/json");
    });
    server.On("/oauth/2.0/token", [](const Request&, httplib::Response& res) {
        res.set_content("{\"access_token\":\"t\",\"expires_in\":100}", "application/json");
    });
    server.On("/rest/2.0/face/v3/detect", [](const Request&, httplib::Response& res) {
        res.set_content(
            "{\"error_code\":0,\"result\":{\"face_num\":2,\"face_list\":["
            "{\"location\":{\"left\":1,\"top\":2,\"width\":3,\"height\":4}},"
            "{\"location\":{\"left\":5,\"top\":6,\"width\":7.9,\"height\":8}}]}}",
            "application/json");
    });
    CCloudSettings::SetBaiduBaseUrl(server.BaseUrl());
    CLogWaiter log;
    CFaceRecorder recorder;
    const std::string jpeg = dir.File("1.jpg");
    std::vector<uint8_t> frame = Frame(64, 48);

    IntelligenceFacePlugin::Init();
    IntelligenceFacePlugin::Init();
    IntelligenceFacePlugin::SetFaceConfigData(Config("\"1\"", server.BaseUrl() + kFacePath).c_str());
    IntelligenceFacePlugin::SetFaceCallBack(&recorder);
    EXPECT_EQ(1u, log.Count("CFaceRecognition::CreateRecognition(1)"));
    IntelligenceFacePlugin::AddFaceItemAndRun(jpeg.c_str(), frame.data(), 100, 64, 48);
    ASSERT_TRUE(recorder.WaitFor(1));
    EXPECT_EQ(Face(0, 1), recorder.Results()[0]);

    IntelligenceFacePlugin::SetFaceConfigData(Config("\"2\"", server.BaseUrl() + kFacePath).c_str());
    IntelligenceFacePlugin::AddFaceItemAndRun(jpeg.c_str(), frame.data(), 100, 64, 48);
    ASSERT_TRUE(recorder.WaitFor(3));
    IntelligenceFacePlugin::AddFaceItemAndRun(jpeg.c_str(), frame.data(), 100, 64, 48);
    ASSERT_TRUE(recorder.WaitFor(5));
    IntelligenceFacePlugin::SetFaceCallBack(nullptr);

    auto results = recorder.Results();
    ASSERT_EQ(5u, results.size());
    EXPECT_EQ(Face(0, 2, 1, 2, 4, 3), results[1]);
    EXPECT_EQ(Face(0, 2, 5, 6, 8, 7), results[2]);
    EXPECT_EQ(Face(0, 2, 1, 2, 4, 3), results[3]);
    EXPECT_EQ(1u, log.Count("CFaceRecognition::CreateRecognition(1)"));
    EXPECT_EQ(1u, log.Count("CFaceRecognition::CreateRecognition(2)"));
    const unsigned worker = CFaceRecognition::GetInstance()->GetThreadId();
    EXPECT_NE(0u, worker);
    EXPECT_NE(CurrentThreadId(), worker);
    for (const FaceResult& r : results) {
        EXPECT_EQ(worker, r.threadId);
    }
    CCloudSettings::Reset();
}

}  // namespace
