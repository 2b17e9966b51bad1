// The stand-in over the real engine: pages over loopback HTTP, page script
// calling functions that the render sub-process (this test program) added,
// script run from the browser process, failures of the relay, start without
// a display, and shut-down that leaves no engine process behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <iterator>
#include <thread>

#include "CefTestApp.h"
#include "CefProcessProbe.h"
#include "CefEngineDriver.h"
#include "CefTestLoop.h"
#include "CCaptureSink.h"
#include "Loglane.h"
#include "RelayWire.h"
#include "cef_client.h"
#include "cef_cookie.h"

using KesCefTesting::RunLoopUntil;

namespace {

class CPageServer {
public:
    CPageServer() {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // The socket listens already; stop() needs the accept loop running.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~CPageServer() {
        m_server.stop();
        m_thread.join();
    }
    void Page(const std::string& path, const std::string& html) {
        m_server.Get(path, [html](const httplib::Request&, httplib::Response& res) {
            res.set_content(html, "text/html");
        });
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    httplib::Server& Server() { return m_server; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

class CRecorder : public CefClient,
                  public CefLifeSpanHandler,
                  public CefLoadHandler,
                  public CefDisplayHandler,
                  public CefRequestHandler {
public:
    CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
    void OnRenderProcessTerminated(CefRefPtr<CefBrowser>, TerminationStatus status) override {
        terminations.push_back(status);
    }
    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
    void OnAfterCreated(CefRefPtr<CefBrowser>) override { ++created; }
    void OnBeforeClose(CefRefPtr<CefBrowser>) override { ++closed; }
    void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int status) override {
        statuses.push_back(status);
    }
    void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, ErrorCode code, const CefString&,
                     const CefString&) override {
        errors.push_back(code);
    }
    void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override {
        titles.push_back(title.ToString());
    }
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId source,
                                  CefRefPtr<CefProcessMessage> message) override {
        EXPECT_EQ(source, PID_RENDERER);
        messages.push_back(message);
        return true;
    }
    CefRefPtr<CefProcessMessage> Find(const std::string& name, size_t nth = 0) const {
        for (const auto& m : messages) {
            if (m->GetName().ToString() == name && nth-- == 0)
                return m;
        }
        return nullptr;
    }
    bool HasTitle(const std::string& title) const {
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    }

    int created = 0, closed = 0;
    std::vector<int> statuses;
    std::vector<int> errors;
    std::vector<int> terminations;
    std::vector<std::string> titles;
    std::vector<CefRefPtr<CefProcessMessage>> messages;
    IMPLEMENT_REFCOUNTING(CRecorder);
};

std::string SelfExe() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// A loopback port that nobody listens on.
int ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

CefRefPtr<CefBrowser> Open(CefRefPtr<CRecorder> client, const std::string& url) {
    CefWindowInfo info;
    RECT rect{0, 0, 640, 480};
    info.SetAsChild(nullptr, rect);
    return CefBrowserHost::CreateBrowserSync(info, client.get(), url, CefBrowserSettings(), nullptr);
}

// The engine's web processes among the processes.
std::vector<int> WebProcesses(const std::vector<KesCefTesting::ProcessInfo>& processes) {
    std::vector<int> pids;
    for (const KesCefTesting::ProcessInfo& p : processes) {
        if (p.commandLine.find("WebKitWebProcess") != std::string::npos)
            pids.push_back(p.pid);
    }
    return pids;
}

}  // namespace

// All pages of the program, of two origins, run in one web process with one
// render sub-process, started with the engine before any page asked. When
// that process is killed, each of its pages hears of it, and the next page
// gets a new one that serves its page functions.
TEST(CefEngine, PagesShareOneWebProcessStartedAheadAndANewOneFollowsItsEnd) {
    CPageServer first;
    CPageServer second;
    const char* page =
        R"(<html><body><script>Echo(location.port); document.title = "done";</script></body></html>)";
    first.Page("/page", page);
    second.Page("/page", page);
    ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), new CTestApp(), nullptr));
    // The engine starts its web process as it starts, before any browser.
    EXPECT_EQ(WebProcesses(KesCefTesting::Descendants()).size(), 1u);

    std::vector<CefRefPtr<CRecorder>> clients;
    std::vector<CefRefPtr<CefBrowser>> browsers;
    for (const std::string& url : {first.Url("/page"), second.Url("/page"), first.Url("/page")}) {
        clients.push_back(new CRecorder());
        browsers.push_back(Open(clients.back(), url));
        ASSERT_NE(browsers.back(), nullptr);
    }
    auto echoed = [](const CefRefPtr<CRecorder>& c) {
        return c->Find("Echo") != nullptr && c->HasTitle("done");
    };
    ASSERT_TRUE(RunLoopUntil([&] { return std::all_of(clients.begin(), clients.end(), echoed); }, 240000));
    std::vector<KesCefTesting::ProcessInfo> running = KesCefTesting::Descendants();
    std::vector<int> web = WebProcesses(running);
    ASSERT_EQ(web.size(), 1u);
    EXPECT_EQ(KesCefTesting::CountRenderers(running), 1u);

    kill(web[0], SIGKILL);
    ASSERT_TRUE(RunLoopUntil(
        [&] {
            return std::all_of(clients.begin(), clients.end(),
                               [](const CefRefPtr<CRecorder>& c) { return !c->terminations.empty(); });
        },
        60000));
    for (const CefRefPtr<CRecorder>& client : clients) {
        ASSERT_EQ(client->terminations.size(), 1u);
        EXPECT_EQ(client->terminations[0], TS_PROCESS_CRASHED);
    }

    CefRefPtr<CRecorder> after = new CRecorder();
    CefRefPtr<CefBrowser> next = Open(after, second.Url("/page"));
    ASSERT_TRUE(RunLoopUntil([&] { return echoed(after); }, 240000));
    EXPECT_TRUE(after->terminations.empty());
    running = KesCefTesting::Descendants();
    std::vector<int> now = WebProcesses(running);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], web[0]);
    EXPECT_EQ(KesCefTesting::CountRenderers(running), 1u);

    for (const CefRefPtr<CefBrowser>& browser : browsers)
        browser->GetHost()->CloseBrowser(true);
    next->GetHost()->CloseBrowser(true);
    CefShutdown();
    EXPECT_TRUE(KesCefTesting::StillRunning(running).empty());
}

// Pages of one web process start their navigations one after another: two
// first navigations at once can have the engine restart one in another
// process and leave the other without its answer. A page whose answer does
// not come holds the next one back for a bound only.
TEST(CefEngine, APageWaitsForTheNavigationBeforeItWithinABound) {
    CPageServer server;
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    std::atomic<bool> slowAsked{false}, quickWhileHeld{false};
    server.Server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        slowAsked = true;
        std::unique_lock<std::mutex> guard(lock);
        released.wait_for(guard, std::chrono::seconds(60), [&] { return release; });
        res.set_content("<html><body>slow</body></html>", "text/html");
    });
    server.Server().Get("/quick", [&](const httplib::Request&, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> guard(lock);
            quickWhileHeld = !release;
        }
        res.set_content("<html><body>quick</body></html>", "text/html");
    });
    Loglane::CCaptureSink log;
    ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), new CTestApp(), nullptr));
    CefRefPtr<CRecorder> first = new CRecorder(), second = new CRecorder();
    CefRefPtr<CefBrowser> slow = Open(first, server.Url("/slow"));
    CefRefPtr<CefBrowser> quick = Open(second, server.Url("/quick"));
    ASSERT_TRUE(RunLoopUntil([&] { return slowAsked.load(); }, 60000));
    // The second page goes on once the bound has passed, the first still
    // waiting for its answer.
    ASSERT_TRUE(RunLoopUntil([&] { return !second->statuses.empty(); }, 60000));
    EXPECT_TRUE(quickWhileHeld.load());
    EXPECT_EQ(second->statuses[0], 200);
    EXPECT_TRUE(log.Contains("its page has not started in 3000 ms; the next page goes on"));
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    released.notify_all();
    ASSERT_TRUE(RunLoopUntil([&] { return !first->statuses.empty(); }, 60000));
    EXPECT_EQ(first->statuses[0], 200);
    slow->GetHost()->CloseBrowser(true);
    quick->GetHost()->CloseBrowser(true);
    CefShutdown();
}

TEST(CefEngine, PagesCallTheRenderProcessAndShutDownLeavesNothing) {
    CPageServer server;
    server.Page("/bridge", R"(<html><head><title>bridge</title></head><body><script>
        window.onerror = function (message) { document.title = "error: " + message; };
        Echo("a", 5, 2.5, true, null);
        try { Throw(); } catch (e) { Echo("caught: " + e); }
        Echo("returned: " + Echo("back"));
        var big = Big(3 * 1024 * 1024);
        Echo(big.length, big === "x".repeat(3 * 1024 * 1024));
        function FromClient(text) { Echo("client: " + text); }
        document.title = "done";
    </script></body></html>)");

    CefMainArgs args;
    CefSettings settings;
    ASSERT_TRUE(CefInitialize(args, settings, new CTestApp(), nullptr));
    EXPECT_EQ(CefCommandLine::GetGlobalCommandLine()->GetSwitchValue("kes-test-process").ToString(),
              "browser");
    EXPECT_FALSE(CefInitialize(args, settings, new CTestApp(), nullptr));  // once per process

    CefRefPtr<CRecorder> client = new CRecorder();
    CefRefPtr<CefBrowser> browser = Open(client, server.Url("/bridge"));
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(client->created, 1);
    // Bound by what the page reports, however slow the machine: its script
    // ran to its end, or its load failed. The time limit only keeps a hung
    // engine from holding the run.
    ASSERT_TRUE(RunLoopUntil(
        [&] {
            bool scriptFailed = std::any_of(client->titles.begin(), client->titles.end(),
                                            [](const std::string& t) { return t.rfind("error: ", 0) == 0; });
            return (client->HasTitle("done") && !client->statuses.empty()) || scriptFailed ||
                   !client->errors.empty() || (!client->statuses.empty() && client->statuses[0] != 200);
        },
        240000));
    ASSERT_TRUE(client->errors.empty());
    ASSERT_TRUE(client->HasTitle("done")) << client->titles.back();
    ASSERT_EQ(client->statuses.size(), 1u);
    EXPECT_EQ(client->statuses[0], 200);
    // The engine's empty title at the start of a navigation is no page title.
    EXPECT_TRUE(client->HasTitle("done"));
    EXPECT_FALSE(client->HasTitle(""));

    CefRefPtr<CefProcessMessage> context = client->Find("ContextCreated");
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetArgumentList()->GetString(0).ToString(), server.Url("/bridge"));
    EXPECT_TRUE(context->GetArgumentList()->GetBool(1));
    EXPECT_EQ(context->GetArgumentList()->GetString(2).ToString(), server.Url("/bridge"));
    // The application object saw the sub-process's own command line.
    EXPECT_EQ(context->GetArgumentList()->GetString(3).ToString(), "renderer");

    CefRefPtr<CefProcessMessage> typed = client->Find("Echo", 0);
    ASSERT_NE(typed, nullptr);
    CefRefPtr<CefListValue> list = typed->GetArgumentList();
    ASSERT_EQ(list->GetSize(), 5u);
    EXPECT_EQ(list->GetString(0).ToString(), "a");
    EXPECT_EQ(list->GetInt(1), 5);
    EXPECT_EQ(list->GetDouble(2), 2.5);
    EXPECT_TRUE(list->GetBool(3));
    EXPECT_EQ(list->GetType(4), VTYPE_NULL);
    EXPECT_EQ(client->Find("Echo", 1)->GetArgumentList()->GetString(0).ToString(),
              "caught: Error: thrown by the handler");
    EXPECT_EQ(client->Find("Echo", 2)->GetArgumentList()->GetString(0).ToString(), "back");
    EXPECT_EQ(client->Find("Echo", 3)->GetArgumentList()->GetString(0).ToString(), "returned: back");
    EXPECT_EQ(client->Find("Echo", 4)->GetArgumentList()->GetInt(0), 3 * 1024 * 1024);
    EXPECT_TRUE(client->Find("Echo", 4)->GetArgumentList()->GetBool(1));

    browser->GetMainFrame()->ExecuteJavaScript("FromClient('hello')", server.Url("/bridge"), 0);
    ASSERT_TRUE(RunLoopUntil([&] { return client->Find("Echo", 5) != nullptr; }, 240000));
    EXPECT_EQ(client->Find("Echo", 5)->GetArgumentList()->GetString(0).ToString(), "client: hello");

    // A page that cannot load reports an error and no load end.
    browser->GetMainFrame()->LoadURL("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
    ASSERT_TRUE(RunLoopUntil([&] { return !client->errors.empty() || client->statuses.size() > 1; }, 240000));
    ASSERT_FALSE(client->errors.empty());
    EXPECT_NE(client->errors[0], 0);
    EXPECT_NE(client->errors[0], ERR_ABORTED);
    EXPECT_EQ(client->statuses.size(), 1u);

    std::vector<KesCefTesting::ProcessInfo> running = KesCefTesting::Descendants();
    EXPECT_GE(running.size(), 2u);  // at least a web process and its render sub-process
    EXPECT_GE(KesCefTesting::CountRenderers(running), 1u);

    browser->GetHost()->CloseBrowser(true);
    EXPECT_EQ(client->closed, 1);
    CefShutdown();
    EXPECT_TRUE(KesCefTesting::StillRunning(running).empty());
}

namespace {
// This test program started as a render sub-process on a socket pair; its
// process id, and the other end in `fd`.
pid_t StartRenderer(int& fd) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(pair[0]);
        std::string exe = SelfExe();
        std::string channel = "--kes-cef-channel=" + std::to_string(pair[1]);
        execl(exe.c_str(), exe.c_str(), "--type=renderer", channel.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pair[1]);
    fd = pair[0];
    return pid;
}

int ExitCode(pid_t pid) {
    int status = -1;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
}  // namespace

TEST(CefEngine, RenderSubProcessServesItsChannelAndEndsWithZero) {
    int fd = -1;
    pid_t pid = StartRenderer(fd);
    ASSERT_GT(pid, 0);
    KesCefRelay::ContextFrame frame;
    frame.pageId = 3;
    frame.frameId = 9;
    frame.isMain = true;
    frame.frameUrl = frame.pageUrl = "http://127.0.0.1:1/";
    // Wake frames get no answer, whichever processor they name (none, this
    // one, another one): the first answer is the context's.
    for (int cpu : {-1, sched_getcpu(), sched_getcpu() + 1}) {
        ASSERT_EQ(KesCefRelay::WriteFrame(fd, KesCefRelay::EncodeWake(cpu)), KesCefRelay::IoResult::kOk);
    }
    ASSERT_EQ(KesCefRelay::WriteFrame(fd, KesCefRelay::EncodeContext(frame)), KesCefRelay::IoResult::kOk);
    std::string answer;
    ASSERT_EQ(KesCefRelay::ReadFrame(fd, answer, 20000), KesCefRelay::IoResult::kOk);
    KesCefRelay::ContextReply reply;
    ASSERT_TRUE(KesCefRelay::DecodeContextReply(answer, reply));
    EXPECT_EQ(reply.functions, (std::vector<std::string>{"Echo", "Throw", "Big"}));
    close(fd);
    EXPECT_EQ(ExitCode(pid), 0);

    // A malformed wake frame ends the channel (the web process then turns
    // the page functions off), as any malformed frame does.
    pid = StartRenderer(fd);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(KesCefRelay::WriteFrame(fd, KesCefRelay::EncodeWake(1).substr(0, 3)),
              KesCefRelay::IoResult::kOk);
    EXPECT_EQ(KesCefRelay::ReadFrame(fd, answer, 20000), KesCefRelay::IoResult::kClosed);
    close(fd);
    EXPECT_EQ(ExitCode(pid), 0);

    // Another sub-process kind has nothing to do here; no kind is no sub-process.
    CefMainArgs gpu;
    gpu.argv = {"--type=gpu-process"};
    EXPECT_EQ(CefExecuteProcess(gpu, new CTestApp(), nullptr), 0);
    EXPECT_EQ(CefExecuteProcess(CefMainArgs(), new CTestApp(), nullptr), -1);
}

TEST(CefEngine, RelayFailuresGiveUndefinedAndOneLogLine) {
    CPageServer server;
    server.Page("/call", R"(<html><body><script>
        var r = Echo("x");
        document.title = "after:" + typeof r;
    </script></body></html>)");
    CefSettings settings;
    settings.browser_subprocess_path = KES_CEF_BAD_RENDERER;
    // The environment is set before the engine's threads run; each browser's
    // sub-process reads its mode from the file when it starts.
    std::string modeFile = "/tmp/kes-cef-bad-renderer-" + std::to_string(getpid());
    setenv("KES_CEF_BAD_RENDERER_MODE_FILE", modeFile.c_str(), 1);
    ASSERT_TRUE(CefInitialize(CefMainArgs(), settings, new CTestApp(), nullptr));
    for (const char* mode : {"die", "malformed", "oversized", "hang"}) {
        SCOPED_TRACE(mode);
        std::ofstream(modeFile, std::ios::trunc) << mode;
        Loglane::CCaptureSink log;
        CefRefPtr<CRecorder> client = new CRecorder();
        CefRefPtr<CefBrowser> browser = Open(client, server.Url("/call"));
        ASSERT_TRUE(RunLoopUntil([&] { return client->HasTitle("after:undefined"); }, 30000));
        ASSERT_TRUE(RunLoopUntil([&] { return log.Contains("page functions of this page are off"); }, 5000));
        int lines = 0;
        for (const std::string& line : log.Lines())
            lines += line.find("render relay:") != std::string::npos;
        EXPECT_EQ(lines, 1);
        EXPECT_TRUE(client->messages.empty());
        browser->GetHost()->CloseBrowser(true);
    }
    // The next document of a page whose relay failed gets its functions from
    // a new sub-process.
    {
        std::ofstream(modeFile, std::ios::trunc) << "die";
        CefRefPtr<CRecorder> client = new CRecorder();
        CefRefPtr<CefBrowser> browser = Open(client, server.Url("/call"));
        ASSERT_TRUE(RunLoopUntil([&] { return client->HasTitle("after:undefined"); }, 30000));
        std::ofstream(modeFile, std::ios::trunc) << "good";
        browser->GetMainFrame()->LoadURL(server.Url("/call?again"));
        ASSERT_TRUE(RunLoopUntil([&] { return client->HasTitle("after:string"); }, 30000));
        browser->GetHost()->CloseBrowser(true);
    }
    std::vector<KesCefTesting::ProcessInfo> running = KesCefTesting::Descendants();
    CefShutdown();
    EXPECT_TRUE(KesCefTesting::StillRunning(running).empty());
    std::remove(modeFile.c_str());
}

TEST(CefEngine, WithoutADisplayNothingStarts) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    Loglane::CCaptureSink log;
    EXPECT_FALSE(CefInitialize(CefMainArgs(), CefSettings(), new CTestApp(), nullptr));
    EXPECT_TRUE(log.Contains("CefInitialize: no display"));
    CefRefPtr<CRecorder> client = new CRecorder();
    EXPECT_EQ(Open(client, "http://127.0.0.1:1/"), nullptr);
    EXPECT_EQ(client->created, 0);
    EXPECT_EQ(CefCookieManager::GetGlobalManager(nullptr), nullptr);
    CefDoMessageLoopWork();
    CefShutdown();
}

TEST(CefEngine, WindowedBrowsersFollowTheirChildWindowAndWindowlessOnesHaveNone) {
    CPageServer server;
    server.Page("/page", "<html><body>page</body></html>");
    ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), new CTestApp(), nullptr));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"CefTestParent";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND parent = CreateWindowExW(0, L"CefTestParent", L"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  1024, 768, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);

    CefRefPtr<CRecorder> client = new CRecorder();
    CefWindowInfo info;
    RECT rect{10, 20, 650, 500};
    info.SetAsChild(parent, rect);
    CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(info, client.get(), server.Url("/page"),
                                                                      CefBrowserSettings(), nullptr);
    ASSERT_NE(browser, nullptr);
    HWND child = browser->GetHost()->GetWindowHandle();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), parent);
    ASSERT_TRUE(RunLoopUntil([&] { return client->statuses.size() == 1; }, 30000));
    EXPECT_TRUE(KesCefTesting::GetEngineWindow(browser).visible);

    MoveWindow(child, 0, 0, 500, 300, TRUE);
    ASSERT_TRUE(RunLoopUntil(
        [&] {
            KesCefTesting::EngineWindow w = KesCefTesting::GetEngineWindow(browser);
            return w.width == 500 && w.height == 300;
        },
        10000));
    ShowWindow(child, SW_HIDE);
    EXPECT_FALSE(KesCefTesting::GetEngineWindow(browser).visible);
    ShowWindow(child, SW_SHOW);
    EXPECT_TRUE(KesCefTesting::GetEngineWindow(browser).visible);

    CefRefPtr<CRecorder> offscreen = new CRecorder();
    CefWindowInfo windowless;
    windowless.SetAsWindowless(parent);
    CefRefPtr<CefBrowser> hidden = CefBrowserHost::CreateBrowserSync(
        windowless, offscreen.get(), server.Url("/page"), CefBrowserSettings(), nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->GetHost()->GetWindowHandle(), nullptr);
    ASSERT_TRUE(RunLoopUntil([&] { return offscreen->statuses.size() == 1; }, 30000));
    EXPECT_EQ(offscreen->statuses[0], 200);

    browser->GetHost()->CloseBrowser(true);
    hidden->GetHost()->CloseBrowser(true);
    EXPECT_EQ(client->closed + offscreen->closed, 2);
    // The child window goes with the page, on the next loop work.
    ASSERT_TRUE(RunLoopUntil([&] { return !IsWindow(child); }, 5000));
    CefShutdown();
    DestroyWindow(parent);
}

// A page whose navigation the engine took but never answers (here: the
// server holds its first request until the end of the test) is passed over
// after the bound, so the page after it goes on, and is loaded again once
// that one has committed: it loads, its page functions reach the render
// process, and the program sees one load of it.
TEST(CefEngine, APageWhoseStartNeverComesIsLoadedAgainWithItsFunctions) {
    CPageServer server;
    std::mutex lock;
    std::condition_variable ended;
    bool testEnded = false;
    std::atomic<int> asked{0};
    const char* page =
        R"(<html><body><script>Echo(location.pathname); document.title = "done";</script></body></html>)";
    server.Server().Get("/held", [&](const httplib::Request&, httplib::Response& res) {
        if (asked++ == 0) {
            std::unique_lock<std::mutex> guard(lock);
            ended.wait(guard, [&] { return testEnded; });
        }
        res.set_content(page, "text/html");
    });
    server.Page("/next", page);
    Loglane::CCaptureSink log;
    ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), new CTestApp(), nullptr));
    CefRefPtr<CRecorder> held = new CRecorder(), next = new CRecorder();
    CefRefPtr<CefBrowser> first = Open(held, server.Url("/held"));
    CefRefPtr<CefBrowser> second = Open(next, server.Url("/next"));
    auto echoed = [](const CefRefPtr<CRecorder>& c) {
        return c->HasTitle("done") && c->Find("Echo") != nullptr;
    };
    bool loaded = RunLoopUntil([&] { return echoed(held) && echoed(next); }, 120000);
    {
        std::lock_guard<std::mutex> guard(lock);
        testEnded = true;
    }
    ended.notify_all();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(held->Find("Echo")->GetArgumentList()->GetString(0).ToString(), "/held");
    EXPECT_EQ(next->Find("Echo")->GetArgumentList()->GetString(0).ToString(), "/next");
    EXPECT_EQ(asked.load(), 2);
    EXPECT_EQ(held->statuses, std::vector<int>{200});
    EXPECT_TRUE(held->errors.empty());
    EXPECT_TRUE(log.Contains("CefBrowser " + std::to_string(first->GetIdentifier()) +
                             ": its page has not started in 3000 ms; the next page goes on"));
    EXPECT_TRUE(log.Contains("CefBrowser " + std::to_string(first->GetIdentifier()) +
                             ": its page is loaded again (try 1 of 3)"));
    first->GetHost()->CloseBrowser(true);
    second->GetHost()->CloseBrowser(true);
    CefShutdown();
}

// A page whose web process ends is loaded again in a new one, with its page
// functions; one log line per try, and a page whose process keeps ending is
// left after a few tries.
TEST(CefEngine, APageWhoseWebProcessEndsIsLoadedAgainAFewTimes) {
    CPageServer server;
    std::atomic<int> asked{0};
    server.Server().Get("/page", [&](const httplib::Request&, httplib::Response& res) {
        ++asked;
        res.set_content(R"(<html><body><script>Echo("up"); document.title = "done";</script></body></html>)",
                        "text/html");
    });
    Loglane::CCaptureSink log;
    ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), new CTestApp(), nullptr));
    CefRefPtr<CRecorder> client = new CRecorder();
    CefRefPtr<CefBrowser> browser = Open(client, server.Url("/page"));
    auto echoes = [&] {
        size_t n = 0;
        while (client->Find("Echo", n) != nullptr)
            ++n;
        return n;
    };
    ASSERT_TRUE(RunLoopUntil([&] { return echoes() == 1 && client->statuses.size() == 1; }, 120000));
    const std::string id = std::to_string(browser->GetIdentifier());
    for (size_t kill = 1; kill <= 4; ++kill) {
        SCOPED_TRACE(kill);
        std::vector<int> web = WebProcesses(KesCefTesting::Descendants());
        ASSERT_EQ(web.size(), 1u);
        ::kill(web[0], SIGKILL);
        ASSERT_TRUE(RunLoopUntil([&] { return client->terminations.size() == kill; }, 60000));
        const std::string again = "CefBrowser " + id +
                                  ": its page is loaded again after its web process ended (try " +
                                  std::to_string(kill) + " of 3)";
        if (kill == 4) {
            // Told in the same turn as the end: no further try.
            EXPECT_FALSE(log.Contains("(try 4 of 3)"));
            break;
        }
        EXPECT_TRUE(log.Contains(again));
        ASSERT_TRUE(RunLoopUntil([&] { return echoes() == kill + 1 && client->statuses.size() == kill + 1; },
                                 120000));
        EXPECT_EQ(client->statuses.back(), 200);
    }
    EXPECT_EQ(asked.load(), 4);
    browser->GetHost()->CloseBrowser(true);
    CefShutdown();
}
