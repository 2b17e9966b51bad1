/*
 * Calls the REST client's operations against the scripted loopback service and compares what
 * arrived with what each operation should send. Small decoders turn form bodies and JSON bodies
 * into ordered lists, so that a comparison covers names, values, types and order at once. The
 * first test covers paths, headers and bodies, the second the values that must not reach a header,
 * and the third a shut-down with requests still queued. Requests run on a worker, so a test pumps
 * the window until the answers are in before it reads the record.
 */
#include <cJSON.h>

#include <string>
#include <vector>

#include "CDataCenter.h"
#include "CDeviceCheckData.h"
#include "CLogUpLoadLauncher.h"
#include "CWebRequest.h"
#include "RestClientFixture.h"
#include "SControlCenter.h"

namespace resttest {
namespace {

// A value with blanks, the form's own separators, CJK and an emoji.
const wchar_t kAwkward[] = L"a b&c=d+e%f \u4e2d\u6587 \U0001F600";
// The same text as kAwkward in UTF-8, with the bytes written out so that the expectation does not
// depend on the client's own conversion: U+4E2D is e4 b8 ad, and the emoji takes four bytes.
const char kAwkwardUtf8[] = "a b&c=d+e%f \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80";
// Holds the facts that the fixture's SetUp stores, in the order they are sent. A blank is written
// as '+' and a slash as %2F, so "Debian GNU/Linux 11" becomes "Debian+GNU%2FLinux+11".
const char kCommon[] =
    "role=0&clientType=1&clientVersion=2.1.0.5&platform=1&macAddr=AA-BB-CC-00-11-22&OSbit=64&"
    "OSName=Debian+GNU%2FLinux+11";

// Gives 0 to 15 for a hex digit in either letter case and -1 for anything else, which the decoder
// uses to tell an escape from a plain percent sign.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "k=v&k2=v2" into its pairs in order, '+' and "%XX" decoded.
std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    auto decode = [](const std::string& part) {
        std::string out;
        for (size_t i = 0; i < part.size(); ++i) {
            if (part[i] == '+') {
                out.push_back(' ');
            } else if (part[i] == '%' && i + 2 < part.size() + 0 && HexValue(part[i + 1]) >= 0 &&
                       HexValue(part[i + 2]) >= 0) {
                // For "%2F" this is 2 * 16 + 15 = 47, the slash. A percent sign without two hex
                // digits after it is kept as it stands.
                out.push_back(static_cast<char>(HexValue(part[i + 1]) * 16 + HexValue(part[i + 2])));
                i += 2;
            } else {
                out.push_back(part[i]);
            }
        }
        return out;
    };
    size_t start = 0;
    // The bound includes text.size(), so a trailing '&' still yields a last, empty pair: "a=1&"
    // gives ("a", "1") and ("", ""). A stray separator thus shows up in the comparison instead of
    // vanishing.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        // Items are cut out before they are decoded. Decoding first would turn a "%26" inside a
        // value into a separator.
        std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t eq = item.find('=');
        // Only the first '=' divides, so "k=a=b" has the value "a=b". Without any '=' the whole
        // item is the key and the value is empty.
        pairs.emplace_back(decode(item.substr(0, eq)),
                           eq == std::string::npos ? "" : decode(item.substr(eq + 1)));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return pairs;
}

// The members of a JSON object as "key:type:value" in order.
std::vector<std::string> JsonMembers(const std::string& text) {
    std::vector<std::string> members;
    cJSON* root = cJSON_Parse(text.c_str());
    if (root == nullptr) {
        // A marker member makes the caller's comparison fail with readable output, where an empty
        // list could pass for an empty object.
        members.push_back("<not JSON>");
        return members;
    }
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, root) {
        if (cJSON_IsString(item)) {
            members.push_back(std::string(item->string) + ":s:" + item->valuestring);
        } else if (cJSON_IsNumber(item)) {
            // The type letter keeps the number 1 ("n:1") apart from the string "1" ("s:1").
            // valueint drops fractions, so this suits whole numbers only.
            members.push_back(std::string(item->string) + ":n:" + std::to_string(item->valueint));
        } else {
            members.push_back(std::string(item->string) + ":other");
        }
    }
    cJSON_Delete(root);
    return members;
}

// The result points into the vector passed in and is valid only as long as that vector lives
// unchanged. Of several requests to one path the first is returned, and nullptr when there is
// none.
const SeenRequest* Find(const std::vector<SeenRequest>& seen, const std::string& path) {
    for (const SeenRequest& request : seen) {
        if (request.path == path) {
            return &request;
        }
    }
    return nullptr;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs CommonPairs() {
    return DecodeForm(kCommon);
}

// `first` is taken by value, so the pairs are appended to a copy and a list such as `uid` can be
// used again.
Pairs Join(Pairs first, const Pairs& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

enum HeaderKind { kForm, kFormAuth, kJson, kJsonAuth, kTeacher, kTeacherToken };

// Exactly one Content-Type must be there, because a client that adds its own beside a default one
// would send two. The ASSERT leaves only this function; the calling test goes on with its other
// checks.
void ExpectHeaders(const SeenRequest& request, HeaderKind kind) {
    SCOPED_TRACE(request.path);
    std::vector<std::string> type = request.HeaderValues("Content-Type");
    ASSERT_EQ(type.size(), 1u);
    switch (kind) {
        case kForm:
        case kFormAuth:
            EXPECT_EQ(type[0], "application/x-www-form-urlencoded;");
            break;
        case kJson:
        case kJsonAuth:
            EXPECT_EQ(type[0], "application/json;");
            break;
        default:
            EXPECT_EQ(type[0], "application/json;charset=UTF-8");
            break;
    }
    bool auth = kind == kFormAuth || kind == kJsonAuth;
    std::vector<std::string> token = request.HeaderValues("token");
    if (auth) {
        EXPECT_EQ(token, std::vector<std::string>{kToken});
        EXPECT_EQ(request.HeaderValues("secret"), std::vector<std::string>{kSecret});
        EXPECT_EQ(request.HeaderValues("os"), std::vector<std::string>{"1"});
        EXPECT_EQ(request.HeaderValues("version"), std::vector<std::string>{"2.1.0.5"});
    } else if (kind == kTeacherToken) {
        // The teacher operations send the token they were given as an argument, not the session's
        // token from the data centre, and no secret goes with it.
        EXPECT_EQ(token, std::vector<std::string>{"teacher-link-token"});
        EXPECT_TRUE(request.HeaderValues("secret").empty());
    } else {
        EXPECT_TRUE(token.empty());
        EXPECT_TRUE(request.HeaderValues("secret").empty());
    }
}

// Sends fourteen different operations in one go and then checks each by its path, so the order in
// which they arrive does not matter. The awkward text goes through both form and JSON encoding,
// where a wrong escape or a lost character would change the decoded value.
TEST_F(RestClientTest, EveryOperationSendsItsPathHeadersAndBody) {
    SControlCenter* center = SControlCenter::GetInstance();
    CWebRequest* web = center->GetWebRequest();
    CDataCenter* data = center->GetDataCenter();
    // The secret's answer stores the same secret, whenever it lands.
    ScriptedAnswer secretAnswer;
    secretAnswer.body = R"({"code":0,"data":"app-secret-1"})";
    Script("/api/user/secret", secretAnswer);
    CLogUpLoadLauncher::GetInstance()->SetUserSecret(L"app-secret-1");
    CLogUpLoadLauncher::GetInstance()->MakeLoginSignature("first", "second");
    // Read before any request goes out, so that the login body is compared with the signature made
    // just above.
    std::string signature = CLogUpLoadLauncher::GetInstance()->GetLoginSignature();
    const std::string report = "{\"b\":1, \"a\":\"x y\",\"list\":[1,2]}";

    web->RequestUserSecret();
    web->Request_Login(kAwkward);
    web->Request_TokenLogin(kAwkward, L"link-secret");
    web->Request_AutoLogin(0, data);
    web->Request_TeacherLogin(kAwkward, L"5f4dcc3b5aa765d61d8327deb882cf99");
    web->Request_TeacherValidateLogin("teacher-link-token");
    web->Request_VersionUpdate(kAwkward, 0, data);
    web->Request_TeacherCheckVersion("2.1.0.5", "teacher-link-token");
    web->Request_GetOssConfig(kAwkward, 0, data);
    web->Request_GetSpeechRecConfig(kAwkward, 0, data);
    web->Request_GetFaceRecConfig(kAwkward, 0, data);
    web->Request_DeviceCheckReport(kAwkward, report.c_str(), 0, data);
    web->CompleteDeviceTest(kAwkward, 0, data);
    web->Logout(3, 0, data);
    ASSERT_TRUE(WaitForAnswers(14));

    std::vector<SeenRequest> seen = Seen();
    // The exact number also catches an operation that sends its request twice, which a look-up by
    // path would not notice.
    ASSERT_EQ(seen.size(), 14u);
    for (const SeenRequest& request : seen) {
        EXPECT_EQ(request.method, "POST") << request.path;
    }
    const Pairs uid = {{"uid", kAwkwardUtf8}};
    struct FormCase {
        const char* path;
        HeaderKind headers;
        Pairs body;
    };
    // The place of the operation's own pairs is part of the expectation: CompleteDeviceTest puts
    // uid after the common pairs, while the others in this table with pairs of their own put them
    // first.
    const FormCase forms[] = {
        {"/user/autoLogin", kForm, CommonPairs()},
        {"/AG/versionUpdate", kFormAuth, Join({{"loginName", kAwkwardUtf8}}, CommonPairs())},
        {"/client/getOssConfig", kFormAuth, Join(uid, CommonPairs())},
        {"/api/c/device/getSpeechRecConfig", kFormAuth, Join(uid, CommonPairs())},
        {"/api/c/device/getFaceRecConfig", kFormAuth, Join(uid, CommonPairs())},
        {"/student/completeDeviceTest", kFormAuth, Join(CommonPairs(), uid)},
        {"/logout", kFormAuth, Join({{"quitType", "3"}}, CommonPairs())},
    };
    for (const FormCase& form : forms) {
        const SeenRequest* request = Find(seen, form.path);
        ASSERT_NE(request, nullptr) << form.path;
        ExpectHeaders(*request, form.headers);
        // Compared after decoding, so "%20" and '+' count as the same blank here. The exact
        // spelling is checked once, on the autoLogin body below.
        EXPECT_EQ(DecodeForm(request->body), form.body) << form.path;
    }
    // The common query's own text, encoded as sent.
    EXPECT_EQ(Find(seen, "/user/autoLogin")->body, kCommon);

    const SeenRequest* secret = Find(seen, "/api/user/secret");
    ASSERT_NE(secret, nullptr);
    ExpectHeaders(*secret, kForm);
    EXPECT_EQ(secret->body, "kestrin");

    struct JsonCase {
        const char* path;
        HeaderKind headers;
        std::vector<std::string> members;
    };
    const std::string awkward = kAwkwardUtf8;
    const JsonCase jsons[] = {
        {"/api/user/login",
         kJson,
         {"phoneNum:s:" + awkward, "signature:s:" + signature, "appKey:s:app-secret-1", "os:s:1"}},
        {"/api/user/tokenLogin", kJson, {"accessToken:s:" + awkward, "secret:s:link-secret", "os:s:1"}},
        {"/api/teacher/t/v1.0/login",
         kTeacher,
         {"phone:s:" + awkward, "pass:s:5f4dcc3b5aa765d61d8327deb882cf99"}},
        {"/api/teacher/t/v1.0/validateLogin", kTeacherToken, {"extra_data:n:1"}},
        {"/api/common/c/v1.0/teacherCheckVersion", kTeacherToken, {"version:s:2.1.0.5"}},
    };
    for (const JsonCase& json : jsons) {
        const SeenRequest* request = Find(seen, json.path);
        ASSERT_NE(request, nullptr) << json.path;
        ExpectHeaders(*request, json.headers);
        EXPECT_EQ(JsonMembers(request->body), json.members) << json.path;
    }

    // The report: uid, pkUser and the common query in the path; the report
    // itself as the body, byte for byte.
    const SeenRequest* sent = Find(seen, "/api/c/device/deviceCheckReport");
    ASSERT_NE(sent, nullptr);
    ExpectHeaders(*sent, kJsonAuth);
    EXPECT_EQ(sent->body, report);
    // Without a '?' find gives npos, and npos + 1 wraps to 0. The whole target is then decoded and
    // the comparison fails, with no exception from substr.
    std::string query = sent->target.substr(sent->target.find('?') + 1);
    EXPECT_EQ(DecodeForm(query), Join(Join(uid, {{"pkUser", kAwkwardUtf8}}), CommonPairs()));
}

// Tries three values: one with CR LF, one with "||" and one with a lone LF, the last coming from
// the stored token rather than an argument. Each request must end in a message to the window
// without reaching the service.
TEST_F(RestClientTest, HeaderValueThatCouldAddLinesIsNeverSent) {
    SControlCenter* center = SControlCenter::GetInstance();
    CWebRequest* web = center->GetWebRequest();
    web->Request_TeacherValidateLogin("abc\r\nX-Injected: 1");
    // The parser hears of a failure at once, on this thread.
    EXPECT_EQ(m_window->Count(1030), 1);
    web->Request_TeacherCheckVersion("2.1.0.5", "abc||X-Injected: 1");
    EXPECT_EQ(m_window->Count(1093), 1);
    center->GetDataCenter()->SetToken(L"tok\nX-Injected: 1");
    web->Request_GetSpeechRecConfig(L"1", 0, center->GetDataCenter());
    std::vector<SeenMessage> messages = m_window->Messages();
    // One message for each refused request, in call order. The device-check failure comes last and
    // carries 1203.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].wParam, 101u);
    EXPECT_EQ(messages[2].message, 1203u);
    EXPECT_EQ(messages[2].wParam, 1u);
    EXPECT_EQ(messages[2].lParam, 0);
    // A clean request afterwards reaches the service, and nothing before it did.
    center->GetDataCenter()->SetToken(L"tok-7f3a9c");
    web->RequestUserSecret();
    // Three refusals and one real answer make four dispatched lines, yet only the real one may
    // appear in the service's record.
    ASSERT_TRUE(WaitForAnswers(4));
    std::vector<SeenRequest> seen = Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/api/user/secret");
}

// Covers both fates of a request at shut-down: the one already running still gets its answer to
// its parser, and the three behind it disappear without a request or a parser call.
TEST_F(RestClientTest, ShutDownWithRequestsQueuedRunsNoParser) {
    // The first request holds the REST worker until the test lets it go;
    // the rest wait in the queue and are dropped at shut-down.
    ScriptedAnswer held;
    held.hold = std::make_shared<kestest::Gate>();
    Script("/api/c/device/getSpeechRecConfig", held);
    SControlCenter* center = SControlCenter::GetInstance();
    CWebRequest* web = center->GetWebRequest();
    CDataCenter* data = center->GetDataCenter();
    web->Request_GetSpeechRecConfig(L"1", 0, data);
    web->Request_GetFaceRecConfig(L"1", 0, data);
    web->Request_GetOssConfig(L"1", 0, data);
    web->Logout(1, 0, data);
    // Once the service has seen the first request the worker is surely busy with it. If Exit came
    // earlier, that request could still be in the queue and be dropped with the rest.
    ASSERT_TRUE(m_window->PumpUntil([&] { return !Seen().empty(); }));
    center->Exit();
    // The held answer's parser must not wait on this thread's window.
    CDeviceCheckData::GetInstance()->SetNotifyWnd(nullptr);
    // Opened only after Exit has dropped the queue. Opening it sooner would free the worker to
    // take up the next request.
    held.hold->Open();
    // Exit leaves the running request alone: its answer reaches the parser.
    // Waited for here, since one that ends once the pool is stopping hands
    // over its bytes but never its final status.
    ASSERT_TRUE(m_window->PumpUntil([&] { return m_log->Contains("getSpeechRecConfig status:3"); }));
    SControlCenter::Destroy();
    EXPECT_EQ(Seen().size(), 1u);
    // No answer was dispatched for the dropped requests; the sanitizer build
    // sees any buffer left behind.
    for (const std::string& line : m_log->Lines()) {
        EXPECT_EQ(line.find("getFaceRecConfig status"), std::string::npos) << line;
        EXPECT_EQ(line.find("/logout status"), std::string::npos) << line;
    }
    // The notify window was taken away before the gate opened, so even the answer that was parsed
    // posts nothing here.
    EXPECT_EQ(m_window->Count(1203), 0);
}

}  // namespace
}  // namespace resttest
