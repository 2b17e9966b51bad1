// Start-up, loop work and shut-down of the browser process's engine.
#include "CEngine.h"

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>
#include <limits.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "../browser/CBrowserImpl.h"
#include "../common/CefCommandLineAccess.h"
#include "GLibWait.h"
#include "Loglane.h"
#include "ProcessVariables.h"
#include "ProcessTree.h"
#include "cef_task.h"
#include "windows.h"

#ifndef KES_CEF_EXTENSION_DIR
#define KES_CEF_EXTENSION_DIR ""
#endif

namespace KesCef {

namespace {
constexpr const char* kExtensionFile = "libkes_cef_extension.so";
// How long one turn of loop work may run before it hands back to the UI
// thread (and asks for another turn at once).
constexpr int64_t kSliceMs = 8;
// How long CefShutdown waits for the engine processes to end by themselves.
constexpr int64_t kShutdownGraceMs = 8000;
// The bound of one relayed call in the web process.
constexpr int kRelayTimeoutMs = 5000;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string SelfExe() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The extension folder beside the program, else the one of the build tree.
std::string ExtensionDir() {
    std::filesystem::path beside = std::filesystem::path(SelfExe()).parent_path() / "cef-extensions";
    std::error_code ec;
    if (std::filesystem::exists(beside / kExtensionFile, ec)) {
        return beside.string();
    }
    return KES_CEF_EXTENSION_DIR;
}

gboolean RunTask(gpointer data) {
    CefTask* task = static_cast<CefTask*>(data);
    task->Execute();
    return G_SOURCE_REMOVE;
}

void ReleaseTask(gpointer data) {
    static_cast<CefTask*>(data)->Release();
}

void OnSeedProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
    // The pages in it report their own end; the next browser starts a new
    // one rather than this being restarted in a loop.
    Loglane::ErrorLog("CefInitialize: the shared page process ended (%d)", static_cast<int>(reason));
    Engine().seedProcessGone = true;
}

// An empty document makes the engine start the web process now; the
// extension there starts the render sub-process at once.
void LaunchSeedProcess(WebKitWebView* seed) {
    webkit_web_view_load_html(seed, "", nullptr);
}
}  // namespace

CEngine& Engine() {
    static CEngine engine;
    return engine;
}

WebKitWebView* ProcessSeed() {
    CEngine& engine = Engine();
    if (engine.processSeed != nullptr && engine.seedProcessGone) {
        engine.seedProcessGone = false;
        LaunchSeedProcess(engine.processSeed);
    }
    return engine.processSeed;
}

void Nudge() {
    if (Engine().started) {
        PostThreadMessageW(static_cast<DWORD>(Engine().uiThreadId), WM_NULL, 0, 0);
    }
}

}  // namespace KesCef

using namespace KesCef;

bool CefInitialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> application,
                   void*) {
    CEngine& engine = Engine();
    if (engine.started) {
        Loglane::ErrorLog("CefInitialize: the browser layer has already started");
        return false;
    }
    // Kept when the user set them.
    KesWin32::SetProcessVariable("NO_AT_BRIDGE", "1", false);
    KesWin32::SetProcessVariable("WEBKIT_DISABLE_DMABUF_RENDERER", "1", false);
    if (settings.remote_debugging_port > 0 && settings.remote_debugging_port < 65536) {
        // Reachable from this machine only.
        std::string address = "127.0.0.1:" + std::to_string(settings.remote_debugging_port);
        KesWin32::SetProcessVariable("WEBKIT_INSPECTOR_HTTP_SERVER", address.c_str());
    }
    CefRefPtr<CefCommandLine> commandLine = CefCommandLineAccess::ForArgs(args);
    if (application != nullptr) {
        application->OnBeforeCommandLineProcessing("", commandLine);
    }
    // The font configuration is loaded here, before GTK starts its font
    // thread: loading it there reads the environment while this thread may
    // still change it.
    FcInit();
    if (!gtk_init_check(nullptr, nullptr)) {
        Loglane::ErrorLog("CefInitialize: no display (DISPLAY=%s), the browser is not started",
                          getenv("DISPLAY") != nullptr ? getenv("DISPLAY") : "");
        return false;
    }
    WebKitWebContext* context = nullptr;
    if (settings.cache_path.empty()) {
        context = webkit_web_context_new_ephemeral();
    } else {
        std::string base = settings.cache_path.ToString();
        WebKitWebsiteDataManager* manager =
            webkit_website_data_manager_new("base-data-directory", (base + "/data").c_str(),
                                            "base-cache-directory", (base + "/cache").c_str(), nullptr);
        context = webkit_web_context_new_with_website_data_manager(manager);
        g_object_unref(manager);
    }
    if (context == nullptr) {
        Loglane::ErrorLog("CefInitialize: the engine did not start");
        return false;
    }
    std::string locale = settings.locale.empty() ? "en-US" : settings.locale.ToString();
    const gchar* languages[] = {locale.c_str(), nullptr};
    webkit_web_context_set_preferred_languages(context, languages);
    std::string program =
        settings.browser_subprocess_path.empty() ? SelfExe() : settings.browser_subprocess_path.ToString();
    webkit_web_context_set_web_extensions_directory(context, ExtensionDir().c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(
        context, g_variant_new("(si)", program.c_str(), kRelayTimeoutMs));

    // The UI thread owns the main context for the engine's whole life, so
    // that work queued from other threads wakes the waker's poll.
    g_main_context_acquire(g_main_context_default());
    engine.context = context;
    engine.uiThreadId = GetCurrentThreadId();
    engine.userAgent = settings.user_agent.ToString();
    // The waker wakes the UI thread's message loop, which calls
    // CefDoMessageLoopWork on its next turn.
    const DWORD uiThread = static_cast<DWORD>(engine.uiThreadId);
    engine.waker.reset(new KesWin32::CGLibWaker([uiThread] { PostThreadMessageW(uiThread, WM_NULL, 0, 0); }));

    // The pages' process and its render sub-process start now, while the
    // program goes on with its own start: the first page finds them running.
    WebKitSettings* seedSettings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(seedSettings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    engine.processSeed = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", seedSettings, nullptr));
    g_object_unref(seedSettings);
    g_object_ref_sink(engine.processSeed);
    g_signal_connect(engine.processSeed, "web-process-terminated", G_CALLBACK(OnSeedProcessTerminated),
                     nullptr);
    engine.seedProcessGone = false;
    LaunchSeedProcess(engine.processSeed);
    engine.started = true;
    Loglane::InfoLog("CefInitialize: engine started (locale %s, render program %s)", locale.c_str(),
                     program.c_str());
    Nudge();
    return true;
}

void CefDoMessageLoopWork() {
    CEngine& engine = Engine();
    if (!engine.started) {
        return;
    }
    engine.waker->Disarm();
    GMainContext* main = g_main_context_default();
    int64_t start = NowMs();
    bool more = false;
    while (g_main_context_iteration(main, FALSE)) {
        if (NowMs() - start >= kSliceMs) {
            more = true;
            break;
        }
    }
    if (more) {
        Nudge();
        return;
    }
    if (KesLoopDispatchesGLib()) {
        // The message loop of this thread dispatches GLib itself (windows on
        // the display) and sleeps in GLib's descriptors: no waker.
        return;
    }
    int timeoutMs = -1;
    std::vector<pollfd> wait = KesWin32::QueryGLibWait(main, &timeoutMs);
    if (timeoutMs == 0) {
        Nudge();
        return;
    }
    engine.waker->Arm(wait, timeoutMs);
}

void CefShutdown() {
    CEngine& engine = Engine();
    if (!engine.started) {
        return;
    }
    // Close what the program left open.
    std::vector<CefRefPtr<CBrowserImpl>> open = engine.browsers;
    for (const CefRefPtr<CBrowserImpl>& browser : open) {
        browser->CloseBrowser(true);
    }
    for (const CefRefPtr<CBrowserImpl>& browser : open) {
        browser->DestroyNow();
    }
    engine.browsers.clear();
    if (engine.navigatingBound != 0) {
        g_source_remove(engine.navigatingBound);
        engine.navigatingBound = 0;
    }
    engine.navigatingBrowser = 0;
    if (engine.processSeed != nullptr) {
        g_signal_handlers_disconnect_by_func(engine.processSeed,
                                             reinterpret_cast<gpointer>(OnSeedProcessTerminated), nullptr);
        webkit_web_view_try_close(engine.processSeed);
        g_object_unref(engine.processSeed);
        engine.processSeed = nullptr;
    }
    std::vector<pid_t> processes = EngineDescendants();
    // A descriptor per process that becomes readable when it ends.
    std::vector<int> exits;
    for (pid_t pid : processes) {
        int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (fd >= 0)
            exits.push_back(fd);
    }
    g_object_unref(engine.context);
    engine.context = nullptr;
    GMainContext* main = g_main_context_default();
    int64_t deadline = NowMs() + kShutdownGraceMs;
    for (;;) {
        while (g_main_context_iteration(main, FALSE)) {
        }
        bool running = false;
        for (pid_t pid : processes)
            running = running || IsRunning(pid);
        if (!running || NowMs() >= deadline)
            break;
        // Wait for the engine's next event (a process exit closes its
        // sockets), bounded by the next time-out and the deadline.
        gint priority = 0;
        g_main_context_prepare(main, &priority);
        std::vector<GPollFD> fds(64);
        gint timeoutMs = -1;
        gint n = g_main_context_query(main, priority, &timeoutMs, fds.data(), 64);
        n = n < 64 ? n : 64;
        fds.resize(static_cast<size_t>(n));
        for (int fd : exits)
            fds.push_back(GPollFD{fd, G_IO_IN, 0});
        int left = static_cast<int>(deadline - NowMs());
        if (timeoutMs < 0 || timeoutMs > left)
            timeoutMs = left;
        g_poll(fds.data(), static_cast<guint>(fds.size()), timeoutMs);
        g_main_context_check(main, priority, fds.data(), n);
        g_main_context_dispatch(main);
    }
    for (int fd : exits)
        close(fd);
    for (pid_t pid : processes) {
        if (IsRunning(pid)) {
            Loglane::ErrorLog("CefShutdown: engine process %d did not end, stopping it",
                              static_cast<int>(pid));
            kill(pid, SIGKILL);
        }
    }
    engine.waker.reset();
    g_main_context_release(main);
    engine.started = false;
    Loglane::InfoLog("CefShutdown: done");
}

bool CefPostTask(CefThreadId, CefRefPtr<CefTask> task) {
    if (!Engine().started || task == nullptr) {
        return false;
    }
    task->AddRef();
    g_idle_add_full(G_PRIORITY_DEFAULT, RunTask, task.get(), ReleaseTask);
    Nudge();
    return true;
}

bool CefCurrentlyOn(CefThreadId) {
    return Engine().started && GetCurrentThreadId() == Engine().uiThreadId;
}
