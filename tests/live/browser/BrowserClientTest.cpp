// The browser client over the real engine, hosted by a browser window that
// records what reaches it: load notices of the main frame only, titles,
// new windows opened in the same browser, and the end of the page's process.
#include <gtest/gtest.h>
#include <signal.h>

#include "Browser.h"
#include "BrowserTestSupport.h"
#include "CCaptureSink.h"
#include "CefProcess.h"
#include "CefProcessProbe.h"
#include "CefWnd.h"
#include "SApplication.h"

using namespace browsertest;

namespace {

// A browser window that only records the browser's notices.
class CRecordingHost : public KESTRIN::CefWnd {
public:
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID) override {
        switch (uMsg) {
            case KESTRIN::WM_WEB_LOAD_START:
                notices.push_back("start");
                return TRUE;
            case KESTRIN::WM_WEB_LOAD_ERROR:
                notices.push_back("error");
                return TRUE;
            case KESTRIN::WM_WEB_LOAD_END:
                notices.push_back("end " + std::to_string(lParam));
                return TRUE;
            case KESTRIN::WM_WEB_TITLE_CHANGE:
                titles.push_back(lParam != 0 ? reinterpret_cast<const wchar_t*>(lParam) : L"");
                return TRUE;
            default:
                break;
        }
        return KESTRIN::CefWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
    }
    bool HasTitle(const std::wstring& title) const {
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    }
    std::vector<std::string> notices;
    std::vector<std::wstring> titles;
};

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

}  // namespace

TEST(BrowserClient, MainFrameLoadsTitlesNewWindowsAndTheEndOfThePageProcess) {
    CPageServer server;
    server.Page("/ok", "<html><head><title>ok</title></head><body>ok</body></html>");
    server.Page("/frames", R"(<html><head><title>frames</title></head><body>
        <iframe src="/nowhere"></iframe><iframe src="/ok"></iframe></body></html>)");
    server.Page("/popups", R"(<html><head><title>popups</title></head><body>
        <a id="blank" href="/ok" target="_blank">tab</a></body></html>)");
    server.Page("/opened", "<html><head><title>opened</title></head></html>");

    CTestHost processHost(1033, 1920, 1080, false);
    ASSERT_TRUE(InitCef());
    CProbeLoop loop;
    SOUI::SApplication app(nullptr, nullptr, L"SOUIHOST");
    CRecordingHost host;
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 640, 480), nullptr);
    CefRefPtr<KESTRIN::Browser> browser = new KESTRIN::Browser();
    browser->SetHost(&host);
    ASSERT_TRUE(browser->CreateBrowser());
    ASSERT_NE(browser->GetBrowser(), nullptr);
    browser->Resize(640, 480);

    // A main frame answered 404: its end carries the status, no error.
    browser->LoadUrl(Wide(server.Url("/missing")).c_str());
    ASSERT_TRUE(
        loop.RunUntil([&] { return !host.notices.empty() && host.notices.back() == "end 404"; }, 30000));
    EXPECT_EQ(host.notices, (std::vector<std::string>{"start", "end 404"}));

    // A page whose first frame fails and whose second loads: only the main
    // frame's own end reaches the window.
    host.notices.clear();
    browser->LoadUrl(Wide(server.Url("/frames")).c_str());
    ASSERT_TRUE(loop.RunUntil(
        [&] { return host.HasTitle(L"frames") && !host.notices.empty() && host.notices.back() == "end 200"; },
        30000));
    EXPECT_EQ(host.notices, (std::vector<std::string>{"start", "end 200"}));

    // A target="_blank" link and window.open load in the same browser.
    // The title comes with the head; the link is there once the page ends.
    host.notices.clear();
    browser->LoadUrl(Wide(server.Url("/popups")).c_str());
    ASSERT_TRUE(loop.RunUntil(
        [&] { return host.HasTitle(L"popups") && !host.notices.empty() && host.notices.back() == "end 200"; },
        30000));
    browser->ExecuteJavaScript(L"document.getElementById('blank').click()", L"", 0);
    ASSERT_TRUE(loop.RunUntil([&] { return host.HasTitle(L"ok"); }, 30000));
    browser->ExecuteJavaScript(Wide("window.open('" + server.Url("/opened") + "')").c_str(), L"", 0);
    ASSERT_TRUE(loop.RunUntil([&] { return host.HasTitle(L"opened"); }, 30000));
    EXPECT_EQ(browser->GetBrowser()->GetMainFrame()->GetURL().ToString(), server.Url("/opened"));
    // Only web addresses are opened from a page.
    Loglane::CCaptureSink log;
    browser->ExecuteJavaScript(L"window.open('about:blank')", L"", 0);
    ASSERT_TRUE(loop.RunUntil([&] { return log.Contains("Browser::OnBeforePopup refused"); }, 30000));

    // The page's process killed: logged, and a later load works.
    int killed = 0;
    for (const KesCefTesting::ProcessInfo& process : KesCefTesting::Descendants()) {
        if (process.commandLine.find("WebKitWebProcess") != std::string::npos) {
            ASSERT_EQ(kill(process.pid, SIGKILL), 0);
            ++killed;
        }
    }
    ASSERT_GE(killed, 1);
    ASSERT_TRUE(
        loop.RunUntil([&] { return log.Contains("Browser::OnRenderProcessTerminated, status:2"); }, 30000));
    host.notices.clear();
    browser->LoadUrl(Wide(server.Url("/ok")).c_str());
    ASSERT_TRUE(
        loop.RunUntil([&] { return !host.notices.empty() && host.notices.back() == "end 200"; }, 30000));

    // Once closed, nothing more reaches the former host.
    browser->CloseBrowser();
    EXPECT_EQ(browser->GetBrowser(), nullptr);
    EXPECT_EQ(browser->GetHostWnd(), nullptr);
    browser->LoadUrl(L"http://127.0.0.1/");  // no browser: nothing
    host.DestroyWindow();
    EXPECT_TRUE(ShutdownLeavesNothing());
}

// A widget of another origin framed by the page can neither open a window
// over the page nor, by sending the page elsewhere, call the page functions:
// they speak only for the origin the client itself loaded.
TEST(BrowserClient, AFrameOfAnotherOriginNeitherReplacesThePageNorCallsItsFunctions) {
    CPageServer server;
    const std::string taken = server.Url("/taken", "localhost");
    server.Page("/slides", "<html><head><title>slides</title></head><body><iframe src='" +
                               server.Url("/widget", "localhost") + "'></iframe></body></html>");
    server.Page("/widget", "<html><body><script>window.open('" + taken + "');</script></body></html>");
    server.Page("/taken", R"(<html><head><title>taken</title></head><body><script>
        if (typeof UserExit === "function") { UserExit(); }
        if (typeof JsCallNativeFun === "function") { JsCallNativeFun("taken"); }
        </script></body></html>)");
    server.Page("/own", R"(<html><head><title>own</title></head><body><script>
        JsCallNativeFun("own");</script></body></html>)");

    CTestHost processHost(1033, 1920, 1080, false);
    ASSERT_TRUE(InitCef());
    CProbeLoop loop;
    SOUI::SApplication app(nullptr, nullptr, L"SOUIHOST");
    CRecordingHost host;
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 640, 480), nullptr);
    std::vector<std::wstring> calls;
    host.GetEventSet()->subscribeEvent(
        KESTRIN::EVT_WEBVIEW_NOTIFY, SOUI::SlotFunctor([&](SOUI::EventArgs* e) {
            auto* evt = static_cast<KESTRIN::EventWebViewNotify*>(e);
            calls.push_back(std::wstring(evt->name.c_str()) + L":" + evt->data.c_str());
            return true;
        }));
    CefRefPtr<KESTRIN::Browser> browser = new KESTRIN::Browser();
    browser->SetHost(&host);
    ASSERT_TRUE(browser->CreateBrowser());
    browser->Resize(640, 480);
    Loglane::CCaptureSink log;

    browser->LoadUrl(Wide(server.Url("/slides")).c_str());
    ASSERT_TRUE(loop.RunUntil(
        [&] {
            return log.Contains(
                "Browser::OnBeforePopup refused a window asked by a frame of http://localhost:");
        },
        30000));
    EXPECT_EQ(browser->GetBrowser()->GetMainFrame()->GetURL().ToString(), server.Url("/slides"));

    // Sent elsewhere by script, the page there calls nothing of the client.
    browser->ExecuteJavaScript(Wide("location.href = '" + taken + "'").c_str(), L"", 0);
    const std::string refused =
        "Browser::OnProcessMessageReceived refused JsCallNativeFun from http://localhost:";
    ASSERT_TRUE(loop.RunUntil([&] { return log.Contains(refused); }, 30000));
    EXPECT_TRUE(log.Contains("Browser::OnProcessMessageReceived refused UserExit"));

    // A page the client loads itself is heard again.
    browser->LoadUrl(Wide(server.Url("/own")).c_str());
    ASSERT_TRUE(loop.RunUntil([&] { return !calls.empty(); }, 30000));
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"JsCallNativeFun:own"}));

    browser->CloseBrowser();
    host.DestroyWindow();
    EXPECT_TRUE(ShutdownLeavesNothing());
}
