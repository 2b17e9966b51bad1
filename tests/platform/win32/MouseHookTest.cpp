// Thread mouse hooks, the cursor and AnimateWindow.
#include <windows.h>

#include "AnimateWindowProbe.h"
#include "WindowThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

namespace {

struct HookCall {
    int code;
    UINT message;
    POINT pt;
    HWND hwnd;
};

std::vector<HookCall> g_first, g_second;
HHOOK g_firstHook = nullptr, g_secondHook = nullptr;

LRESULT CALLBACK FirstHook(int code, WPARAM wParam, LPARAM lParam) {
    auto* info = reinterpret_cast<MOUSEHOOKSTRUCT*>(lParam);
    g_first.push_back({code, static_cast<UINT>(wParam), info->pt, info->hwnd});
    return CallNextHookEx(g_firstHook, code, wParam, lParam);
}

LRESULT CALLBACK SecondHook(int code, WPARAM wParam, LPARAM lParam) {
    auto* info = reinterpret_cast<MOUSEHOOKSTRUCT*>(lParam);
    g_second.push_back({code, static_cast<UINT>(wParam), info->pt, info->hwnd});
    return CallNextHookEx(g_secondHook, code, wParam, lParam);
}

void DrainQueue() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
    }
}

TEST(Win32MouseHook, ChainSeesScreenPointsOfTheThreadsMouseMessagesOnly) {
    g_first.clear();
    g_second.clear();
    WindowHandler handler = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; };
    HWND window = CreateTestWindow(&handler, L"hooked");
    ASSERT_TRUE(SetWindowPos(window, nullptr, 100, 50, 300, 200, SWP_NOZORDER));
    g_firstHook = SetWindowsHookExW(WH_MOUSE, FirstHook, nullptr, GetCurrentThreadId());
    g_secondHook = SetWindowsHookExW(WH_MOUSE, SecondHook, nullptr, 0);
    ASSERT_NE(nullptr, g_firstHook);
    ASSERT_NE(nullptr, g_secondHook);
    EXPECT_EQ(nullptr, SetWindowsHookExW(3, FirstHook, nullptr, 0));  // only mouse hooks here

    // A window of another thread: its mouse messages are not this thread's.
    std::promise<void> otherMoved;
    WindowHandler otherHandler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_MOUSEMOVE)
            otherMoved.set_value();
        return std::nullopt;
    };
    CWindowThread other(otherHandler);
    PostMessageW(other.Window(), WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    ASSERT_EQ(std::future_status::ready, otherMoved.get_future().wait_for(std::chrono::seconds(20)));

    PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
    PostMessageW(window, WM_USER + 5, 0, 0);
    MSG peeked;
    ASSERT_TRUE(PeekMessageW(&peeked, window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE));
    DrainQueue();
    ASSERT_TRUE(other.Stop());

    // Newest first, then on through CallNextHookEx; a peek without removal
    // is HC_NOREMOVE.
    ASSERT_EQ(2u, g_second.size());
    ASSERT_EQ(2u, g_first.size());
    EXPECT_EQ(HC_NOREMOVE, g_second[0].code);
    EXPECT_EQ(HC_ACTION, g_second[1].code);
    EXPECT_EQ(static_cast<UINT>(WM_MOUSEMOVE), g_first[1].message);
    EXPECT_EQ(110, g_first[1].pt.x);
    EXPECT_EQ(70, g_first[1].pt.y);
    EXPECT_EQ(window, g_first[1].hwnd);
    POINT cursor;
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(110, cursor.x);
    EXPECT_EQ(70, cursor.y);

    EXPECT_TRUE(UnhookWindowsHookEx(g_secondHook));
    EXPECT_FALSE(UnhookWindowsHookEx(g_secondHook));
    PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(0, 0));
    DrainQueue();
    EXPECT_EQ(2u, g_second.size());
    EXPECT_EQ(3u, g_first.size());
    EXPECT_TRUE(UnhookWindowsHookEx(g_firstHook));
    DestroyWindow(window);
}

TEST(Win32MouseHook, AnimateWindowShowsOrHidesAtOnceAndKeepsItsFlags) {
    WindowHandler handler = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; };
    HWND window = CreateTestWindow(&handler, L"animated");
    ShowWindow(window, SW_SHOW);
    EXPECT_FALSE(KesLastAnimation(window, nullptr));
    EXPECT_TRUE(AnimateWindow(window, 100, AW_HIDE | AW_SLIDE | AW_VER_NEGATIVE));
    EXPECT_FALSE(IsWindowVisible(window));
    KesAnimation last;
    ASSERT_TRUE(KesLastAnimation(window, &last));
    EXPECT_EQ(0x50008u, last.flags);
    EXPECT_EQ(100u, last.time);
    EXPECT_FALSE(AnimateWindow(window, 100, AW_HIDE));  // already hidden
    EXPECT_TRUE(AnimateWindow(window, 100, AW_SLIDE | AW_VER_POSITIVE));
    EXPECT_TRUE(IsWindowVisible(window));
    ASSERT_TRUE(KesLastAnimation(window, &last));
    EXPECT_EQ(0x40004u, last.flags);
    EXPECT_EQ(3, last.count);
    DestroyWindow(window);
    EXPECT_FALSE(AnimateWindow(window, 100, AW_HIDE));
}

}  // namespace
