// The render window's mouse tracking turned into tile hover and leave, the
// control bar shown over the teacher's video, and the popped-out video window.
#include "CDeviceLogic.h"
#include "CPopupVideoViewDlg.h"
#include "MouseTesting.h"
#include "SRealWnd.h"
#include "SVideoRenderWnd.h"
#include "VideoUiFixture.h"

using namespace KESTRIN;

namespace {

// Drives real cursor moves and grid events through the paired grids and checks the outcome on
// windows, control bars and the fake role. In the hover tests a move onto a render window arms
// mouse tracking, the hover passes from the render tile to its control-side twin, and the fake
// role's query counters show how far it got. The pop-out tests first measure the dialog alone,
// then send a tile's video out and home through event 5. Cursor position and tracking overrides
// outlast a test, so the hover fixture parks the one and resets the other.
class VideoHoverTest : public videotest::VideoUiFixture {
protected:
    void SetUp() override {
        videotest::VideoUiFixture::SetUp();
        MakeGrids();
        Relayout(1280, 720);
        Assign({User(1, 1), User(12, 0, 1)});
        renderWnd = render->GetTiles()[0]->GetRenderWnd();
        ASSERT_NE(renderWnd, nullptr);
        container = control->GetTiles()[0]->GetControlBar()->GetButtonContainer();
        ASSERT_NE(container, nullptr);
        // Parks the cursor off the hosts, which start at 0,0, and drains the queue, so that no
        // test begins with a hover from wherever the cursor was.
        SetCursorPos(-100, -100);
        Pump();
    }
    // The tracking overrides are not held by the fixture, so they are put back here even after a
    // failed test, or the next one would inherit them.
    void TearDown() override {
        KesMouseTesting::SetTrackingFails(false);
        KesMouseTesting::SetTrackExported(true, true);
        videotest::VideoUiFixture::TearDown();
    }
    POINT Centre(SVideoRenderWnd* wnd) {
        RECT rc{};
        GetClientRect(wnd->m_hWnd, &rc);
        POINT pt{rc.right / 2, rc.bottom / 2};
        ClientToScreen(wnd->m_hWnd, &pt);
        return pt;
    }
    // Counts the control bar state queries: a hover that reaches the control-side tile makes one,
    // while a hover the role refuses makes none.
    int Hovers() const { return role->controlBarQueries; }
    void MoveOnto(SVideoRenderWnd* wnd) {
        POINT pt = Centre(wnd);
        SetCursorPos(pt.x, pt.y);
    }

    SVideoRenderWnd* renderWnd = nullptr;
    SOUI::SWindow* container = nullptr;
};

TEST_F(VideoHoverTest, RestingOnTheTeachersVideoShowsItsButtonsOnceAndLeavingHidesThem) {
    EXPECT_FALSE(container->IsVisible());
    EXPECT_EQ(WindowFromPoint(Centre(renderWnd)), renderWnd->m_hWnd);
    MoveOnto(renderWnd);
    ASSERT_TRUE(PumpUntil([&] { return Hovers() == 1; }));
    EXPECT_TRUE(container->IsVisible());
    EXPECT_TRUE(renderWnd->IsTracking());
    // Further moves inside neither re-arm nor hover again.
    POINT pt = Centre(renderWnd);
    SetCursorPos(pt.x + 3, pt.y + 2);
    // A condition that is never true runs the loop for the full 50 ms, giving an unwanted second
    // hover time to show up.
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(Hovers(), 1);

    int queriesBefore = role->hoverQueries;
    SetCursorPos(-100, -100);
    ASSERT_TRUE(PumpUntil([&] { return !container->IsVisible(); }));
    EXPECT_FALSE(renderWnd->IsTracking());
    PumpUntil([] { return false; }, 50);
    // Each side asks the role once about a leave, so a difference of 2 means one leave; 4 would
    // mean it was delivered twice.
    EXPECT_EQ(role->hoverQueries - queriesBefore, 2);  // one leave, on each side

    // Back in: tracking is armed again and the next hover comes.
    MoveOnto(renderWnd);
    ASSERT_TRUE(PumpUntil([&] { return Hovers() == 2; }));
}

TEST_F(VideoHoverTest, NoButtonsWhileTheTeacherSharesAnApplicationOrWhenTheRoleSaysNo) {
    role->SetSharingApp(1);
    MoveOnto(renderWnd);
    // The hover still reaches the control bar and is counted; sharing only keeps the buttons
    // hidden.
    ASSERT_TRUE(PumpUntil([&] { return Hovers() == 1; }));
    EXPECT_FALSE(container->IsVisible());
    SetCursorPos(-100, -100);
    Pump();
    // Sharing is cleared before the refusal is set, so that only the role's answer can keep the
    // buttons hidden in the second half.
    role->SetSharingApp(0);
    role->answers["hover"] = 0;
    MoveOnto(renderWnd);
    // Waits for tracking first, so that the following 50 ms cover a hover that could really have
    // come; the count then stays at the 1 from the first half.
    PumpUntil([&] { return renderWnd->IsTracking(); });
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(Hovers(), 1);
    EXPECT_FALSE(container->IsVisible());
}

TEST_F(VideoHoverTest, AFailedTrackingCallIsRetriedOnTheNextMove) {
    KesMouseTesting::SetTrackingFails(true);
    MoveOnto(renderWnd);
    PumpUntil([] { return false; }, 30);
    EXPECT_FALSE(renderWnd->IsTracking());
    EXPECT_EQ(Hovers(), 0);
    KesMouseTesting::SetTrackingFails(false);
    POINT pt = Centre(renderWnd);
    // The cursor already rests on the centre, so it is shifted by one pixel to produce a new move.
    SetCursorPos(pt.x + 1, pt.y);
    ASSERT_TRUE(PumpUntil([&] { return Hovers() == 1; }));
    EXPECT_TRUE(renderWnd->IsTracking());
}

TEST_F(VideoHoverTest, TheCommonControlsFunctionServesWithoutTheSystemOne) {
    // The first flag stands for the system's function and the second for the common controls one;
    // here only the second is left, and further down neither.
    KesMouseTesting::SetTrackExported(false, true);
    SVideoRenderWnd fallback;
    ASSERT_NE(fallback.Create(renderHost.m_hWnd, WS_CHILD | WS_VISIBLE, 0, 10, 10, 50, 50), nullptr);
    // Linked to the teacher's tile, so a hover on this extra window ends in the same control bar
    // query that the counter reads.
    fallback.SetWrapWnd(render->GetTiles()[0]);
    MoveOnto(&fallback);
    ASSERT_TRUE(PumpUntil([&] { return Hovers() == 1; }));
    // Unlinked before the next part, so that later mouse messages to this window no longer reach
    // the tile.
    fallback.SetWrapWnd(nullptr);
    KesMouseTesting::SetTrackExported(false, false);
    SVideoRenderWnd none;
    ASSERT_NE(none.Create(renderHost.m_hWnd, WS_CHILD | WS_VISIBLE, 0, 100, 10, 50, 50), nullptr);
    MoveOnto(&none);
    PumpUntil([] { return false; }, 30);
    EXPECT_FALSE(none.IsTracking());
}

class PopupVideoTest : public videotest::VideoUiFixture {
protected:
    void SetCapture(int left, int top, int right, int bottom) {
        center->GetDeviceLogic()->SetCaptureRect(RECT{left, top, right, bottom});
    }
    // Leaves the video in the dialog; the caller has to restore it before the next fit.
    RECT Fit(CPopupVideoViewDlg& dlg, SOUI::SRealWnd* real, int w, int h) {
        dlg.PopupVideo(real, w, h);
        RECT rc{};
        dlg.GetWindowRect(&rc);
        return rc;
    }
};

TEST_F(PopupVideoTest, TheWindowFitsTheVideoIntoTheCaptureArea) {
    MakeGrids();
    auto* real = SOUI::sobj_cast<SOUI::SRealWnd>(render->GetTiles()[1]->FindChildByName(L"videoRender"));
    ASSERT_NE(real, nullptr);
    CPopupVideoViewDlg dlg;
    ASSERT_NE(dlg.Create(nullptr, CW_USEDEFAULT, 0, 0, 0), nullptr);
    dlg.SendMessage(WM_INITDIALOG, 0, 0);
    EXPECT_EQ(GetWindowLongPtrW(dlg.m_hWnd, GWL_STYLE) & WS_MAXIMIZEBOX, 0);
    // The window is the video plus 6 in width and 46 in height, centred in the capture area. In
    // the first case 1920 / 1200 gives 1.6, so the video becomes 1200 x 675, the window 1206 x
    // 721, and its top (746 - 721) / 2 = 12.
    struct Case {
        RECT capture;
        int w, h;
        RECT expected;
    } cases[] = {
        {{0, 0, 1206, 746}, 1920, 1080, {0, 12, 1206, 733}},     // scaled by 1.6: 1206 x 721
        {{0, 0, 1200, 800}, 320, 180, {437, 277, 763, 523}},     // 180 raised to 200: 326 x 246
        {{100, 50, 1300, 850}, 100, 100, {547, 327, 853, 573}},  // raised to 300 x 200, in the area
    };
    for (const Case& c : cases) {
        SetCapture(c.capture.left, c.capture.top, c.capture.right, c.capture.bottom);
        RECT rc = Fit(dlg, real, c.w, c.h);
        EXPECT_EQ(rc.left, c.expected.left) << c.w;
        EXPECT_EQ(rc.top, c.expected.top) << c.w;
        EXPECT_EQ(rc.right, c.expected.right) << c.w;
        EXPECT_EQ(rc.bottom, c.expected.bottom) << c.w;
        dlg.RestoreVideo(real);
    }
    // The tracking sizes follow once initialised.
    MINMAXINFO info{};
    dlg.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 300);
    // The height of the last capture rectangle, 850 - 50.
    EXPECT_EQ(info.ptMaxTrackSize.y, 800);
    // No render window: nothing, no owner change.
    SOUI::SRealWnd* bare =
        SOUI::sobj_cast<SOUI::SRealWnd>(renderHost.CreateChildren(L"<realwnd wndclass=\"none\"/>"));
    dlg.PopupVideo(bare, 640, 360);
    dlg.PopupVideo(nullptr, 640, 360);
    EXPECT_FALSE(dlg.HasVideo());
    // Holds only because each case above restored its video and neither call here took the
    // ownership.
    EXPECT_EQ(role->GetOwnerHwnd(), nullptr);
    dlg.DestroyWindow();
}

TEST_F(PopupVideoTest, AnEmptyCaptureRectangleCentresInTheDefaultArea) {
    MakeGrids();
    auto* real = SOUI::sobj_cast<SOUI::SRealWnd>(render->GetTiles()[1]->FindChildByName(L"videoRender"));
    CPopupVideoViewDlg dlg;
    ASSERT_NE(dlg.Create(nullptr, CW_USEDEFAULT, 0, 0, 0), nullptr);
    dlg.SendMessage(WM_INITDIALOG, 0, 0);
    // No capture rectangle is set in this test. The 640 x 360 video makes a window of 646 x 406,
    // which lands at 477, 247 in the 1600 x 900 area.
    RECT rc = Fit(dlg, real, 640, 360);
    EXPECT_EQ(dlg.GetMaxSize(), SOUI::CSize(1600, 900));
    EXPECT_EQ(rc.left, (1600 - 646) / 2);
    EXPECT_EQ(rc.top, (900 - 406) / 2);
    dlg.RestoreVideo(real);
    dlg.DestroyWindow();
}

TEST_F(PopupVideoTest, ATilePopsItsVideoOutAndTakesItBack) {
    MakeGrids();
    Relayout(1280, 720);
    CAgoraUser* student = User(12, 0, 1);
    student->SetSharedAppSize(320, 180);
    Assign({User(1, 1), student});
    SetCapture(0, 0, 1200, 800);
    SVideoWrapWnd* tile = render->GetTiles()[1];
    SVideoRenderWnd* renderWnd = tile->GetRenderWnd();
    ASSERT_NE(renderWnd, nullptr);
    RECT before{};
    // Kept to show at the end that the window returns to its old place, not merely to its old
    // parent.
    GetWindowRect(renderWnd->m_hWnd, &before);

    student->SetInPopupWnd(true);
    std::vector<CAgoraUser*> list = {student};
    render->SendBinderEvent(5, reinterpret_cast<intptr_t>(&list), nullptr);
    CPopupVideoViewDlg* dlg = tile->GetPopupDlg();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetUid(), 12);
    EXPECT_EQ(GetParent(renderWnd->m_hWnd), dlg->m_hWnd);
    EXPECT_TRUE(IsWindowVisible(dlg->m_hWnd));
    EXPECT_EQ(role->GetOwnerHwnd(), dlg->m_hWnd);
    SOUI::SRealWnd* pop = dlg->GetVideoPop();
    ASSERT_NE(pop, nullptr);
    // A second pop-out replaces the "videoPop" child.
    render->SendBinderEvent(5, reinterpret_cast<intptr_t>(&list), nullptr);
    EXPECT_EQ(tile->GetPopupDlg(), dlg);
    EXPECT_NE(dlg->GetVideoPop(), nullptr);
    // A count of 1 shows that the second pop-out did not add a child beside the first.
    EXPECT_EQ(dlg->FindChildByName(L"videoView")->GetChildrenCount(), 1);

    // Close asks the role logic; it does not move the video itself.
    dlg->FindChildByName(L"btn_close")->FireCommand();
    // Must stop the test when nothing was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(role->commands.empty());
    EXPECT_EQ(role->commands.back().id, 9);
    EXPECT_EQ(role->commands.back().a, 12);
    EXPECT_EQ(GetParent(renderWnd->m_hWnd), dlg->m_hWnd);

    // Stands in for the role logic's reaction to the close command: clear the flag, then send the
    // event again.
    student->SetInPopupWnd(false);
    render->SendBinderEvent(5, reinterpret_cast<intptr_t>(&list), nullptr);
    EXPECT_EQ(GetParent(renderWnd->m_hWnd), renderHost.m_hWnd);
    // The dialog is hidden but kept by the tile, so its handle can still be compared below.
    EXPECT_FALSE(IsWindowVisible(dlg->m_hWnd));
    EXPECT_NE(role->GetOwnerHwnd(), dlg->m_hWnd);
    RECT after{};
    GetWindowRect(renderWnd->m_hWnd, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.bottom, before.bottom);
    // Popped out again when the grid goes: the window comes home first.
    student->SetInPopupWnd(true);
    // The test ends with the video out on purpose: the fixture's teardown then destroys the render
    // host while the dialog still holds the window.
    render->SendBinderEvent(5, reinterpret_cast<intptr_t>(&list), nullptr);
}

}  // namespace
