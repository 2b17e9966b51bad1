// A windowed browser with windows on the display: its view sits inside its
// parent's window at its child window's place and goes where that window
// goes.
#include <gtest/gtest.h>

#include <windows.h>

#include "CefTestApp.h"
#include "CefTestLoop.h"
#include "DrawnWindows.h"
#include "cef_app.h"
#include "cef_browser.h"
#include "cef_client.h"

using KesCefTesting::RunLoopUntil;
using KesDrawnTesting::EmbeddedPlace;
using KesDrawnTesting::XOrigin;

namespace {

// One page is loaded in a browser that is a child of a popup window, and the test then moves,
// hides and minimises the windows. CLoadWatch tells when the main frame has loaded, and PlacedAt
// compares what the display reports with the expected parent, edges and visibility. Waits go
// through RunLoopUntil, which keeps the message loop turning until a condition holds or its time
// runs out. The browser must be closed and its child window gone before CefShutdown.
class CLoadWatch : public CefClient, public CefLoadHandler {
public:
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int) override {
        // Ends of sub-frame loads add nothing, so the count stands for whole pages.
        loads += frame->IsMain() ? 1 : 0;
    }
    int loads = 0;
    IMPLEMENT_REFCOUNTING(CLoadWatch);
};

// The expected edges are relative to the parent, and a failed lookup counts as not placed.
bool PlacedAt(HWND child, HWND parent, const RECT& expected, bool shown) {
    HWND top = nullptr;
    RECT rc{};
    bool visible = false;
    return EmbeddedPlace(child, &top, &rc, &visible) && top == parent && rc.left == expected.left &&
           rc.top == expected.top && rc.right == expected.right && rc.bottom == expected.bottom &&
           visible == shown;
}

TEST(CefDrawn, TheViewSitsInItsParentsWindowAndFollowsItsChildWindow) {
    ASSERT_TRUE(KesIsDrawnMode());
    ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), new CTestApp(), nullptr));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"CefDrawnParent";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    // A popup has no caption or border here, so its origin on the display is the position it is
    // given.
    HWND parent = CreateWindowExW(0, L"CefDrawnParent", L"parent", WS_POPUP | WS_VISIBLE, 100, 50, 800, 600,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    CefRefPtr<CLoadWatch> client = new CLoadWatch();
    CefWindowInfo info;
    info.SetAsChild(parent, RECT{10, 20, 650, 500});
    CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(
        info, client.get(), "data:text/html,<body style='background:red'>page</body>", CefBrowserSettings(),
        nullptr);
    ASSERT_NE(browser, nullptr);
    HWND child = browser->GetHost()->GetWindowHandle();
    ASSERT_TRUE(RunLoopUntil([&] { return client->loads >= 1; }, 30000));
    EXPECT_TRUE(PlacedAt(child, parent, RECT{10, 20, 650, 500}, true));

    // MoveWindow takes a width and height while RECT takes edges: 30 + 500 = 530 and 40 + 300 =
    // 340. The check follows without a loop turn, so the move must have reached the view when the
    // call returns.
    MoveWindow(child, 30, 40, 500, 300, TRUE);
    EXPECT_TRUE(PlacedAt(child, parent, RECT{30, 40, 530, 340}, true));
    ShowWindow(child, SW_HIDE);
    // Hiding changes only the visibility; the place must stay as it was.
    EXPECT_TRUE(PlacedAt(child, parent, RECT{30, 40, 530, 340}, false));
    ShowWindow(child, SW_SHOW);

    // The parent moves, is minimised and restored: the view goes with it.
    SetWindowPos(parent, nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    int x = 0, y = 0;
    EXPECT_TRUE(RunLoopUntil([&] { return XOrigin(parent, &x, &y) && x == 200 && y == 100; }, 10000));
    ShowWindow(parent, SW_MINIMIZE);
    // XOrigin failing is the sign that the parent is off the display, so the restore below is not
    // asked for too early.
    EXPECT_TRUE(RunLoopUntil([&] { return !XOrigin(parent, &x, &y); }, 10000));
    ShowWindow(parent, SW_RESTORE);
    EXPECT_TRUE(RunLoopUntil([&] { return XOrigin(parent, &x, &y); }, 10000));
    // The parent now stands at 200, 100, yet the expected edges are unchanged because they are
    // counted from the parent.
    EXPECT_TRUE(PlacedAt(child, parent, RECT{30, 40, 530, 340}, true));

    browser->GetHost()->CloseBrowser(true);
    // The child window goes during later loop turns, not inside CloseBrowser, so the loop must
    // still run here.
    ASSERT_TRUE(RunLoopUntil([&] { return !IsWindow(child); }, 5000));
    CefShutdown();
    DestroyWindow(parent);
}

}  // namespace
