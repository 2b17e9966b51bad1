// The login's pages in a real browser: the password-reset window opened
// from the login window, and the off-screen page control. The program is
// also its own render sub-process.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BrowserPageFixture.h"
#include "CefWnd.h"
#include "CefWndEvents.h"
#include "CLoopbackHttpServer.h"
#include "CLoginDlg.h"
#include "OsrCefWnd.h"
#include "PopupWebWnd3.h"
#include "SUiDriver.h"
#include "SUiPainter.h"
#include "StringHelper.h"

namespace logintest {
namespace {

class LoginBrowserTest : public BrowserPageTest {
protected:
    void SetUp() override {
        setenv("KES_MobileWebHostTest", "reset.kestrin.test", 1);
        LoginTest::SetUp();
        StartBrowser();
    }
    void TearDown() override {
        StopBrowser();
        LoginTest::TearDown();
    }
};

PopupWebWnd3* FindResetPage() {
    HWND window = FindWindowW(L"SOUIHOST", L"PopupResetPassword");
    return window != nullptr ? dynamic_cast<PopupWebWnd3*>(SOUI::SHostWnd::FromHwnd(window)) : nullptr;
}

TEST_F(LoginBrowserTest, ResetPageOpensFromTheLoginWindowAndClosesOnce) {
    CLoginDlg login;
    login.Create(nullptr, 0, 0, 0, 0);
    login.SendMessage(WM_INITDIALOG, 0, 0);
    ASSERT_TRUE(SOUI::SUiDriver::Type(&login, L"editAccount", L"13800000000"));
    ASSERT_TRUE(SOUI::SUiDriver::Click(&login, L"lin_reset_pass"));
    PopupWebWnd3* page = FindResetPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetUrl(), L"https://reset.kestrin.test/#/resetPw");
    ASSERT_NE(page->GetBrowserWnd(), nullptr);
    HWND pageWindow = page->m_hWnd;

    // The service's reset page in its place; its buttons make the calls.
    page->GetBrowserWnd()->LoadUrl(
        SOUI::SStringW(Utf8ToUnicode(m_server.Host() + "/pages/resetpw.html?who=student1#/resetPw").c_str()));
    ASSERT_TRUE(Loop([&] { return ServiceSaw("resetpw: reset page loaded, route #/resetPw"); }));
    auto press = [&](const char* button) { Press(page->GetBrowserWnd(), button); };
    press("camera");
    ASSERT_TRUE(Loop([&] { return ServiceSaw("ListenClientCmd {\"msg\":\"ClientCameraClosed\""); }));
    press("error");
    ASSERT_TRUE(Loop([&] { return LogCount("page notice 1064 (12 characters)") == 1; }));
    press("big");
    ASSERT_TRUE(Loop([&] { return LogCount("page notice 1064 (1048576 characters)") == 1; }));
    // A call without its text, and one of another name, change nothing.
    press("bare");
    press("other");
    press("login");
    ASSERT_TRUE(Loop([&] { return !IsWindow(pageWindow); }));
    EXPECT_EQ(LogCount("password-reset page closed"), 1);
    EXPECT_EQ(LogCount("page notice 1064"), 2);

    // The close button does the same.
    ASSERT_TRUE(SOUI::SUiDriver::Click(&login, L"lin_reset_pass"));
    page = FindResetPage();
    ASSERT_NE(page, nullptr);
    pageWindow = page->m_hWnd;
    ASSERT_TRUE(SOUI::SUiDriver::Click(page, L"btn_close"));
    EXPECT_FALSE(IsWindowVisible(pageWindow));
    ASSERT_TRUE(Loop([&] { return !IsWindow(pageWindow); }));
    EXPECT_EQ(LogCount("password-reset page closed"), 2);

    // A page still open when the login window goes goes with it (the leak
    // check of the run sees one that is not deleted).
    ASSERT_TRUE(SOUI::SUiDriver::Click(&login, L"lin_reset_pass"));
    page = FindResetPage();
    ASSERT_NE(page, nullptr);
    pageWindow = page->m_hWnd;
    login.DestroyWindow();
    EXPECT_FALSE(IsWindow(pageWindow));
    EXPECT_EQ(LogCount("password-reset page still open, closed with the window"), 1);
}

// The off-screen host: a plain window that records the page's notices.
class COsrHost : public SOUI::SHostWnd {
public:
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0) override {
        if (uMsg == 1080 || uMsg == 1081 || uMsg == 1089 || uMsg == 1090) {
            std::unique_ptr<wchar_t[]> text(reinterpret_cast<wchar_t*>(lParam));
            seen.push_back({uMsg, text != nullptr ? std::wstring(text.get()) : std::wstring()});
            lResult = 0;
            return TRUE;
        }
        return SOUI::SHostWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
    }
    int Count(UINT message) const {
        return static_cast<int>(
            std::count_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == message; }));
    }
    std::vector<std::pair<UINT, std::wstring>> seen;
};

TEST_F(LoginBrowserTest, OffScreenControlLoadsPaintsAndPassesThePagesCalls) {
    kestest::CLoopbackHttpServer pages;
    pages.Raw().Get("/osr", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            R"(<html><head><style>html, body { margin: 0; background: #3366cc; }</style></head>
<body><script>
document.addEventListener('mousemove', function (e) { JsCallNativeFun('move:' + e.clientX); });
function run(what) {
    if (what === 'notices') { EndInstruction(''); OnTokenFailed(''); }
    if (what === 'long') { CallNativeBrowser('http://x.test/' + 'a'.repeat(70000)); }
}
onload = function () { JsCallNativeFun('ready:' + location.search); };
</script></body></html>)",
            "text/html");
    });
    pages.Start();

    COsrHost host;
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 400, 300), nullptr);
    std::wstring first = Utf8ToUnicode(pages.Url("/osr?first"));
    auto* osr = SOUI::sobj_cast<KESTRIN::OsrCefWnd>(
        host.CreateChildren((L"<OSRCEF name=\"osr\" pos=\"0,0,-0,-0\" URL=\"" + first + L"\"/>").c_str()));
    ASSERT_NE(osr, nullptr);
    osr->SetHostWnd(host.m_hWnd);
    std::vector<std::wstring> calls;
    osr->GetEventSet()->subscribeEvent(KESTRIN::EVT_WEBVIEW_NOTIFY,
                                       SOUI::SlotFunctor([&](SOUI::EventArgs* e) {
                                           auto* notify = SOUI::sobj_cast<KESTRIN::EventWebViewNotify>(e);
                                           calls.push_back(notify != nullptr ? notify->data.c_str() : L"");
                                           return true;
                                       }));
    auto has = [&](const std::wstring& text) {
        return std::find(calls.begin(), calls.end(), text) != calls.end();
    };

    // "URL" in the layout: loaded at creation; a later "url": at once.
    ASSERT_TRUE(Loop([&] { return has(L"ready:?first"); }));
    osr->SetAttribute(L"url", Utf8ToUnicode(pages.Url("/osr?later")).c_str(), FALSE);
    ASSERT_TRUE(Loop([&] { return has(L"ready:?later"); }));
    EXPECT_EQ(osr->GetUrl(), Utf8ToUnicode(pages.Url("/osr?later")));

    // The page's pixels in the control.
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Loop([&] {
        std::vector<uint8_t> picture = SOUI::SUiPainter::PaintToMemory(&host, &width, &height);
        return width > 10 && SOUI::SUiPainter::PixelAt(picture, width, 10, 10) == 0x3366ccffu;
    }));

    // A drag that leaves the control keeps its moves: the press takes the
    // host's mouse capture and the release gives it back (the road that the
    // display's input takes too).
    host.HandleUserInput(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    EXPECT_TRUE(osr->HasCapture());
    host.HandleUserInput(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(450, 20));
    ASSERT_TRUE(Loop([&] { return has(L"move:450"); }));
    host.HandleUserInput(WM_LBUTTONUP, 0, MAKELPARAM(450, 20));
    EXPECT_FALSE(osr->HasCapture());
    EXPECT_EQ(host.GetSwndCapture(), nullptr);

    // The host's notices: two different messages, and a long address whole.
    osr->ExecuteJavaScript(L"run('notices')");
    ASSERT_TRUE(Loop([&] { return host.Count(1089) == 1 && host.Count(1090) == 1; }));
    osr->ExecuteJavaScript(L"run('long')");
    ASSERT_TRUE(Loop([&] { return host.Count(1080) == 1; }));
    for (const auto& seen : host.seen) {
        if (seen.first == 1080) {
            EXPECT_EQ(seen.second.size(), 14u + 70000u);
        }
    }
    // An empty script runs nothing; a cancel without a download does nothing.
    osr->ExecuteJavaScript(L"");
    osr->SSendMessage(1126, 0, 0);
    host.DestroyWindow();
}

}  // namespace
}  // namespace logintest
