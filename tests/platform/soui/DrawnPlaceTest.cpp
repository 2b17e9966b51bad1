// Top-level windows on a real X display: a place the window manager gives
// (a configure from another X client) comes back to the Win32 rectangle with
// the messages Windows sends, without going round; and the stacking calls
// order the X windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "DrawnWindows.h"
#include "WindowThread.h"

// Last: Xlib's macros (None, Bool, Status) would change the names above.
#include <X11/Xlib.h>

using namespace KesDrawnTesting;

namespace {

bool SamePlace(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT PlaceOf(HWND window) {
    RECT rc{};
    GetWindowRect(window, &rc);
    return rc;
}

// A window that records what Windows tells it of its place, and may insist
// on a least size as a program's WM_SIZE handler does.
struct PlacedWindow {
    explicit PlacedWindow(int leastSide = 0, HWND owner = nullptr) : least(leastSide) {
        handler = [this](HWND window, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            switch (message) {
                case WM_WINDOWPOSCHANGED: {
                    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
                    changed.push_back(RECT{pos->x, pos->y, pos->x + pos->cx, pos->y + pos->cy});
                    return 0;
                }
                case WM_MOVE:
                    moves.push_back(
                        POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
                    return 0;
                case WM_SIZE: {
                    const int w = LOWORD(lParam), h = HIWORD(lParam);
                    sizes.push_back(SIZE{w, h});
                    if (w < least || h < least) {
                        SetWindowPos(window, nullptr, 0, 0, std::max(w, least), std::max(h, least),
                                     SWP_NOMOVE | SWP_NOZORDER);
                    }
                    return 0;
                }
                case WM_PAINT: {
                    KesPaintSurface surface;
                    if (KesBeginPaintSurface(window, &surface)) {
                        KesEndPaintSurface(window);
                    }
                    return 0;
                }
                default:
                    return std::nullopt;
            }
        };
        window = CreateTestWindow(&handler, L"placed", owner, WS_POPUP);
    }
    ~PlacedWindow() {
        if (IsWindow(window)) {
            DestroyWindow(window);
        }
    }
    void Clear() {
        changed.clear();
        moves.clear();
        sizes.clear();
    }
    int least;
    WindowHandler handler;
    HWND window = nullptr;
    std::vector<RECT> changed;
    std::vector<POINT> moves;
    std::vector<SIZE> sizes;
};

// Another X client of the display, as a window manager is.
class XClient {
public:
    XClient() : m_display(XOpenDisplay(nullptr)) {}
    ~XClient() {
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
        }
    }
    bool Open() const { return m_display != nullptr; }
    void MoveResize(HWND window, int x, int y, int width, int height) {
        XMoveResizeWindow(m_display, XWindowId(window), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
        XSync(m_display, False);
    }
    bool XPlace(HWND window, RECT* rc) {
        int x = 0, y = 0;
        XWindowAttributes attrs;
        if (!XOrigin(window, &x, &y) || !XGetWindowAttributes(m_display, XWindowId(window), &attrs)) {
            return false;
        }
        *rc = RECT{x, y, x + attrs.width, y + attrs.height};
        return true;
    }
    // The windows given, bottom first, as the X server stacks them.
    std::vector<HWND> Stacking(const std::vector<HWND>& windows) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        std::vector<HWND> order;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
            return order;
        }
        for (unsigned k = 0; k < count; ++k) {
            for (HWND window : windows) {
                if (XWindowId(window) == children[k]) {
                    order.push_back(window);
                }
            }
        }
        XFree(children);
        return order;
    }

private:
    Display* m_display;
};

// Pumps until the Win32 rectangle and the X window both show the place.
bool Settles(XClient& x, HWND window, const RECT& place) {
    return PumpUntil([&] {
        RECT seen{};
        return SamePlace(PlaceOf(window), place) && x.XPlace(window, &seen) && SamePlace(seen, place);
    });
}

TEST(DrawnWindowPlace, AManagersMoveAndResizeReachTheWin32RectangleWithWindowsMessages) {
    XClient wm;
    ASSERT_TRUE(wm.Open());
    PlacedWindow placed;
    SetWindowPos(placed.window, nullptr, 100, 100, 200, 150, SWP_NOZORDER | SWP_SHOWWINDOW);
    ASSERT_TRUE(Settles(wm, placed.window, RECT{100, 100, 300, 250}));
    placed.Clear();

    wm.MoveResize(placed.window, 250, 260, 220, 170);
    ASSERT_TRUE(Settles(wm, placed.window, RECT{250, 260, 470, 430}));
    ASSERT_EQ(placed.changed.size(), 1u);
    EXPECT_TRUE(SamePlace(placed.changed[0], RECT{250, 260, 470, 430}));
    ASSERT_EQ(placed.moves.size(), 1u);
    EXPECT_EQ(placed.moves[0].x, 250);
    EXPECT_EQ(placed.moves[0].y, 260);
    ASSERT_EQ(placed.sizes.size(), 1u);
    EXPECT_EQ(placed.sizes[0].cx, 220);
    EXPECT_EQ(placed.sizes[0].cy, 170);
    // The new size is painted whole.
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    EXPECT_TRUE(
        PumpUntil([&] { return WindowPixels(placed.window, &rgba, &width, &height) && width == 220; }));

    // A move of the window manager only: no WM_SIZE.
    placed.Clear();
    wm.MoveResize(placed.window, 40, 50, 220, 170);
    ASSERT_TRUE(Settles(wm, placed.window, RECT{40, 50, 260, 220}));
    EXPECT_EQ(placed.moves.size(), 1u);
    EXPECT_TRUE(placed.sizes.empty());

    // The program's own move afterwards goes out, and its echo from the X
    // server brings nothing back.
    placed.Clear();
    SetWindowPos(placed.window, nullptr, 500, 300, 100, 90, SWP_NOZORDER);
    ASSERT_TRUE(Settles(wm, placed.window, RECT{500, 300, 600, 390}));
    PumpUntil([] { return false; }, 700);  // past the time an unconfirmed request is settled
    EXPECT_EQ(placed.moves.size(), 1u);
    EXPECT_EQ(placed.sizes.size(), 1u);
    EXPECT_TRUE(SamePlace(PlaceOf(placed.window), RECT{500, 300, 600, 390}));
}

TEST(DrawnWindowPlace, AWindowThatRefusesTheManagersSizeEndsAtItsOwnWithoutGoingRound) {
    XClient wm;
    ASSERT_TRUE(wm.Open());
    PlacedWindow placed(120);
    SetWindowPos(placed.window, nullptr, 60, 60, 200, 200, SWP_NOZORDER | SWP_SHOWWINDOW);
    ASSERT_TRUE(Settles(wm, placed.window, RECT{60, 60, 260, 260}));
    placed.Clear();

    wm.MoveResize(placed.window, 60, 60, 50, 40);
    // The window sets its least size back; the X window follows it there.
    ASSERT_TRUE(Settles(wm, placed.window, RECT{60, 60, 180, 180}));
    PumpUntil([] { return false; }, 700);
    EXPECT_TRUE(SamePlace(PlaceOf(placed.window), RECT{60, 60, 180, 180}));
    // The manager's size, then the window's own: two sizes, no more.
    ASSERT_EQ(placed.sizes.size(), 2u);
    EXPECT_EQ(placed.sizes[0].cx, 50);
    EXPECT_EQ(placed.sizes[1].cx, 120);
}

TEST(DrawnWindowPlace, StackingCallsOrderTheXWindowsAndAnOwnedWindowStaysAboveItsOwner) {
    XClient x;
    ASSERT_TRUE(x.Open());
    PlacedWindow a, b, c;
    SetWindowPos(a.window, nullptr, 10, 10, 100, 100, SWP_NOZORDER | SWP_SHOWWINDOW);
    SetWindowPos(b.window, nullptr, 30, 30, 100, 100, SWP_NOZORDER | SWP_SHOWWINDOW);
    SetWindowPos(c.window, nullptr, 50, 50, 100, 100, SWP_NOZORDER | SWP_SHOWWINDOW);
    ASSERT_TRUE(WaitShown(a.window) && WaitShown(b.window) && WaitShown(c.window));
    const std::vector<HWND> all{a.window, b.window, c.window};
    auto stacks = [&](std::vector<HWND> order) {
        return PumpUntil([&] { return x.Stacking(all) == order; });
    };

    SetWindowPos(a.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(stacks({b.window, c.window, a.window}));
    SetWindowPos(a.window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(stacks({a.window, b.window, c.window}));
    BringWindowToTop(b.window);
    EXPECT_TRUE(stacks({a.window, c.window, b.window}));
    // Right below the window named.
    SetWindowPos(a.window, b.window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(stacks({c.window, a.window, b.window}));
    SetForegroundWindow(c.window);
    EXPECT_TRUE(stacks({a.window, b.window, c.window}));
    EXPECT_EQ(GetForegroundWindow(), c.window);
    // SWP_NOZORDER leaves the order as it is.
    SetWindowPos(a.window, HWND_TOP, 12, 12, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(x.Stacking(all), (std::vector<HWND>{a.window, b.window, c.window}));

    // HWND_TOPMOST marks the window topmost; HWND_NOTOPMOST takes it back.
    SetWindowPos(a.window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_NE(GetWindowLongPtrW(a.window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_TRUE(stacks({b.window, c.window, a.window}));
    SetWindowPos(a.window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindowLongPtrW(a.window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

    // A window owned by b: b raised above all keeps it above b.
    PlacedWindow owned(0, b.window);
    SetWindowPos(owned.window, nullptr, 40, 40, 50, 50, SWP_NOZORDER | SWP_SHOWWINDOW);
    ASSERT_TRUE(WaitShown(owned.window));
    const std::vector<HWND> withOwned{a.window, b.window, c.window, owned.window};
    SetWindowPos(b.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(PumpUntil([&] {
        std::vector<HWND> order = x.Stacking(withOwned);
        return order.size() == 4 && order[3] == owned.window && order[2] == b.window;
    }));
    SetWindowPos(b.window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(PumpUntil([&] {
        std::vector<HWND> order = x.Stacking(withOwned);
        return order.size() == 4 && order[0] == b.window && order[1] == owned.window;
    }));
}

}  // namespace
