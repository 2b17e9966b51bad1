// The class control window (class-start button, binding to the live window)
// and the teacher's top bar (placement, auto-hide through the mouse hook,
// its buttons as the pages' tab buttons).
#include "SatelliteFixture.h"

#include "AnimateWindowProbe.h"
#include "CCaptureSink.h"
#include "CLiveControlDlg.h"
#include "CLiveTopDlg.h"
#include "KesClock.h"
#include "SPluginPageContainer.h"
#include "WindowThread.h"

#include <limits>

namespace {

using satellite::SatelliteFixture;
using satellite::TestVideoGrid;

const int kMost = std::numeric_limits<int>::max();
const int kLeast = std::numeric_limits<int>::min();

// The live window's side of the binding, with or without a video grid.
class TestLiveWnd : public SOUI::SWindow, public KESTRIN::IRenderWnd {
public:
    int OnBinderEvent(int, intptr_t, void*) override { return 0; }
};

class ControlTest : public SatelliteFixture {
protected:
    void Open(SOUI::SHostWnd& wnd) {
        ASSERT_NE(nullptr, wnd.Create(nullptr, CW_USEDEFAULT, 0, 0, 0));
        wnd.SendMessage(WM_INITDIALOG);
    }
};

TEST_F(ControlTest, ClassStartButtonSitsLeftOfTheVideoColumnForATeacherBeforeTheStart) {
    Start(L"identity=1,");
    struct Case {
        int scale;
        int column;
        const wchar_t* pos;
    } cases[] = {{100, 235, L"|-327,|-30,@420dp,@120dp"},
                 {150, 224, L"|-427,|-45,@420dp,@120dp"},
                 // A window too small for tiles has no column; a negative
                 // width (which once wrapped as unsigned) is none either.
                 {100, 0, L"|-210,|-30,@420dp,@120dp"},
                 {100, -20, L"|-210,|-30,@420dp,@120dp"},
                 {100, kLeast, L"|-210,|-30,@420dp,@120dp"},
                 {100, kMost, L"|-1073742033,|-30,@420dp,@120dp"}};
    for (const Case& c : cases) {
        CLiveControlDlg control;
        Open(control);
        SOUI::SWindow* start = control.FindChildByName(L"btn_classStart");
        EXPECT_FALSE(start->IsVisible());
        control.SetScale(c.scale);
        control.SetWindowPos(nullptr, 0, 0, 1280, 720, SWP_NOZORDER);
        control.UpdateClassStartButton(c.column);
        EXPECT_EQ(c.pos, std::wstring(start->GetAttribute(L"pos").c_str()));
        EXPECT_TRUE(start->IsVisible());
        if (c.scale == 100 && c.column == 235) {
            SOUI::CRect rc = start->GetWindowRect();
            EXPECT_EQ(SOUI::CRect(313, 330, 733, 450), rc);
        }
    }

    // A start that fails (no media channel yet) keeps the button; the role
    // logic tells why.
    CLiveControlDlg control;
    Open(control);
    control.UpdateClassStartButton(235);
    ASSERT_TRUE(SOUI::SUiDriver::Click(&control, L"btn_classStart"));
    EXPECT_TRUE(control.FindChildByName(L"btn_classStart")->IsVisible());
    ASSERT_EQ(1u, asked.size());
    EXPECT_FALSE(center->GetLoginLogic()->IsLessonStarted());
}

TEST_F(ControlTest, ClassStartButtonIsHiddenForAStudent) {
    Start(L"identity=0,");
    CLiveControlDlg control;
    Open(control);
    control.UpdateClassStartButton(235);
    EXPECT_FALSE(control.FindChildByName(L"btn_classStart")->IsVisible());
}

TEST_F(ControlTest, BindPairsTheWindowsBothWaysAndTheirVideoGrids) {
    Start(L"identity=1,");
    CLiveControlDlg control;
    Open(control);
    EXPECT_FALSE(control.Bind(nullptr));

    TestLiveWnd live;
    live.CreateChildren(L"<videoContainer name=\"videoContainer\" />");
    auto* liveGrid = dynamic_cast<KESTRIN::IBinderObj*>(live.FindChildByName(L"videoContainer"));
    ASSERT_NE(nullptr, liveGrid);
    EXPECT_TRUE(control.Bind(&live));
    EXPECT_EQ(&live, control.GetBinderPartner());
    EXPECT_EQ(static_cast<KESTRIN::IBinderObj*>(&control), live.GetBinderPartner());
    auto* ownGrid = dynamic_cast<KESTRIN::IBinderObj*>(control.FindChildByName(L"videoContainer"));
    ASSERT_NE(nullptr, ownGrid);
    EXPECT_EQ(liveGrid, ownGrid->GetBinderPartner());
    EXPECT_EQ(ownGrid, liveGrid->GetBinderPartner());

    // Bound already: a second partner changes nothing.
    TestLiveWnd other;
    EXPECT_TRUE(control.Bind(&other));
    EXPECT_EQ(&live, control.GetBinderPartner());

    // A live window without a grid: the pair is made, the grid stays alone.
    CLiveControlDlg second;
    Open(second);
    EXPECT_TRUE(second.Bind(&other));
    EXPECT_EQ(
        nullptr,
        dynamic_cast<KESTRIN::IBinderObj*>(second.FindChildByName(L"videoContainer"))->GetBinderPartner());
}

class TopBarTest : public ControlTest {
protected:
    void SetUp() override { Start(L"identity=1,"); }

    // A mouse move of this thread at a screen point, through the hook.
    void MoveMouse(HWND over, int x, int y) {
        POINT origin = {0, 0};
        ClientToScreen(over, &origin);
        PostMessageW(over, WM_MOUSEMOVE, 0, MAKELPARAM(x - origin.x, y - origin.y));
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
    }
    static void Tick(CLiveTopDlg& bar, UINT_PTR id, int count = 1) {
        for (int i = 0; i < count; ++i)
            bar.SendMessage(WM_TIMER, id);
    }
};

TEST_F(TopBarTest, BarIsCentredOnTheLiveWindowWhereverItStands) {
    CLiveTopDlg bar;
    Open(bar);
    struct Case {
        int x;
        int left;
        int cx;
        int width;
    } cases[] = {{0, 430, 1280, 420},
                 {100, 530, 1280, 420},
                 // A live window at the int limits: the bar's place is held
                 // to the int range instead of wrapping (at the far right
                 // no room is left for it).
                 {kMost, kMost, 1280, 0},
                 {kLeast, kLeast, -1280, 420},
                 {kLeast, kLeast, kLeast, 420}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        bar.FollowLiveWindow(nullptr, c.x, 0, c.cx, 720, SWP_NOACTIVATE);
        RECT rc = WindowRect(bar);
        EXPECT_EQ(c.left, rc.left);
        EXPECT_EQ(c.width, rc.right - rc.left);
        EXPECT_EQ(70, rc.bottom - rc.top);
    }
}

TEST_F(TopBarTest, HidesAfter49TicksOutsideCountingOnlyTicksOutsideAndSlidesBackIn) {
    WindowHandler handler = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; };
    HWND live = CreateTestWindow(&handler, L"live");
    SetWindowPos(live, nullptr, 0, 0, 1280, 720, SWP_NOZORDER);
    {
        CLiveTopDlg bar;
        Open(bar);
        bar.FollowLiveWindow(live, 0, 0, 1280, 720, SWP_SHOWWINDOW);
        ASSERT_TRUE(IsWindowVisible(bar.m_hWnd));

        MoveMouse(live, 600, 400);  // outside: the count starts at 1
        EXPECT_EQ(1, bar.GetHideCounter());
        Tick(bar, 1, 20);
        EXPECT_EQ(21, bar.GetHideCounter());
        SetCursorPos(500, 20);  // back on the bar: ticks pause the count
        Tick(bar, 1, 5);
        EXPECT_EQ(21, bar.GetHideCounter());
        SetCursorPos(600, 400);
        Tick(bar, 1, 28);
        EXPECT_TRUE(IsWindowVisible(bar.m_hWnd));
        EXPECT_FALSE(KesLastAnimation(bar.m_hWnd, nullptr));
        Tick(bar, 1);
        EXPECT_EQ(-1, bar.GetHideCounter());
        EXPECT_FALSE(IsWindowVisible(bar.m_hWnd));
        KesAnimation animation;
        ASSERT_TRUE(KesLastAnimation(bar.m_hWnd, &animation));
        EXPECT_EQ(0x50008u, animation.flags);
        EXPECT_EQ(100u, animation.time);

        // A move into the hidden bar's strip brings it back, once.
        MoveMouse(live, 500, 20);
        MoveMouse(live, 510, 20);
        EXPECT_EQ(0, bar.GetHideCounter());
        Tick(bar, 2);
        ASSERT_TRUE(KesLastAnimation(bar.m_hWnd, &animation));
        EXPECT_EQ(0x40004u, animation.flags);
        EXPECT_EQ(2, animation.count);
        EXPECT_TRUE(IsWindowVisible(bar.m_hWnd));
    }
    // Without a bar the hook is gone and mouse moves do nothing.
    MoveMouse(live, 10, 10);
    DestroyWindow(live);
}

TEST_F(TopBarTest, BarHidesOnItsOwnTimerOnTheTestClock) {
    KesClock::SetScaleForTesting(50);
    WindowHandler handler = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return std::nullopt; };
    HWND live = CreateTestWindow(&handler, L"live");
    SetWindowPos(live, nullptr, 0, 0, 1280, 720, SWP_NOZORDER);
    {
        CLiveTopDlg bar;
        Open(bar);
        bar.FollowLiveWindow(live, 0, 0, 1280, 720, SWP_SHOWWINDOW);
        MoveMouse(live, 600, 400);
        // 49 ticks of 30 ms: 1.5 s of clock time, bounded at 60 s.
        uint64_t deadline = KesClock::NowMs() + 60000;
        MSG msg;
        while (bar.GetHideCounter() != -1 && KesClock::NowMs() < deadline) {
            if (KesGetMessageTimeout(&msg, 100) == KES_LOOP_MESSAGE)
                DispatchMessageW(&msg);
        }
        EXPECT_EQ(-1, bar.GetHideCounter());
        EXPECT_FALSE(IsWindowVisible(bar.m_hWnd));
    }
    KesClock::SetScaleForTesting(1);
    DestroyWindow(live);
}

TEST_F(TopBarTest, ButtonsStartTheirCommandsUnlessCheckedAndFollowThePages) {
    CLiveTopDlg bar;
    Open(bar);
    Loglane::CCaptureSink log;
    bar.OnCtrlSelected(0);
    EXPECT_TRUE(bar.FindChildByName(L"btn_top_ppt")->IsChecked());
    ASSERT_TRUE(SOUI::SUiDriver::Click(&bar, L"btn_top_ppt"));
    EXPECT_FALSE(log.Contains("CUILogic::OnMutexCommand"));

    struct Case {
        const wchar_t* button;
        const char* command;
    } cases[] = {{L"btn_top_whiteboard", "CUILogic::OnMutexCommand(2, 1, 1)"},
                 {L"btn_top_codeSelf", "CUILogic::OnMutexCommand(3, 1, 0)"},
                 {L"btn_top_share", "CUILogic::OnMutexCommand(4, 1, 0)"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(SOUI::SUiDriver::Click(&bar, c.button));
        EXPECT_TRUE(log.Contains(c.command)) << c.command;
    }

    // Page 2 is the code page: its button, or the share button while the
    // teacher shares the screen.
    bar.OnCtrlSelected(2);
    EXPECT_TRUE(bar.FindChildByName(L"btn_top_codeSelf")->IsChecked());
    EXPECT_FALSE(bar.FindChildByName(L"btn_top_ppt")->IsChecked());
    Role()->SetSharingScreen(1);
    bar.OnCtrlSelected(2);
    EXPECT_TRUE(bar.FindChildByName(L"btn_top_share")->IsChecked());
    EXPECT_FALSE(bar.FindChildByName(L"btn_top_codeSelf")->IsChecked());
    EXPECT_FALSE(bar.ShowItem(9));
}

// A page of the live window's page container that shows nothing.
class TestPage : public KESTRIN::CPluginTabPage {
public:
    int GetPageType() override { return 0; }
};

TEST_F(TopBarTest, BoundToThePageContainerItsButtonsAndThePagesSelectTogether) {
    CLiveTopDlg bar;
    Open(bar);
    KESTRIN::SPluginPageContainer pages;
    for (int id = 0; id < 4; ++id)
        pages.AddPage(id, new TestPage(), 0, 0);
    ASSERT_EQ(1, bar.BindPageContainer(&pages));

    pages.SelectItem(1);
    EXPECT_TRUE(bar.FindChildByName(L"btn_top_whiteboard")->IsChecked());
    Role()->SetSharingScreen(1);
    pages.SelectItem(2);
    EXPECT_TRUE(bar.FindChildByName(L"btn_top_share")->IsChecked());
    EXPECT_FALSE(bar.FindChildByName(L"btn_top_codeSelf")->IsChecked());
    EXPECT_FALSE(bar.FindChildByName(L"btn_top_whiteboard")->IsChecked());

    bar.SelectItem(0);
    ASSERT_NE(nullptr, pages.GetCurrentPage());
    EXPECT_EQ(0, pages.GetCurrentPage()->GetId());
    EXPECT_TRUE(bar.FindChildByName(L"btn_top_ppt")->IsChecked());
}

}  // namespace
