// The list of windows the teacher can share: real windows of this process
// and of other processes on the bus.
#include <windows.h>

#include "CWindowEnumerator.h"
#include "CChildProcess.h"
#include "CObserverWindow.h"
#include "PrivateBus.h"
#include "StartedProcesses.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the one CWindowEnumerator of the process against real windows, some made here and some by
// started kes_bus_peer processes. One test checks which windows are listed, in what order and with
// how many icons; the other follows a chosen target until it stops being valid. The private bus is
// chosen while this variable is initialised, before the tests make or look for windows. The
// enumerator outlives each test, so the first clears its list before measuring and the second ends
// by dropping its target.
const std::string& g_busOfWindowEnumeratorTest = kestest::UsePrivateBus();

// The handler goes in as the creation parameter, so the tests declare it before their windows and
// destroy these while it still exists.
HWND MakeWindow(WindowHandler* handler, const wchar_t* title, DWORD style, DWORD exStyle, int width,
                int height, HWND parent = nullptr) {
    return CreateWindowExW(exStyle, TestWindowClass(), title, style, 5, 5, width, height, parent, nullptr,
                           nullptr, handler);
}

// The listed item of a window, if it is listed.
bool Listed(HWND window, CWindowItem* found = nullptr) {
    CWindowEnumerator* list = CWindowEnumerator::GetInstance()->GetWindowList();
    for (int i = 0; i < list->GetCount(); ++i) {
        CWindowItem item;
        if (list->GetItem(i, &item) && item.hWnd == window) {
            if (found != nullptr) {
                *found = item;
            }
            return true;
        }
    }
    return false;
}

TEST(WindowEnumeratorTest, ListsOnlyCapturableWindowsOfReadablePrograms) {
    WindowHandler handler;
    HWND shown = MakeWindow(&handler, L"Shown window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 200, 100);
    // Each of the next windows breaks one rule only: this one lacks WS_VISIBLE, then come a tool
    // window, one of zero width and a child.
    HWND hidden = MakeWindow(&handler, L"In the tray", WS_OVERLAPPEDWINDOW, 0, 200, 100);
    HWND tool = MakeWindow(&handler, L"Tool", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 200, 100);
    HWND empty = MakeWindow(&handler, L"Zero", WS_POPUP | WS_VISIBLE, 0, 0, 100);
    HWND child = MakeWindow(&handler, L"Child", WS_CHILD | WS_VISIBLE, 0, 50, 50, shown);
    std::wstring longTitle(300, L'T');
    HWND named = MakeWindow(&handler, longTitle.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 200, 100);

    kestest::CChildProcess peer, secret;
    ASSERT_TRUE(peer.Start(kestest::FixturePath("kes_bus_peer"), {"KesPeer", "PEER_LISTED"}));
    // The peer's window is looked up by title below, so the test first waits until the peer
    // reports that it is ready.
    ASSERT_FALSE(peer.WaitLine("READY").empty());
    ASSERT_TRUE(secret.Start(kestest::FixturePath("kes_bus_peer"), {"KesPeer", "PEER_SECRET", "protected"}));
    ASSERT_FALSE(secret.WaitLine("READY").empty());
    HWND remote = FindWindowW(nullptr, L"PEER_LISTED");
    HWND unreadable = FindWindowW(nullptr, L"PEER_SECRET");
    ASSERT_NE(nullptr, remote);
    ASSERT_NE(nullptr, unreadable);

    CWindowEnumerator* enumerator = CWindowEnumerator::GetInstance();
    // Emptying the list first keeps its icons out of the starting count.
    enumerator->Clear();
    size_t iconsBefore = KesWin32::LiveIconCount();
    enumerator->Refresh();

    CWindowItem item;
    ASSERT_TRUE(Listed(shown, &item));
    EXPECT_EQ(L"Shown window", item.strTitle);
    EXPECT_EQ(L"[live_app_tests]:", item.strLabel);
    EXPECT_NE(nullptr, item.hIcon);
    EXPECT_FALSE(Listed(hidden));
    EXPECT_FALSE(Listed(tool));
    EXPECT_FALSE(Listed(empty));
    EXPECT_FALSE(Listed(child));
    ASSERT_TRUE(Listed(named, &item));
    // 300 characters went in and 259 come out: a long title is cut, and its window stays listed.
    EXPECT_EQ(std::wstring(259, L'T'), item.strTitle);
    ASSERT_TRUE(Listed(remote, &item));
    EXPECT_EQ(L"PEER_LISTED", item.strTitle);
    EXPECT_EQ(L"[kes_bus_peer]:", item.strLabel);
    // Unreadable to us unless we may look into every process (as root may).
    char image[4096];
    std::string exeLink = "/proc/" + std::to_string(secret.Pid()) + "/exe";
    // Asks the system whether this process may read the peer's program link, and expects the list
    // to agree. Only success or failure matters; the path itself is not used.
    if (readlink(exeLink.c_str(), image, sizeof(image)) < 0) {
        EXPECT_FALSE(Listed(unreadable));
    } else {
        EXPECT_TRUE(Listed(unreadable));
    }
    EXPECT_EQ(L"", enumerator->GetProcessImagePath(0x7FFFFFF0));  // no such process

    // Front to back: the newest of this process's windows comes first.
    CWindowItem first;
    ASSERT_TRUE(enumerator->GetItem(0, &first));
    EXPECT_EQ(named, first.hWnd);
    // Valid indexes run from 0 to the count less one, so the count itself is refused.
    EXPECT_FALSE(enumerator->GetItem(enumerator->GetCount(), &item));

    // Every refresh gives back the icons of the list it replaces.
    int count = enumerator->GetCount();
    // One icon per item: with 2 icons before and 3 items there are 5. The second refresh must
    // leave 5, not 8, and Clear brings back 2.
    EXPECT_EQ(iconsBefore + static_cast<size_t>(count), KesWin32::LiveIconCount());
    enumerator->Refresh();
    EXPECT_EQ(iconsBefore + static_cast<size_t>(count), KesWin32::LiveIconCount());
    enumerator->Clear();
    EXPECT_EQ(0, enumerator->GetCount());
    EXPECT_EQ(iconsBefore, KesWin32::LiveIconCount());

    // The child goes first, because destroying its parent would destroy it too and leave a dead
    // handle in the loop.
    for (HWND window : {child, shown, hidden, tool, empty, named}) {
        DestroyWindow(window);
    }
}

TEST(WindowEnumeratorTest, TargetStopsBeingValidWhenHiddenClosedOrItsProcessEnds) {
    CWindowEnumerator* enumerator = CWindowEnumerator::GetInstance();
    WindowHandler handler;
    HWND target = MakeWindow(&handler, L"Shared", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 300, 200);
    enumerator->SetTargetWindow(target);
    // The target is held apart from the list, so rebuilding the list must not lose it.
    enumerator->Refresh();  // the target outlives refreshes
    EXPECT_EQ(target, enumerator->GetTargetWindow());
    EXPECT_TRUE(enumerator->IsTargetWindowValid());
    // Validity is judged anew at each call: hiding the window ends it and showing it again
    // restores it, with no new SetTargetWindow.
    ShowWindow(target, SW_HIDE);
    EXPECT_FALSE(enumerator->IsTargetWindowValid());
    ShowWindow(target, SW_SHOW);
    EXPECT_TRUE(enumerator->IsTargetWindowValid());
    DestroyWindow(target);
    EXPECT_FALSE(enumerator->IsTargetWindowValid());

    kestest::CChildProcess peer;
    ASSERT_TRUE(peer.Start(kestest::FixturePath("kes_bus_peer"), {"KesPeer", "PEER_TARGET"}));
    ASSERT_FALSE(peer.WaitLine("READY").empty());
    HWND remote = FindWindowW(nullptr, L"PEER_TARGET");
    enumerator->SetTargetWindow(remote);
    EXPECT_TRUE(enumerator->IsTargetWindowValid());
    // The peer is killed and so cannot close its window itself; the target must still count as
    // gone at the very next check.
    peer.Kill();
    EXPECT_FALSE(enumerator->IsTargetWindowValid());
    enumerator->SetTargetWindow(nullptr);
    EXPECT_FALSE(enumerator->IsTargetWindowValid());
}

}  // namespace
