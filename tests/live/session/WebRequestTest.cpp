/*
 * Drives the web request class against a loopback service and checks both directions: the exact
 * bytes of each request and what its answer sets off. Requests go through one worker and a queue,
 * so tests call a Request_ method, wait until a running total of answers has been handled, and
 * then compare the service's log by position. Answers become visible through an observer, which
 * collects notices, and a window, which collects message lines. Tests that need requests to stay
 * queued hold the service on a first request and release it later. Waiting totals count from the
 * start of a test, so an added request shifts the later ones.
 */
#include "CWebRequest.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "CAppSettings.h"
#include "CDataCenter.h"
#include "CExcitationDataManager.h"
#include "CLoginLogic.h"
#include "EnvConfig.h"
#include "CLogUpLoadLauncher.h"
#include "CCaptureSink.h"
#include "RestTestSupport.h"
#include "SControlCenter.h"
#include "StringHelper.h"

using resttest::Answer;
using resttest::DecodeForm;
using resttest::SeenRequest;

namespace {

// A one-request loopback server that keeps the request's bytes as they came:
// the test service's parser leaves out header lines with empty values.
class CRawCapture {
public:
    // Binds to port 0, so the system picks a free port, which getsockname then reads back.
    // Listening starts here and not in the thread, so a client can connect as soon as the
    // constructor returns, even if accept has not been reached yet.
    CRawCapture() {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        listen(m_socket, 1);
        m_thread = std::thread([this] {
            int client = accept(m_socket, nullptr, nullptr);
            std::string bytes;
            char buffer[4096];
            size_t contentLength = 0;
            size_t headerEnd = std::string::npos;
            // Reads until the header, its four closing bytes and the announced body are in, since
            // one request may come in several pieces. With the header ending at 200 and a length
            // of 50, it stops at 254 bytes. The first condition also keeps npos out of the sum.
            while (headerEnd == std::string::npos || bytes.size() < headerEnd + 4 + contentLength) {
                ssize_t got = recv(client, buffer, sizeof(buffer), 0);
                if (got <= 0) {
                    break;
                }
                bytes.append(buffer, static_cast<size_t>(got));
                if (headerEnd == std::string::npos &&
                    (headerEnd = bytes.find("\r\n\r\n")) != std::string::npos) {
                    // The 16 is the length of "Content-Length: ", and stoul stops at the line's
                    // end. A request without that line finds npos, which is not below headerEnd,
                    // so the length is 0; a match inside the body is ignored in the same way.
                    size_t at = bytes.find("Content-Length: ");
                    contentLength = at < headerEnd ? std::stoul(bytes.substr(at + 16)) : 0;
                }
            }
            const char answer[] =
                "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n{\"code\":0}";
            // One byte less than the array, to leave out the closing zero. The announced 10 bytes
            // are exactly the body {"code":0}, so both must change together. MSG_NOSIGNAL keeps a
            // client that has already gone from ending the process with a signal.
            send(client, answer, sizeof(answer) - 1, MSG_NOSIGNAL);
            close(client);
            m_bytes = bytes;
        });
    }
    // Blocks until a client has connected and been served, so a capture that is created must also
    // be sent a request. The socket is closed after the join because the thread accepts on it.
    ~CRawCapture() {
        m_thread.join();
        close(m_socket);
    }
    int Port() const { return m_port; }
    // After the request was answered.
    std::string Bytes() {
        // The join waits for the thread's last write, so the bytes can be read without a lock. The
        // empty thread put in its place gives the destructor, or a second call, something to join;
        // joining a thread twice would throw.
        m_thread.join();
        m_thread = std::thread([] {});
        return m_bytes;
    }

private:
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
    std::string m_bytes;
};

using Fields = std::vector<std::pair<std::string, std::string>>;

// A value with blanks, the form's own marks, non-ASCII text and an emoji.
const wchar_t kValue[] = L"v a&b=c+d%e é漢😀";
// The same text as kValue in UTF-8. The two must be changed together, as one is sent and the other
// is expected.
const char kValue8[] = "v a&b=c+d%e é漢😀";
const wchar_t kMac[] = L"aa:bb cc&";
const wchar_t kOsName[] = L"Win 10 é";

class WebRequestTest : public resttest::RestFixture {
protected:
    // Leaves the token and the secret unset, so a test that wants them in the headers has to call
    // Refresh first.
    void SetUp() override {
        RestFixture::SetUp();
        m_data = SControlCenter::GetInstance()->GetDataCenter();
        m_data->SetRegMacAddr(kMac);
        m_data->SetOsBit(L"64");
        m_data->SetOsName(kOsName);
        m_web = SControlCenter::GetInstance()->GetWebRequest();
    }
    void Refresh() {
        m_data->SetExtraValue(Utf8ToUnicode(resttest::kToken).c_str());
        m_data->SetSecret(Utf8ToUnicode(resttest::kSecret).c_str());
    }
    // The order is part of the expectation: the fields are compared as a list, not as a map.
    Fields Common(int role) {
        return {{"role", std::to_string(role)},    {"clientType", "1"},
                {"clientVersion", "1.0.0.1"},      {"platform", "1"},
                {"macAddr", UnicodeToUtf8(kMac)},  {"OSbit", "64"},
                {"OSName", UnicodeToUtf8(kOsName)}};
    }

    CDataCenter* m_data = nullptr;
    CWebRequest* m_web = nullptr;
};

// One request and its expected trace. "effect" is null where no user value comes back, and it is
// otherwise the full line that the observer or the window records.
struct Row {
    const char* path;
    bool isPost;
    Fields fields;  // before the common query
    std::function<void(CWebRequest&, const CDataBase*)> post;
    // What shows the user value that came back, when the row has one.
    const char* effect;
};

TEST_F(WebRequestTest, EveryRowReachesTheServiceAsSpecified) {
    Refresh();
    const std::string v = kValue8;
    const wchar_t* w = kValue;
    // Answers that make the rows with a user value show it.
    for (const char* path : {"/services/api/student/gift/buyAndGive", "/services/api/student/skin/buyAndUse",
                             "/services/api/student/skin/use"}) {
        // An unreadable answer makes these three purchases fail, and the failure notice still has
        // to name the item asked for, as in "buy-gift 15 0": item 15, result 0.
        m_service->Script(path, {Answer{200, "not json", false}});
    }
    // The rows are sent in this order and matched with the service's log by index. The class
    // member row passes -2147483001 and expects it back unsigned: 4294967296 - 2147483001 =
    // 2147484295. The role is 1 throughout, which is why the check below builds its common fields
    // with 1.
    const Row rows[] = {
        {"/AG/getTokenV3",
         true,
         {{"lessonId", v}, {"uid", v}, {"lessonStartTime", v}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_GetLiveToken(w, w, w, 1, d); },
         nullptr},
        {"/AG/getClassMembers",
         true,
         {{"pkClass", v}, {"pkSyllabus", v}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_GetClassMembers(w, w, -2147483000 - 1, 1, d); },
         "1031 2147484295"},
        {"/AG/quitClassRoom",
         true,
         {{"uid", v}, {"agType", "0"}, {"pkSyllabus", v}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_QuitClassRoom(w, w, 1, d); },
         nullptr},
        {"/teacher/owner/classConf",
         true,
         {{"pkSyllabus", v}, {"userId", v}, {"lessonStartTime", v}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_TeacherOwnerClassConf(w, w, w, 1, d); },
         nullptr},
        {"/student/owner/classConf",
         true,
         {{"pkSyllabus", v}, {"userId", v}, {"lessonStartTime", v}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_StudentOwnerClassConf(w, w, w, 1, d); },
         nullptr},
        {"/student/conf",
         false,
         {},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_StudentConf(1, d); },
         nullptr},
        {"/teacher/startLesson",
         true,
         {{"lessonHourType", v}, {"pkClass", v}, {"pkStudents", v}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_StartLesson(w, w, w, 1, d); },
         nullptr},
        {"/client/getOssConfig",
         true,
         {{"lessonId", v}, {"uid", v}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_GetOssConfig(w, w, 1, d); },
         nullptr},
        {"/incentive/getIncentiveItemList",
         true,
         {{"lessonId", v}, {"uid", v}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_GetIncentiveItemList(w, w, 1, d); },
         "1094"},
        {"/incentive/addIncentiveRecord",
         true,
         {{"pkSyllabus", v}, {"teacherId", "-7"}, {"studentIds", v}, {"incentiveId", "2147483647"}},
         [&](CWebRequest& r, const CDataBase* d) {
             // A negative teacher id and the largest int show that numbers are sent in signed
             // decimal form.
             r.Request_AddIncentiveRecord(w, -7, w, 2147483647, 1, d);
         },
         nullptr},
        {"/services/api/student/gift/findAllGiftByUser",
         true,
         {{"pkUser", v}, {"vtsHourId", v}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_FindAllGiftByUser(true, w, w, 1, d); },
         nullptr},
        {"/services/api/student/skin/findAllSkin",
         true,
         {{"pkUser", v}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_FindAllSkin(true, w, 1, d); },
         nullptr},
        {"/services/api/student/exciting/my/score",
         false,
         {{"pkUser", v}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_ExcitingMyScore(w, 1, d); },
         nullptr},
        {"/services/api/student/skin/data/client/init",
         false,
         {{"pkUser", v}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_SkinDataClientInit(w, 1, d); },
         nullptr},
        {"/services/api/student/gift/id",
         true,
         {{"giftId", "11"}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_GiftById(11, 1, d); },
         "gift-info 11 0"},
        {"/services/api/student/skin/id",
         true,
         {{"skinId", "12"}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_SkinById(12, 1, d); },
         "ornament-info 12 0"},
        {"/services/api/medal/id",
         false,
         {{"medalId", "13"}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_MedalById(13, 1, d); },
         "medal-info 13 0"},
        {"/services/api/account/medal/info/id",
         false,
         {{"accountMedalId", "14"}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_AccountMedalInfoById(14, 1, d); },
         nullptr},
        {"/services/api/student/gift/buyAndGive",
         true,
         {{"pkUser", v}, {"giftId", "15"}, {"way", "1"}, {"vtsSyllabusId", v}, {"vtsHourId", v}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_GiftBuyAndGive(w, 15, w, w, 1, d); },
         "buy-gift 15 0"},
        {"/services/api/student/skin/buyAndUse",
         true,
         {{"pkUser", v}, {"skinId", "16"}, {"way", "1"}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_SkinBuyAndUse(w, 16, 1, d); },
         "buy-ornament 16 0"},
        {"/services/api/student/skin/use",
         true,
         {{"pkUser", v}, {"skinId", "17"}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_SkinUse(w, 17, 1, d); },
         "use-ornament 17 0"},
        // Apart from the lesson medal: a finished request stays listed (and
        // drops a like one) until the worker takes its next request.
        {"/services/api/account/medal/send",
         true,
         {{"pkUser", v}, {"accountGiftId", "18"}, {"ruleCode", "ZSLW"}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_AccountMedalSendForGift(w, 18, 1, d); },
         nullptr},
        {"/services/api/student/exciting/score/report/upload",
         true,
         {{"pkUser", v}, {"way", "ZCWK"}, {"vtsSyllabusId", v}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_ExcitingScoreReportUpload(w, w, 1, d); },
         nullptr},
        {"/services/api/account/medal/send",
         true,
         {{"pkUser", v}, {"vtsHourId", v}, {"vtsLessonId", v}, {"ruleCode", "ZCWK"}},
         [&](CWebRequest& r, const CDataBase* d) { r.Request_AccountMedalSendForLesson(w, w, w, 1, d); },
         nullptr},
    };
    int handled = 0;
    for (const Row& row : rows) {
        row.post(*m_web, m_data);
        // One at a time: each answer is handled before the next row is sent.
        ASSERT_TRUE(WaitHandled(++handled)) << row.path;
    }
    // The token refresh makes 25.
    m_web->Request_UserEncry(kValue, L"sig\"n");
    ASSERT_TRUE(WaitHandled(++handled));

    std::vector<SeenRequest> seen = m_service->Requests();
    // The 24 rows and the refresh. An extra or missing request would shift the indexes below, so
    // the test stops here.
    ASSERT_EQ(seen.size(), 25u);
    for (size_t i = 0; i < 24; ++i) {
        const Row& row = rows[i];
        const SeenRequest& request = seen[i];
        SCOPED_TRACE(row.path);
        EXPECT_EQ(request.method, row.isPost ? "POST" : "GET");
        EXPECT_EQ(request.path, row.path);
        Fields expected = row.fields;
        // The row's own fields come first and the common ones after them, in both methods.
        Fields common = Common(1);
        expected.insert(expected.end(), common.begin(), common.end());
        if (row.isPost) {
            // The full target equals the path, so a POST carries nothing in its address and the
            // whole form in its body.
            EXPECT_EQ(request.target, row.path);
            EXPECT_EQ(DecodeForm(request.body), expected);
        } else {
            // One character more than the path is compared, to be sure that the query starts right
            // behind it. The rest is then decoded like a form body.
            ASSERT_EQ(request.target.substr(0, request.path.size() + 1), request.path + "?");
            EXPECT_EQ(DecodeForm(request.target.substr(request.path.size() + 1)), expected);
            EXPECT_EQ(request.body, "");
        }
        EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded;");
        EXPECT_EQ(request.Header("token"), resttest::kToken);
        EXPECT_EQ(request.Header("secret"), resttest::kSecret);
        EXPECT_EQ(request.Header("os"), "1");
        EXPECT_EQ(request.Header("version"), "1.0.0.1");
    }
    const SeenRequest& refresh = seen[24];
    EXPECT_EQ(refresh.method, "POST");
    EXPECT_EQ(refresh.path, "/api/user/encry");
    // The refresh is JSON and not a form: the quote in the signature is escaped, and the non-ASCII
    // text stays plain UTF-8.
    EXPECT_EQ(refresh.body,
              std::string("{\"refreshToken\":\"") + kValue8 + "\",\"refreshSignature\":\"sig\\\"n\"}");
    EXPECT_EQ(refresh.Header("Content-Type"), "application/json;");
    // Unlike the rows above, the refresh goes out without the session's token, secret and "os"
    // headers, even though Refresh has set the first two.
    EXPECT_EQ(refresh.Header("token"), "<absent>");
    EXPECT_EQ(refresh.Header("secret"), "<absent>");
    EXPECT_EQ(refresh.Header("os"), "<absent>");

    // The user values came back to their handlers.
    std::vector<std::string> notices = m_observer->Lines();
    for (const Row& row : rows) {
        if (row.effect == nullptr) {
            continue;
        }
        // Window lines are told from notices by their first character: they begin with a message
        // number such as 1031 or 1094, notices with a word. A new effect has to keep to this. The
        // window is waited for, while the notices are searched in the copy taken above.
        if (row.effect[0] == '1') {
            EXPECT_TRUE(m_window->WaitFor(row.effect)) << row.path;
        } else {
            EXPECT_NE(std::find(notices.begin(), notices.end(), row.effect), notices.end()) << row.effect;
        }
    }
}

TEST_F(WebRequestTest, AnUnrefreshedSessionSendsEmptyCredentialsAndNoRecordEndsInAnAmpersand) {
    {
        CRawCapture raw;
        // The new host takes effect in three steps: set the variable, drop the settings already
        // read, then set up the configuration again.
        setenv("KES_ApiHostTest", ("127.0.0.1:" + std::to_string(raw.Port())).c_str(), 1);
        CAppSettings::ResetForTesting();
        InitEnvConfig(false);
        m_web->Request_StudentConf(0, m_data);
        std::string bytes = raw.Bytes();
        // A session without credentials still sends both header lines, with nothing after the
        // colon, and in this order.
        EXPECT_NE(bytes.find("\r\ntoken:\r\nsecret:\r\nos:1\r\nversion:1.0.0.1\r\n"), std::string::npos)
            << bytes;
        // The request has to be finished before the host is switched back to the test service.
        ASSERT_TRUE(WaitHandled(1));
        setenv("KES_ApiHostTest", ("127.0.0.1:" + std::to_string(m_service->Port())).c_str(), 1);
        CAppSettings::ResetForTesting();
        InitEnvConfig(false);
    }
    m_web->Request_StudentConf(0, m_data);
    // With no data source there is no common query, so the body is just the gift field and its
    // separator, "giftId=3&".
    m_web->Request_GiftById(3, 0, nullptr);
    // With false as the first argument the user key is left out, so "ignored" must not turn up in
    // the body.
    m_web->Request_FindAllSkin(false, L"ignored", 1, m_data);
    // Four were handled in all, but the first went to the raw server, so the service has seen only
    // three.
    ASSERT_TRUE(WaitHandled(4));
    std::vector<SeenRequest> seen = m_service->Requests();
    ASSERT_EQ(seen.size(), 3u);
    // Compared undecoded to fix the encoding itself: a blank becomes "+", a colon %3A, an
    // ampersand %26 and é its two UTF-8 bytes, %C3%A9. Nothing follows the last field.
    EXPECT_EQ(
        seen[0].target,
        "/student/conf?role=0&clientType=1&clientVersion=1.0.0.1&platform=1&macAddr=aa%3Abb+cc%26&OSbit=64"
        "&OSName=Win+10+%C3%A9");
    EXPECT_EQ(seen[1].body, "giftId=3&");
    // A teacher's ornament list: the common query alone.
    EXPECT_EQ(seen[2].body,
              "role=1&clientType=1&clientVersion=1.0.0.1&platform=1&macAddr=aa%3Abb+cc%26&OSbit=64"
              "&OSName=Win+10+%C3%A9");
}

TEST_F(WebRequestTest, DuplicatesAreDroppedUnlessTheRowQueuesAlways) {
    // The worker is held on a first request, so the rest wait in the queue.
    m_service->Hold("/AG/quitClassRoom");
    m_web->Request_QuitClassRoom(L"1", L"2", 1, m_data);
    // Once the service has seen the first request, the worker is busy with it, so whatever is
    // posted next has to wait and can be compared with its neighbours.
    ASSERT_TRUE(m_service->WaitRequests(1));
    // The two gift requests are both kept, while of the two equal score requests only one is.
    m_web->Request_GiftById(1, 1, m_data);
    m_web->Request_GiftById(2, 1, m_data);
    m_web->Request_ExcitingMyScore(L"u", 1, m_data);
    m_web->Request_ExcitingMyScore(L"u", 1, m_data);
    // Kept as the service's rules have it: a waiting lesson medal drops the
    // gift medal.
    m_web->Request_AccountMedalSendForLesson(L"u", L"h", L"l", 1, m_data);
    m_web->Request_AccountMedalSendForGift(L"u", 9, 1, m_data);
    m_service->Release();
    // Seven requests were posted and five are left: the quit request, two gifts, one score and one
    // medal.
    ASSERT_TRUE(WaitHandled(5));
    EXPECT_EQ(m_service->Hits("/services/api/student/gift/id"), 2);
    EXPECT_EQ(m_service->Hits("/services/api/student/exciting/my/score"), 1);
    EXPECT_EQ(m_service->Hits("/services/api/account/medal/send"), 1);
    std::vector<SeenRequest> seen = m_service->Requests();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(DecodeForm(seen[1].body)[0], std::make_pair(std::string("giftId"), std::string("1")));
    EXPECT_EQ(DecodeForm(seen[2].body)[0], std::make_pair(std::string("giftId"), std::string("2")));
    // Field 3 is the rule code in a lesson medal, after the user, hour and lesson keys. A gift
    // medal has its code at index 2, so this shows which of the two was kept.
    EXPECT_EQ(DecodeForm(seen[4].body)[3], std::make_pair(std::string("ruleCode"), std::string("ZCWK")));
}

// The body decides and not the HTTP status: a 500 with a success envelope counts as success. An
// empty answer or a dropped connection is tried once more, while an unreadable one fails at once.
TEST_F(WebRequestTest, BadAnswersTakeTheFailurePath) {
    const std::string big(8 * 1024 * 1024, '[');
    // "hits" is the number of requests the case should cause, retry included. In the notice, 5 is
    // the gift asked for and the last digit tells success (1) from failure (0).
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        int hits;
        const char* notice;
    } cases[] = {
        {"not json", {{200, "<html>", false}}, 1, "gift-info 5 0"},
        {"nesting past the parser's limit",
         {{200, std::string(5000, '[') + std::string(5000, ']'), false}},
         1,
         "gift-info 5 0"},
        {"an 8 MB answer", {{200, big, false}}, 1, "gift-info 5 0"},
        {"empty twice, then status 4", {{200, "", false}}, 2, "gift-info 5 0"},
        {"dropped twice", {{200, "", true}}, 2, "gift-info 5 0"},
        {"empty once, then an answer",
         {{200, "", false},
          {200,
           "{\"code\":0,\"data\":{\"id\":5,\"name\":\"n\",\"price\":1.5,\"status\":1,\"picUrl\":\"p\","
           "\"gifUrl\":\"g\"}}",
           false}},
         2,
         "gift-info 5 1"},
        {"HTTP 500 with a success envelope",
         {{500,
           "{\"code\":0,\"data\":{\"id\":5,\"name\":\"n\",\"price\":1,"
           "\"status\":1,\"picUrl\":\"p\",\"gifUrl\":\"g\"}}",
           false}},
         1,
         "gift-info 5 1"},
        {"HTTP 500 with a failure envelope",
         {{500, "{\"code\":500,\"message\":\"boom\"}", false}},
         1,
         "gift-info 5 0"},
    };
    int handled = 0;
    int hits = 0;
    for (const Case& c : cases) {
        // Cleared before the request is sent, so the comparison below sees the notices of this
        // case alone.
        m_observer->Clear();
        m_service->Script("/services/api/student/gift/id", c.answers);
        m_web->Request_GiftById(5, 1, m_data);
        ASSERT_TRUE(WaitHandled(++handled)) << c.name;
        // The service counts over the whole test, so the expected hits are summed up and not
        // compared case by case.
        hits += c.hits;
        EXPECT_EQ(m_service->Hits("/services/api/student/gift/id"), hits) << c.name;
        // The whole list is compared, so a retried request must still produce just one notice.
        EXPECT_EQ(m_observer->Lines(), std::vector<std::string>{c.notice}) << c.name;
    }
}

TEST_F(WebRequestTest, ShutDownWithRequestsQueuedRunsNoHandlerOfThem) {
    m_service->Hold("/AG/quitClassRoom");
    m_web->Request_QuitClassRoom(L"1", L"2", 1, m_data);
    ASSERT_TRUE(m_service->WaitRequests(1));
    for (int id = 1; id <= 5; ++id) {
        m_web->Request_GiftById(id, 1, m_data);
    }
    // Its handler would put "1031 77" in the window's log, which makes a wrongly run handler
    // visible there as well as in the observer.
    m_web->Request_GetClassMembers(L"c", L"s", 77, 1, m_data);
    // The leave sequence drops what waits; the running request ends.
    SControlCenter::GetInstance()->Exit();
    // Released only after Exit, so the queue is dropped while the worker is still held and cannot
    // take another request in between.
    m_service->Release();
    ASSERT_TRUE(WaitHandled(1));
    SControlCenter::Destroy();
    // Just the quit request reached the service; none of the six queued ones was sent.
    EXPECT_EQ(m_service->Requests().size(), 1u);
    EXPECT_TRUE(m_observer->Lines().empty());
    // Other window lines are allowed here; only the one belonging to the dropped request is not.
    for (const std::string& line : m_window->Lines()) {
        EXPECT_NE(line, "1031 77");
    }
}

TEST_F(WebRequestTest, TheRewardsModelSendsTheUserKeyOnlyForAStudent) {
    m_data->SetUserKey(L"uk 1");
    m_data->SetLessonHourKey(L"h&2");
    CExcitationDataManager* model = CExcitationDataManager::GetInstance();
    model->Request_GiftList();  // the fixture's session is a teacher's
    model->Request_OrnamentList();
    // The teacher's requests must be done before the identity changes, so that they cannot pick up
    // the student's role.
    ASSERT_TRUE(WaitHandled(2));
    SControlCenter::GetInstance()->GetLoginLogic()->SetIdentity(0);
    model->Request_GiftList();
    ASSERT_TRUE(WaitHandled(3));
    model->Request_OrnamentList();
    model->Request_SendGiftMedal(8);
    ASSERT_TRUE(WaitHandled(5));
    std::vector<SeenRequest> seen = m_service->Requests();
    ASSERT_EQ(seen.size(), 5u);
    // A teacher's gift list still names the lesson hour but no user, and the ornament list shrinks
    // to the common fields.
    Fields teacherGifts = {{"vtsHourId", "h&2"}};
    Fields common = Common(1);
    teacherGifts.insert(teacherGifts.end(), common.begin(), common.end());
    EXPECT_EQ(DecodeForm(seen[0].body), teacherGifts);
    EXPECT_EQ(DecodeForm(seen[1].body), common);
    EXPECT_EQ(DecodeForm(seen[2].body)[0], std::make_pair(std::string("pkUser"), std::string("uk 1")));
    // For a student the user key comes first and moves the common fields back by one, so the role
    // is at index 2, after the lesson hour.
    EXPECT_EQ(DecodeForm(seen[2].body)[2], std::make_pair(std::string("role"), std::string("0")));
    EXPECT_EQ(DecodeForm(seen[3].body)[0], std::make_pair(std::string("pkUser"), std::string("uk 1")));
    EXPECT_EQ(DecodeForm(seen[4].body)[1], std::make_pair(std::string("accountGiftId"), std::string("8")));
}

TEST_F(WebRequestTest, TheAddressComesFromTheSchemeSettingAndTheApiHost) {
    EXPECT_EQ(CWebRequest::GetApiUrl(), "http://127.0.0.1:" + std::to_string(m_service->Port()));
    // The port follows the scheme alone: 80 for http, although the address itself carries the
    // service's own port.
    EXPECT_EQ(CWebRequest::GetApiPort(), 80);
    // Without the variable the scheme falls back to https and the port to 443. The settings
    // already read must be dropped first, or the old scheme would still be used.
    unsetenv("KES_ApiScheme");
    CAppSettings::ResetForTesting();
    EXPECT_EQ(CWebRequest::GetApiUrl().substr(0, 8), "https://");
    EXPECT_EQ(CWebRequest::GetApiPort(), 443);
}

}  // namespace
