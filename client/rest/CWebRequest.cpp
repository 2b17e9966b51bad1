#include "CWebRequest.h"

#include <cJSON.h>

#include <memory>

#include "CAppSettings.h"
#include "CDataCenter.h"
#include "CLogUpLoadLauncher.h"
#include "CWebRequestUtil.h"
#include "EnvConfig.h"
#include "Loglane.h"
#include "SControlCenter.h"
#include "StringHelper.h"

namespace {

// Every REST request runs on the upload pool's REST worker, one at a time.
const uint16_t kRestKind = 8;
const int8_t kRestRetries = 1;
const char kFormContentType[] = "Content-Type: application/x-www-form-urlencoded;";
const char kJsonContentType[] = "Content-Type: application/json;";
const char kTeacherContentType[] = "Content-Type:application/json;charset=UTF-8";

#define KES_PARSER(name) const WebParserEntry k##name = {&CWebRequest::name}
KES_PARSER(OnLoginResponse);
KES_PARSER(OnTeacherLoginResponse);
KES_PARSER(OnUserSecretResponse);
KES_PARSER(OnVersionUpdateResponse);
KES_PARSER(OnTeacherVersionResponse);
KES_PARSER(OnOssConfigResponse);
KES_PARSER(OnSpeechConfigResponse);
KES_PARSER(OnFaceConfigResponse);
KES_PARSER(OnDeviceCheckReportResponse);
KES_PARSER(OnIgnoredResponse);
#undef KES_PARSER

CDataCenter* DataCenter() {
    SControlCenter* center = SControlCenter::GetInstance();
    return center != nullptr ? center->GetDataCenter() : nullptr;
}

std::string E(const wchar_t* text) {
    return RequestBase::UrlEncodeW(text);
}

// The common query from the session data's copying getters, which are safe
// while the client-facts worker writes; other records through the base.
std::string CommonQuery(int role, const CDataBase* data) {
    const CDataCenter* center = dynamic_cast<const CDataCenter*>(data);
    if (center == nullptr) {
        return RequestBase::MakeCommonQuery(data, role);
    }
    return RequestBase::BuildCommonQuery(role, center->GetFileVersionText().c_str(),
                                         center->GetRegMacAddrText().c_str(), center->GetOsBitText().c_str(),
                                         center->GetOsNameText().c_str());
}

// A value that becomes part of a header line must neither end the line nor
// start another ("||" separates lines for the transport).
bool IsHeaderSafe(const std::string& value) {
    return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos &&
           value.find("||") == std::string::npos;
}

struct RequestJsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};

std::string PrintJson(cJSON* object) {
    std::unique_ptr<cJSON, RequestJsonDeleter> owned(object);
    char* printed = cJSON_PrintUnformatted(object);
    std::string text = printed != nullptr ? printed : "";
    cJSON_free(printed);
    return text;
}

// The credential values of the current session.
struct RequestCredentials {
    std::string token;
    std::string secret;
    std::string version;
};

RequestCredentials CurrentCredentials() {
    RequestCredentials values;
    if (CDataCenter* data = DataCenter()) {
        values.token = UnicodeToUtf8(data->GetToken());
        values.secret = UnicodeToUtf8(data->GetSecret());
        values.version = UnicodeToUtf8(data->GetFileVersionText());
    }
    return values;
}

bool CredentialsSafe() {
    RequestCredentials values = CurrentCredentials();
    return IsHeaderSafe(values.token) && IsHeaderSafe(values.secret) && IsHeaderSafe(values.version);
}

}  // namespace

CWebRequest::CWebRequest() = default;

CWebRequest::~CWebRequest() = default;

std::string CWebRequest::BuildAuthHeader(const char* contentTypeLine) {
    RequestCredentials values = CurrentCredentials();
    return std::string(contentTypeLine != nullptr ? contentTypeLine : "") + "||token:" + values.token +
           "||secret:" + values.secret + "||os:1||version:" + values.version;
}

std::string CWebRequest::BuildTeacherHeader(const std::string& extra) {
    std::string text = kTeacherContentType;
    if (!extra.empty()) {
        text += "||" + extra;
    }
    return text;
}

std::string CWebRequest::GetApiUrl() {
    std::string scheme = CAppSettings::GetText("ApiScheme");
    if (scheme.empty()) {
        scheme = "https";
    }
    return scheme + "://" + g_EnvConfig.strApiHost;
}

uint16_t CWebRequest::GetApiPort() {
    return CAppSettings::GetText("ApiScheme") == "http" ? 80 : 443;
}

void CWebRequest::_Post(bool useBase, const std::string& path, const std::string& headerText,
                        const std::string& body, const WebParserEntry* entry) {
    SControlCenter* center = SControlCenter::GetInstance();
    NSNET::IUploader* uploader = center != nullptr ? center->GetUploader() : nullptr;
    if (uploader == nullptr) {
        Loglane::ErrorLog("CWebRequest::_Post() no upload service, path:%s", path.c_str());
        return;
    }
    intptr_t buffer = m_answers.Make();
    std::string host = useBase ? g_EnvConfig.strApiBaseUrl : GetApiUrl();
    int dropped =
        uploader->Upload(host.c_str(), static_cast<NSNET::IUploadNotify*>(this), GetApiPort(), path.c_str(),
                         headerText.c_str(), body.data(), static_cast<int>(body.size()),
                         reinterpret_cast<intptr_t>(entry), buffer, kRestKind, kRestRetries, 0, 0, 1);
    // A duplicate that the pool dropped is never heard of again: its buffer
    // goes now, not when the client goes.
    if (dropped != 0) {
        Loglane::InfoLog("CWebRequest::_Post() the same request is under way, path:%s", path.c_str());
        m_answers.Free(buffer);
    }
}

namespace {

// A request whose header would carry an unsafe value: its parser hears of a
// failure at once, as after a failed transfer.
void Refuse(const WebParserEntry* entry, const std::string& host, const std::string& path) {
    Loglane::ErrorLog("CWebRequest: header value refused, path:%s", path.c_str());
    SControlCenter* center = SControlCenter::GetInstance();
    CWebRequestUtil* util = center != nullptr ? center->GetWebRequestUtil() : nullptr;
    if (util != nullptr) {
        util->DispatchResponse(entry, 4, host.c_str(), path.c_str(), std::string());
    }
}

}  // namespace

void CWebRequest::RequestUserSecret() {
    _Post(false, "/api/user/secret", kFormContentType, "kestrin", &kOnUserSecretResponse);
}

void CWebRequest::Request_Login(const wchar_t* phone) {
    cJSON* body = cJSON_CreateObject();
    cJSON_AddStringToObject(body, "phoneNum", UnicodeToUtf8(phone != nullptr ? phone : L"").c_str());
    cJSON_AddStringToObject(body, "signature",
                            CLogUpLoadLauncher::GetInstance()->GetLoginSignature().c_str());
    cJSON_AddStringToObject(body, "appKey",
                            UnicodeToUtf8(CLogUpLoadLauncher::GetInstance()->GetUserSecret()).c_str());
    cJSON_AddStringToObject(body, "os", "1");
    _Post(false, "/api/user/login", kJsonContentType, PrintJson(body), &kOnLoginResponse);
}

void CWebRequest::Request_TokenLogin(const wchar_t* token, const wchar_t* secret) {
    cJSON* body = cJSON_CreateObject();
    cJSON_AddStringToObject(body, "accessToken", UnicodeToUtf8(token != nullptr ? token : L"").c_str());
    cJSON_AddStringToObject(body, "secret", UnicodeToUtf8(secret != nullptr ? secret : L"").c_str());
    cJSON_AddStringToObject(body, "os", "1");
    _Post(false, "/api/user/tokenLogin", kJsonContentType, PrintJson(body), &kOnLoginResponse);
}

void CWebRequest::Request_AutoLogin(int role, const CDataBase* data) {
    _Post(false, "/user/autoLogin", kFormContentType, CommonQuery(role, data), &kOnLoginResponse);
}

void CWebRequest::Request_TeacherLogin(const wchar_t* phone, const wchar_t* pass) {
    cJSON* body = cJSON_CreateObject();
    cJSON_AddStringToObject(body, "phone", UnicodeToUtf8(phone != nullptr ? phone : L"").c_str());
    cJSON_AddStringToObject(body, "pass", UnicodeToUtf8(pass != nullptr ? pass : L"").c_str());
    _Post(true, "/teacher/t/v1.0/login", BuildTeacherHeader(std::string()), PrintJson(body),
          &kOnTeacherLoginResponse);
}

void CWebRequest::Request_TeacherValidateLogin(const char* token) {
    std::string tokenText = token != nullptr ? token : "";
    const char* path = "/teacher/t/v1.0/validateLogin";
    if (!IsHeaderSafe(tokenText)) {
        Refuse(&kOnTeacherLoginResponse, g_EnvConfig.strApiBaseUrl, path);
        return;
    }
    cJSON* body = cJSON_CreateObject();
    cJSON_AddNumberToObject(body, "extra_data", 1);
    _Post(true, path, BuildTeacherHeader("token: " + tokenText), PrintJson(body), &kOnTeacherLoginResponse);
}

void CWebRequest::Request_VersionUpdate(const wchar_t* loginName, int role, const CDataBase* data) {
    const char* path = "/AG/versionUpdate";
    if (!CredentialsSafe()) {
        Refuse(&kOnVersionUpdateResponse, GetApiUrl(), path);
        return;
    }
    _Post(false, path, BuildAuthHeader(kFormContentType),
          "loginName=" + E(loginName) + "&" + CommonQuery(role, data), &kOnVersionUpdateResponse);
}

void CWebRequest::Request_TeacherCheckVersion(const char* version, const char* token) {
    std::string tokenText = token != nullptr ? token : "";
    const char* path = "/common/c/v1.0/teacherCheckVersion";
    if (!IsHeaderSafe(tokenText)) {
        Refuse(&kOnTeacherVersionResponse, g_EnvConfig.strApiBaseUrl, path);
        return;
    }
    cJSON* body = cJSON_CreateObject();
    cJSON_AddStringToObject(body, "version", version != nullptr ? version : "");
    _Post(true, path, BuildTeacherHeader("token: " + tokenText), PrintJson(body), &kOnTeacherVersionResponse);
}

void CWebRequest::Request_GetOssConfig(const wchar_t* uid, int role, const CDataBase* data) {
    const char* path = "/client/getOssConfig";
    if (!CredentialsSafe()) {
        Refuse(&kOnOssConfigResponse, GetApiUrl(), path);
        return;
    }
    _Post(false, path, BuildAuthHeader(kFormContentType), "uid=" + E(uid) + "&" + CommonQuery(role, data),
          &kOnOssConfigResponse);
}

void CWebRequest::Request_GetSpeechRecConfig(const wchar_t* uid, int role, const CDataBase* data) {
    const char* path = "/api/c/device/getSpeechRecConfig";
    if (!CredentialsSafe()) {
        Refuse(&kOnSpeechConfigResponse, GetApiUrl(), path);
        return;
    }
    _Post(false, path, BuildAuthHeader(kFormContentType), "uid=" + E(uid) + "&" + CommonQuery(role, data),
          &kOnSpeechConfigResponse);
}

void CWebRequest::Request_GetFaceRecConfig(const wchar_t* uid, int role, const CDataBase* data) {
    const char* path = "/api/c/device/getFaceRecConfig";
    if (!CredentialsSafe()) {
        Refuse(&kOnFaceConfigResponse, GetApiUrl(), path);
        return;
    }
    _Post(false, path, BuildAuthHeader(kFormContentType), "uid=" + E(uid) + "&" + CommonQuery(role, data),
          &kOnFaceConfigResponse);
}

void CWebRequest::Request_DeviceCheckReport(const wchar_t* uid, const char* report, int role,
                                            const CDataBase* data) {
    std::string path =
        "/api/c/device/deviceCheckReport?uid=" + E(uid) + "&pkUser=" + E(uid) + "&" + CommonQuery(role, data);
    if (!CredentialsSafe()) {
        Refuse(&kOnDeviceCheckReportResponse, GetApiUrl(), path);
        return;
    }
    _Post(false, path, BuildAuthHeader(kJsonContentType), report != nullptr ? report : "",
          &kOnDeviceCheckReportResponse);
}

void CWebRequest::CompleteDeviceTest(const wchar_t* uid, int role, const CDataBase* data) {
    const char* path = "/student/completeDeviceTest";
    if (!CredentialsSafe()) {
        Refuse(&kOnIgnoredResponse, GetApiUrl(), path);
        return;
    }
    _Post(false, path, BuildAuthHeader(kFormContentType), CommonQuery(role, data) + "&uid=" + E(uid),
          &kOnIgnoredResponse);
}

void CWebRequest::Logout(int quitType, int role, const CDataBase* data) {
    const char* path = "/logout";
    if (!CredentialsSafe()) {
        Refuse(&kOnIgnoredResponse, GetApiUrl(), path);
        return;
    }
    _Post(false, path, BuildAuthHeader(kFormContentType),
          "quitType=" + std::to_string(quitType) + "&" + CommonQuery(role, data), &kOnIgnoredResponse);
}

int CWebRequest::OnUploadNotify(int status, const char* url, const char* path, const char* data,
                                int64_t dataLength, int /*reserved*/, intptr_t user1, intptr_t user2,
                                intptr_t /*extra*/) {
    const WebParserEntry* entry = reinterpret_cast<const WebParserEntry*>(user1);
    SControlCenter* center = SControlCenter::GetInstance();
    CWebRequestUtil* util = center != nullptr ? center->GetWebRequestUtil() : nullptr;
    if (user2 == 0) {
        if (status == 3 && entry != nullptr && util != nullptr) {
            util->DispatchResponse(entry, status, url, path, std::string());
        }
        return 0;
    }
    switch (status) {
        case 1:
            reinterpret_cast<std::string*>(user2)->clear();
            return 0;
        case 2:
            CAnswerBuffers::Append(user2, data, dataLength);
            return 0;
        case 3:
        case 4: {
            std::unique_ptr<std::string> owned = m_answers.Take(user2);
            if (!owned) {
                return 0;
            }
            if (util != nullptr) {
                util->DispatchResponse(entry, status, url, path, *owned);
            }
            return 0;
        }
        default:
            return 0;
    }
}

int CWebRequest::OnUploadDiscard(const char* /*url*/, const char* /*path*/, intptr_t /*user1*/,
                                 intptr_t user2) {
    m_answers.Free(user2);
    return 0;
}

int CWebRequest::OnDownloadNotify(int /*status*/, const wchar_t* /*url*/, const wchar_t* /*filePath*/,
                                  const char* /*data*/, int64_t /*dataLength*/, int /*percent*/,
                                  intptr_t /*user1*/, intptr_t /*user2*/) {
    // The main client's REST requests all go through the upload pool.
    return 0;
}

int CWebRequest::OnDownloadDiscard(const wchar_t* /*url*/, const wchar_t* /*filePath*/, intptr_t /*user1*/,
                                   intptr_t /*user2*/) {
    return 0;
}
