// Windows of another process controlled from here, as a host embeds a tool:
// given a parent of ours and back, re-styled, moved, shown in every way,
// enabled, focused, minimised and closed by message, and owned across
// processes. The peer reports what became of its window as it sees it.
#include <windows.h>

#include "CChildProcess.h"
#include "KesBusProbe.h"
#include "PrivateBus.h"
#include "TestFiles.h"
#include "WindowThread.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

const std::string& g_busOfWindowControlTest = kestest::UsePrivateBus();

std::vector<HWND> AllTopLevel() {
    std::vector<HWND> all;
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

bool Listed(HWND window) {
    std::vector<HWND> all = AllTopLevel();
    return std::find(all.begin(), all.end(), window) != all.end();
}

class WindowControl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(g_busOfWindowControlTest.empty());
        ASSERT_TRUE(peer.Start(kestest::FixturePath("kes_bus_peer"), {"KesPeer", title}));
        ASSERT_EQ("READY " + std::to_string(peer.Pid()), peer.WaitLine("READY"));
        tool = FindWindowW(L"KesPeer", L"PEER_CONTROLLED");
        ASSERT_NE(nullptr, tool);
        ASSERT_TRUE(KesWin32::IsRemoteWindow(tool));
    }

    // What the peer reports of its own window.
    std::string State() {
        peer.Command("state");
        return peer.WaitLine("STATE");
    }

    std::string Field(const std::string& state, const std::string& name) {
        size_t at = state.find(" " + name + "=");
        if (at == std::string::npos) {
            return "?";
        }
        at += name.size() + 2;
        return state.substr(at, state.find(' ', at) - at);
    }

    const std::string title = "PEER_CONTROLLED";
    const std::string self = std::to_string(getpid());
    kestest::CChildProcess peer;
    HWND tool = nullptr;
};

TEST_F(WindowControl, ATopLevelWindowOfAnotherProcessIsParentedHereAndGivenBack) {
    WindowHandler handler;
    HWND host = CreateTestWindow(&handler, L"HOST");
    ASSERT_NE(nullptr, host);

    EXPECT_EQ(GetDesktopWindow(), SetParent(tool, host));
    EXPECT_EQ(host, GetParent(tool));
    EXPECT_EQ(host, reinterpret_cast<HWND>(GetWindowLongPtrW(tool, GWLP_HWNDPARENT)));
    // A child now: neither found nor listed, here or in its own process.
    EXPECT_EQ(nullptr, FindWindowW(L"KesPeer", L"PEER_CONTROLLED"));
    EXPECT_FALSE(Listed(tool));
    std::string state = State();
    EXPECT_EQ(self, Field(state, "parent")) << state;
    EXPECT_EQ("0", Field(state, "top")) << state;

    // Its frame taken away and its place in the host set, as a tool's is.
    LONG_PTR style = GetWindowLongPtrW(tool, GWL_STYLE);
    EXPECT_EQ(static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW | WS_VISIBLE), style);
    LONG_PTR stripped = style & static_cast<LONG_PTR>(0xFF38FFFF);
    EXPECT_EQ(style, SetWindowLongPtrW(tool, GWL_STYLE, stripped));
    EXPECT_EQ(stripped, GetWindowLongPtrW(tool, GWL_STYLE));
    EXPECT_TRUE(SetWindowPos(tool, nullptr, 5, 6, 70, 80, SWP_NOZORDER));
    RECT rc{};
    EXPECT_TRUE(GetWindowRect(tool, &rc));
    EXPECT_EQ(5, rc.left);
    EXPECT_EQ(86, rc.bottom);
    state = State();
    EXPECT_EQ("5,6,75,86", Field(state, "rect")) << state;
    char expected[16];
    snprintf(expected, sizeof(expected), "%08lx", static_cast<unsigned long>(stripped));
    EXPECT_EQ(expected, Field(state, "style")) << state;
    EXPECT_TRUE(MoveWindow(tool, 1, 2, 30, 40, TRUE));
    EXPECT_EQ("1,2,31,42", Field(State(), "rect"));

    // Given back: top-level again under the same handle.
    EXPECT_EQ(host, SetParent(tool, nullptr));
    EXPECT_EQ(nullptr, GetParent(tool));
    EXPECT_EQ(tool, FindWindowW(L"KesPeer", L"PEER_CONTROLLED"));
    EXPECT_TRUE(Listed(tool));
    state = State();
    EXPECT_EQ("0", Field(state, "parent")) << state;
    EXPECT_EQ("1", Field(state, "top")) << state;

    // The same holds for windows of this process.
    HWND local = CreateTestWindow(&handler, L"LOCAL_ATTACHED");
    EXPECT_EQ(local, FindWindowW(nullptr, L"LOCAL_ATTACHED"));
    SetParent(local, host);
    EXPECT_EQ(nullptr, FindWindowW(nullptr, L"LOCAL_ATTACHED"));
    EXPECT_FALSE(Listed(local));
    SetParent(local, nullptr);
    EXPECT_EQ(local, FindWindowW(nullptr, L"LOCAL_ATTACHED"));
    DestroyWindow(local);
    DestroyWindow(host);
}

TEST_F(WindowControl, ShownEnabledFocusedMinimisedAndClosedFromHere) {
    const struct {
        int command;
        bool visible, iconic, zoomed;
    } kShows[] = {
        {SW_MINIMIZE, true, true, false},      {SW_RESTORE, true, false, false},
        {SW_SHOWMAXIMIZED, true, false, true}, {SW_HIDE, false, false, true},
        {SW_SHOW, true, false, true},          {SW_RESTORE, true, false, false},
    };
    for (const auto& c : kShows) {
        ShowWindow(tool, c.command);
        EXPECT_EQ(c.visible, IsWindowVisible(tool) != FALSE) << c.command;
        EXPECT_EQ(c.iconic, IsIconic(tool) != FALSE) << c.command;
        EXPECT_EQ(c.zoomed, IsZoomed(tool) != FALSE) << c.command;
    }
    std::string state = State();
    EXPECT_EQ("1", Field(state, "visible")) << state;

    EXPECT_FALSE(EnableWindow(tool, FALSE));  // it was enabled
    EXPECT_FALSE(IsWindowEnabled(tool));
    EXPECT_EQ("0", Field(State(), "enabled"));
    EXPECT_TRUE(EnableWindow(tool, TRUE));
    EXPECT_TRUE(IsWindowEnabled(tool));

    EXPECT_EQ("0", Field(State(), "focus"));
    SetFocus(tool);
    EXPECT_EQ("1", Field(State(), "focus"));

    // A minimise command sent across, as a detached tool is put away.
    SendMessageW(tool, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(tool));
    EXPECT_EQ("1", Field(State(), "min"));

    ASSERT_TRUE(PostMessageW(tool, WM_CLOSE, 0, 0));
    EXPECT_FALSE(peer.WaitLine("CLOSE").empty());
    EXPECT_FALSE(peer.WaitLine("BYE").empty());
}

// A place asked by another process may be anything: at the limits of an int
// the window's edges stay ordered instead of wrapping, its size is at most
// what a WM_SIZE reports (32767), never negative (and the peer lives on).
TEST_F(WindowControl, APlaceAtTheLimitsOfAnIntLeavesTheWindowSane) {
    const int top = std::numeric_limits<int>::max();
    const int bottom = std::numeric_limits<int>::min();
    const struct {
        int x, y, cx, cy;
        const char* rect;
    } cases[] = {
        {top, top, top, top, "2147483647,2147483647,2147483647,2147483647"},
        {bottom, bottom, top, top, "-2147483648,-2147483648,-2147450881,-2147450881"},
        {top - 10, 0, top, 20, "2147483637,0,2147483647,20"},
        {bottom, bottom, bottom, bottom, "-2147483648,-2147483648,-2147483648,-2147483648"},
        {-5, -6, -70, -80, "-5,-6,-5,-6"},
        {0, 0, 40000, 32768, "0,0,32767,32767"},
        {5, 6, 70, 80, "5,6,75,86"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SetWindowPos(tool, nullptr, c.x, c.y, c.cx, c.cy, SWP_NOZORDER));
        EXPECT_EQ(c.rect, Field(State(), "rect")) << c.x << "," << c.y;
    }

    // Points of a child placed at the limit inside a parent placed there.
    WindowHandler handler;
    HWND outer = CreateTestWindow(&handler, L"OUTER");
    HWND inner = CreateTestWindow(&handler, L"INNER");
    ASSERT_NE(nullptr, SetParent(inner, outer));
    EXPECT_TRUE(SetWindowPos(outer, nullptr, top, bottom, top, top, SWP_NOZORDER));
    EXPECT_TRUE(SetWindowPos(inner, nullptr, top, bottom, top, top, SWP_NOZORDER));
    POINT point{top, bottom};
    EXPECT_TRUE(ClientToScreen(inner, &point));
    EXPECT_EQ(top, point.x);
    EXPECT_EQ(bottom, point.y);
    point = POINT{bottom, top};
    EXPECT_TRUE(ScreenToClient(inner, &point));
    EXPECT_EQ(bottom, point.x);
    EXPECT_EQ(top, point.y);
    RECT client{};
    EXPECT_TRUE(GetClientRect(inner, &client));
    EXPECT_GE(client.right, 0);
    DestroyWindow(outer);
}

// The size a window is told of, and keeps, is held to 0..32767 however it is
// asked for: at creation, through SetWindowPos, and when the window itself
// rewrites its place while it changes.
TEST(WindowSize, SizesAreHeldToWhatAWmSizeCarries) {
    const int top = std::numeric_limits<int>::max();
    const int bottom = std::numeric_limits<int>::min();
    std::vector<std::pair<int, int>> changing;
    std::vector<std::pair<int, int>> sizes;
    int rewrite = 0;
    WindowHandler handler = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_WINDOWPOSCHANGING) {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            changing.emplace_back(pos->cx, pos->cy);
            if (rewrite != 0) {
                pos->cx = rewrite;
                pos->cy = rewrite;
            }
        } else if (message == WM_SIZE) {
            sizes.emplace_back(LOWORD(lParam), HIWORD(lParam));
        }
        return std::nullopt;
    };
    const struct {
        int x, y, cx, cy;
        RECT rect;
    } created[] = {
        // (INT_MIN itself is CW_USEDEFAULT at creation.)
        {bottom + 1, bottom + 1, top, top, {bottom + 1, bottom + 1, bottom + 32768, bottom + 32768}},
        {top, top, 50, 50, {top, top, top, top}},
        {3, 4, -7, bottom, {3, 4, 3, 4}},
    };
    for (const auto& c : created) {
        HWND made = CreateWindowExW(0, TestWindowClass(), L"SIZED", WS_POPUP, c.x, c.y, c.cx, c.cy, nullptr,
                                    nullptr, nullptr, &handler);
        ASSERT_NE(nullptr, made);
        RECT rect{};
        ASSERT_TRUE(GetWindowRect(made, &rect));
        EXPECT_EQ(std::make_tuple(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom),
                  std::make_tuple(rect.left, rect.top, rect.right, rect.bottom));
        DestroyWindow(made);
    }

    HWND window = CreateTestWindow(&handler, L"SIZED");
    ASSERT_NE(nullptr, window);
    const struct {
        int cx, cy, rewrite;
        std::pair<int, int> told, size;
    } cases[] = {
        {top, top, 0, {32767, 32767}, {32767, 32767}},
        {bottom, -1, 0, {0, 0}, {0, 0}},
        {640, 480, 0, {640, 480}, {640, 480}},
        {100, 100, top, {100, 100}, {32767, 32767}},  // the window's own rewrite is held too
        {100, 100, bottom, {100, 100}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << "x" << c.cy << " rewritten to " << c.rewrite);
        changing.clear();
        sizes.clear();
        rewrite = c.rewrite;
        // Moved as well as sized, from a place at the far end of the range.
        ASSERT_TRUE(SetWindowPos(window, nullptr, bottom, bottom, c.cx, c.cy, SWP_NOZORDER));
        ASSERT_EQ(1u, changing.size());
        EXPECT_EQ(c.told, changing[0]);
        RECT rect{};
        ASSERT_TRUE(GetWindowRect(window, &rect));
        EXPECT_EQ(c.size, std::make_pair(static_cast<int>(rect.right - rect.left),
                                         static_cast<int>(rect.bottom - rect.top)));
        ASSERT_TRUE(GetClientRect(window, &rect));
        EXPECT_EQ(c.size, std::make_pair(static_cast<int>(rect.right), static_cast<int>(rect.bottom)));
        if (!sizes.empty()) {
            EXPECT_EQ(c.size, sizes.back());
        }
        // Set back to a small place, so the next case sizes it again.
        rewrite = 0;
        ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 1, 1, SWP_NOZORDER));
    }
    // Moved only, toward the end of the range: the size the move cuts short
    // is told as any other.
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 100, 100, SWP_NOZORDER));
    sizes.clear();
    ASSERT_TRUE(SetWindowPos(window, nullptr, top - 10, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    ASSERT_EQ(1u, sizes.size());
    EXPECT_EQ(std::make_pair(10, 100), sizes[0]);
    DestroyWindow(window);
}

// Made each other's parent, two windows would send every walk up or down the
// tree round for ever: the step that closes the loop is refused, as Windows
// does, and the windows keep answering.
TEST_F(WindowControl, AParentCycleIsRefusedAndLookupsAnswer) {
    WindowHandler handler;
    HWND a = CreateTestWindow(&handler, L"CYCLE_A");
    HWND b = CreateTestWindow(&handler, L"CYCLE_B");
    HWND c = CreateTestWindow(&handler, L"CYCLE_C");
    ASSERT_EQ(GetDesktopWindow(), SetParent(b, a));
    ASSERT_EQ(GetDesktopWindow(), SetParent(c, b));
    EXPECT_EQ(nullptr, SetParent(a, c));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_EQ(nullptr, SetParent(a, b));
    EXPECT_EQ(nullptr, SetParent(a, a));
    EXPECT_EQ(nullptr, GetParent(a));
    // The same loop through the owner of a child-styled window.
    SetWindowLongPtrW(a, GWL_STYLE, WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(0, SetWindowLongPtrW(a, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(c)));
    EXPECT_EQ(nullptr, GetParent(a));

    // Lookups still end, here and from another process through the bus.
    for (HWND w : {a, b, c}) {
        ShowWindow(w, SW_SHOW);
    }
    EXPECT_TRUE(IsWindowVisible(c));
    POINT point{1, 1};
    EXPECT_TRUE(ClientToScreen(c, &point));
    int children = 0;
    EnumChildWindows(
        a,
        [](HWND, LPARAM param) -> BOOL {
            ++*reinterpret_cast<int*>(param);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    EXPECT_EQ(2, children);
    // A window of another process still joins the tree under the deepest one.
    ASSERT_EQ(GetDesktopWindow(), SetParent(tool, c));
    EXPECT_EQ(c, GetParent(tool));
    EXPECT_FALSE(State().empty());
    EXPECT_EQ(c, SetParent(tool, nullptr));
    DestroyWindow(a);
    DestroyWindow(b);
    DestroyWindow(c);
}

TEST_F(WindowControl, OwnersAcrossProcessesReadBackTheSameHandle) {
    WindowHandler handler;
    HWND mine = CreateTestWindow(&handler, L"OWNER_HERE");
    ASSERT_NE(nullptr, mine);

    // The peer's window owned by ours: still top-level, its owner is ours.
    peer.Command("own OWNER_HERE");
    EXPECT_EQ("OWNED 1", peer.WaitLine("OWNED"));
    EXPECT_EQ(mine, reinterpret_cast<HWND>(GetWindowLongPtrW(tool, GWLP_HWNDPARENT)));
    EXPECT_EQ(self, Field(State(), "owner"));
    EXPECT_EQ(tool, FindWindowW(L"KesPeer", L"PEER_CONTROLLED"));

    // A window here owned by the peer's, set afterwards or at creation.
    HWND owned = CreateTestWindow(&handler, L"OWNED_HERE");
    EXPECT_EQ(0, SetWindowLongPtrW(owned, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(tool)));
    EXPECT_EQ(tool, reinterpret_cast<HWND>(GetWindowLongPtrW(owned, GWLP_HWNDPARENT)));
    EXPECT_EQ(owned, FindWindowW(nullptr, L"OWNED_HERE"));
    HWND created = CreateTestWindow(&handler, L"CREATED_OWNED", tool, WS_POPUP);
    ASSERT_NE(nullptr, created);
    EXPECT_EQ(tool, GetParent(created));

    // And set from here on the peer's window, then taken away again.
    EXPECT_EQ(mine, reinterpret_cast<HWND>(SetWindowLongPtrW(tool, GWLP_HWNDPARENT, 0)));
    EXPECT_EQ("0", Field(State(), "owner"));
    DestroyWindow(created);
    DestroyWindow(owned);
    DestroyWindow(mine);
}

}  // namespace
