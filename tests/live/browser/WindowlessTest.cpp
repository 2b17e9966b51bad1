// A windowless browser hosted by a plain SOUI window: its pixels, and the
// mouse, wheel and keys given to it as the host's messages, as the page sees
// them.
#include <gtest/gtest.h>

#include "Browser.h"
#include "BrowserTestSupport.h"
#include "BrowserUiSupport.h"
#include "CefProcess.h"
#include "MessageHandler.h"
#include "SHostWnd.h"

using namespace browsertest;

namespace {

// The off-screen host: a plain window that takes the page's calls.
class COsrHost : public SOUI::SHostWnd, public KESTRIN::MessageHandler {
public:
    bool OnJsMessage(CefRefPtr<CefBrowser>, CefProcessId, CefRefPtr<CefProcessMessage> message) override {
        texts.push_back(message->GetArgumentList()->GetString(0).ToString());
        return true;
    }
    void OnDownloadUpdate(const wchar_t*, int64_t, int64_t, float, int64_t, bool) override {}
    void OnReserved(uintptr_t, uintptr_t) override {}
    void OnCallNativeBrowser(std::wstring) override {}
    void OnOpenBrowser(std::wstring) override {}
    void OnPlayEnd(bool) override {}
    bool Has(const std::string& text) const {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    std::vector<std::string> texts;
};

// The colour of the paint at (x, y), as 0xRRGGBB.
uint32_t Pixel(const KESTRIN::Browser::PaintBitmap* bitmap, int x, int y) {
    if (bitmap == nullptr || x >= bitmap->width || y >= bitmap->height)
        return 0xffffffff;
    const uint8_t* p = &bitmap->pixels[(static_cast<size_t>(y) * bitmap->width + x) * 4];
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

void HoldShift(bool held) {
    BYTE keys[256] = {};
    if (held)
        keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    SetKeyboardState(keys);
}

}  // namespace

TEST(Windowless, PixelsClicksWheelAndKeysReachThePage) {
    CPageServer server;
    server.Page("/osr", R"(<html><head><style>
        html, body { margin: 0; background: #3366cc; }
        #wide { width: 4000px; height: 4000px; }</style></head><body><div id="wide"></div><script>
        document.addEventListener('mousedown', function (e) {
            JsCallNativeFun('down:' + e.button + ':' + e.clientX + ',' + e.clientY + ':' + e.detail);
        });
        document.addEventListener('keydown', function (e) { JsCallNativeFun('key:' + e.keyCode); });
        document.addEventListener('scroll', function () { JsCallNativeFun('scroll:' + scrollX + ',' + scrollY); });
        onload = function () { JsCallNativeFun('ready'); };
        </script></body></html>)");

    CTestHost processHost(1033, 1920, 1080, false);
    ASSERT_TRUE(InitCef());
    CProbeLoop loop;
    CUiApp ui;
    COsrHost host;
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 400, 300), nullptr);
    CefRefPtr<KESTRIN::Browser> browser = new KESTRIN::Browser();
    browser->SetOffScreen(true);
    browser->SetOsrWindow(&host);
    ASSERT_TRUE(browser->CreateBrowser());
    browser->LoadUrl(SOUI::S_CA2W(server.Url("/osr").c_str()).c_str());
    ASSERT_TRUE(loop.RunUntil([&] { return host.Has("ready"); }, 30000));

    // The view's pixels show the page's colour, at the host's size.
    ASSERT_TRUE(loop.RunUntil([&] { return Pixel(browser->GetPaintBitmap(), 10, 10) == 0x3366cc; }, 30000));
    EXPECT_EQ(browser->GetPaintBitmap()->width, 400);
    EXPECT_EQ(browser->GetPaintBitmap()->height, 300);

    // A click at a point of the host reaches the page at that point; a
    // right double click stays the right button.
    browser->SendMouseClickEvent(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 60));
    browser->SendMouseClickEvent(WM_LBUTTONUP, 0, MAKELPARAM(50, 60));
    ASSERT_TRUE(loop.RunUntil([&] { return host.Has("down:0:50,60:1"); }, 30000));
    browser->SendMouseClickEvent(WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(70, 80));
    // (The engine's context menu, which the right press asks for, takes the
    // second press; the button is what matters here.)
    ASSERT_TRUE(loop.RunUntil([&] { return host.Has("down:2:70,80:1"); }, 30000)) << host.texts.back();
    EXPECT_FALSE(host.Has("down:0:70,80:1"));

    // The wheel scrolls down; with Shift held, sideways.
    browser->SendMouseWheelEvent(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(100, 100));
    ASSERT_TRUE(loop.RunUntil(
        [&] { return !host.texts.empty() && host.texts.back().rfind("scroll:0,", 0) == 0; }, 30000));
    HoldShift(true);
    browser->SendMouseWheelEvent(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(100, 100));
    HoldShift(false);
    ASSERT_TRUE(loop.RunUntil(
        [&] {
            return !host.texts.empty() && host.texts.back().rfind("scroll:", 0) == 0 &&
                   host.texts.back().rfind("scroll:0,", 0) != 0;
        },
        30000))
        << host.texts.back();

    // Keys.
    browser->SendKeyEvent(WM_KEYDOWN, 'A', 0);
    browser->SendKeyEvent(WM_KEYUP, 'A', 0);
    ASSERT_TRUE(loop.RunUntil([&] { return host.Has("key:65"); }, 30000));

    browser->CloseBrowser();
    host.DestroyWindow();
    EXPECT_TRUE(ShutdownLeavesNothing());
}
