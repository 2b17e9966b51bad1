// browser_bench: how long a page's call takes to reach the client, and how
// long a start takes until the first page has called, through the whole
// browser stack (page function in the engine's web process, relay to the
// render sub-process, message to the browser process, handled in the live
// loop's idle step), against the bare engine in the same run (a web view
// whose extension sends the message itself, handled in a plain GLib loop).
// Each call is started by script from the client after the previous one has
// arrived. The bare engine and the stack run side by side and take turns by
// blocks of 100 calls, after a warm-up block each. Prints median and p99 of
// 1000 calls, the start times, the ratios and the resident memory of the
// program with its engine processes.
#include <dirent.h>
#include <gtk/gtk.h>
#include <httplib.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Browser.h"
#include "CefProcess.h"
#include "CefWnd.h"
#include "SApplication.h"
#include "SMsgLoopCef.h"
#include "cef_client.h"
#include "windows.h"

namespace {

constexpr int kCalls = 1000;
// The bare engine and the stack take turns by blocks of calls.
constexpr int kBlocks = 10;
constexpr int kBlockCalls = kCalls / kBlocks;
constexpr int kBoundMs = 120000;

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Result {
    double startMs = 0;
    std::vector<double> calls;
    long rssKb = 0;
    bool ok = false;
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Resident memory of this program and every process under it.
long TreeRssKb() {
    std::map<int, int> parent;
    std::map<int, long> rss;
    DIR* dir = opendir("/proc");
    while (dirent* entry = readdir(dir)) {
        int pid = atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.compare(0, 5, "PPid:") == 0)
                parent[pid] = atoi(line.c_str() + 5);
            if (line.compare(0, 6, "VmRSS:") == 0)
                rss[pid] = atol(line.c_str() + 6);
        }
    }
    closedir(dir);
    std::set<int> tree{getpid()};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& p : parent) {
            if (!tree.count(p.first) && tree.count(p.second)) {
                tree.insert(p.first);
                grew = true;
            }
        }
    }
    long total = 0;
    for (int pid : tree)
        total += rss[pid];
    return total;
}

// The whole stack: the client's handler in the live loop. Calls come in
// blocks: the loop ends when a block's last call has arrived.
class CBenchClient : public CefClient {
public:
    CBenchClient(Result& result, double start) : m_result(result), m_start(start) {}
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId,
                                  CefRefPtr<CefProcessMessage> message) override {
        if (message->GetName().ToString() != "JsCallNativeFun")
            return false;
        double now = NowMs();
        if (m_calls < 0) {
            m_result.startMs = now - m_start;
            m_calls = 0;
            m_browser = browser;
            PostQuitMessage(0);
            return true;
        }
        m_block.push_back(now - m_sent);
        if (static_cast<int>(m_block.size()) >= m_blockSize) {
            PostQuitMessage(0);
            return true;
        }
        Send();
        return true;
    }
    // Starts a block of `count` calls; the loop's run ends with it.
    void StartBlock(int count) {
        m_block.clear();
        m_blockSize = count;
        Send();
    }
    bool Ready() const { return m_browser != nullptr; }
    const std::vector<double>& Block() const { return m_block; }
    void Release() { m_browser = nullptr; }

private:
    void Send() {
        m_sent = NowMs();
        m_browser->GetMainFrame()->ExecuteJavaScript("JsCallNativeFun('" + std::to_string(++m_calls) + "')",
                                                     "", 0);
    }
    Result& m_result;
    double m_start;
    double m_sent = 0;
    int m_calls = -1;
    int m_blockSize = 0;
    std::vector<double> m_block;
    CefRefPtr<CefBrowser> m_browser;
    IMPLEMENT_REFCOUNTING(CBenchClient);
};

// Ends the loop at the bound if the calls stop coming.
class CBound : public SOUI::IMessageFilter {
public:
    explicit CBound(UINT_PTR timer) : m_timer(timer) {}
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_TIMER && msg->hwnd == nullptr && msg->wParam == m_timer) {
            PostQuitMessage(1);
            return TRUE;
        }
        return FALSE;
    }

private:
    UINT_PTR m_timer;
};

// The browser window: a page call reaching EventWebViewNotify on a CefWnd,
// started by CefWnd::ExecuteJavaScript either as the call itself or as a
// "ListenClientCmd" notice that the page answers with the call.
Result RunWindow(const std::string& url, bool throughListen) {
    Result result;
    double start = NowMs();
    InitCef();
    SOUI::SApplication app(nullptr, nullptr, L"SOUIHOST");
    KESTRIN::CefWnd wnd;
    if (wnd.Create(nullptr, WS_POPUP, 0, 0, 0, 800, 600) == nullptr)
        return result;
    double sent = 0;
    int calls = -1;
    wnd.GetEventSet()->subscribeEvent(
        KESTRIN::EVT_WEBVIEW_NOTIFY, SOUI::SlotFunctor([&](SOUI::EventArgs*) {
            double now = NowMs();
            if (calls < 0) {
                result.startMs = now - start;
            } else {
                result.calls.push_back(now - sent);
            }
            if (++calls >= kCalls) {
                result.ok = true;
                PostQuitMessage(0);
                return true;
            }
            sent = NowMs();
            std::string n = std::to_string(calls);
            std::string script = throughListen
                                     ? "ListenClientCmd('{\"msg\":\"Bench\", \"data\":{\"n\":" + n + "}}')"
                                     : "JsCallNativeFun('" + n + "')";
            wnd.ExecuteJavaScript(SOUI::S_CA2W(script.c_str()).c_str());
            return true;
        }));
    wnd.LoadUrl(SOUI::S_CA2W(url.c_str()).c_str());
    KESTRIN::SMsgLoopCef loop;
    UINT_PTR timer = SetTimer(nullptr, 0, kBoundMs, nullptr);
    CBound bound(timer);
    loop.AddMessageFilter(&bound);
    loop.Run();
    loop.RemoveMessageFilter(&bound);
    KillTimer(nullptr, timer);
    result.rssKb = TreeRssKb();
    wnd.DestroyWindow();
    return result;
}

// A windowless browser of an animated page: paints that reach OnPaint in a
// few seconds, and the time each takes to copy into the kept bitmap.
class CTimedBrowser : public KESTRIN::Browser {
public:
    void OnPaint(CefRefPtr<CefBrowser> browser, PaintElementType type, const RectList& dirty,
                 const void* buffer, int width, int height) override {
        double begin = NowMs();
        KESTRIN::Browser::OnPaint(browser, type, dirty, buffer, width, height);
        copies.push_back(NowMs() - begin);
        lastWidth = width;
        lastHeight = height;
    }
    std::vector<double> copies;
    int lastWidth = 0, lastHeight = 0;
};

void RunPaint(const std::string& url) {
    InitCef();
    SOUI::SApplication app(nullptr, nullptr, L"SOUIHOST");
    SOUI::SHostWnd host;
    host.Create(nullptr, WS_POPUP, 0, 0, 0, 1366, 768);
    CefRefPtr<CTimedBrowser> browser = new CTimedBrowser();
    browser->SetOffScreen(true);
    browser->SetOsrWindow(&host);
    if (!browser->CreateBrowser())
        return;
    browser->LoadUrl(SOUI::S_CA2W(url.c_str()).c_str());
    KESTRIN::SMsgLoopCef loop;
    // Two seconds to load, then three counted.
    UINT_PTR warm = SetTimer(nullptr, 0, 2000, nullptr);
    CBound warmBound(warm);
    loop.AddMessageFilter(&warmBound);
    loop.Run();
    loop.RemoveMessageFilter(&warmBound);
    KillTimer(nullptr, warm);
    browser->copies.clear();
    double begin = NowMs();
    UINT_PTR timer = SetTimer(nullptr, 0, 3000, nullptr);
    CBound bound(timer);
    loop.AddMessageFilter(&bound);
    loop.Run();
    loop.RemoveMessageFilter(&bound);
    KillTimer(nullptr, timer);
    double seconds = (NowMs() - begin) / 1000.0;
    printf(
        "windowless %dx%d animated page: %.1f paints per second reach OnPaint (at most 60), copy median %.3f "
        "ms, p99 %.3f ms\n",
        browser->lastWidth, browser->lastHeight, static_cast<double>(browser->copies.size()) / seconds,
        Percentile(browser->copies, 0.5), Percentile(browser->copies, 0.99));
    browser->CloseBrowser();
    host.DestroyWindow();
}

// The bare engine: a web view whose extension sends the message itself,
// handled in a plain GLib loop. Calls come in blocks, as on the stack.
class CRawSide {
public:
    explicit CRawSide(Result& result) : m_result(result), m_loop(g_main_loop_new(nullptr, FALSE)) {}
    ~CRawSide() {
        if (m_window != nullptr)
            gtk_widget_destroy(m_window);
        if (m_settings != nullptr)
            g_object_unref(m_settings);
        if (m_context != nullptr)
            g_object_unref(m_context);
        g_main_loop_unref(m_loop);
    }
    // Loads the page and runs until its first call.
    bool Start(const std::string& url) {
        m_start = NowMs();
        m_context = webkit_web_context_new_ephemeral();
        webkit_web_context_set_web_extensions_directory(m_context, KES_BENCH_RAW_EXTENSION_DIR);
        m_settings = webkit_settings_new();
        webkit_settings_set_hardware_acceleration_policy(m_settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(m_window), 800, 600);
        m_view = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context, "settings", m_settings, nullptr));
        gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
        gtk_widget_show_all(m_window);
        g_signal_connect(m_view, "user-message-received", G_CALLBACK(OnMessage), this);
        webkit_web_view_load_uri(m_view, url.c_str());
        return Run() && m_calls >= 0;
    }
    // Runs a block of `count` calls; false when it did not end in time.
    bool RunBlock(int count) {
        m_block.clear();
        m_blockSize = count;
        Send();
        return Run() && static_cast<int>(m_block.size()) >= count;
    }
    const std::vector<double>& Block() const { return m_block; }

private:
    static gboolean OnMessage(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
        CRawSide* self = static_cast<CRawSide*>(data);
        if (g_strcmp0(webkit_user_message_get_name(message), "RawCall") != 0)
            return FALSE;
        double now = NowMs();
        if (self->m_calls < 0) {
            self->m_result.startMs = now - self->m_start;
            self->m_calls = 0;
            g_main_loop_quit(self->m_loop);
            return TRUE;
        }
        self->m_block.push_back(now - self->m_sent);
        if (static_cast<int>(self->m_block.size()) >= self->m_blockSize) {
            g_main_loop_quit(self->m_loop);
            return TRUE;
        }
        self->Send();
        return TRUE;
    }
    static gboolean OnBound(gpointer data) {
        CRawSide* self = static_cast<CRawSide*>(data);
        self->m_timedOut = true;
        g_main_loop_quit(self->m_loop);
        return G_SOURCE_REMOVE;
    }
    bool Run() {
        m_timedOut = false;
        guint bound = g_timeout_add(kBoundMs, OnBound, this);
        g_main_loop_run(m_loop);
        if (!m_timedOut)
            g_source_remove(bound);
        return !m_timedOut;
    }
    void Send() {
        m_sent = NowMs();
        std::string script = "RawCall('" + std::to_string(++m_calls) + "')";
        webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
    }
    Result& m_result;
    GMainLoop* m_loop;
    WebKitWebContext* m_context = nullptr;
    WebKitSettings* m_settings = nullptr;
    GtkWidget* m_window = nullptr;
    WebKitWebView* m_view = nullptr;
    double m_start = 0;
    double m_sent = 0;
    int m_calls = -1;
    int m_blockSize = 0;
    bool m_timedOut = false;
    std::vector<double> m_block;
};

// Runs the live loop until the stack client's block (or its first call) has
// arrived; false at the bound.
bool RunStackLoop(KESTRIN::SMsgLoopCef& loop) {
    UINT_PTR timer = SetTimer(nullptr, 0, kBoundMs, nullptr);
    CBound bound(timer);
    loop.AddMessageFilter(&bound);
    int code = loop.Run();
    loop.RemoveMessageFilter(&bound);
    KillTimer(nullptr, timer);
    return code == 0;
}

// The bare engine and the whole stack, both open at once, take turns by
// blocks of calls after a warm-up block each: the machine's load then falls
// on both alike. Each pair of blocks gives one ratio of medians.
bool RunPaired(const std::string& rawUrl, const std::string& stackUrl, Result& raw, Result& stack,
               std::vector<double>& pairRatios) {
    CRawSide rawSide(raw);
    if (!rawSide.Start(rawUrl))
        return false;
    raw.rssKb = TreeRssKb();
    double start = NowMs();
    InitCef();
    CefRefPtr<CBenchClient> client = new CBenchClient(stack, start);
    CefWindowInfo info;
    RECT rect{0, 0, 800, 600};
    info.SetAsChild(nullptr, rect);
    CefRefPtr<CefBrowser> browser =
        CefBrowserHost::CreateBrowserSync(info, client.get(), stackUrl, CefBrowserSettings(), nullptr);
    if (browser == nullptr)
        return false;
    KESTRIN::SMsgLoopCef loop;
    bool ok = RunStackLoop(loop) && client->Ready();
    for (int block = -1; ok && block < kBlocks; ++block) {
        ok = rawSide.RunBlock(kBlockCalls);
        if (ok) {
            client->StartBlock(kBlockCalls);
            ok = RunStackLoop(loop) && static_cast<int>(client->Block().size()) >= kBlockCalls;
        }
        if (ok && block >= 0) {
            raw.calls.insert(raw.calls.end(), rawSide.Block().begin(), rawSide.Block().end());
            stack.calls.insert(stack.calls.end(), client->Block().begin(), client->Block().end());
            pairRatios.push_back(Percentile(client->Block(), 0.5) / Percentile(rawSide.Block(), 0.5));
        }
    }
    raw.ok = stack.ok = ok;
    // The stack's share: everything beside the bare engine's start.
    stack.rssKb = TreeRssKb() - raw.rssKb;
    client->Release();
    browser->GetHost()->CloseBrowser(true);
    // The browser layer starts once per process: the window runs below use
    // it too, and main shuts it down.
    return ok;
}

void Print(const char* name, const Result& r) {
    printf("%-10s start to first page %8.1f ms   call median %7.3f ms   p99 %7.3f ms   resident %7.1f MB%s\n",
           name, r.startMs, Percentile(r.calls, 0.5), Percentile(r.calls, 0.99),
           static_cast<double>(r.rssKb) / 1024.0, r.ok ? "" : "   (INCOMPLETE)");
}

}  // namespace

int main(int argc, char** argv) {
    for (int k = 1; k < argc; ++k) {
        if (strncmp(argv[k], "--type=", 7) == 0) {
            // This program is also its own render sub-process.
            return InitCef() ? 1 : 0;
        }
    }
    setenv("NO_AT_BRIDGE", "1", 0);
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    double gtkStart = NowMs();
    if (!gtk_init_check(nullptr, nullptr)) {
        fprintf(stderr, "browser_bench: no display (run under xvfb-run)\n");
        return 2;
    }
    double gtkMs = NowMs() - gtkStart;

    httplib::Server server;
    server.Get("/stack", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body><script>JsCallNativeFun('ready');</script></body></html>", "text/html");
    });
    server.Get("/window", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            "<html><body><script>function ListenClientCmd(t) { JsCallNativeFun(t); }"
            "JsCallNativeFun('ready');</script></body></html>",
            "text/html");
    });
    server.Get("/animated", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            "<html><body style='margin:0'><div id='b' style='width:1366px;height:768px'></div><script>"
            "var n = 0; function step() { n = (n + 7) % 256;"
            "document.getElementById('b').style.background = 'rgb(' + n + ',80,160)';"
            "requestAnimationFrame(step); } step();</script></body></html>",
            "text/html");
    });
    server.Get("/raw", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body><script>RawCall('ready');</script></body></html>", "text/html");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    std::string base = "http://127.0.0.1:" + std::to_string(port);

    Result raw, stack;
    std::vector<double> pairRatios;
    RunPaired(base + "/raw", base + "/stack", raw, stack, pairRatios);
    Result window = RunWindow(base + "/window", false);
    Result listen = RunWindow(base + "/window", true);
    RunPaint(base + "/animated");
    ShutdownCef();
    server.stop();
    serving.join();

    printf(
        "browser_bench: %d calls each, every call started after the previous one arrived (GTK start %.1f ms, "
        "not counted)\n",
        kCalls, gtkMs);
    Print("raw", raw);
    Print("stack", stack);
    Print("window", window);
    Print("listen", listen);
    double rawMedian = Percentile(raw.calls, 0.5);
    if (rawMedian > 0 && raw.startMs > 0) {
        double callRatio = Percentile(pairRatios, 0.5);
        printf(
            "ratio stack/raw: call median %.2fx (median of %zu paired blocks; target at most 1.5x: %s), over "
            "all "
            "calls %.2fx, p99 %.2fx, start %.2fx\n",
            callRatio, pairRatios.size(), callRatio <= 1.5 ? "MET" : "MISSED",
            Percentile(stack.calls, 0.5) / rawMedian,
            Percentile(stack.calls, 0.99) / Percentile(raw.calls, 0.99), stack.startMs / raw.startMs);
        for (const auto& named : {std::make_pair("window", &window), std::make_pair("listen", &listen)}) {
            printf("ratio %s/raw: call median %.2fx, p99 %.2fx; %s/stack median %.2fx\n", named.first,
                   Percentile(named.second->calls, 0.5) / rawMedian,
                   Percentile(named.second->calls, 0.99) / Percentile(raw.calls, 0.99), named.first,
                   Percentile(named.second->calls, 0.5) / Percentile(stack.calls, 0.5));
        }
    }
    return raw.ok && stack.ok && window.ok && listen.ok ? 0 : 1;
}
