// The cursor and TrackMouseEvent: a move sends WM_MOUSEMOVE to the window
// under the point, a resting cursor gives one hover after the hover time,
// leaving gives one leave; the function is found by name in both libraries
// and can be made to fail.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "MouseTesting.h"
#include "Waiters.h"
#include "WindowThread.h"

namespace {

typedef BOOL (*TrackFn)(LPTRACKMOUSEEVENT);

TEST(MouseTracking, OneHoverWhileRestingAndOneLeaveWhenGone) {
    TrackFn track =
        reinterpret_cast<TrackFn>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "TrackMouseEvent"));
    ASSERT_NE(track, nullptr);
    EXPECT_NE(GetProcAddress(LoadLibraryW(L"comctl32.dll"), "_TrackMouseEvent"), nullptr);
    kestest::Counter moves, hovers, leaves, armed;
    std::atomic<bool> tracking{false};
    CWindowThread owner([&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_MOUSEMOVE) {
            if (!tracking) {
                TRACKMOUSEEVENT tme = {sizeof(tme), TME_HOVER | TME_LEAVE, window, 30};
                tracking = track(&tme) != FALSE;
                if (tracking)
                    armed.Add();
            }
            moves.Add();
            return 0;
        }
        if (message == WM_MOUSEHOVER) {
            hovers.Add();
            return 0;
        }
        if (message == WM_MOUSELEAVE) {
            tracking = false;
            leaves.Add();
            return 0;
        }
        return std::nullopt;
    });
    HWND window = owner.Window();
    MoveWindow(window, 5000, 5000, 100, 80, FALSE);
    ShowWindow(window, SW_SHOW);
    POINT inside = {5050, 5040};
    EXPECT_EQ(WindowFromPoint(inside), window);

    KesMouseTesting::SetTrackingFails(true);
    SetCursorPos(inside.x, inside.y);
    ASSERT_TRUE(moves.WaitFor(1));
    EXPECT_EQ(armed.Value(), 0);
    KesMouseTesting::SetTrackingFails(false);
    SetCursorPos(inside.x + 1, inside.y);  // the next move tries again
    ASSERT_TRUE(hovers.WaitFor(1));
    EXPECT_EQ(armed.Value(), 1);
    POINT at{};
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at.x, inside.x + 1);

    SetCursorPos(inside.x + 2, inside.y + 2);
    ASSERT_TRUE(moves.WaitFor(3));
    SetCursorPos(10, 10);
    ASSERT_TRUE(leaves.WaitFor(1));
    // Nothing more comes of that stay: one hover, one leave.
    SetCursorPos(20, 20);
    SetCursorPos(inside.x, inside.y);
    ASSERT_TRUE(hovers.WaitFor(2));
    EXPECT_EQ(leaves.Value(), 1);
    EXPECT_EQ(armed.Value(), 2);
    owner.Stop();
}

TEST(MouseTracking, TheExportsCanBeTakenAwayAndABadCallFails) {
    KesMouseTesting::SetTrackExported(false, true);
    EXPECT_EQ(GetProcAddress(GetModuleHandleW(L"user32.dll"), "TrackMouseEvent"), nullptr);
    EXPECT_NE(GetProcAddress(LoadLibraryW(L"comctl32.dll"), "_TrackMouseEvent"), nullptr);
    KesMouseTesting::SetTrackExported(true, true);
    EXPECT_FALSE(TrackMouseEvent(nullptr));
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, nullptr, 0};
    EXPECT_FALSE(TrackMouseEvent(&tme));
    EXPECT_FALSE(GetCursorPos(nullptr));
}

}  // namespace
