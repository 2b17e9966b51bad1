// browser_bench: how long a page's call takes to reach the client, and how
// long a start takes until the first page has called, through the whole
// browser stack (page function in the engine's web process, relay to the
// render sub-process, message to the browser process, handled in the live
// loop's idle step), against the bare engine in the same run (a web view
// whose extension sends the message itself, handled in a plain GLib loop).
// Each call is started by script from the client after the previous one has
// arrived. Prints median and p99 of 1000 calls, the start times, the ratios
// and the resident memory of the program with its engine processes.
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

// The whole stack: the client's handler in the live loop.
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
        } else {
            m_result.calls.push_back(now - m_sent);
        }
        if (++m_calls >= kCalls) {
            m_result.ok = true;
            PostQuitMessage(0);
            return true;
        }
        m_sent = NowMs();
        browser->GetMainFrame()->ExecuteJavaScript("JsCallNativeFun('" + std::to_string(m_calls) + "')", "",
                                                   0);
        return true;
    }

private:
    Result& m_result;
    double m_start;
    double m_sent = 0;
    int m_calls = -1;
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

Result RunStack(const std::string& url) {
    Result result;
    double start = NowMs();
    InitCef();
    CefRefPtr<CBenchClient> client = new CBenchClient(result, start);
    CefWindowInfo info;
    RECT rect{0, 0, 800, 600};
    info.SetAsChild(nullptr, rect);
    CefRefPtr<CefBrowser> browser =
        CefBrowserHost::CreateBrowserSync(info, client.get(), url, CefBrowserSettings(), nullptr);
    if (browser == nullptr)
        return result;
    KESTRIN::SMsgLoopCef loop;
    UINT_PTR timer = SetTimer(nullptr, 0, kBoundMs, nullptr);
    CBound bound(timer);
    loop.AddMessageFilter(&bound);
    loop.Run();
    loop.RemoveMessageFilter(&bound);
    KillTimer(nullptr, timer);
    result.rssKb = TreeRssKb();
    browser->GetHost()->CloseBrowser(true);
    // The browser layer starts once per process: the window runs below use
    // it too, and main shuts it down.
    return result;
}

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

// The bare engine.
struct RawRun {
    Result* result;
    double start;
    double sent = 0;
    int calls = -1;
    GMainLoop* loop;
};

gboolean OnRawMessage(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
    RawRun* run = static_cast<RawRun*>(data);
    if (g_strcmp0(webkit_user_message_get_name(message), "RawCall") != 0)
        return FALSE;
    double now = NowMs();
    if (run->calls < 0) {
        run->result->startMs = now - run->start;
    } else {
        run->result->calls.push_back(now - run->sent);
    }
    if (++run->calls >= kCalls) {
        run->result->ok = true;
        g_main_loop_quit(run->loop);
        return TRUE;
    }
    run->sent = NowMs();
    std::string script = "RawCall('" + std::to_string(run->calls) + "')";
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
    return TRUE;
}

gboolean OnRawBound(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

Result RunRaw(const std::string& url) {
    Result result;
    RawRun run{&result, NowMs(), 0, -1, g_main_loop_new(nullptr, FALSE)};
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_set_web_extensions_directory(context, KES_BENCH_RAW_EXTENSION_DIR);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    WebKitWebView* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    g_signal_connect(view, "user-message-received", G_CALLBACK(OnRawMessage), &run);
    webkit_web_view_load_uri(view, url.c_str());
    guint bound = g_timeout_add(kBoundMs, OnRawBound, run.loop);
    g_main_loop_run(run.loop);
    g_source_remove(bound);
    result.rssKb = TreeRssKb();
    gtk_widget_destroy(window);
    g_object_unref(settings);
    g_object_unref(context);
    g_main_loop_unref(run.loop);
    return result;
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

    Result raw = RunRaw(base + "/raw");
    Result stack = RunStack(base + "/stack");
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
        double callRatio = Percentile(stack.calls, 0.5) / rawMedian;
        printf("ratio stack/raw: call median %.2fx (target at most 1.5x: %s), p99 %.2fx, start %.2fx\n",
               callRatio, callRatio <= 1.5 ? "MET" : "MISSED",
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
