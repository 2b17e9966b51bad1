// Positions of the layout syntax, and a whole nested layout at two scales.
#include <vector>

#include "SouiTestSupport.h"

using namespace SOUI;

namespace {

// One row of the table below: a position text, the scale in percent it is evaluated at, and the
// rectangle it must give inside the fixed parent and beside the fixed previous sibling.
struct PosCase {
    const wchar_t* pos;
    int scale;
    CRect expected;
};

TEST(SwndPositionTest, EvaluatesEveryKindOfValue) {
    const CRect parent(100, 50, 500, 350);  // 400 x 300
    const CRect prev(120, 60, 200, 90);
    // An opening bracket measures from the previous sibling: with prev at 120,60 to 200,90, "[4"
    // starts 4 past its far edge at 204, and "{0" at its near edge, 60. A minus counts back from
    // the parent's far edge, so "-0" is that edge itself and not 0. At 150 percent "10dp" becomes
    // 15, while "10px" and a bare "10" stay 10.
    const PosCase cases[] = {
        {L"10,20,-30,-40", 100, CRect(110, 70, 470, 310)},
        {L"-0,-0,-0,-0", 100, CRect(500, 350, 500, 350)},
        {L"%25,%50,%75,%100", 100, CRect(200, 200, 400, 350)},
        {L"|-20,|-10,|20,|10", 100, CRect(280, 190, 320, 210)},
        {L"5,5,@40,@30", 100, CRect(105, 55, 145, 85)},
        {L"[4,{0,@10,@10", 100, CRect(204, 60, 214, 70)},
        {L"{0,[2,-0,-0", 100, CRect(120, 92, 500, 350)},
        {L"10dp,10dp,@20dp,@20dp", 150, CRect(115, 65, 145, 95)},
        {L"10px,10,@20px,@20", 150, CRect(110, 60, 130, 80)},
        {L"1dp, %0.000000, -0dp, %20.000000", 100, CRect(101, 50, 500, 110)},
        {L"|-88dp,|-31dp,@176dp,@62dp", 100, CRect(212, 169, 388, 231)},
    };
    for (const auto& c : cases) {
        SwndPosition pos;
        ASSERT_TRUE(pos.Parse(c.pos)) << SOUI::S_CW2A(c.pos);
        EXPECT_EQ(pos.Evaluate(parent, &prev, c.scale, nullptr, nullptr), c.expected) << SOUI::S_CW2A(c.pos);
    }
}

// With a null previous sibling both brackets fall back to the parent's near edge: 10 + 5 = 15
// across and 20 + 5 = 25 down.
TEST(SwndPositionTest, WithoutPreviousSiblingBracketsMeasureFromTheParent) {
    SwndPosition pos;
    ASSERT_TRUE(pos.Parse(L"[5,{5,@10,@10"));
    EXPECT_EQ(pos.Evaluate(CRect(10, 20, 110, 120), nullptr, 100, nullptr, nullptr), CRect(15, 25, 25, 35));
}

TEST(SwndPositionTest, ClosingBracketsMeasureBackFromTheNextSibling) {
    const CRect parent(100, 50, 500, 350);
    const CRect prev(120, 60, 200, 90);
    const CRect next(300, 60, 380, 90);
    // A text of two values gives no far corner, so the size has to come from these two: "]0dp"
    // puts the right edge on next.left 300, and the width of 80 puts the left edge at 220.
    const SLayoutSize width(80, SLayoutSize::px), height(20, SLayoutSize::px);
    struct Case {
        const wchar_t* pos;
        const CRect* next;
        CRect expected;
    } cases[] = {
        {L"]4,0,@10,@10", &next, CRect(296, 50, 306, 60)},
        {L"[0,0,]4,-0", &next, CRect(200, 50, 296, 350)},
        // Two values: the window stands before the next sibling's edge.
        {L"]0dp,0dp", &next, CRect(220, 50, 300, 70)},
        {L"}0,]0", &next, CRect(300, 40, 380, 60)},
        // The last child measures back from the parent's far edge.
        {L"]5,0", nullptr, CRect(415, 50, 495, 70)},
    };
    for (const Case& c : cases) {
        SwndPosition pos;
        ASSERT_TRUE(pos.Parse(c.pos)) << SOUI::S_CW2A(c.pos);
        // Each text here has a closing bracket, "]5,0" with no next sibling included: the answer
        // depends on the text alone.
        EXPECT_TRUE(pos.RefersToNext());
        EXPECT_EQ(pos.Evaluate(parent, &prev, 100, &width, &height, c.next), c.expected)
            << SOUI::S_CW2A(c.pos);
    }
    SwndPosition bad;
    // The offset after a closing bracket already counts backwards, and a negative one is refused.
    EXPECT_FALSE(bad.Parse(L"]-5,0"));
}

TEST(SwndPositionTest, RefusesMalformedTextsAndKeepsTheOldPosition) {
    for (const wchar_t* bad :
         {L"", L"1,2,3", L"1,2,3,4,5", L"a,0,0,0", L"@5,0,1,1", L"1,2,3px4,4", L"--5,0,0,0", L"5dpx,0,0,0"}) {
        // A fresh position with four good values for each bad text, so that one refusal cannot
        // hide what another did to the object.
        SwndPosition pos;
        ASSERT_TRUE(pos.Parse(L"1,2,3,4"));
        EXPECT_FALSE(pos.Parse(bad)) << SOUI::S_CW2A(bad);
        EXPECT_EQ(pos.Count(), 4);
    }
}

TEST(SLayoutSizeTest, SizeTextRoundTrips) {
    // The sizes 40, 235 and 2.5 are exact as floats, so the comparison after the trip through text
    // can be exact too.
    for (SLayoutSize s : {SLayoutSize(40, SLayoutSize::dp), SLayoutSize(235, SLayoutSize::px),
                          SLayoutSize(2.5f, SLayoutSize::dp)}) {
        SLayoutSize back;
        ASSERT_TRUE(back.parseString(s.toString()));
        EXPECT_EQ(back.fSize, s.fSize);
        EXPECT_EQ(back.unit, s.unit);
    }
    EXPECT_EQ(SLayoutSize(40, SLayoutSize::dp).toString(), L"40dp");
    // Only dp follows the scale: 40 x 150 / 100 = 60, while 40 px stays 40 on the next line.
    EXPECT_EQ(SLayoutSize(40, SLayoutSize::dp).toPixelSize(150), 60);
    EXPECT_EQ(SLayoutSize(40, SLayoutSize::px).toPixelSize(150), 40);
}

class NestedLayoutTest : public souitest::AppFixture {};

TEST_F(NestedLayoutTest, NestedPositionsGiveTheExpectedRectanglesAt100And150Percent) {
    struct Expect {
        int scale;
        CRect middle, inner, deep, label, label2;
    };
    // At 150 percent middle grows from 100 to 150 in height, and inner from 40 x 20 to 60 x 30
    // around middle's centre, whose y moves from 60 to 85. The gap above label goes from 5 to 8
    // (7.5 rounded up), but the gap of 10 between the two labels stays.
    const Expect table[] = {
        {100, CRect(105, 10, 390, 110), CRect(227, 50, 267, 70), CRect(227, 50, 267, 70),
         CRect(10, 115, 60, 125), CRect(70, 115, 390, 290)},
        {150, CRect(105, 10, 390, 160), CRect(217, 70, 277, 100), CRect(217, 70, 277, 100),
         CRect(10, 168, 85, 183), CRect(95, 168, 390, 290)},
    };
    for (const auto& e : table) {
        // The default scale has to be set before the host is made, since the host takes its scale
        // from it.
        app->SetDefaultScale(e.scale);
        SHostWnd host(L"LAYOUT:XML_NESTED");
        ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 400, 300), nullptr);
        EXPECT_EQ(host.GetScale(), e.scale);
        EXPECT_EQ(host.FindChildByName(L"outer")->GetWindowRect(), CRect(10, 10, 390, 290));
        EXPECT_EQ(host.FindChildByName(L"middle")->GetWindowRect(), e.middle) << e.scale;
        EXPECT_EQ(host.FindChildByName(L"inner")->GetWindowRect(), e.inner) << e.scale;
        EXPECT_EQ(host.FindChildByName(L"deep_btn")->GetWindowRect(), e.deep) << e.scale;
        EXPECT_EQ(host.FindChildByName(L"label")->GetWindowRect(), e.label) << e.scale;
        EXPECT_EQ(host.FindChildByName(L"label2")->GetWindowRect(), e.label2) << e.scale;
        host.DestroyWindow();
    }
}

TEST_F(NestedLayoutTest, ResizingTheHostAndChangingPosLayOutAgain) {
    SHostWnd host(L"LAYOUT:XML_NESTED");
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 30, 40, 0, 0), nullptr);  // the layout's 400 x 300
    CRect native;
    ASSERT_TRUE(host.GetWindowRect(&native));
    EXPECT_EQ(native, CRect(30, 40, 430, 340));
    SWindow* outer = host.FindChildByName(L"outer");
    EXPECT_EQ(outer->GetWindowRect(), CRect(10, 10, 390, 290));
    std::vector<CSize> sizes;
    // Subscribed after the first layout, so only the sizes of the two changes below are recorded.
    outer->subscribeEvent(EVT_SIZE, [&](EventArgs* e) {
        sizes.push_back(static_cast<EventSwndSize*>(e)->szWnd);
        return true;
    });
    ::SetWindowPos(host.m_hWnd, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
    ::SendMessageW(host.m_hWnd, WM_SIZE, 0, MAKELONG(200, 100));
    // The margins of 10 stay on each side, so the 200 x 100 client area leaves outer 180 x 80.
    EXPECT_EQ(outer->GetWindowRect(), CRect(10, 10, 190, 90));
    outer->SetAttribute(L"pos", L"0,0,@50,@60");
    // No message is pumped in between: setting pos has to lay out before SetAttribute returns.
    EXPECT_EQ(outer->GetWindowRect(), CRect(0, 0, 50, 60));
    // One event for each change of size, in order. A layout pass that reported an unchanged size
    // would add an entry and fail here.
    EXPECT_EQ(sizes, (std::vector<CSize>{CSize(180, 80), CSize(50, 60)}));
    host.DestroyWindow();
}

}  // namespace
