// A separate program for the tests of process-wide objects: each run starts
// with fresh singletons and prints what it finds as "Name=value" lines.
//   DataProbe paths    the application paths
//   DataProbe globals  the process-wide objects before anything touched them
#include <cstdio>
#include <cstring>
#include <string>

#include "CAppPaths.h"
#include "CConfigIni.h"
#include "EnvConfig.h"
#include "CefProcess.h"
#include "StringHelper.h"

namespace {

void Print(const char* name, const std::wstring& value) {
    printf("%s=%s\n", name, UnicodeToUtf8(value).c_str());
}

int Paths() {
    CAppPaths& paths = CAppPaths::GetInstance();
    Print("ExeDir", paths.GetExeDir());
    Print("ConfigFile", paths.GetConfigFile());
    Print("TempDataFile", paths.GetTempDataFile());
    Print("LoginFile", paths.GetLoginFile());
    Print("PluginListFile", paths.GetPluginListFile());
    Print("CodeBlocksDir", paths.GetCodeBlocksDir());
    Print("VsCodeDir", paths.GetVsCodeDir());
    Print("DeviceCheckDir", paths.GetDeviceCheckDir());
    Print("ResourcesDir", paths.GetResourcesDir());
    Print("ImagesDir", paths.GetImagesDir());
    Print("DownloadDir", paths.GetDownloadDir());
    Print("LogsDir", paths.GetLogsDir());
    printf("Same=%d\n", &CAppPaths::GetInstance() == &paths ? 1 : 0);
    return 0;
}

int Globals() {
    printf("ConfigBefore=%s\n", g_spConfigIni ? "set" : "empty");
    bool envEmpty = g_EnvConfig.strApiHost.empty() && g_EnvConfig.strRtcAppId.empty() &&
                    g_EnvConfig.strSecondAppId.empty() && g_EnvConfig.strThirdAppId.empty() &&
                    g_EnvConfig.strApiBaseUrl.empty() && g_EnvConfig.strMobileBaseUrl.empty() &&
                    g_EnvConfig.strWebSiteBaseUrl.empty();
    printf("EnvEmpty=%d\n", envEmpty ? 1 : 0);
    printf("Online=%d\n", IsOnlineEnv() ? 1 : 0);
    printf("UserAgentEmpty=%d\n", g_strUserAgent.empty() ? 1 : 0);
    std::shared_ptr<CConfigIni> config = CConfigIni::GetInstance();
    printf("ConfigAfter=%s\n", g_spConfigIni && g_spConfigIni == config ? "set" : "empty");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "paths") == 0) {
        return Paths();
    }
    if (argc == 2 && strcmp(argv[1], "globals") == 0) {
        return Globals();
    }
    fprintf(stderr, "usage: DataProbe paths|globals\n");
    return 2;
}
