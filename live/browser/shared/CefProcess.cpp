#include "CefProcess.h"

#include <atomic>
#include <cstdlib>

#include "CefSetCookieTask.h"
#include "ClientAppEx.h"
#include "IBrowserProcessHost.h"
#include "Loglane.h"
#include "cef_app.h"
#include "windows.h"

std::wstring g_strUserAgent;

namespace {
std::atomic<uint64_t> g_loopWork{0};

// The browser's start settings; both written once, by the first InitCef of
// the program's own process, on the user-interface thread.
bool g_cefStarted = false;
std::wstring g_startUserAgent;

KESTRIN::IBrowserProcessHost* g_host = nullptr;

// The remote debugging server is for developers only: off unless the
// developer setting names a port (it then listens on loopback only).
int DeveloperDebugPort() {
    const char* value = getenv("KES_BROWSER_DEBUG_PORT");
    if (value == nullptr || *value == '\0') {
        return 0;
    }
    char* end = nullptr;
    long port = strtol(value, &end, 10);
    if (end == nullptr || *end != '\0' || port <= 0 || port > 65535) {
        Loglane::ErrorLog("InitCef: KES_BROWSER_DEBUG_PORT \"%s\" is no port, remote debugging stays off",
                          value);
        return 0;
    }
    return static_cast<int>(port);
}
}  // namespace

namespace KESTRIN {
void SetBrowserProcessHost(IBrowserProcessHost* host) {
    g_host = host;
}

IBrowserProcessHost* GetBrowserProcessHost() {
    return g_host;
}
}  // namespace KESTRIN

bool IsCefSubProcessArgs(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg.compare(0, 7, "--type=") == 0) {
            return true;
        }
    }
    return false;
}

void SetCefUserAgent(const std::wstring& userAgent) {
    g_strUserAgent = userAgent;
}

bool InitCef() {
    CefMainArgs main_args(GetModuleHandleW(nullptr));
    if (g_cefStarted) {
        return true;
    }

    CefSettings settings;
    settings.no_sandbox = true;
    settings.single_process = false;
    settings.windowless_rendering_enabled = false;
    settings.log_severity = LOGSEVERITY_DISABLE;
    settings.remote_debugging_port = DeveloperDebugPort();
    if (!g_strUserAgent.empty()) {
        settings.user_agent = g_strUserAgent;
    }
    int languageId = g_host != nullptr ? g_host->GetUILanguageId() : 0;
    settings.locale = languageId == 2052 ? "zh-CN" : "en-US";

    CefRefPtr<ClientAppEx> app(new ClientAppEx());
    int exitCode = CefExecuteProcess(main_args, app.get(), nullptr);
    if (exitCode >= 0) {
        return false;
    }
    g_cefStarted = true;
    g_startUserAgent = g_strUserAgent;
    // A failed start does not stop the program: it goes on without its
    // pages (creating a browser fails later and is reported there).
    if (!CefInitialize(main_args, settings, app.get(), nullptr)) {
        Loglane::ErrorLog("InitCef: the browser did not start; the lesson goes on without its pages");
    }
    return true;
}

std::wstring GetCefStartUserAgent() {
    return g_startUserAgent;
}

void DoCefMessageLoopWork() {
    ++g_loopWork;
    CefDoMessageLoopWork();
}

uint64_t GetCefMessageLoopWorkCount() {
    return g_loopWork;
}

void ShutdownCef() {
    CefShutdown();
}

std::wstring MakeCookieUrl(const std::wstring& domain) {
    if (domain.empty()) {
        return std::wstring();
    }
    if (domain[0] == L'.') {
        return L"http://www" + domain;
    }
    return L"http://www." + domain;
}

void SetCookiesSync(const CookieInfo& info) {
    CefRefPtr<CefCookieManager> manager = CefCookieManager::GetGlobalManager(nullptr);
    CefRefPtr<CefSetCookieTask> task(new CefSetCookieTask(manager, info, MakeCookieUrl(info.domain)));
    task->Execute();
}
