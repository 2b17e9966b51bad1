// A control's mouse capture on a real X display: a press on the control
// takes it, and the moves of a drag past the control's edge and the release
// still reach the control; once it lets go, moves elsewhere do not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawnWindows.h"
#include "souistd.h"

// Last: Xlib's macros (None, Bool, Status) would change the names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace SOUI;
using namespace KesDrawnTesting;

namespace {

// Takes the capture on a press and lets go on the release, as a control
// that follows a drag does, and records the mouse messages it gets.
class CDragRecorder : public SWindow {
    SOUI_CLASS_NAME(CDragRecorder, SWindow, L"dragrecorder")
public:
    struct Seen {
        UINT message;
        int x;
        int y;
    };
    BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override {
        if (uMsg == WM_MOUSEMOVE || uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONUP) {
            if (uMsg == WM_LBUTTONDOWN) {
                SetCapture();
            } else if (uMsg == WM_LBUTTONUP) {
                ReleaseCapture();
            }
            seen.push_back({uMsg, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            lResult = 0;
            return TRUE;
        }
        return SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
    }
    bool Saw(UINT message, int x, int y) const {
        for (const Seen& s : seen) {
            if (s.message == message && s.x == x && s.y == y) {
                return true;
            }
        }
        return false;
    }
    bool Saw(UINT message) const {
        for (const Seen& s : seen) {
            if (s.message == message) {
                return true;
            }
        }
        return false;
    }
    std::vector<Seen> seen;
};

// The left button through the X server, at wherever the pointer is.
void XButton(bool press) {
    static Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XTestFakeButtonEvent(display, 1, press ? True : False, CurrentTime);
    XSync(display, False);
}

TEST(DrawnCapture, ADragPastTheControlsEdgeKeepsReachingItUntilTheRelease) {
    SApplication* app = new SApplication(nullptr, nullptr, L"SOUIHOST");
    app->RegisterWindowClass<CDragRecorder>();
    SAutoRefPtr<IResProvider> res;
    ASSERT_TRUE(CreateResProvider(RES_FILE, reinterpret_cast<IObjRef**>(&res)));
    SStringW dir = S_CA2W(std::string(KES_SOURCE_DIR) + "/tests/platform/soui/drawn_res");
    ASSERT_TRUE(res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0));
    app->GetResProviderMgr()->AddResProvider(res);
    {
        SHostWnd host(L"LAYOUT:XML_PANEL");
        ASSERT_NE(host.Create(nullptr, 200, 100, 0, 0), nullptr);
        auto* control = sobj_cast<CDragRecorder>(
            host.CreateChildren(L"<dragrecorder name=\"drag\" pos=\"220,200,@80,@40\"/>"));
        ASSERT_NE(control, nullptr);
        host.ShowWindow(SW_SHOW);
        ASSERT_TRUE(WaitShown(host.m_hWnd));

        XMoveTo(host.m_hWnd, 240, 220);
        ASSERT_TRUE(PumpUntil([&] { return control->Saw(WM_MOUSEMOVE, 240, 220); }));
        XButton(true);
        ASSERT_TRUE(PumpUntil([&] { return control->Saw(WM_LBUTTONDOWN, 240, 220); }));
        EXPECT_TRUE(control->HasCapture());

        // Past the control's edge, over other controls of the window.
        XMoveTo(host.m_hWnd, 100, 120);
        EXPECT_TRUE(PumpUntil([&] { return control->Saw(WM_MOUSEMOVE, 100, 120); }));
        XMoveTo(host.m_hWnd, 30, 60);
        EXPECT_TRUE(PumpUntil([&] { return control->Saw(WM_MOUSEMOVE, 30, 60); }));
        XButton(false);
        EXPECT_TRUE(PumpUntil([&] { return control->Saw(WM_LBUTTONUP, 30, 60); }));
        EXPECT_FALSE(control->HasCapture());

        // Let go: a move elsewhere is not the control's; the next one over
        // it is, and comes after.
        XMoveTo(host.m_hWnd, 110, 130);
        XMoveTo(host.m_hWnd, 250, 225);
        ASSERT_TRUE(PumpUntil([&] { return control->Saw(WM_MOUSEMOVE, 250, 225); }));
        EXPECT_FALSE(control->Saw(WM_MOUSEMOVE, 110, 130));

        // A capture the control holds goes with the control.
        control->SetCapture();
        EXPECT_TRUE(control->HasCapture());
        host.DestroyChild(control);
        EXPECT_EQ(host.GetSwndCapture(), nullptr);
        host.DestroyWindow();
    }
    delete app;
}

}  // namespace
