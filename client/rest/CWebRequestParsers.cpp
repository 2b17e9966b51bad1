// The answer parsers of the main client's REST client. They run on the upload
// pool's REST worker and keep no state between calls.
#include <cJSON.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <memory>
#include <set>

#include "CDataCenter.h"
#include "CDeviceCheckData.h"
#include "CLogUpLoadLauncher.h"
#include "CLoginLogic.h"
#include "CPluginManagerEx.h"
#include "CPluginServerInfo.h"
#include "CWebRequest.h"
#include "CWebRequestUtil.h"
#include "Loglane.h"
#include "PluginHeader.h"
#include "SControlCenter.h"
#include "StringHelper.h"

namespace {

using U = CWebRequestUtil;

struct JsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

const wchar_t kNetErrorText[] = L"@string/err_common_netError";
const int kNetErrorCode = 101;
const int kCompilerPluginCode = 6;
const UINT kDeviceCheckConfigMessage = 1203;

// The parsed answer of a completed request; null for a failed request or a
// body that is not JSON. cJSON stops at a NUL byte, so a body holding one is
// judged by the text before it, never read past its end.
JsonPtr ParseAnswer(int status, const std::string& body) {
    if (status != 3 || body.empty()) {
        return nullptr;
    }
    return JsonPtr(cJSON_ParseWithLength(body.data(), body.size()));
}

SControlCenter* Center() {
    return SControlCenter::GetInstance();
}

CDataCenter* ParsersDataCenter() {
    SControlCenter* center = Center();
    return center != nullptr ? center->GetDataCenter() : nullptr;
}

CLoginLogic* LoginLogic() {
    SControlCenter* center = Center();
    return center != nullptr ? center->GetLoginLogic() : nullptr;
}

CPluginManagerEx* PluginManager() {
    SControlCenter* center = Center();
    return center != nullptr ? center->GetPluginManager() : nullptr;
}

void ReportLoginState(int state, int code, const std::wstring& text) {
    if (CLoginLogic* login = LoginLogic()) {
        login->SetLoginState(state, code, text);
    }
}

void ReportNetError() {
    ReportLoginState(4, kNetErrorCode, kNetErrorText);
}

void ReportRefused(const cJSON* root) {
    ReportLoginState(4, U::ReadInt(root, "code"), U::ReadWText(root, "message"));
}

void StoreIfNotEmpty(const cJSON* data, const char* name, void (CDataCenter::*setter)(const std::wstring&)) {
    std::wstring value = U::ReadWText(data, name);
    CDataCenter* center = ParsersDataCenter();
    if (!value.empty() && center != nullptr) {
        (center->*setter)(value);
    }
}

CPluginServerInfo ReadPluginRecord(const cJSON* element) {
    CPluginServerInfo info;
    info.pluginCode = U::ReadInt(element, "pCode");
    info.fileType = CWebRequest::ParsePluginFileType(U::ReadText(element, "fileType"));
    info.name = U::ReadWText(element, "pTitle");
    info.createDate = U::ReadWText(element, "createDate");
    info.fileMd5 = U::ReadWText(element, "md5");
    info.downloadUrl = U::ReadWText(element, "url");
    info.version = U::ReadWText(element, "pVersion");
    return info;
}

// The offer is kept only when it is newer than the running version; offers
// in another numbering (a different number of parts) are kept.
void DropIfNotNewer(VersionCheckInfo& info) {
    CDataCenter* data = ParsersDataCenter();
    std::wstring own = data != nullptr ? data->GetFileVersionText() : std::wstring();
    int compared = CompareVersion(own, info.version);
    if (compared == 0 || compared == 1) {
        info.count = 0;
    }
}

void NotifyVersionChecked() {
    if (CLoginLogic* login = LoginLogic()) {
        login->NotifyVersionChecked();
    }
}

void StoreDeviceConfig(int status, const std::string& body, WPARAM kind,
                       void (CDeviceCheckData::*setter)(const std::string&)) {
    JsonPtr root = ParseAnswer(status, body);
    bool stored = root != nullptr && U::IsCodeSuccess(root.get());
    CDeviceCheckData* record = CDeviceCheckData::GetInstance();
    if (stored) {
        (record->*setter)(body);
    }
    CLoginLogic::SendToWindow(record->GetNotifyWnd(), kDeviceCheckConfigMessage, kind, stored ? 1 : 0);
}

}  // namespace

int CWebRequest::ParsePluginFileType(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "exe") {
        return 1;
    }
    if (lower == "zip") {
        return 2;
    }
    if (lower == "7z") {
        return 3;
    }
    return 0;
}

void CWebRequest::OnLoginResponse(int status, const char* /*host*/, const char* /*path*/,
                                  const std::string& body) {
    JsonPtr root = ParseAnswer(status, body);
    if (root == nullptr) {
        ReportNetError();
        return;
    }
    if (!U::IsCodeSuccess(root.get())) {
        ReportRefused(root.get());
        return;
    }
    const cJSON* data = U::Member(root.get(), "data");
    CDataCenter* center = ParsersDataCenter();
    StoreIfNotEmpty(data, "token", &CDataCenter::SetToken);
    StoreIfNotEmpty(data, "secret", &CDataCenter::SetSecret);
    StoreIfNotEmpty(data, "refreshToken", &CDataCenter::SetRefreshToken);
    StoreIfNotEmpty(data, "refreshSecret", &CDataCenter::SetRefreshSecret);
    int ifVtsUser = U::ReadInt(data, "ifVtsUser");
    if (center != nullptr) {
        center->SetHomeUrl(U::ReadWText(data, "homeurl"));
        center->SetIfVtsUser(ifVtsUser);
        int flags = (U::ReadInt(data, "step1Status") == 1 ? 1 : 0) +
                    (U::ReadInt(data, "step2Status") == 1 ? 2 : 0) +
                    (U::ReadInt(data, "step3Status") == 1 ? 4 : 0);
        center->SetStepFlags(flags);
    }
    const cJSON* list = U::Member(data, "pluginList");
    CPluginManagerEx* plugins = PluginManager();
    if (cJSON_IsArray(list) && plugins != nullptr) {
        const cJSON* element = nullptr;
        cJSON_ArrayForEach(element, list) {
            if (cJSON_IsObject(element)) {
                plugins->UpdatePluginInfo(ReadPluginRecord(element));
            }
        }
    }
    if (ifVtsUser != 0) {
        const cJSON* map = U::Member(data, "loginCheckMap");
        if (center != nullptr) {
            center->SetTestDeviceUrl(U::ReadWText(map, "testDeviceUrl"));
            center->SetTestLessonId(U::ReadWText(map, "testLessonId"));
            center->SetTestLessonName(U::ReadWText(map, "testLessonName"));
            center->SetUserKey(U::ReadWText(map, "userk").c_str());
            center->SetGuideStep3(U::ReadInt(U::Member(map, "userGuideConf"), "step3"));
        }
        ParseIdeModes(map);
        EnsureCompilerPlugin();
        if (center != nullptr) {
            center->SetLogFilePrefixText(U::ReadWText(map, "logFilePrefix"));
        }
    }
    ReportLoginState(3, 0, std::wstring());
}

void CWebRequest::ParseIdeModes(const cJSON* map) {
    CDataCenter* center = ParsersDataCenter();
    if (map == nullptr || !cJSON_IsObject(map) || center == nullptr) {
        return;
    }
    const cJSON* conf = U::Member(map, "ideModeConf");
    if (conf != nullptr) {
        center->ClearIdeModeConf();
        const cJSON* element = nullptr;
        if (cJSON_IsArray(conf)) {
            cJSON_ArrayForEach(element, conf) {
                std::wstring ideMode = U::ReadWText(element, "ideModeCode");
                const cJSON* codes = U::Member(element, "pCodeList");
                const cJSON* code = nullptr;
                if (cJSON_IsArray(codes)) {
                    cJSON_ArrayForEach(code, codes) {
                        std::string text = U::ItemText(code);
                        long value = std::strtol(text.c_str(), nullptr, 10);
                        center->AddIdeModePlugin(
                            ideMode, static_cast<int>(std::clamp<long>(value, INT32_MIN, INT32_MAX)));
                    }
                }
            }
        }
    }
    const cJSON* next = U::Member(map, "nextNDaysIdeModes");
    if (next != nullptr) {
        center->ClearNextIdeModes();
        const cJSON* element = nullptr;
        if (cJSON_IsArray(next)) {
            cJSON_ArrayForEach(element, next) {
                center->AddNextIdeMode(Utf8ToUnicode(U::ItemText(element)));
            }
        }
    }
    std::set<int> needed;
    center->GetIdeModePluginCodes(needed);
    CPluginManagerEx* plugins = PluginManager();
    if (plugins == nullptr) {
        return;
    }
    std::list<PluginHeader*> listed;
    plugins->GetPluginList(listed);
    for (PluginHeader* plugin : listed) {
        plugin->SetNeeded(needed.count(plugin->GetPluginCode()) != 0 ? 1 : 0);
    }
}

void CWebRequest::EnsureCompilerPlugin() {
    CPluginManagerEx* plugins = PluginManager();
    if (plugins == nullptr) {
        return;
    }
    // The compiler is always listed; but an offer that "pluginList" made for
    // it is kept: an empty record in its place lost the package's address
    // and digest, and the compiler could never be installed from the offer.
    std::list<PluginHeader*> listed;
    plugins->GetPluginList(listed);
    bool offered = std::any_of(listed.begin(), listed.end(), [](PluginHeader* plugin) {
        return plugin->GetPluginCode() == kCompilerPluginCode;
    });
    if (!offered) {
        CPluginServerInfo info;
        info.pluginCode = kCompilerPluginCode;
        plugins->UpdatePluginInfo(info);
    }
    if (PluginHeader* compiler = plugins->GetPlugin(kCompilerPluginCode)) {
        compiler->SetNeeded(1);
    }
}

void CWebRequest::OnTeacherLoginResponse(int status, const char* /*host*/, const char* /*path*/,
                                         const std::string& body) {
    JsonPtr root = ParseAnswer(status, body);
    if (root == nullptr) {
        ReportNetError();
        return;
    }
    if (!U::IsCodeSuccess(root.get())) {
        ReportRefused(root.get());
        return;
    }
    const cJSON* data = U::Member(root.get(), "data");
    if (CDataCenter* center = ParsersDataCenter()) {
        center->SetToken(U::ReadWText(data, "token"));
        center->SetUserName(U::ReadWText(data, "nickName"));
        center->SetHeadImage(U::ReadWText(data, "headImg"));
        center->SetStepFlags(3);
    }
    if (CLoginLogic* login = LoginLogic()) {
        login->SetRole(U::ReadInt(data, "type") == 1 ? 1 : 2);
    }
    ReportLoginState(3, 0, std::wstring());
}

void CWebRequest::OnUserSecretResponse(int status, const char* /*host*/, const char* /*path*/,
                                       const std::string& body) {
    JsonPtr root = ParseAnswer(status, body);
    if (root == nullptr) {
        // Without a word the login window would wait on its logging-in page
        // for good.
        ReportNetError();
        return;
    }
    if (!U::IsCodeSuccess(root.get())) {
        ReportRefused(root.get());
        return;
    }
    CLogUpLoadLauncher::GetInstance()->SetUserSecret(U::ReadWText(root.get(), "data"));
    ReportLoginState(7, 0, std::wstring());
}

void CWebRequest::OnVersionUpdateResponse(int status, const char* /*host*/, const char* /*path*/,
                                          const std::string& body) {
    JsonPtr root = ParseAnswer(status, body);
    if (root != nullptr && U::IsStateSuccess(root.get())) {
        const cJSON* data = U::Member(root.get(), "data");
        VersionCheckInfo info;
        info.count = U::ReadInt(data, "updateStatus");
        if (info.count > 0) {
            info.kind = U::ReadInt(data, "updateType");
            info.version = U::ReadWText(data, "version");
            info.updateDescribe = U::ReadWText(data, "updateDescribe");
            info.url = U::ReadWText(data, "url");
            info.createDate = U::ReadWText(data, "createDate");
            info.MD5 = U::ReadWText(data, "MD5");
            DropIfNotNewer(info);
        }
        if (CDataCenter* center = ParsersDataCenter()) {
            center->SetVersionCheck(info);
        }
    }
    NotifyVersionChecked();
}

void CWebRequest::OnTeacherVersionResponse(int status, const char* /*host*/, const char* /*path*/,
                                           const std::string& body) {
    JsonPtr root = ParseAnswer(status, body);
    if (root != nullptr && U::IsCodeSuccess(root.get())) {
        const cJSON* data = U::Member(root.get(), "data");
        VersionCheckInfo info;
        info.count = 1;
        info.kind = U::ReadInt(data, "forceUpdate") == 1 ? 2 : 0;
        info.version = U::ReadWText(data, "currentVersion");
        info.url = U::ReadWText(data, "winDownloadUrl");
        // A digest, when the answer has one, lets the update be checked as a
        // student's is.
        info.MD5 = U::ReadWText(data, "MD5");
        DropIfNotNewer(info);
        if (CDataCenter* center = ParsersDataCenter()) {
            center->SetVersionCheck(info);
        }
    }
    NotifyVersionChecked();
}

void CWebRequest::OnOssConfigResponse(int status, const char* /*host*/, const char* /*path*/,
                                      const std::string& body) {
    JsonPtr root = ParseAnswer(status, body);
    if (root == nullptr || !U::IsStateSuccess(root.get())) {
        return;
    }
    CLogUpLoadLauncher* launcher = CLogUpLoadLauncher::GetInstance();
    launcher->SetLogParam(U::ReadWText(U::Member(root.get(), "data"), "ossConfig"));
    if (CDataCenter* center = ParsersDataCenter()) {
        launcher->SetUserKey(center->GetUserKeyText());
        launcher->SetLogPrefix(center->GetLogFilePrefixText());
    }
}

void CWebRequest::OnSpeechConfigResponse(int status, const char* /*host*/, const char* /*path*/,
                                         const std::string& body) {
    StoreDeviceConfig(status, body, 1, &CDeviceCheckData::SetSpeechConfig);
}

void CWebRequest::OnFaceConfigResponse(int status, const char* /*host*/, const char* /*path*/,
                                       const std::string& body) {
    StoreDeviceConfig(status, body, 2, &CDeviceCheckData::SetFaceConfig);
}

void CWebRequest::OnDeviceCheckReportResponse(int /*status*/, const char* /*host*/, const char* /*path*/,
                                              const std::string& /*body*/) {}

void CWebRequest::OnIgnoredResponse(int /*status*/, const char* /*host*/, const char* /*path*/,
                                    const std::string& /*body*/) {}
