// What the lesson service answers for a student's day beyond the lesson:
// the recognition configurations that name its own cloud stand-ins (and
// those stand-ins), the Code::Blocks package of the lesson's mode with its
// digest, the device report's one log line and the device check's broker
// account. The service runs in process on a loopback server; the requests
// are the main client's, credentials and all.
#include <cJSON.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "CLessonService.h"
#include "CLoopbackHttpServer.h"
#include "CTempFolder.h"

namespace {

using JsonPtr = std::unique_ptr<cJSON, void (*)(cJSON*)>;

JsonPtr Parse(const std::string& text) {
    return JsonPtr(cJSON_ParseWithLength(text.data(), text.size()), &cJSON_Delete);
}

std::string Md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    return out;
}

class LessonServiceDayTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestest::LessonServiceOptions options;
        options.rtcAppId = "kes-day-rtc";
        options.secondAppId = "kes-day-check";
        m_service.reset(new kestest::CLessonService(options, [this](const std::string& line) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lines.push_back(line);
        }));
        m_service->Register(m_server.Raw());
        m_server.Start();
        m_service->SetBaseUrl(m_server.Host());
        for (const kestest::LessonParticipant& who : m_service->Participants()) {
            if (who.role == "student1") {
                m_student = who;
            }
        }
        m_client.reset(new httplib::Client("127.0.0.1", m_server.Port()));
    }
    // A request of the student's Kestrin with its credential lines: its
    // own fields, then the ones every request of the client carries.
    httplib::Result Signed(const std::string& path, const std::string& fields, const std::string& body = "") {
        return SignedBy(m_student, path, fields, body);
    }
    httplib::Result SignedBy(const kestest::LessonParticipant& who, const std::string& path,
                             const std::string& fields, const std::string& body = "") {
        httplib::Headers headers = {
            {"token", who.token}, {"secret", who.secret}, {"version", "3.1.0.1"}, {"os", "1"}};
        const std::string common =
            "&role=0&clientType=1&clientVersion=3.1.0.1&platform=1&macAddr=00&OSbit=64&OSName=Linux";
        if (!body.empty()) {
            return m_client->Post(path + "?" + fields + common, headers, body, "application/json;");
        }
        return m_client->Post(path, headers, fields + common, "application/x-www-form-urlencoded;");
    }
    bool Logged(const std::string& text) {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const std::string& line : m_lines) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Made in this order, ended the other way: the server's threads stop
    // before the service and its log go.
    std::mutex m_lock;
    std::vector<std::string> m_lines;
    std::unique_ptr<kestest::CLessonService> m_service;
    kestest::CLoopbackHttpServer m_server;
    std::unique_ptr<httplib::Client> m_client;
    kestest::LessonParticipant m_student;
};

// Each configuration names a path of the service, and that path answers as
// the recognition service would: the words "你好", one face.
TEST_F(LessonServiceDayTest, TheDeviceConfigurationsNameTheServicesOwnCloudStandIns) {
    struct Case {
        const char* route;
        const char* standIn;
        const char* answer;
    };
    const Case cases[] = {
        {"/api/c/device/getSpeechRecConfig", "/cloud/asr", R"({"status":20000000,"result":"你好"})"},
        {"/api/c/device/getFaceRecConfig", "/cloud/face", R"({"errno":0,"face_num":1})"},
    };
    for (const Case& c : cases) {
        auto reply = Signed(c.route, "uid=" + m_student.userKey);
        ASSERT_TRUE(reply) << c.route;
        ASSERT_EQ(reply->status, 200);
        JsonPtr json = Parse(reply->body);
        ASSERT_NE(json, nullptr) << reply->body;
        EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(json.get(), "code")->valueint, 0);
        const cJSON* ali = cJSON_GetObjectItemCaseSensitive(
            cJSON_GetObjectItemCaseSensitive(json.get(), "data"), "AliConfigdata");
        const cJSON* url = cJSON_GetObjectItemCaseSensitive(ali, "Url");
        ASSERT_TRUE(cJSON_IsString(url)) << reply->body;
        EXPECT_EQ(std::string(url->valuestring), m_server.Host() + c.standIn);

        auto cloud = m_client->Post(c.standIn, "{}", "application/json");
        ASSERT_TRUE(cloud);
        EXPECT_EQ(cloud->status, 200);
        EXPECT_EQ(cloud->body, c.answer);
    }
    // Without the credential lines there is no configuration.
    auto stranger =
        m_client->Post("/api/c/device/getSpeechRecConfig", "uid=x", "application/x-www-form-urlencoded;");
    ASSERT_TRUE(stranger);
    EXPECT_EQ(stranger->body.find("/cloud/asr"), std::string::npos);
}

// The token login lists Code::Blocks (code 1, a zip) beside the compiler
// tools, the lesson's mode asks for it, and the package the address names
// has the digest the list gives.
TEST_F(LessonServiceDayTest, TheLoginOffersCodeBlocksForTheLessonsModeWithItsDigest) {
    const std::string body =
        R"({"accessToken":")" + m_student.token + R"(","secret":")" + m_student.secret + R"(","os":"1"})";
    auto reply = m_client->Post("/api/user/tokenLogin", body, "application/json;");
    ASSERT_TRUE(reply);
    JsonPtr json = Parse(reply->body);
    ASSERT_NE(json, nullptr);
    const cJSON* data = cJSON_GetObjectItemCaseSensitive(json.get(), "data");
    const cJSON* found = nullptr;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(data, "pluginList")) {
        if (cJSON_GetObjectItemCaseSensitive(item, "pCode")->valueint == 1) {
            found = item;
        }
    }
    ASSERT_NE(found, nullptr) << reply->body;
    EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(found, "fileType")->valuestring, "zip");
    EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(found, "pTitle")->valuestring, "Code::Blocks");
    const std::string url = cJSON_GetObjectItemCaseSensitive(found, "url")->valuestring;
    ASSERT_EQ(url.rfind(m_server.Host(), 0), 0u) << url;
    auto package = m_client->Get(url.substr(m_server.Host().size()));
    ASSERT_TRUE(package);
    EXPECT_EQ(package->status, 200);
    EXPECT_EQ(package->body.rfind("PK\x03\x04", 0), 0u);
    EXPECT_EQ(Md5Hex(package->body), cJSON_GetObjectItemCaseSensitive(found, "md5")->valuestring);

    bool asked = false;
    const cJSON* map = cJSON_GetObjectItemCaseSensitive(data, "loginCheckMap");
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(map, "ideModeConf")) {
        const cJSON* code = nullptr;
        cJSON_ArrayForEach(code, cJSON_GetObjectItemCaseSensitive(item, "pCodeList")) {
            asked = asked || (cJSON_IsString(code) && std::string(code->valuestring) == "1");
        }
    }
    EXPECT_TRUE(asked) << reply->body;
}

TEST_F(LessonServiceDayTest, TheDeviceReportIsLoggedAsOneLineOfItsStates) {
    const std::string report =
        R"({"userId":"u","checkResult":1,"deviceCheck":{"speaker":{"state":1},"camera":{"state":1},)"
        R"("microphone":{"state":2},"network":{"state":1,"quality":3}}})";
    auto reply = Signed("/api/c/device/deviceCheckReport", "uid=" + m_student.userKey + "&pkUser=1", report);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_TRUE(
        Logged("device report student1 checkResult 1 speaker 1 camera 1 microphone 2 network 1 quality 3"));
    // A report that is not JSON is refused, and its line never written.
    auto broken =
        Signed("/api/c/device/deviceCheckReport", "uid=" + m_student.userKey + "&pkUser=1", "{broken");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->status, 400);
}

TEST_F(LessonServiceDayTest, TheBrokerAccountsHoldTheDeviceChecksChannelAccount) {
    kestest::CTempFolder folder("kes-day-accounts");
    ASSERT_TRUE(m_service->WriteBrokerAccounts(folder.File("accounts.txt")));
    std::ifstream in(folder.File("accounts.txt"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("a.kes-day-check.0:kes-day-check\n"), std::string::npos) << text.str();
}

// The schedule page's question: whether the student's live client is in
// the lesson. It is from the class configuration on, until that client
// quits the class room (so that a student who comes back is asked again);
// another participant's quit leaves it in.
TEST_F(LessonServiceDayTest, TheScheduleSaysEnteredFromTheClassConfigurationUntilThatClientQuits) {
    kestest::LessonParticipant teacher;
    for (const kestest::LessonParticipant& who : m_service->Participants()) {
        if (who.role == "teacher") {
            teacher = who;
        }
    }
    auto entered = [this](const std::string& role) {
        auto reply = m_client->Get("/schedule/lesson?who=" + role);
        if (!reply || reply->status != 200) {
            return std::string("no answer");
        }
        JsonPtr json = Parse(reply->body);
        const cJSON* flag =
            cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(json.get(), "data"), "entered");
        return cJSON_IsBool(flag) ? std::string(cJSON_IsTrue(flag) ? "in" : "out") : reply->body;
    };
    const std::string lesson = "pkSyllabus=10001&userId=" + m_student.userKey;
    const std::string quit = "uid=" + m_student.userKey + "&agType=0&pkSyllabus=10001";
    EXPECT_EQ(entered("student1"), "out");
    ASSERT_TRUE(Signed("/student/owner/classConf", lesson));
    EXPECT_EQ(entered("student1"), "in");
    EXPECT_EQ(entered("student2"), "out");
    ASSERT_TRUE(
        SignedBy(teacher, "/AG/quitClassRoom", "uid=" + teacher.userKey + "&agType=0&pkSyllabus=10001"));
    EXPECT_EQ(entered("student1"), "in");
    ASSERT_TRUE(Signed("/AG/quitClassRoom", quit));
    EXPECT_EQ(entered("student1"), "out");
    // The next round enters again, and quits again.
    ASSERT_TRUE(Signed("/student/owner/classConf", lesson));
    EXPECT_EQ(entered("student1"), "in");
    ASSERT_TRUE(Signed("/AG/quitClassRoom", quit));
    EXPECT_EQ(entered("student1"), "out");
    // A quit with a token the service does not know forgets no one.
    ASSERT_TRUE(Signed("/student/owner/classConf", lesson));
    auto stranger = m_client->Post("/AG/quitClassRoom", {{"token", "forged"}}, quit,
                                   "application/x-www-form-urlencoded;");
    ASSERT_TRUE(stranger);
    EXPECT_EQ(stranger->status, 401);
    EXPECT_EQ(entered("student1"), "in");
    EXPECT_EQ(entered("nobody"), "no answer");
}

// The students' logins, for a scripted user: the phone and password that
// the service's password login takes.
TEST_F(LessonServiceDayTest, TheLoginsFileHoldsEachStudentsPhoneAndPassword) {
    kestest::CTempFolder folder("kes-day-logins");
    ASSERT_TRUE(m_service->WriteLogins(folder.File("logins.txt")));
    std::ifstream in(folder.File("logins.txt"));
    std::string role, phone, password;
    int students = 0;
    while (in >> role >> phone >> password) {
        ++students;
        if (role == "student1") {
            EXPECT_EQ(phone, m_student.phone);
            EXPECT_EQ(password, m_student.password);
        }
        EXPECT_NE(role, "teacher");
    }
    EXPECT_EQ(students, 2);
}

}  // namespace
