// Page calls reaching the window that owns the page: every page function
// through the dispatch to its event or posted notice, texts of any length
// posted whole, and off-screen owners that take only the calls meant for
// either kind of owner.
#include <gtest/gtest.h>

#include <map>

#include "Browser.h"
#include "BrowserTestSupport.h"
#include "CefProcess.h"
#include "CefWnd.h"
#include "SApplication.h"
#include "SWindow.h"

using namespace browsertest;

namespace {

// A real window of the test that records what the browser window posts and
// frees the copies, as an owner does.
struct Posted {
    UINT message;
    std::wstring text;
};
std::vector<Posted> g_posted;

LRESULT CALLBACK NotifyProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER) {
        const wchar_t* text = nullptr;
        if (message == KESTRIN::WM_WEB_SAVE_HOMEWORK)
            text = reinterpret_cast<const wchar_t*>(wParam);
        if (message == KESTRIN::WM_LIVE_OPEN_BROWSER || message == KESTRIN::WM_WEB_OPEN_BROWSER) {
            text = reinterpret_cast<const wchar_t*>(lParam);
        }
        g_posted.push_back({message, text != nullptr ? text : L""});
        delete[] text;
        return 0;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

HWND NotifyWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = NotifyProc;
        wc.lpszClassName = L"KesDispatchTestNotify";
        registered = RegisterClassExW(&wc) != 0;
    }
    return CreateWindowExW(0, L"KesDispatchTestNotify", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           nullptr, nullptr);
}

// An off-screen host window that takes page calls.
class COsrOwner : public SOUI::SWindow, public KESTRIN::MessageHandler {
public:
    bool OnJsMessage(CefRefPtr<CefBrowser>, CefProcessId, CefRefPtr<CefProcessMessage> message) override {
        calls.push_back(message->GetName().ToString());
        return true;
    }
    void OnDownloadUpdate(const wchar_t*, int64_t, int64_t, float, int64_t, bool) override {}
    void OnReserved(uintptr_t, uintptr_t) override {}
    void OnCallNativeBrowser(std::wstring) override { calls.push_back("CallNativeBrowser"); }
    void OnOpenBrowser(std::wstring) override { calls.push_back("OpenBrowser"); }
    void OnPlayEnd(bool) override { calls.push_back("PlayEnd"); }
    std::vector<std::string> calls;
};

}  // namespace

TEST(Dispatch, EveryPageCallReachesItsOwnerOperation) {
    CPageServer server;
    server.Page("/calls", R"(<html><body><script>
        var big = "h".repeat(1024 * 1024);
        JsCallNativeFun("a"); JsCallNativeFunPPT("b"); JsCallNativeFunPPTStart("c");
        ClientOpenCamera(); ClientGoToLogin(); ClientCloseCamera();
        OpenBrowser("http://example.test/open"); OpenBrowser(""); OpenBrowser(big);
        CallNativeBrowser("http://example.test/native");
        CallLiveClient("d"); PlayEnd("1"); PlayEnd("0"); PlayEnd("true");
        EndInstruction(1); OnTokenFailed(1); startHomeWork("e"); openLesson("f"); NotifyError("g");
        ReStartClass(); UserExit(); RefreshMainWnd();
        saveHomeworkResponse(big);
        saveHomeworkResponse("last");
        </script></body></html>)");
    server.Page("/osr", R"(<html><body><script>
        JsCallNativeFunPPT("x"); saveHomeworkResponse("x"); OpenBrowser("http://example.test/");
        JsCallNativeFun("end");
        </script></body></html>)");

    CTestHost processHost(1033, 1920, 1080, false);
    ASSERT_TRUE(InitCef());
    CProbeLoop loop;
    SOUI::SApplication app(nullptr, nullptr, L"SOUIHOST");
    HWND notify = NotifyWindow();
    ASSERT_NE(notify, nullptr);
    g_posted.clear();

    KESTRIN::CefWnd wnd;
    ASSERT_NE(wnd.Create(nullptr, WS_POPUP, 0, 0, 0, 640, 480), nullptr);
    wnd.SetNotifyWnd(notify);
    std::vector<std::pair<std::wstring, std::wstring>> notified;
    std::vector<bool> playEnds;
    wnd.GetEventSet()->subscribeEvent(KESTRIN::EVT_WEBVIEW_NOTIFY, SOUI::SlotFunctor([&](SOUI::EventArgs* e) {
                                          auto* evt = static_cast<KESTRIN::EventWebViewNotify*>(e);
                                          EXPECT_EQ(evt->hWnd, wnd.m_hWnd);
                                          notified.emplace_back(evt->name.c_str(), evt->data.c_str());
                                          return true;
                                      }));
    wnd.GetEventSet()->subscribeEvent(KESTRIN::EVT_PLAYER_END, SOUI::SlotFunctor([&](SOUI::EventArgs* e) {
                                          playEnds.push_back(static_cast<KESTRIN::EventPlayerEnd*>(e)->flag);
                                          return true;
                                      }));
    std::vector<std::pair<bool, int>> loadEnds;
    wnd.GetEventSet()->subscribeEvent(KESTRIN::EVT_WEBLOAD_END, SOUI::SlotFunctor([&](SOUI::EventArgs* e) {
                                          auto* evt = static_cast<KESTRIN::EventWebLoadEnd*>(e);
                                          loadEnds.emplace_back(evt->success, evt->code);
                                          return true;
                                      }));
    // The window made its browser when it was created.
    ASSERT_NE(wnd.GetBrowserClient()->GetBrowser(), nullptr);
    wnd.LoadUrl(SOUI::S_CA2W(server.Url("/missing").c_str()));
    ASSERT_TRUE(loop.RunUntil([&] { return !loadEnds.empty(); }, 30000));
    EXPECT_EQ(loadEnds[0], std::make_pair(false, 404));
    EXPECT_EQ(wnd.GetLoadState(), 3);
    EXPECT_FALSE(wnd.IsLoaded());
    wnd.LoadUrl(SOUI::S_CA2W(server.Url("/calls").c_str()));
    EXPECT_EQ(wnd.GetLoadState(), 1);
    ASSERT_TRUE(loop.RunUntil([&] { return !g_posted.empty() && g_posted.back().text == L"last"; }, 30000));

    std::vector<std::pair<std::wstring, std::wstring>> expectedNotices = {
        {L"JsCallNativeFun", L"a"}, {L"JsCallNativeFunPPT", L"b"}, {L"JsCallNativeFunPPTStart", L"c"},
        {L"ClientOpenCamera", L""}, {L"ClientGoToLogin", L""},     {L"ClientCloseCamera", L""},
        {L"CallLiveClient", L"d"},  {L"startHomeWork", L"e"},      {L"openLesson", L"f"},
        {L"NotifyError", L"g"},     {L"ReStartClass", L""},        {L"UserExit", L""},
        {L"RefreshMainWnd", L""}};
    EXPECT_EQ(notified, expectedNotices);
    EXPECT_EQ(playEnds, (std::vector<bool>{true, false, true}));
    std::wstring big(1024 * 1024, L'h');
    std::vector<std::pair<UINT, std::wstring>> expectedPosts = {
        {KESTRIN::WM_WEB_OPEN_BROWSER, L"http://example.test/open"},
        {KESTRIN::WM_WEB_OPEN_BROWSER, L""},
        {KESTRIN::WM_WEB_OPEN_BROWSER, big},
        {KESTRIN::WM_LIVE_OPEN_BROWSER, L"http://example.test/native"},
        {KESTRIN::WM_WEB_END_INSTRUCTION, L""},
        {KESTRIN::WM_LIVE_WEB_EXIT, L""},
        {KESTRIN::WM_WEB_SAVE_HOMEWORK, big},
        {KESTRIN::WM_WEB_SAVE_HOMEWORK, L"last"}};
    std::string seen;
    for (const Posted& p : g_posted)
        seen += std::to_string(p.message) + ":" + std::to_string(p.text.size()) + " ";
    ASSERT_EQ(g_posted.size(), expectedPosts.size()) << seen;
    for (size_t k = 0; k < expectedPosts.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(g_posted[k].message, expectedPosts[k].first);
        EXPECT_TRUE(g_posted[k].text == expectedPosts[k].second) << g_posted[k].text.size();
    }

    // Names in another letter case, or a call after the window closed its
    // browser, reach no owner.
    CefRefPtr<KESTRIN::Browser> client = wnd.GetBrowserClient();
    CefRefPtr<CefProcessMessage> other = CefProcessMessage::Create("OpenLesson");
    EXPECT_FALSE(client->OnProcessMessageReceived(client->GetBrowser(), PID_RENDERER, other));
    CefRefPtr<CefProcessMessage> late = CefProcessMessage::Create("NotifyError");
    late->GetArgumentList()->SetString(0, "late");
    CefRefPtr<CefBrowser> engine = client->GetBrowser();
    client->CloseBrowser();
    EXPECT_FALSE(client->OnProcessMessageReceived(engine, PID_RENDERER, late));
    EXPECT_EQ(notified.size(), expectedNotices.size());
    engine = nullptr;

    // A windowless browser: only calls for either owner reach the off-screen
    // host window.
    COsrOwner osr;
    CefRefPtr<KESTRIN::Browser> offScreen = new KESTRIN::Browser();
    offScreen->SetOffScreen(true);
    offScreen->SetOsrWindow(&osr);
    ASSERT_TRUE(offScreen->CreateBrowser());
    offScreen->LoadUrl(SOUI::S_CA2W(server.Url("/osr").c_str()).c_str());
    ASSERT_TRUE(
        loop.RunUntil([&] { return !osr.calls.empty() && osr.calls.back() == "JsCallNativeFun"; }, 30000));
    EXPECT_EQ(osr.calls, (std::vector<std::string>{"OpenBrowser", "JsCallNativeFun"}));
    offScreen->CloseBrowser();

    wnd.DestroyWindow();
    DestroyWindow(notify);
    EXPECT_TRUE(ShutdownLeavesNothing());
}
