// The pop-up menu on a real X display: its rows show the items' controls
// (a badge shown, a removed item gone), the row under the pointer is
// highlighted, a real click on a row chooses it and tells the owner; a
// click on another window or Escape closes it with no choice.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "DrawnWindows.h"
#include "SMenuEx.h"
#include "souistd.h"

// Last: Xlib's macros (None, Bool, Status) would change the names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace SOUI;
using namespace KesDrawnTesting;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kHover = 0xCCE4F7FFu;
constexpr uint32_t kBadge = 0xFF0000FFu;

// The owner: records the commands and presses that reach it.
class COwner : public SHostWnd {
public:
    COwner() : SHostWnd(L"LAYOUT:XML_OWNER") {}
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0) override {
        if (uMsg == WM_COMMAND) {
            commands.push_back(static_cast<int>(wParam));
        } else if (uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONDBLCLK) {
            ++presses;
        }
        return SHostWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
    }
    std::vector<int> commands;
    int presses = 0;
};

// What the test does while the menu's own loop runs: a step every 30 ms
// until it answers true. Past the bound the menu is closed as by Escape and
// the step is reported as not reached.
std::function<bool(HWND menu)> g_step;
HWND g_owner = nullptr;
std::chrono::steady_clock::time_point g_deadline;
bool g_timedOut = false;

BOOL CALLBACK FindOwnedMenu(HWND window, LPARAM found) {
    if (reinterpret_cast<HWND>(GetWindowLongPtrW(window, GWLP_HWNDPARENT)) == g_owner &&
        IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

HWND OpenMenu() {
    HWND menu = nullptr;
    EnumWindows(&FindOwnedMenu, reinterpret_cast<LPARAM>(&menu));
    return menu;
}

void CALLBACK RunStep(HWND, UINT, UINT_PTR id, DWORD) {
    HWND menu = OpenMenu();
    if (std::chrono::steady_clock::now() > g_deadline) {
        KillTimer(nullptr, id);
        g_timedOut = true;
        PostMessageW(menu != nullptr ? menu : g_owner, WM_KEYDOWN, VK_ESCAPE, 1);
        return;
    }
    if (menu != nullptr && g_step(menu)) {
        KillTimer(nullptr, id);
    }
}

uint32_t Pixel(HWND window, int x, int y) {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    return WindowPixels(window, &rgba, &width, &height) && x < width && y < height
               ? PixelAt(rgba, width, x, y)
               : 0;
}

int DarkPixels(HWND window, const RECT& rc) {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!WindowPixels(window, &rgba, &width, &height)) {
        return 0;
    }
    int dark = 0;
    for (int y = rc.top; y < rc.bottom && y < height; ++y) {
        for (int x = rc.left; x < rc.right && x < width; ++x) {
            dark += (PixelAt(rgba, width, x, y) >> 24) < 0x80 ? 1 : 0;
        }
    }
    return dark;
}

void PressEscape() {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    KeyCode code = XKeysymToKeycode(display, XK_Escape);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
}

class DrawnMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(KesIsDrawnMode());
        app = new SApplication(nullptr, nullptr, L"SOUIHOST");
        SAutoRefPtr<IResProvider> res;
        ASSERT_TRUE(CreateResProvider(RES_FILE, reinterpret_cast<IObjRef**>(&res)));
        SStringW dir = S_CA2W(std::string(KES_SOURCE_DIR) + "/tests/platform/soui/menu_res");
        ASSERT_TRUE(res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0));
        app->GetResProviderMgr()->AddResProvider(res);
        res->Release();
        res.Detach();
        ASSERT_NE(owner.Create(nullptr, 100, 100, 0, 0), nullptr);
        owner.ShowWindow(SW_SHOW);
        ASSERT_TRUE(WaitShown(owner.m_hWnd));
        ASSERT_TRUE(menu.LoadMenu(L"SMENU:menu_drawn"));
        g_owner = owner.m_hWnd;
        g_timedOut = false;
    }
    void TearDown() override {
        g_step = nullptr;
        g_owner = nullptr;
        if (owner.IsWindow()) {
            owner.DestroyWindow();
        }
        delete app;
    }
    // Opens the menu 10, 40 into the owner and runs `step` in its loop.
    int Track(std::function<bool(HWND)> step) {
        g_step = std::move(step);
        g_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        SetTimer(nullptr, 0, 30, &RunStep);
        RECT rc{};
        owner.GetWindowRect(&rc);
        int id = menu.TrackPopupMenu(rc.left + 10, rc.top + 40, owner.m_hWnd);
        EXPECT_FALSE(g_timedOut);
        return id;
    }

    SApplication* app = nullptr;
    COwner owner;
    SMenuEx menu;
};

TEST_F(DrawnMenuTest, RowsShowTheItemsControlsFollowTheHoverAndARealClickChooses) {
    menu.GetMenuItem(7)->FindChildByName(L"updateFlag")->SetVisible(TRUE);
    ASSERT_TRUE(menu.DeleteMenu(5));
    // Rows of 30 below a 1-pixel border: 1 "About", 7 "Device check", 2 "Log out".
    int phase = 0;
    int rows = 0;
    int dark = 0;
    uint32_t hidden = 0, badge = 0, other = 0;
    int id = Track([&](HWND popup) {
        if (phase == 0) {
            if (PaintCount(popup) == 0 || Pixel(popup, 145, 4) != kWhite) {
                return false;
            }
            RECT rc{};
            GetClientRect(popup, &rc);
            rows = (rc.bottom - 2) / 30;
            dark = DarkPixels(popup, RECT{11, 1, 129, 31});
            hidden = Pixel(popup, 137, 16);
            badge = Pixel(popup, 137, 46);
            XMoveTo(popup, 60, 46);
            phase = 1;
            return false;
        }
        if (phase == 1) {
            if (Pixel(popup, 145, 34) != kHover) {
                return false;
            }
            other = Pixel(popup, 145, 4);
            XClick(popup, 60, 76);
            return true;
        }
        return false;
    });
    EXPECT_EQ(rows, 3);
    EXPECT_GT(dark, 20);
    EXPECT_EQ(hidden, kWhite);
    EXPECT_EQ(badge, kBadge);
    EXPECT_EQ(other, kWhite);
    EXPECT_EQ(id, 2);
    ASSERT_TRUE(PumpUntil([&] { return !owner.commands.empty(); }));
    EXPECT_EQ(owner.commands, std::vector<int>{MAKEWPARAM(2, 0)});
    EXPECT_EQ(OpenMenu(), nullptr);
    // The items are the menu's again, with their state.
    EXPECT_EQ(menu.GetItemIds(), (std::vector<int>{1, 7, 2}));
    EXPECT_TRUE(menu.GetMenuItem(7)->FindChildByName(L"updateFlag")->IsVisible());
    EXPECT_EQ(menu.GetMenuItem(7)->GetAttribute(L"colorBkgnd"), L"");
}

TEST_F(DrawnMenuTest, AClickOnAnotherWindowOrEscapeClosesWithNoChoice) {
    auto shown = [](HWND popup) { return PaintCount(popup) > 0 && Pixel(popup, 145, 4) == kWhite; };
    // A press on the owner, away from the menu: taken by the menu.
    int id = Track([&](HWND popup) {
        if (!shown(popup)) {
            return false;
        }
        XClick(owner.m_hWnd, 400, 350);
        return true;
    });
    EXPECT_EQ(id, 0);
    EXPECT_EQ(owner.presses, 0);
    // Escape, with the pointer over a row.
    id = Track([&](HWND popup) {
        if (!shown(popup)) {
            return false;
        }
        XMoveTo(popup, 60, 16);
        PressEscape();
        return true;
    });
    EXPECT_EQ(id, 0);
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(owner.commands.empty());
    EXPECT_EQ(OpenMenu(), nullptr);
    // The owner takes its clicks again.
    XClick(owner.m_hWnd, 400, 350);
    EXPECT_TRUE(PumpUntil([&] { return owner.presses == 1; }));
}

}  // namespace
