// The browser window over the real engine: load states with the loading
// overlay (a failed page, a page whose iframes fail or load late, a load
// replaced by another, the reload button, the load time-out), the "url"
// attribute, F12 and the developer tools; and the pop-up web window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "BrowserTestSupport.h"
#include "BrowserUiSupport.h"
#include "CTempFolder.h"
#include "PrivateBus.h"
#include "CefProcess.h"
#include "SUiDriver.h"

extern char** environ;

using namespace browsertest;

namespace {

// A browser window that also counts the browser's load errors.
class CCountingWnd : public KESTRIN::CefWnd {
public:
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID) override {
        if (uMsg == KESTRIN::WM_WEB_LOAD_ERROR)
            ++loadErrors;
        return KESTRIN::CefWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
    }
    int loadErrors = 0;
};

// A response held back until the test lets it go.
class CGate {
public:
    void Wait() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_open.wait(lock, [this] { return m_released; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_released = true;
        m_open.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_open;
    bool m_released = false;
};

std::wstring WideOf(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

int OverlayState(KESTRIN::CefWnd& wnd) {
    KESTRIN::SWebLoadingWnd* overlay = wnd.GetLoadingWnd();
    if (overlay == nullptr || !overlay->IsVisible())
        return 0;
    bool loading = overlay->FindChildByName(L"gifLoading")->IsVisible();
    bool error = overlay->FindChildByName(L"loadingError")->IsVisible();
    return loading && !error ? 1 : (error && !loading ? 3 : -1);
}

bool ViewShown(KESTRIN::CefWnd& wnd) {
    CefRefPtr<CefBrowser> browser = wnd.GetBrowserClient()->GetBrowser();
    return browser != nullptr && IsWindowVisible(browser->GetHost()->GetWindowHandle());
}

}  // namespace

TEST(BrowserWindow, LoadStatesOverlayReloadAndDeveloperTools) {
    CPageServer server;
    server.Page("/ok", R"(<html><head><title>ok</title></head><body><script>
        document.addEventListener('keydown', function (e) { JsCallNativeFun('key:' + e.keyCode); });
        </script></body></html>)");
    // A failing iframe on a good page, and one that loads after the page.
    server.Page("/frames", R"(<html><head><title>frames</title></head><body>
        <iframe src="/missing-frame"></iframe><script>
        onload = function () {
            var late = document.createElement('iframe');
            late.src = '/late';
            document.body.appendChild(late);
        };</script></body></html>)");
    server.Page("/late", "<html><body><script>JsCallNativeFun('late');</script></body></html>");
    CGate gate;
    server.Handle("/slow", [&gate](const httplib::Request&, httplib::Response& res) {
        gate.Wait();
        res.set_content("<html></html>", "text/html");
    });

    CTestHost processHost(1033, 1920, 1080, false);
    ASSERT_TRUE(InitCef());
    CProbeLoop loop;
    CUiApp ui;
    CCountingWnd wnd;
    wnd.SetShowLoading(true);
    ASSERT_NE(wnd.Create(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 480), nullptr);
    std::vector<std::pair<bool, int>> loadEnds;
    std::vector<std::wstring> notices;
    wnd.GetEventSet()->subscribeEvent(KESTRIN::EVT_WEBLOAD_END, SOUI::SlotFunctor([&](SOUI::EventArgs* e) {
                                          auto* evt = static_cast<KESTRIN::EventWebLoadEnd*>(e);
                                          EXPECT_EQ(evt->hWnd, wnd.m_hWnd);
                                          loadEnds.emplace_back(evt->success, evt->code);
                                          return true;
                                      }));
    wnd.GetEventSet()->subscribeEvent(
        KESTRIN::EVT_WEBVIEW_NOTIFY, SOUI::SlotFunctor([&](SOUI::EventArgs* e) {
            notices.push_back(static_cast<KESTRIN::EventWebViewNotify*>(e)->data.c_str());
            return true;
        }));

    // A main frame answered 404: a failed end, the error overlay, no view.
    wnd.LoadUrl(WideOf(server.Url("/missing")).c_str());
    EXPECT_EQ(OverlayState(wnd), 1);
    EXPECT_FALSE(ViewShown(wnd));
    ASSERT_TRUE(loop.RunUntil([&] { return loadEnds.size() == 1; }, 30000));
    EXPECT_EQ(loadEnds[0], std::make_pair(false, 404));
    EXPECT_EQ(wnd.GetLoadState(), 3);
    EXPECT_EQ(OverlayState(wnd), 3);
    EXPECT_FALSE(ViewShown(wnd));

    // The reload button: loading again, the view hidden, the page reloaded.
    ASSERT_TRUE(SOUI::SUiDriver::Click(wnd.GetRoot(), L"btn_reload"));
    EXPECT_EQ(OverlayState(wnd), 1);
    EXPECT_EQ(wnd.GetLoadState(), 1);
    EXPECT_FALSE(ViewShown(wnd));
    ASSERT_TRUE(loop.RunUntil([&] { return loadEnds.size() == 2; }, 30000));
    EXPECT_EQ(loadEnds[1], std::make_pair(false, 404));

    // A good page whose iframes fail or load late: loaded, shown.
    wnd.LoadUrl(WideOf(server.Url("/frames")).c_str());
    ASSERT_TRUE(loop.RunUntil([&] { return loadEnds.size() == 3 && !notices.empty(); }, 30000));
    EXPECT_EQ(loadEnds[2], std::make_pair(true, 200));
    EXPECT_EQ(notices, std::vector<std::wstring>{L"late"});
    EXPECT_EQ(wnd.GetLoadState(), 2);
    EXPECT_TRUE(wnd.IsLoaded());
    EXPECT_EQ(OverlayState(wnd), 0);
    EXPECT_TRUE(ViewShown(wnd));

    // A load that does not end, given up by the load time-out; then replaced
    // by the "url" attribute's load: no load error for the one replaced.
    wnd.LoadUrl(WideOf(server.Url("/slow")).c_str());
    wnd.SetTimer(KESTRIN::CefWnd::kLoadTimeoutTimer, 1);
    ASSERT_TRUE(loop.RunUntil([&] { return OverlayState(wnd) == 3; }, 30000));
    EXPECT_FALSE(ViewShown(wnd));
    wnd.SetAttribute(L"URL", WideOf(server.Url("/ok")).c_str());
    EXPECT_EQ(wnd.GetUrl(), WideOf(server.Url("/ok")).c_str());
    ASSERT_TRUE(loop.RunUntil([&] { return loadEnds.size() == 4; }, 30000));
    gate.Release();
    EXPECT_EQ(loadEnds[3], std::make_pair(true, 200));
    EXPECT_EQ(wnd.loadErrors, 0);
    EXPECT_TRUE(ViewShown(wnd));

    wnd.DestroyWindow();
    EXPECT_TRUE(ShutdownLeavesNothing());
}

// F12 reaches the page, which does not take it; the developer tools open
// once, and a second F12 is not taken by the client. The engine keeps the
// inspector's own processes until the program ends, so this test does not
// look for processes left after shut-down.
TEST(BrowserWindow, F12OpensTheDeveloperToolsOnce) {
    CPageServer server;
    server.Page("/ok", R"(<html><head><title>ok</title></head><body><script>
        document.addEventListener('keydown', function (e) { JsCallNativeFun('key:' + e.keyCode); });
        </script></body></html>)");
    CTestHost processHost(1033, 1920, 1080, false);
    ASSERT_TRUE(InitCef());
    CProbeLoop loop;
    CUiApp ui;
    KESTRIN::CefWnd wnd;
    ASSERT_NE(wnd.Create(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 480), nullptr);
    std::vector<std::wstring> notices;
    wnd.GetEventSet()->subscribeEvent(
        KESTRIN::EVT_WEBVIEW_NOTIFY, SOUI::SlotFunctor([&](SOUI::EventArgs* e) {
            notices.push_back(static_cast<KESTRIN::EventWebViewNotify*>(e)->data.c_str());
            return true;
        }));
    bool loaded = false;
    wnd.GetEventSet()->subscribeEvent(KESTRIN::EVT_WEBLOAD_END, SOUI::SlotFunctor([&](SOUI::EventArgs*) {
                                          loaded = true;
                                          return true;
                                      }));
    wnd.LoadUrl(WideOf(server.Url("/ok")).c_str());
    ASSERT_TRUE(loop.RunUntil([&] { return loaded; }, 30000));

    CefRefPtr<CefBrowser> engine = wnd.GetBrowserClient()->GetBrowser();
    wnd.SendMessage(WM_KEYDOWN, VK_F12, 0);
    ASSERT_TRUE(loop.RunUntil([&] { return engine->GetHost()->HasDevTools(); }, 30000));
    EXPECT_EQ(notices.back(), L"key:123");
    CefKeyEvent f12;
    f12.windows_key_code = VK_F12;
    EXPECT_FALSE(wnd.GetBrowserClient()->OnKeyEvent(engine, f12, nullptr));
    EXPECT_TRUE(engine->GetHost()->HasDevTools());
    engine = nullptr;

    wnd.DestroyWindow();
    ShutdownCef();
}

TEST(BrowserWindow, AddressMessagesFromAnotherProcessAreRefusedAndTheTitleStillComes) {
    CPageServer server;
    server.Page("/titled", "<html><head><title>Titled page</title></head><body></body></html>");
    // A bus of this test that the forger, started with its environment, joins.
    kestest::UsePrivateBus();
    CTestHost processHost(1033, 1920, 1080, false);
    ASSERT_TRUE(InitCef());
    CProbeLoop loop;
    CUiApp ui;
    // A page window of its own (a pop-up page, as "kestrinwndplay" makes):
    // another process finds it among the top-level windows.
    KESTRIN::CefWnd wnd;
    ASSERT_NE(wnd.Create(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 480), nullptr);
    std::vector<std::wstring> titles;
    wnd.GetEventSet()->subscribeEvent(KESTRIN::EVT_TITLE_CHANGE, SOUI::SlotFunctor([&](SOUI::EventArgs* e) {
                                          titles.push_back(static_cast<KESTRIN::EventTitleChange*>(e)->title);
                                          return true;
                                      }));

    // Another program of the user forges every message of the in-process
    // list (the page title by address among them) to the window; the test's
    // loop handles whatever reaches it meanwhile.
    kestest::CTempFolder folder("kes-forge");
    std::string output = folder.File("forged.txt");
    std::string process = std::to_string(getpid());
    // The page window answers 1125 with 1, whoever asks: the control that
    // the forger reached the window at all.
    std::string control = "1125";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* argv[] = {const_cast<char*>(KES_FORGE_PROGRAM), const_cast<char*>(process.c_str()),
                    const_cast<char*>(control.c_str()), nullptr};
    pid_t forger = 0;
    ASSERT_EQ(posix_spawn(&forger, KES_FORGE_PROGRAM, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    std::atomic<bool> ended{false};
    int status = -1;
    DWORD loopThread = GetCurrentThreadId();
    std::thread waiter([&] {
        waitpid(forger, &status, 0);
        ended = true;
        PostThreadMessageW(loopThread, WM_NULL, 0, 0);
    });
    bool done = loop.RunUntil([&] { return ended.load(); }, 60000);
    if (!done) {
        kill(forger, SIGKILL);
    }
    waiter.join();
    ASSERT_TRUE(done);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream forged(output);
    std::string word;
    size_t delivered = 1;
    size_t tried = 0;
    size_t windows = 0;
    size_t answered = 0;
    forged >> word >> delivered >> word >> tried >> word >> windows >> word >> word >> answered;
    EXPECT_EQ(delivered, 0u);
    EXPECT_GT(tried, 0u);
    EXPECT_GE(answered, 1u);
    EXPECT_TRUE(titles.empty());

    // The browser's own title notice still arrives.
    wnd.LoadUrl(WideOf(server.Url("/titled")).c_str());
    ASSERT_TRUE(loop.RunUntil(
        [&] { return std::find(titles.begin(), titles.end(), L"Titled page") != titles.end(); }, 30000));

    wnd.DestroyWindow();
    ShutdownCef();
}

TEST(PopupWebWindow, FillsTheWorkAreaFollowsTheTitleAnswersCallsAndReportsItsCloseOnce) {
    CPageServer server;
    server.Page("/popup", R"(<html><head><title>first</title><script>
        function ListenClientCmd(text) { document.title = text; }
        onload = function () {
            ClientOpenCamera(); NotifyError('bad'); JsCallNativeFun('other'); ClientCloseCamera();
        };</script></head><body></body></html>)");

    CTestHost processHost(1033, 1920, 1080, false);
    ASSERT_TRUE(InitCef());
    CProbeLoop loop;
    CUiApp ui;
    COwnerWindow owner;
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));

    PopupWebWnd popup;
    popup.SetUrl(WideOf(server.Url("/popup")));
    popup.SetOwnerWnd(owner.Handle());
    ASSERT_NE(popup.Create(owner.Handle()), nullptr);
    popup.SendMessage(WM_INITDIALOG, 0, 0);
    popup.ShowWindow(SW_SHOW);
    ASSERT_NE(popup.GetChild(), nullptr);
    RECT rect{};
    popup.GetWindowRect(&rect);
    EXPECT_EQ(rect.left, work.left);
    EXPECT_EQ(rect.top, work.top);
    EXPECT_EQ(rect.right, work.right);
    EXPECT_EQ(rect.bottom, work.bottom);
    EXPECT_EQ(GetForegroundWindow(), popup.m_hWnd);

    // The page's title shows in the title bar; "ClientCloseCamera" gets the
    // page exactly this call, which the page puts in its title.
    SOUI::SWindow* title = popup.FindChildByName(L"browtitle");
    ASSERT_NE(title, nullptr);
    const wchar_t* answer = L"{\"msg\":\"ClientCameraClosed\", \"data\":{}}";
    ASSERT_TRUE(loop.RunUntil([&] { return std::wstring(title->GetWindowText().c_str()) == answer; }, 30000))
        << SOUI::S_CW2A(title->GetWindowText().c_str());
    ASSERT_TRUE(loop.RunUntil([&] { return owner.Count(WM_LIVE_WEB_ERROR) == 1; }, 30000));
    EXPECT_EQ(owner.posted[0].text, L"bad");
    EXPECT_EQ(owner.posted.size(), 1u);

    // Two clicks on the close button: hidden, reported once.
    ASSERT_TRUE(SOUI::SUiDriver::Click(popup.GetRoot(), L"btn_close"));
    EXPECT_FALSE(IsWindowVisible(popup.m_hWnd));
    SOUI::SUiDriver::Click(popup.GetRoot(), L"btn_close");
    ASSERT_TRUE(loop.RunUntil([&] { return owner.Count(WM_LIVE_CLOSE_POPUP_WEB) >= 1; }, 30000));
    // Whatever else is queued for the owner arrives before this.
    PostMessageW(owner.Handle(), WM_USER + 999, 0, 0);
    ASSERT_TRUE(loop.RunUntil([&] { return owner.Count(WM_USER + 999) == 1; }, 30000));
    EXPECT_EQ(owner.Count(WM_LIVE_CLOSE_POPUP_WEB), 1u);
    EXPECT_EQ(owner.posted[1].wParam, reinterpret_cast<WPARAM>(&popup));

    popup.DestroyWindow();
    EXPECT_TRUE(ShutdownLeavesNothing());
}
