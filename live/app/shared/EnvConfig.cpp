#include "EnvConfig.h"

#include "CAppSettings.h"
#include "StringHelper.h"

EnvConfig g_EnvConfig;

void InitEnvConfig(bool online) {
    auto pick = [online](const char* onlineName, const char* testName) {
        return CAppSettings::GetText(online ? onlineName : testName);
    };
    g_EnvConfig.bOnline = online;
    g_EnvConfig.strApiHost = pick("ApiHostOnline", "ApiHostTest");
    g_EnvConfig.strRtcAppId = pick("RtcAppIdOnline", "RtcAppIdTest");
    g_EnvConfig.strSecondAppId = CAppSettings::GetText("SecondAppId");
    g_EnvConfig.strThirdAppId = pick("ThirdAppIdOnline", "ThirdAppIdTest");
    // The base URL takes the API host's scheme: certificates are checked
    // wherever https is used, and a loopback test service speaks http.
    std::string scheme = CAppSettings::GetText("ApiScheme");
    if (scheme.empty()) {
        scheme = "https";
    }
    g_EnvConfig.strApiBaseUrl = scheme + "://" + g_EnvConfig.strApiHost + "/api";
    g_EnvConfig.strMobileBaseUrl =
        L"https://" + Utf8ToUnicode(pick("MobileWebHostOnline", "MobileWebHostTest"));
    g_EnvConfig.strWebSiteBaseUrl = L"https://" + Utf8ToUnicode(pick("WebSiteHostOnline", "WebSiteHostTest"));
}

bool IsOnlineEnv() {
    return g_EnvConfig.bOnline;
}
