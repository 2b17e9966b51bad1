// A separate program for the tests of process-wide objects: each run starts
// with fresh singletons and prints what it finds as "Name=value" lines.
//   DataProbe paths    the application paths
//   DataProbe globals  the process-wide objects before anything touched them
//   DataProbe save PATH TEXT [hold]   loads a local data file, then saves TEXT
//                      in it; with "hold" it stops once the new file is
//                      written, before the rename, prints "Holding=<new file>"
//                      and waits for its input (the test kills it there)
//   DataProbe load PATH               prints the file's text as "Text=..."
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CAppPaths.h"
#include "CConfigIni.h"
#include "CFileReplacer.h"
#include "CLocalData.h"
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

// A local data file that holds one text, as the saved logins do.
class CTextData : public CLocalData {
public:
    std::string text;

protected:
    bool _ParseUserData(const char* plain) override {
        text = plain;
        return true;
    }
    bool _PackUserData(char** out) override {
        *out = strdup(text.c_str());
        return *out != nullptr;
    }
};

void HoldBeforeRename(const std::string& newPath) {
    printf("Holding=%s\n", newPath.c_str());
    fflush(stdout);
    char buffer[16];
    while (read(0, buffer, sizeof(buffer)) > 0) {
    }
}

int Save(const char* path, const char* text, bool hold) {
    CTextData data;
    data.LoadFile(Utf8ToUnicode(path));
    data.text = text;
    if (hold) {
        CFileReplacer::SetBeforeRenameForTesting(HoldBeforeRename);
    }
    data.SaveFile();
    printf("Saved=1\n");
    return 0;
}

int Load(const char* path) {
    CTextData data;
    if (!data.LoadFile(Utf8ToUnicode(path))) {
        printf("Loaded=0\n");
        return 1;
    }
    printf("Loaded=1\nText=%s\n", data.text.c_str());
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
    if ((argc == 4 || argc == 5) && strcmp(argv[1], "save") == 0) {
        return Save(argv[2], argv[3], argc == 5 && strcmp(argv[4], "hold") == 0);
    }
    if (argc == 3 && strcmp(argv[1], "load") == 0) {
        return Load(argv[2]);
    }
    fprintf(stderr, "usage: DataProbe paths|globals|save PATH TEXT [hold]|load PATH\n");
    return 2;
}
