// The environment table: production or test services, chosen once at start.
// InitEnvConfig fills every entry before the user interface exists; from then
// on the table is only read, from any thread, without a lock.
//
// Host names and service identifiers are deployment settings (CAppSettings):
// "ApiHostOnline"/"ApiHostTest", "MobileWebHostOnline"/"MobileWebHostTest",
// "WebSiteHostOnline"/"WebSiteHostTest", "RtcAppIdOnline"/"RtcAppIdTest",
// "SecondAppId", "ThirdAppIdOnline"/"ThirdAppIdTest".
#pragma once

#include <string>

struct EnvConfig {
    bool bOnline = false;            // true = production
    std::string strApiHost;          // REST API host
    std::string strRtcAppId;         // real-time engine application id
    std::string strSecondAppId;      // device-check windows of the main client
    std::string strThirdAppId;       // camera and microphone check of the main client
    std::string strApiBaseUrl;       // "https://" host "/api"
    std::wstring strMobileBaseUrl;   // "https://" mobile-web host, no trailing slash
    std::wstring strWebSiteBaseUrl;  // "https://" web-site host, no trailing slash
};

// The process-wide table; every entry is empty until InitEnvConfig.
extern EnvConfig g_EnvConfig;

// Stores the flag and gives every entry its production (online) or test
// value. Calling it again overwrites all entries.
void InitEnvConfig(bool online);

// The stored flag; false before InitEnvConfig.
bool IsOnlineEnv();
