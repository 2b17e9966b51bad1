// Start-up, cookies and the browser process's switches: what reaches a loopback
// server's requests, the cookie URL and task rules, the switches for small
// screens and WebGL, the sub-process paths, and a start without a display.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BrowserTestSupport.h"
#include "CefProcess.h"
#include "CefSetCookieTask.h"
#include "ClientAppEx.h"
#include "CCaptureSink.h"
#include "Loglane.h"

using namespace browsertest;

namespace {

CPageServer::Seen Request(const CPageServer& server, const std::string& path) {
    for (const CPageServer::Seen& seen : server.Requests()) {
        if (seen.path == path)
            return seen;
    }
    return CPageServer::Seen();
}

// Loads url in a new browser and runs the live loop until it has loaded.
void Load(CProbeLoop& loop, const std::string& url) {
    CefRefPtr<CRecordingClient> client = new CRecordingClient(&loop);
    CefRefPtr<CefBrowser> browser = OpenBrowser(client.get(), url);
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loop.RunUntil([&] { return !client->loads.empty(); }, 30000));
    EXPECT_EQ(client->loads[0], 200);
    browser->GetHost()->CloseBrowser(true);
}

class CCookieRecorder : public CefCookieManager {
public:
    bool SetCookie(const CefString& url, const CefCookie& cookie, CefRefPtr<CefSetCookieCallback>) override {
        calls.push_back({url.ToString(), cookie.name.ToString(), cookie.value.ToString(),
                         cookie.domain.ToString(), cookie.path.ToString(), cookie.secure, cookie.httponly,
                         cookie.has_expires});
        return false;  // a refusal does not stop the next cookie
    }
    bool FlushStore(CefRefPtr<CefCompletionCallback>) override { return true; }
    struct Call {
        std::string url, name, value, domain, path;
        bool secure, httponly, expires;
    };
    std::vector<Call> calls;
    IMPLEMENT_REFCOUNTING(CCookieRecorder);
};

std::string SelfExe() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Runs this program with the arguments; its exit code (-1 when it did not
// exit normally).
int RunSelf(const std::vector<std::string>& args, int keepFd = -1) {
    pid_t pid = fork();
    if (pid == 0) {
        std::string exe = SelfExe();
        std::vector<char*> argv{&exe[0]};
        std::vector<std::string> copy = args;
        for (std::string& a : copy)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        (void)keepFd;
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace

TEST(CefProcess, ChineseLocaleUserAgentAndCookiesReachTheRequests) {
    CPageServer server;
    server.Page("/first", "<html><body>first</body></html>");
    server.Page("/second", "<html><body>second</body></html>");
    CTestHost host(2052, 1920, 1080, false);
    SetCefUserAgent(L"Mozilla/5.0 kestrin_teacher_Win10(1.0)");
    ASSERT_TRUE(InitCef());
    SetCefUserAgent(L"too late");

    CookieInfo cookies;
    cookies.domain = L".localhost";
    cookies.cookies[L"token"] = L"t-1";
    cookies.cookies[L"lesson"] = L"42";
    SetCookiesSync(cookies);
    CookieInfo nowhere;  // no domain: no URL to set them under
    nowhere.cookies[L"lost"] = L"1";
    SetCookiesSync(nowhere);

    CProbeLoop loop;
    Load(loop, server.Url("/first", "localhost"));
    CPageServer::Seen first = Request(server, "/first");
    EXPECT_EQ(first.acceptLanguage.substr(0, 5), "zh-CN") << first.acceptLanguage;
    EXPECT_EQ(first.userAgent, "Mozilla/5.0 kestrin_teacher_Win10(1.0)");
    EXPECT_EQ(first.cookie, "lesson=42; token=t-1");

    // A browser made after the late change still carries the start's agent.
    Load(loop, server.Url("/second"));
    EXPECT_EQ(Request(server, "/second").userAgent, "Mozilla/5.0 kestrin_teacher_Win10(1.0)");
    EXPECT_EQ(Request(server, "/second").cookie, "");  // 127.0.0.1 is not localhost
    EXPECT_TRUE(ShutdownLeavesNothing());
}

TEST(CefProcess, OtherLanguagesGiveEnglishAndNoAgentKeepsTheEnginesOwn) {
    CPageServer server;
    server.Page("/page", "<html><body>page</body></html>");
    CTestHost host(1033, 1920, 1080, false);
    unsetenv("KES_BROWSER_DEBUG_PORT");
    ASSERT_TRUE(InitCef());
    EXPECT_TRUE(GetCefStartUserAgent().empty());
    // Remote debugging stays off without the developer setting.
    EXPECT_EQ(getenv("WEBKIT_INSPECTOR_HTTP_SERVER"), nullptr);
    CProbeLoop loop;
    Load(loop, server.Url("/page"));
    CPageServer::Seen seen = Request(server, "/page");
    EXPECT_EQ(seen.acceptLanguage.substr(0, 5), "en-US") << seen.acceptLanguage;
    EXPECT_NE(seen.userAgent.find("Mozilla/5.0"), std::string::npos);
    ShutdownCef();
}

TEST(CefProcess, CookieUrlAndTaskRules) {
    struct Case {
        std::wstring domain, url;
    };
    const Case cases[] = {
        {L"", L""},
        {L".kestrin.com", L"http://www.kestrin.com"},
        {L"kestrin.com", L"http://www.kestrin.com"},
        {L"www.kestrin.com", L"http://www.www.kestrin.com"},
        {L".localhost", L"http://www.localhost"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeCookieUrl(c.domain), c.url) << std::string(c.domain.begin(), c.domain.end());
    }

    CefRefPtr<CCookieRecorder> manager = new CCookieRecorder();
    CookieInfo empty;
    empty.domain = L".kestrin.com";
    CefRefPtr<CefSetCookieTask> none = new CefSetCookieTask(manager.get(), empty, "http://www.kestrin.com");
    none->Execute();
    EXPECT_TRUE(manager->calls.empty());

    CookieInfo two = empty;
    two.cookies[L"zeta"] = L"\u4e2d";
    two.cookies[L"alpha"] = L"1";
    CefRefPtr<CefSetCookieTask> task = new CefSetCookieTask(manager.get(), two, "http://www.kestrin.com");
    two.cookies.clear();  // the task holds its own copy
    task->Execute();
    ASSERT_EQ(manager->calls.size(), 2u);
    EXPECT_EQ(manager->calls[0].name, "alpha");
    EXPECT_EQ(manager->calls[1].name, "zeta");
    EXPECT_EQ(manager->calls[1].value, "\xe4\xb8\xad");
    for (const CCookieRecorder::Call& call : manager->calls) {
        EXPECT_EQ(call.url, "http://www.kestrin.com");
        EXPECT_EQ(call.domain, ".kestrin.com");
        EXPECT_EQ(call.path, "/");
        EXPECT_FALSE(call.secure || call.httponly || call.expires);
    }
    CefRefPtr<CefSetCookieTask> noManager = new CefSetCookieTask(nullptr, two, "http://www.kestrin.com");
    noManager->Execute();
    // Before the browser starts there is no manager: nothing is set, nothing breaks.
    SetCookiesSync(empty);
}

TEST(CefProcess, BrowserProcessSwitchesFollowTheScreenAndTheWebglFlag) {
    struct Case {
        const char* name;
        int width, height;
        bool webgl;
        const char* type;
        std::vector<std::pair<std::string, std::string>> switches;
        bool logged;
    };
    const std::vector<std::pair<std::string, std::string>> base = {{"enable-webgl", "1"},
                                                                   {"ignore-gpu-blacklist", "1"},
                                                                   {"enable-media-stream", "1"},
                                                                   {"enable-speech-input", "1"}};
    auto with = [&](std::vector<std::pair<std::string, std::string>> more) {
        std::vector<std::pair<std::string, std::string>> all = base;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const Case cases[] = {
        {"1366x768", 1366, 768, false, "", with({{"force-device-scale-factor", "1.000000"}}), true},
        {"1920x1080", 1920, 1080, false, "", base, false},
        {"webgl", 1920, 1080, true, "", with({{"use-gl", "swiftshader"}}), false},
        {"small and webgl", 1366, 768, true, "",
         with({{"force-device-scale-factor", "1.000000"}, {"use-gl", "swiftshader"}}), true},
        {"renderer", 1366, 768, true, "renderer", {}, false},
        {"gpu", 1366, 768, true, "gpu-process", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestHost host(1033, c.width, c.height, c.webgl);
        Loglane::CCaptureSink log;
        CefRefPtr<ClientAppEx> app = new ClientAppEx();
        CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
        app->OnBeforeCommandLineProcessing(c.type, line);
        EXPECT_EQ(line->GetSwitchList(), c.switches);
        EXPECT_EQ(log.Contains("******** --force-device-scale-factor value:1.000000 ********"), c.logged);
        app->OnBeforeCommandLineProcessing("", nullptr);  // no command line: nothing to do
    }
}

TEST(CefProcess, SubProcessesServeAndEndWithZero) {
    // A render sub-process serves its channel until it closes.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::string channel = "--kes-cef-channel=" + std::to_string(pair[1]);
    shutdown(pair[0], SHUT_RDWR);  // the web process has gone at once
    EXPECT_EQ(RunSelf({"--type=renderer", channel}), 0);
    close(pair[0]);
    close(pair[1]);
    EXPECT_EQ(RunSelf({"--type=gpu-process"}), 0);
    EXPECT_EQ(RunSelf({"--type=utility", "--lang=en-US"}), 0);
}

TEST(CefProcess, TheDeveloperSettingTurnsOnDebuggingOnLoopbackOnly) {
    setenv("KES_BROWSER_DEBUG_PORT", "9333", 1);
    ASSERT_TRUE(InitCef());
    ASSERT_NE(getenv("WEBKIT_INSPECTOR_HTTP_SERVER"), nullptr);
    EXPECT_STREQ(getenv("WEBKIT_INSPECTOR_HTTP_SERVER"), "127.0.0.1:9333");
    ShutdownCef();
}

TEST(CefProcess, WithoutADisplayStartUpGoesOnAndBrowsersFail) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("KES_BROWSER_DEBUG_PORT", "8088; rm", 1);
    Loglane::CCaptureSink log;
    EXPECT_TRUE(InitCef());
    EXPECT_TRUE(log.Contains("CefInitialize: no display"));
    EXPECT_TRUE(log.Contains("is no port, remote debugging stays off"));
    EXPECT_EQ(getenv("WEBKIT_INSPECTOR_HTTP_SERVER"), nullptr);
    CProbeLoop loop;
    CefRefPtr<CRecordingClient> client = new CRecordingClient(&loop);
    EXPECT_EQ(OpenBrowser(client.get(), "http://127.0.0.1:1/"), nullptr);
    DoCefMessageLoopWork();
    ShutdownCef();
}
