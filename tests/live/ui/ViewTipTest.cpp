// The live view's tip panel: the two tip forms centred on their content, the
// left margin measured once, and the refresh button's question.
#include "SatelliteFixture.h"

#include "CCaptureSink.h"
#include "SLiveViewTipWnd.h"

namespace {

using satellite::SatelliteFixture;

// Default-constructible, so the fixture can hold the host by value and create its window later, in
// SetUp.
class TestHost : public SOUI::SHostWnd {
public:
    TestHost() : SOUI::SHostWnd(nullptr) {}
};

class ViewTipTest : public SatelliteFixture {
protected:
    void SetUp() override {
        Start(L"identity=1,");
        // Must come before CreateChildren, which can only build the liveViewTipWnd element from a
        // registered class.
        app->RegisterWindowClass<KESTRIN::SLiveViewTipWnd>();
        ASSERT_NE(nullptr, host.Create(nullptr, 0, 0, 1000, 40));
        host.CreateChildren(L"<liveViewTipWnd name=\"viewTipWnd\" pos=\"0,0,-0,-0\" />");
        tip = host.FindChildByName2<KESTRIN::SLiveViewTipWnd>(L"viewTipWnd");
        ASSERT_NE(nullptr, tip);
    }
    void TearDown() override {
        // The panel is a child of this host, so tip must not be used after this call.
        host.DestroyWindow();
        SatelliteFixture::TearDown();
    }
    std::wstring Text(const wchar_t* name) { return tip->FindChildByName(name)->GetWindowText().c_str(); }
    // The panel sits at the host's 0,0, so this is also the offset within the panel.
    int Left(const wchar_t* name) { return tip->FindChildByName(name)->GetWindowRect().left; }

    TestHost host;
    KESTRIN::SLiveViewTipWnd* tip = nullptr;
};

TEST_F(ViewTipTest, TipsAreCentredOnTheirContentWithTheClosingTextOnlyForAUser) {
    // The panel is 1000 wide; the first text starts 40 in, 200 wide; the user
    // name 100 and the closing text 160; the normal text 300.
    tip->ShowTip(1, L"@string/liveTip_share", nullptr, 0);
    EXPECT_EQ(40, tip->GetLeftMargin());
    EXPECT_TRUE(tip->FindChildByName(L"shareTipWnd")->IsVisible());
    EXPECT_FALSE(tip->FindChildByName(L"normalTipWnd")->IsVisible());
    // An "@string/" name is resolved to its text, while other text, such as "plain" below, appears
    // as given.
    EXPECT_EQ(L"Sharing the screen", Text(L"textTip1"));
    EXPECT_EQ(L"", Text(L"textTipUserName"));
    EXPECT_EQ(L"", Text(L"textTipend"));
    // Margin 40 plus text 200 make 240, so left is 380; the empty name and closing text add no
    // width.
    EXPECT_EQ((1000 - 240) / 2, Left(L"shareTipWnd"));
    EXPECT_FALSE(tip->FindChildByName(L"btn_refresh")->IsVisible());

    tip->ShowTip(1, L"You see", L"Ann", 1);
    EXPECT_EQ(L"Ann", Text(L"textTipUserName"));
    EXPECT_EQ(L"'s code page", Text(L"textTipend"));
    // 40 + 200 + 100 + 160 make 500, so left is 250.
    EXPECT_EQ((1000 - 500) / 2, Left(L"shareTipWnd"));
    EXPECT_TRUE(tip->FindChildByName(L"btn_refresh")->IsVisible());

    tip->ShowTip(0, L"plain", nullptr, 0);
    EXPECT_FALSE(tip->FindChildByName(L"shareTipWnd")->IsVisible());
    EXPECT_TRUE(tip->FindChildByName(L"normalTipWnd")->IsVisible());
    EXPECT_EQ(L"plain", Text(L"textTip2"));
    EXPECT_EQ((1000 - 340) / 2, Left(L"normalTipWnd"));

    // A wider panel centres again; the margin stays as first measured.
    host.SetWindowPos(nullptr, 0, 0, 1200, 40, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(40, tip->GetLeftMargin());
    // The hidden form is centred too, at 480: its width is 240 again, not the 500 it had with Ann,
    // as the last call passed no user.
    EXPECT_EQ((1200 - 240) / 2, Left(L"shareTipWnd"));
    EXPECT_EQ((1200 - 340) / 2, Left(L"normalTipWnd"));
}

TEST_F(ViewTipTest, RefreshRunsTheReloadOnlyAfterOk) {
    tip->ShowTip(0, L"plain", nullptr, 1);
    Loglane::CCaptureSink log;
    // Used up in order, one per click. Cancel comes first because the log accumulates: after an
    // OK, the check for no reload could not hold.
    answers = {IDCANCEL, IDOK};
    ASSERT_TRUE(SOUI::SUiDriver::Click(tip, L"btn_refresh"));
    // Left open after the 7, so a reload command with any other arguments would also fail this.
    EXPECT_FALSE(log.Contains("CUILogic::OnNormalCommand(7"));
    ASSERT_TRUE(SOUI::SUiDriver::Click(tip, L"btn_refresh"));
    EXPECT_TRUE(log.Contains("CUILogic::OnNormalCommand(7, 0, 0)"));
    // Both clicks must have asked; stopping here on a mismatch also protects the index below.
    ASSERT_EQ(2u, asked.size());
    EXPECT_EQ(L"Reload the page? What you typed since the last save may be lost.", asked[0].text);
}

}  // namespace
