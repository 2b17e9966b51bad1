// The lesson service's answers to the main client: the user secret, the
// student and teacher logins, the version checks, the device-check
// configurations and report, and the log-out. Each route checks the method,
// the header lines, the fields in their order and the JSON members with
// their order and types, and answers 400 to anything else.
#include <archive.h>
#include <archive_entry.h>
#include <cJSON.h>
#include <openssl/evp.h>

#include <chrono>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include "CLessonService.h"
#include "LessonServiceJson.h"

namespace kestest {

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

const char kFormType[] = "application/x-www-form-urlencoded;";
const char kJsonType[] = "application/json;";
const char kTeacherType[] = "application/json;charset=UTF-8";

int Hex(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string Decode(const std::string& part) {
    std::string out;
    for (size_t i = 0; i < part.size(); ++i) {
        if (part[i] == '+') {
            out.push_back(' ');
        } else if (part[i] == '%' && i + 2 < part.size() && Hex(part[i + 1]) >= 0 && Hex(part[i + 2]) >= 0) {
            out.push_back(static_cast<char>(Hex(part[i + 1]) * 16 + Hex(part[i + 2])));
            i += 2;
        } else {
            out.push_back(part[i]);
        }
    }
    return out;
}

// "k=v&k2=v2" in order, decoded.
Pairs DecodeForm(const std::string& text) {
    Pairs pairs;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t eq = item.find('=');
        pairs.emplace_back(Decode(item.substr(0, eq)),
                           eq == std::string::npos ? "" : Decode(item.substr(eq + 1)));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return pairs;
}

// The common query's keys, in order.
const char* const kCommonKeys[] = {"role",    "clientType", "clientVersion", "platform",
                                   "macAddr", "OSbit",      "OSName"};

// The fields carry exactly `before`, the common query, then `after`.
bool HasFields(const Pairs& pairs, std::initializer_list<const char*> before,
               std::initializer_list<const char*> after) {
    std::vector<std::string> expected(before.begin(), before.end());
    expected.insert(expected.end(), std::begin(kCommonKeys), std::end(kCommonKeys));
    expected.insert(expected.end(), after.begin(), after.end());
    if (pairs.size() != expected.size()) {
        return false;
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].first != expected[i]) {
            return false;
        }
    }
    return true;
}

std::string Field(const Pairs& pairs, const char* key) {
    for (const auto& pair : pairs) {
        if (pair.first == key) {
            return pair.second;
        }
    }
    return std::string();
}

// The body is a JSON object with exactly these members, in this order, of
// these types ('s' text, 'n' number).
using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;
JsonPtr CheckedJson(const std::string& body, std::initializer_list<std::pair<const char*, char>> members) {
    JsonPtr root(cJSON_ParseWithLength(body.data(), body.size()), &cJSON_Delete);
    if (root == nullptr || !cJSON_IsObject(root.get())) {
        return JsonPtr(nullptr, &cJSON_Delete);
    }
    const cJSON* item = root->child;
    for (const auto& member : members) {
        bool typeOk = member.second == 's' ? cJSON_IsString(item) : cJSON_IsNumber(item);
        if (item == nullptr || item->string == nullptr || std::string(item->string) != member.first ||
            !typeOk) {
            return JsonPtr(nullptr, &cJSON_Delete);
        }
        item = item->next;
    }
    return item == nullptr ? std::move(root) : JsonPtr(nullptr, &cJSON_Delete);
}

std::string Text(const cJSON* root, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, name);
    return cJSON_IsString(item) && item->valuestring != nullptr ? item->valuestring : "";
}

std::vector<std::string> HeaderValues(const httplib::Request& request, const char* name) {
    std::vector<std::string> values;
    auto range = request.headers.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
        values.push_back(it->second);
    }
    return values;
}

bool OneHeader(const httplib::Request& request, const char* name, const std::string& value) {
    std::vector<std::string> values = HeaderValues(request, name);
    return values.size() == 1 && values[0] == value;
}

bool NoHeader(const httplib::Request& request, const char* name) {
    return HeaderValues(request, name).empty();
}

// A plug-in package the service serves and lists in "pluginList".
struct ServedPackage {
    int code;
    const char* fileType;
    const char* title;
    const char* version;
    const char* file;
    std::string bytes;
    std::string md5;
};

// A zip of the entries, made in memory; "" when libarchive fails.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<char> buffer(256 * 1024);
    size_t used = 0;
    archive* writer = archive_write_new();
    bool ok = archive_write_set_format_zip(writer) == ARCHIVE_OK &&
              archive_write_open_memory(writer, buffer.data(), buffer.size(), &used) == ARCHIVE_OK;
    for (const auto& item : entries) {
        if (!ok) {
            break;
        }
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.first.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0755);
        archive_entry_set_size(entry, static_cast<la_int64_t>(item.second.size()));
        archive_entry_set_mtime(entry, 1764547200, 0);
        ok = archive_write_header(writer, entry) == ARCHIVE_OK &&
             archive_write_data(writer, item.second.data(), item.second.size()) ==
                 static_cast<la_ssize_t>(item.second.size());
        archive_entry_free(entry);
    }
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    return ok ? std::string(buffer.data(), used) : std::string();
}

// The packages the sample lesson needs, built when the service starts (the
// same bytes for every run): the compiler tools of its "cpp" mode (code 6)
// and the Code::Blocks tool (code 1) that the mode names too, which a
// student's Kestrin installs on its day.
const std::vector<ServedPackage>& ServedPackages() {
    static const std::vector<ServedPackage> packages = [] {
        std::vector<ServedPackage> made;
        ServedPackage compiler{6, "ZIP", "C++ compiler tools", "1.0.0", "kestrin_plugin_6.zip", "", ""};
        compiler.bytes = Zip(
            {{"tool.exe", "#!/bin/sh\nexit 0\n"}, {"readme.txt", "The sample lesson's compiler tools.\n"}});
        compiler.md5 = Md5Hex(compiler.bytes);
        made.push_back(compiler);
        ServedPackage codeBlocks{1, "zip", "Code::Blocks", "20.03", "kestrin_plugin_1.zip", "", ""};
        codeBlocks.bytes = Zip({{"codeblocks_kestrin.exe", "#!/bin/sh\nexit 0\n"},
                                {"MinGW/bin/g++.exe", "#!/bin/sh\nexit 0\n"},
                                {"readme.txt", "The sample lesson's Code::Blocks.\n"}});
        codeBlocks.md5 = Md5Hex(codeBlocks.bytes);
        made.push_back(codeBlocks);
        return made;
    }();
    return packages;
}

}  // namespace

std::vector<ClientReport> CLessonService::ClientReports() const {
    std::lock_guard<std::mutex> guard(m_reportLock);
    return m_clientReports;
}

void CLessonService::_KeepReport(const std::string& path, const LessonParticipant& who,
                                 const std::string& body) {
    std::lock_guard<std::mutex> guard(m_reportLock);
    m_clientReports.push_back(ClientReport{path, who.role, body});
}

// The credential lines: the participant's session token and secret, "os"
// 1 and a version.
const LessonParticipant* CLessonService::_ByCredentials(const httplib::Request& request) const {
    std::vector<std::string> token = HeaderValues(request, "token");
    std::vector<std::string> secret = HeaderValues(request, "secret");
    std::vector<std::string> version = HeaderValues(request, "version");
    if (token.size() != 1 || secret.size() != 1 || version.size() != 1 || version[0].empty() ||
        !OneHeader(request, "os", "1")) {
        return nullptr;
    }
    for (const LessonParticipant& who : m_people) {
        if (who.token == token[0] && who.secret == secret[0]) {
            return &who;
        }
    }
    return nullptr;
}

void CLessonService::_RegisterClient(httplib::Server& server) {
    for (const char* path : {"/api/user/secret", "/api/user/login", "/api/user/tokenLogin", "/user/autoLogin",
                             "/api/teacher/t/v1.0/login", "/api/teacher/t/v1.0/validateLogin",
                             "/api/common/c/v1.0/teacherCheckVersion", "/AG/versionUpdate",
                             "/api/c/device/getSpeechRecConfig", "/api/c/device/getFaceRecConfig",
                             "/api/c/device/deviceCheckReport", "/student/completeDeviceTest", "/logout"}) {
        std::string route = path;
        auto serve = [this, route](const httplib::Request& request, httplib::Response& response) {
            _HoldLogin(route);
            Reply reply = _ClientRoute(route, request);
            _WaitIfHeld(route);
            _Log("client " + route + " " + std::to_string(reply.httpStatus));
            response.status = reply.httpStatus;
            response.set_content(reply.body, "application/json; charset=utf-8");
        };
        server.Post(path, serve);
    }
    // The packages of "pluginList", built now (at the service's start),
    // served as their addresses there name them.
    (void)ServedPackages();
    server.Get(R"(/plugins/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
        std::string name = request.matches[1];
        for (const ServedPackage& package : ServedPackages()) {
            if (name == package.file && !package.bytes.empty()) {
                response.set_content(package.bytes, "application/zip");
                _Log("client package " + name + " 200");
                return;
            }
        }
        response.status = 404;
        _Log("client package (unknown) 404");
    });
}

CLessonService::Reply CLessonService::_ClientRoute(const std::string& path, const httplib::Request& request) {
    const Reply bad{400, PrintAndFree(CodeAnswer(400, "bad request"))};
    const Reply unknown{200, PrintAndFree(CodeAnswer(401, "unknown user"))};
    const std::string& body = request.body;
    std::string query = request.target.find('?') == std::string::npos
                            ? std::string()
                            : request.target.substr(request.target.find('?') + 1);

    if (path == "/api/user/secret") {
        if (!OneHeader(request, "Content-Type", kFormType) || !NoHeader(request, "token") ||
            body != "kestrin") {
            return bad;
        }
        cJSON* root = CodeAnswer(0, "ok");
        cJSON_AddStringToObject(root, "data", m_clientAppSecret.c_str());
        return Reply{200, PrintAndFree(root)};
    }
    if (path == "/api/user/login") {
        JsonPtr json =
            CheckedJson(body, {{"phoneNum", 's'}, {"signature", 's'}, {"appKey", 's'}, {"os", 's'}});
        if (!OneHeader(request, "Content-Type", kJsonType) || json == nullptr ||
            Text(json.get(), "os") != "1") {
            return bad;
        }
        if (Text(json.get(), "appKey") != m_clientAppSecret) {
            return Reply{200, PrintAndFree(CodeAnswer(1003, "unknown app key"))};
        }
        for (const LessonParticipant& who : m_people) {
            if (who.identity == 0 && who.phone == Text(json.get(), "phoneNum")) {
                std::string expected =
                    Md5Hex(m_clientAppSecret + Md5Hex(who.phone + Md5Hex(Md5Hex(who.password))));
                if (Text(json.get(), "signature") != expected) {
                    return Reply{200, PrintAndFree(CodeAnswer(1001, "wrong password"))};
                }
                return _ClientLoginAnswer(who);
            }
        }
        return unknown;
    }
    if (path == "/api/user/tokenLogin") {
        JsonPtr json = CheckedJson(body, {{"accessToken", 's'}, {"secret", 's'}, {"os", 's'}});
        if (!OneHeader(request, "Content-Type", kJsonType) || json == nullptr ||
            Text(json.get(), "os") != "1") {
            return bad;
        }
        for (const LessonParticipant& who : m_people) {
            if (who.identity == 0 && who.token == Text(json.get(), "accessToken") &&
                who.secret == Text(json.get(), "secret")) {
                return _ClientLoginAnswer(who);
            }
        }
        return unknown;
    }
    if (path == "/user/autoLogin") {
        if (!OneHeader(request, "Content-Type", kFormType) || !NoHeader(request, "token") ||
            !HasFields(DecodeForm(body), {}, {})) {
            return bad;
        }
        // The automatic login names nobody: the client has no saved session
        // here, and logs in again.
        return Reply{200, PrintAndFree(CodeAnswer(1002, "no saved session"))};
    }
    if (path == "/api/teacher/t/v1.0/login") {
        JsonPtr json = CheckedJson(body, {{"phone", 's'}, {"pass", 's'}});
        if (!OneHeader(request, "Content-Type", kTeacherType) || !NoHeader(request, "token") ||
            json == nullptr) {
            return bad;
        }
        for (const LessonParticipant& who : m_people) {
            if (who.identity == 1 && who.phone == Text(json.get(), "phone")) {
                if (Text(json.get(), "pass") != Md5Hex(who.password)) {
                    return Reply{200, PrintAndFree(CodeAnswer(1001, "wrong password"))};
                }
                return _ClientTeacherAnswer(who, 1);
            }
        }
        return unknown;
    }
    if (path == "/api/teacher/t/v1.0/validateLogin" || path == "/api/common/c/v1.0/teacherCheckVersion") {
        bool validate = path == "/api/teacher/t/v1.0/validateLogin";
        JsonPtr json =
            validate ? CheckedJson(body, {{"extra_data", 'n'}}) : CheckedJson(body, {{"version", 's'}});
        std::vector<std::string> token = HeaderValues(request, "token");
        if (!OneHeader(request, "Content-Type", kTeacherType) || json == nullptr || token.size() != 1 ||
            (validate && cJSON_GetObjectItemCaseSensitive(json.get(), "extra_data")->valuedouble != 1)) {
            return bad;
        }
        for (const LessonParticipant& who : m_people) {
            if (who.identity == 1 && who.token == token[0]) {
                if (validate) {
                    return _ClientTeacherAnswer(who, 1);
                }
                cJSON* root = CodeAnswer(0, "ok");
                cJSON* data = cJSON_AddObjectToObject(root, "data");
                cJSON_AddNumberToObject(data, "forceUpdate", 0);
                std::string offer = m_options.clientVersionOffer.empty() ? Text(json.get(), "version")
                                                                         : m_options.clientVersionOffer;
                cJSON_AddStringToObject(data, "currentVersion", offer.c_str());
                cJSON_AddStringToObject(data, "winDownloadUrl",
                                        (_BaseUrl() + "/client/Kestrin-setup.exe").c_str());
                return Reply{200, PrintAndFree(root)};
            }
        }
        return unknown;
    }

    // The rest carry the credential lines.
    bool json = path == "/api/c/device/deviceCheckReport";
    if (!OneHeader(request, "Content-Type", json ? kJsonType : kFormType)) {
        return bad;
    }
    const LessonParticipant* who = _ByCredentials(request);
    if (who == nullptr) {
        return unknown;
    }
    Pairs fields = DecodeForm(json ? query : body);
    if (path == "/AG/versionUpdate") {
        if (!HasFields(fields, {"loginName"}, {})) {
            return bad;
        }
        cJSON* root = cJSON_CreateObject();
        cJSON_AddNumberToObject(root, "state", 1);
        cJSON* data = cJSON_AddObjectToObject(root, "data");
        bool offer = !m_options.clientVersionOffer.empty();
        cJSON_AddNumberToObject(data, "updateStatus", offer ? 1 : 0);
        if (offer) {
            cJSON_AddNumberToObject(data, "updateType", 1);
            cJSON_AddStringToObject(data, "version", m_options.clientVersionOffer.c_str());
            cJSON_AddStringToObject(data, "updateDescribe", "A newer client");
            cJSON_AddStringToObject(data, "url", (_BaseUrl() + "/client/Kestrin-setup.exe").c_str());
            cJSON_AddStringToObject(data, "createDate", "2026-12-01");
            cJSON_AddStringToObject(data, "MD5", "");
        }
        return Reply{200, PrintAndFree(root)};
    }
    if (path == "/api/c/device/getSpeechRecConfig" || path == "/api/c/device/getFaceRecConfig") {
        if (!HasFields(fields, {"uid"}, {}) || Field(fields, "uid") != who->userKey) {
            return bad;
        }
        const bool speech = path == "/api/c/device/getSpeechRecConfig";
        const std::string& text = speech ? m_options.speechConfig : m_options.faceConfig;
        if (text.empty()) {
            return Reply{200, speech ? _DaySpeechConfig() : _DayFaceConfig()};
        }
        return Reply{200, text};
    }
    if (path == "/api/c/device/deviceCheckReport") {
        JsonPtr report(cJSON_ParseWithLength(body.data(), body.size()), &cJSON_Delete);
        if (!HasFields(fields, {"uid", "pkUser"}, {}) || Field(fields, "uid") != who->userKey ||
            report == nullptr) {
            return bad;
        }
        _KeepReport(path, *who, body);
        _LogDeviceReport(who->role, body);
        return Reply{200, PrintAndFree(CodeAnswer(0, "ok"))};
    }
    if (path == "/student/completeDeviceTest") {
        if (!HasFields(fields, {}, {"uid"}) || Field(fields, "uid") != who->userKey) {
            return bad;
        }
        _KeepReport(path, *who, body);
        return Reply{200, PrintAndFree(CodeAnswer(0, "ok"))};
    }
    if (path == "/logout") {
        if (!HasFields(fields, {"quitType"}, {})) {
            return bad;
        }
        _KeepReport(path, *who, body);
        return Reply{200, PrintAndFree(CodeAnswer(0, "ok"))};
    }
    return bad;
}

namespace {

// Every byte but the unreserved ones as "%XX": the link's reader splits at
// "&" and "=" before it decodes.
std::string LinkValue(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

}  // namespace

std::string CLessonService::LaunchLink(const LessonParticipant& who) const {
    Pairs values = {{"lessionId", m_lessonId}, {"lessionName", m_lessonName}, {"token", who.token}};
    if (who.identity == 0) {
        values.emplace_back("secret", who.secret);
        values.emplace_back("refreshToken", who.refreshToken);
        values.emplace_back("refreshSecret", who.refreshSecret);
        values.emplace_back("appSecret", who.appSecret);
    }
    values.emplace_back("lessonStartTime", std::to_string(m_options.startMs / 1000));
    std::string link = who.identity == 1 ? "kestrinteacher://" : "kestrinstudent://";
    for (size_t i = 0; i < values.size(); ++i) {
        link += (i == 0 ? "" : "&") + values[i].first + "=" + LinkValue(values[i].second);
    }
    return link;
}

bool CLessonService::WriteLaunchLinks(const std::string& path) const {
    std::ofstream out(path, std::ios::trunc);
    for (const LessonParticipant& who : m_people) {
        out << who.role << " " << LaunchLink(who) << "\n";
    }
    return static_cast<bool>(out.flush());
}

void CLessonService::HoldClientAnswers(const std::string& path) {
    std::lock_guard<std::mutex> guard(m_holdLock);
    m_heldPaths.insert(path);
}

bool CLessonService::WaitHeldClientAnswers(int count, int boundMs) {
    std::unique_lock<std::mutex> lock(m_holdLock);
    return m_holdChanged.wait_for(lock, std::chrono::milliseconds(boundMs),
                                  [&] { return m_heldCount >= count; });
}

void CLessonService::ReleaseClientAnswers() {
    {
        std::lock_guard<std::mutex> guard(m_holdLock);
        m_heldPaths.clear();
    }
    m_holdChanged.notify_all();
}

void CLessonService::_WaitIfHeld(const std::string& path) {
    std::unique_lock<std::mutex> lock(m_holdLock);
    if (m_heldPaths.count(path) == 0) {
        return;
    }
    ++m_heldCount;
    m_holdChanged.notify_all();
    m_holdChanged.wait_for(lock, std::chrono::minutes(1), [&] { return m_heldPaths.count(path) == 0; });
}

CLessonService::Reply CLessonService::_ClientLoginAnswer(const LessonParticipant& who) {
    cJSON* root = CodeAnswer(0, "ok");
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON_AddStringToObject(data, "token", who.token.c_str());
    cJSON_AddStringToObject(data, "secret", who.secret.c_str());
    cJSON_AddStringToObject(data, "refreshToken", who.refreshToken.c_str());
    cJSON_AddStringToObject(data, "refreshSecret", who.refreshSecret.c_str());
    cJSON_AddStringToObject(data, "homeurl", _PageUrl(who, "home.html").c_str());
    cJSON_AddNumberToObject(data, "ifVtsUser", 1);
    cJSON_AddNumberToObject(data, "step1Status", 1);
    cJSON_AddNumberToObject(data, "step2Status", 1);
    cJSON_AddNumberToObject(data, "step3Status", 0);
    cJSON* plugins = cJSON_AddArrayToObject(data, "pluginList");
    for (const ServedPackage& package : ServedPackages()) {
        cJSON* item = cJSON_CreateObject();
        cJSON_AddNumberToObject(item, "pCode", package.code);
        cJSON_AddStringToObject(item, "fileType", package.fileType);
        cJSON_AddStringToObject(item, "pTitle", package.title);
        cJSON_AddStringToObject(item, "createDate", "2026-12-01");
        cJSON_AddStringToObject(item, "md5", package.md5.c_str());
        cJSON_AddStringToObject(item, "url", (_BaseUrl() + "/plugins/" + package.file).c_str());
        cJSON_AddStringToObject(item, "pVersion", package.version);
        cJSON_AddItemToArray(plugins, item);
    }
    cJSON* map = cJSON_AddObjectToObject(data, "loginCheckMap");
    cJSON_AddStringToObject(map, "testDeviceUrl", _PageUrl(who, "devicecheck.html").c_str());
    cJSON_AddStringToObject(map, "testLessonId", m_lessonId.c_str());
    cJSON_AddStringToObject(map, "testLessonName", m_lessonName.c_str());
    cJSON_AddStringToObject(map, "userk", who.userKey.c_str());
    cJSON* guide = cJSON_AddObjectToObject(map, "userGuideConf");
    // The device check may not be skipped: a lesson asked for by the
    // schedule page waits until it has passed.
    cJSON_AddNumberToObject(guide, "step3", 0);
    cJSON* modes = cJSON_AddArrayToObject(map, "ideModeConf");
    cJSON* mode = cJSON_CreateObject();
    cJSON_AddStringToObject(mode, "ideModeCode", "cpp");
    cJSON* codes = cJSON_AddArrayToObject(mode, "pCodeList");
    cJSON_AddItemToArray(codes, cJSON_CreateString("1"));
    cJSON_AddItemToArray(codes, cJSON_CreateString("6"));
    cJSON_AddItemToArray(modes, mode);
    cJSON* next = cJSON_AddArrayToObject(map, "nextNDaysIdeModes");
    cJSON_AddItemToArray(next, cJSON_CreateString("cpp"));
    cJSON_AddStringToObject(map, "logFilePrefix", ("kes_" + who.role + "_").c_str());
    return Reply{200, PrintAndFree(root)};
}

CLessonService::Reply CLessonService::_ClientTeacherAnswer(const LessonParticipant& who, int type) {
    cJSON* root = CodeAnswer(0, "ok");
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON_AddStringToObject(data, "token", who.token.c_str());
    cJSON_AddStringToObject(data, "nickName", who.name.c_str());
    cJSON_AddStringToObject(data, "headImg", _ImageUrl("x10_00000_iSpt.png").c_str());
    cJSON_AddNumberToObject(data, "type", type);
    return Reply{200, PrintAndFree(root)};
}

}  // namespace kestest
