// The small windows of the device check: the tip's kinds and buttons, the
// camera cover's states, and the guide's two ends.
#include "CCameraCoverWnd.h"
#include "CDeviceCoverDlg.h"
#include "CDeviceGuideDlg.h"
#include "DeviceCheckFixture.h"

namespace devtest {
namespace {

// A child that does not exist counts as not shown, so a misspelled name would satisfy
// EXPECT_FALSE. Keep each name that is expected hidden also expected shown somewhere in the same
// test, as the tip and cover tests do.
bool Shown(SOUI::SWindow* root, const wchar_t* name) {
    SOUI::SWindow* child = root->FindChildByName(name);
    return child != nullptr && child->IsVisible();
}

TEST_F(DeviceCheckTest, TheTipShowsItsKindsAndBreakingWithoutOwnerOnlyEndsTheTip) {
    CDeviceCoverDlg tip;
    ASSERT_NE(tip.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    tip.ShowTip(2);
    EXPECT_TRUE(Shown(&tip, L"devicePopout"));
    EXPECT_TRUE(Shown(&tip, L"deviceTipWnd"));
    EXPECT_FALSE(Shown(&tip, L"selectWnd"));
    tip.ShowTip(1);
    EXPECT_TRUE(Shown(&tip, L"selectWnd"));
    EXPECT_FALSE(Shown(&tip, L"deviceTipWnd"));
    tip.ShowTip(2);
    // Continue hides the popout but leaves the window alive, so the same tip can be shown again
    // for the break button.
    EXPECT_TRUE(SOUI::SUiDriver::Click(&tip, L"btn_test_continue"));
    EXPECT_FALSE(Shown(&tip, L"devicePopout"));
    tip.ShowTip(2);
    EXPECT_TRUE(SOUI::SUiDriver::Click(&tip, L"btn_test_break"));
    // The break button has already destroyed the window, so this test needs no DestroyWindow call,
    // unlike the cover's test.
    EXPECT_FALSE(tip.IsWindow());
}

TEST_F(DeviceCheckTest, TheCameraCoverShowsBackgroundSearchAndFailure) {
    CCameraCoverWnd cover;
    ASSERT_NE(cover.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    cover.ShowSearching();
    EXPECT_TRUE(Shown(&cover, L"device_face_search"));
    EXPECT_TRUE(Shown(&cover, L"face_check_head"));
    EXPECT_FALSE(Shown(&cover, L"device_carmea_bk"));
    cover.ShowFailed();
    EXPECT_TRUE(Shown(&cover, L"face_check_fail"));
    EXPECT_FALSE(Shown(&cover, L"device_face_search"));
    EXPECT_FALSE(Shown(&cover, L"face_check_head"));
    cover.ShowBackground();
    EXPECT_TRUE(Shown(&cover, L"device_carmea_bk"));
    EXPECT_FALSE(Shown(&cover, L"face_check_fail"));
    cover.SetChildVisible(L"no_such_child", true);  // nothing to show
    cover.DestroyWindow();
}

TEST_F(DeviceCheckTest, TheGuideEndsWithOneToCheckAndTwoToClose) {
    for (const wchar_t* button : {L"btn_docheck", L"btn_close"}) {
        CScripted<CDeviceGuideDlg> guide;
        // The lambdas capture guide and button by reference; both belong to this pass of the loop
        // and outlive Run.
        guide.steps = {{"click", [&] { return guide.Visible(button); }, [&] { guide.Click(button); }}};
        INT_PTR result = 0;
        ASSERT_TRUE(guide.Run(result));
        // The wstring makes this a comparison of text, not of pointers. The initial 0 matches
        // neither end.
        EXPECT_EQ(result, std::wstring(button) == L"btn_docheck" ? 1 : 2);
    }
}

}  // namespace
}  // namespace devtest
