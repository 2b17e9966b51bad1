// The paired video grids: geometry, user assignment, enlarging and the
// per-user reports that reach the control bars.
#include "SGifPlayer.h"
#include "VideoGridReports.h"
#include "VideoUiFixture.h"

#include <limits>

using namespace KESTRIN;
using SOUI::CRect;

namespace {

class VideoGridTest : public videotest::VideoUiFixture {
protected:
    CRect TileRect(SLiveVideoContainerWnd* grid, int index) {
        return grid->GetTiles()[index]->GetWindowRect();
    }
};

TEST_F(VideoGridTest, RelayoutGivesTheColumnMainAreaAndQuadrantAtEachScale) {
    struct Case {
        int scale, tileHeight, column, mainWidth, mainHeight, quadWidth, quadHeight;
    } cases[] = {
        {100, 134, 235, 1045, 630, 522, 295},
        {150, 129, 224, 1056, 585, 514, 292},  // the quadrant is capped by the height
    };
    MakeGrids();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        renderHost.SetScale(c.scale);
        controlHost.SetScale(c.scale);
        EXPECT_EQ(Relayout(1280, 720), c.column);
        for (auto* grid : {render, control}) {
            EXPECT_EQ(grid->GetTileHeight(), c.tileHeight);
            EXPECT_EQ(grid->GetColumnWidth(), c.column);
            EXPECT_EQ(grid->GetMainSize(), SOUI::CSize(c.mainWidth, c.mainHeight));
            EXPECT_EQ(grid->GetQuadrantSize(), SOUI::CSize(c.quadWidth, c.quadHeight));
        }
        // Column only: the grid is the column at the right edge below the reserve.
        CRect grid = render->GetWindowRect();
        EXPECT_EQ(grid.Width(), c.column);
        EXPECT_EQ(grid.right, 1280);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(TileRect(control, i), TileRect(render, i)) << "tile " << i;
        }
    }
}

// A window may be given any size, by another process too: too small for the
// reserves, empty, inside out or at the int limits. The grid lays out no
// negative length and nothing larger than the screen takes, and its column
// for a huge parent is the column of the largest window.
TEST_F(VideoGridTest, RelayoutOfAnyParentGivesNoNegativeOrOverflowingLength) {
    MakeGrids();
    const int most = std::numeric_limits<int>::max();
    const int least = std::numeric_limits<int>::min();
    const int maxWidth = GetSystemMetrics(SM_CXMAXTRACK);
    const int maxHeight = GetSystemMetrics(SM_CYMAXTRACK);
    ASSERT_GT(maxWidth, 1280);
    ASSERT_GT(maxHeight, 720);
    RECT largest = {0, 0, maxWidth, maxHeight};
    const int largestColumn = render->SendBinderEvent(1, reinterpret_cast<intptr_t>(&largest), nullptr);
    std::vector<CAgoraUser*> list = {User(1, 1)};
    for (int i = 1; i <= 4; ++i)
        list.push_back(User(10 + i, 0, i));
    Assign(list);
    const struct {
        RECT rect;
        int column;  // -1: the largest window's column
    } cases[] = {
        {{0, 0, 0, 0}, 0},
        {{0, 0, 30, 20}, 0},    // shorter than the 50dp reserve
        {{0, 0, 1280, 60}, 1},  // tiles of 2 px: a column of 1
        {{10, 10, -10, -10}, 0},
        {{most, most, most, most}, 0},
        {{least, least, least, least}, 0},
        {{least, least, most, most}, -1},
        {{least, 0, -1, 720}, 235},  // wide beyond the screen, 720 high
        {{0, 0, 1280, 720}, 235},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom);
        RECT rect = c.rect;
        const int column = render->SendBinderEvent(1, reinterpret_cast<intptr_t>(&rect), nullptr);
        EXPECT_EQ(column, c.column < 0 ? largestColumn : c.column);
        for (auto* grid : {render, control}) {
            EXPECT_EQ(grid->GetColumnWidth(), column);
            EXPECT_GE(grid->GetTileHeight(), 0);
            EXPECT_GE(grid->GetMainSize().cx, 0);
            EXPECT_GE(grid->GetMainSize().cy, 0);
            EXPECT_LE(grid->GetMainSize().cx, maxWidth);
            EXPECT_LE(grid->GetMainSize().cy, maxHeight);
            EXPECT_GE(grid->GetQuadrantSize().cx, 0);
            EXPECT_GE(grid->GetQuadrantSize().cy, 0);
        }
        // Enlarged in that size, no place text holds a negative size.
        for (size_t n : {1u, 4u}) {
            std::vector<CAgoraUser*> some(list.begin() + 1, list.begin() + 1 + n);
            render->SendBinderEvent(6, reinterpret_cast<intptr_t>(&some), nullptr);
            for (int i = 0; i < static_cast<int>(n); ++i) {
                const SOUI::SStringW& pos = SLiveVideoContainerWnd::GetEnlargePosition(i);
                EXPECT_EQ(pos.find(L"@-"), std::wstring::npos) << SOUI::S_CW2A(pos);
            }
        }
        render->SendBinderEvent(7, 0, nullptr);
    }
}

TEST_F(VideoGridTest, UsersFillTheTilesInListOrderWithTheBigTileForTheTeacher) {
    MakeGrids();
    Relayout(1280, 720);
    CAgoraUser* t = User(1, 1);
    std::vector<CAgoraUser*> students;
    for (int i = 0; i < 5; ++i)
        students.push_back(User(11 + i, 0, i + 1));
    struct Case {
        std::vector<CAgoraUser*> list;
        std::vector<int> tileUids;
    } cases[] = {
        {{t, students[0], students[1]}, {1, 11, 12, 0, 0}},
        {{students[0], students[1]}, {0, 11, 12, 0, 0}},  // the big tile stays empty
        {{t, students[0], students[1], students[2], students[3], students[4]}, {1, 11, 12, 13, 14}},
    };
    for (const Case& c : cases) {
        Assign(c.list);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(render->GetTiles()[i]->GetUid(), c.tileUids[i]) << "render tile " << i;
            EXPECT_EQ(control->GetTiles()[i]->GetUid(), c.tileUids[i]) << "control tile " << i;
        }
        EXPECT_EQ(render->FindTile(15), nullptr);
    }
    // An empty place has no uid and ignores a pop-out.
    Assign({students[0]});
    SVideoWrapWnd* empty = render->GetTiles()[2];
    EXPECT_EQ(empty->GetUid(), 0);
    empty->PopOut(true);
    EXPECT_EQ(empty->GetPopupDlg(), nullptr);
    // A null list does nothing.
    render->SendBinderEvent(4, 0, nullptr);
    EXPECT_EQ(render->GetTiles()[1]->GetUid(), 11);
}

TEST_F(VideoGridTest, TheLogoSitsBelowTheLastStudentAndHidesWithFour) {
    MakeGrids();
    Relayout(1280, 720);
    SOUI::SWindow* logo = render->FindChildByName(L"videoLogo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(control->FindChildByName(L"videoLogo"), nullptr);
    std::vector<CAgoraUser*> list = {User(1, 1)};
    for (int count = 0; count <= 5; ++count) {
        if (count > 0)
            list.push_back(User(20 + count, 0, count));
        center->GetDataCenter()->AddUser(list.back());
        role->RebuildUserLists();
        Assign(list);
        SCOPED_TRACE(count);
        EXPECT_EQ(logo->GetAttribute(L"pos"), SOUI::SStringW::Fmt(L"0,%%%f,-0,-0", (count + 1) * 20.0));
        EXPECT_EQ(logo->IsVisible() != FALSE, count <= 3);
    }
    render->UpdateLogoPos(-1);  // a negative count changes nothing
    EXPECT_FALSE(logo->IsVisible());
}

TEST_F(VideoGridTest, EnlargingPlacesTheTilesAndEventSevenPutsEachBackInItsSlot) {
    MakeGrids();
    Relayout(1280, 720);
    std::vector<CAgoraUser*> list = {User(1, 1)};
    for (int i = 1; i <= 4; ++i)
        list.push_back(User(10 + i, 0, i));
    Assign(list);
    std::vector<CRect> slots;
    for (int i = 0; i < 5; ++i)
        slots.push_back(TileRect(render, i));

    // One user: the whole main area, enlarged alone, the big stream.
    std::vector<CAgoraUser*> one = {list[2]};
    render->SendBinderEvent(6, reinterpret_cast<intptr_t>(&one), nullptr);
    CRect main = render->GetMainContainer()->GetWindowRect();
    EXPECT_EQ(render->GetEnlargedMode(), 1);
    EXPECT_EQ(TileRect(render, 2), main);
    EXPECT_EQ(TileRect(control, 2), main);
    EXPECT_EQ(render->GetTiles()[2]->GetMode(), 2);
    EXPECT_EQ(control->GetTiles()[2]->GetControlBar()->GetMode(), 2);
    EXPECT_EQ(role->GetEnlargedUid(), 12);

    int w = render->GetQuadrantSize().cx;
    int h = render->GetQuadrantSize().cy;
    for (int n = 2; n <= 4; ++n) {
        SCOPED_TRACE(n);
        std::vector<CAgoraUser*> some(list.begin() + 1, list.begin() + 1 + n);
        render->SendBinderEvent(6, reinterpret_cast<intptr_t>(&some), nullptr);
        EXPECT_EQ(role->GetEnlargedUid(), 0);
        std::vector<CRect> rc;
        for (int i = 1; i <= n; ++i) {
            rc.push_back(TileRect(render, i));
            EXPECT_EQ(TileRect(control, i), rc.back());
            EXPECT_EQ(rc.back().Width(), w);
            EXPECT_EQ(rc.back().Height(), h);
            EXPECT_EQ(render->GetTiles()[i]->GetMode(), 1);
        }
        if (n == 2) {
            EXPECT_EQ(rc[0].left, main.left);
            EXPECT_EQ(rc[1].right, main.right);
            EXPECT_EQ(rc[1].top, rc[0].top);
        } else {
            // top left touching the centre, top right, bottom left (, bottom right)
            EXPECT_EQ(rc[0].right, (main.left + main.right) / 2);
            EXPECT_EQ(rc[0].bottom, (main.top + main.bottom) / 2);
            EXPECT_EQ(rc[1].left, rc[0].right);
            EXPECT_EQ(rc[1].top, rc[0].top);
            EXPECT_EQ(rc[2].left, rc[0].left);
            EXPECT_EQ(rc[2].top, rc[0].bottom);
            if (n == 4) {
                EXPECT_EQ(rc[3].left, rc[2].right);
                EXPECT_EQ(rc[3].top, rc[2].top);
            }
        }
    }

    // Event 7 in another order than the enlarge: each tile back in its own slot.
    render->SendBinderEvent(7, 0, nullptr);
    EXPECT_EQ(render->GetEnlargedMode(), 0);
    EXPECT_FALSE(render->GetMainContainer()->IsVisible());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(TileRect(render, i), slots[i]) << "tile " << i;
        EXPECT_EQ(TileRect(control, i), slots[i]) << "tile " << i;
        EXPECT_EQ(render->GetTiles()[i]->GetMode(), 0);
    }

    // More than four: the first four; an empty list keeps the mode.
    std::vector<CAgoraUser*> five(list.begin(), list.end());
    render->SendBinderEvent(6, reinterpret_cast<intptr_t>(&five), nullptr);
    EXPECT_EQ(render->GetEnlargedTiles().size(), 4u);
    EXPECT_EQ(render->GetTiles()[4]->GetParent(), render->GetColumnContainer());
    std::vector<CAgoraUser*> none;
    render->SendBinderEvent(6, reinterpret_cast<intptr_t>(&none), nullptr);
    EXPECT_EQ(render->GetEnlargedMode(), 1);
    EXPECT_TRUE(render->GetEnlargedTiles().empty());
}

TEST_F(VideoGridTest, VolumeAndNetworkReachTheUsersControlBarAsLevels) {
    MakeGrids();
    Relayout(1280, 720);
    Assign({User(1, 1), User(kOwnUid, 0, 1), User(12, 0, 2)});
    struct Volume {
        int uid;
        unsigned volume;
        int tile;
        int level;
    } volumes[] = {{12, 255, 2, 4}, {12, 62, 2, 0}, {12, 63, 2, 1}, {0, 200, 1, 3}};
    for (const Volume& v : volumes) {
        VideoVolumeReport report = {{v.uid, v.volume}};
        render->SendBinderEvent(2, reinterpret_cast<intptr_t>(&report), nullptr);
        SOUI::SWindow* voice = control->GetTiles()[v.tile]->GetControlBar()->FindChildByName(L"statusVoice");
        EXPECT_EQ(voice->GetAttribute(L"iconIndex"), SOUI::SStringW::Fmt(L"%d", v.level)) << v.volume;
    }
    struct Network {
        int uid, tx, rx, tile, level;
    } networks[] = {{12, 2, 5, 2, 4}, {12, 3, 0, 2, 0}, {12, 1, 1, 2, 5}, {12, 6, 6, 2, 0}, {0, 2, 2, 1, 4}};
    for (const Network& n : networks) {
        VideoNetworkReport report{n.uid, n.tx, n.rx};
        render->SendBinderEvent(3, reinterpret_cast<intptr_t>(&report), nullptr);
        SOUI::SWindow* signal =
            control->GetTiles()[n.tile]->GetControlBar()->FindChildByName(L"statusSignal");
        EXPECT_EQ(signal->GetAttribute(L"iconIndex"), SOUI::SStringW::Fmt(L"%d", n.level))
            << n.tx << "," << n.rx;
    }
    // A uid without tile and null reports change nothing.
    VideoVolumeReport stranger = {{77, 255}};
    render->SendBinderEvent(2, reinterpret_cast<intptr_t>(&stranger), nullptr);
    render->SendBinderEvent(2, 0, nullptr);
    render->SendBinderEvent(3, 0, nullptr);
    render->SendBinderEvent(10, 77, nullptr);
    POINT pt = {-5, -5};
    int uid = 77;
    render->QueryBinder(1, &uid, &pt);
    EXPECT_EQ(pt.x, -5);
    uid = 12;
    EXPECT_EQ(render->QueryBinder(1, &uid, &pt), 0);
    CRect rc = TileRect(render, 2);
    EXPECT_EQ(pt.x, rc.left);
    EXPECT_EQ(pt.y, (rc.top + rc.bottom) / 2);
}

// The video status animation plays while a seat waits for its person; a
// closed camera is a state, not a wait: its picture stands still, so that
// an idle classroom repaints nothing.
TEST_F(VideoGridTest, AWaitingSeatPlaysItsStatusAndAClosedCameraStandsStill) {
    MakeGrids();
    SVideoWrapWnd* tile = render->GetTiles()[1];
    auto* gif = SOUI::sobj_cast<SOUI::SGifPlayer>(tile->GetPlaceholder()->FindChildByName(L"gifVideoStatus"));
    ASSERT_NE(gif, nullptr);
    role->status = LiveStatusInfo{2, 0, L"@string/liveStatus_waitTeacher"};
    tile->UpdatePlaceholder(false);
    EXPECT_TRUE(gif->IsPlaying());
    CAgoraUser* closed = User(12, 0, 1);
    Assign({User(1, 1), closed});
    ASSERT_EQ(tile->GetUid(), 12);
    role->status = LiveStatusInfo{2, 0, L"@string/liveStatus_studentCloseCamera"};
    tile->UpdatePlaceholder(false);
    EXPECT_FALSE(gif->IsPlaying());
    Assign({User(1, 1)});
    role->status = LiveStatusInfo{2, 0, L"@string/liveStatus_waitTeacher"};
    tile->UpdatePlaceholder(false);
    EXPECT_TRUE(gif->IsPlaying());
}

TEST_F(VideoGridTest, ThePlaceholderShowsTheStatusTable) {
    MakeGrids();
    SVideoOccupyWnd* occupy = render->GetTiles()[1]->GetPlaceholder();
    ASSERT_NE(occupy, nullptr);
    EXPECT_EQ(occupy->FindChildByName(L"noStudentStatus")->GetAttribute(L"skin"), L"skin_bkg_student1");
    auto shown = [&](const wchar_t* name) { return occupy->FindChildByName(name)->IsVisible() != FALSE; };
    auto drawn = [&](const wchar_t* name) { return ShownWithin(occupy, name); };
    struct Case {
        int kind, flag;
        bool self, noStudent, focus, live, gifShare, watchCode, videoStatus;
        const wchar_t* textChild;
    } cases[] = {
        {0, 0, true, true, false, false, true, true, false, nullptr},
        {1, 0, false, false, false, false, true, true, false, nullptr},
        {1, 1, true, false, true, false, true, true, false, nullptr},
        {2, 1, true, false, true, false, true, true, true, L"textDescription2"},
        {3, 0, true, false, false, true, false, true, false, L"textDescription"},
        {4, 0, true, false, false, true, true, false, false, L"textDescription"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 10 + c.flag);
        occupy->SetStatus(c.kind, c.flag, L"watching");
        EXPECT_EQ(occupy->IsVisible() != FALSE, c.self);
        EXPECT_EQ(shown(L"noStudentStatus"), c.noStudent);
        EXPECT_EQ(shown(L"focusWnd"), c.focus);
        EXPECT_EQ(shown(L"liveStatus"), c.live);
        EXPECT_EQ(shown(L"gifShare"), c.gifShare);
        EXPECT_EQ(shown(L"watchCode"), c.watchCode);
        EXPECT_EQ(shown(L"liveVideoStatus"), c.videoStatus);
        // The status pictures go with their status texts.
        EXPECT_EQ(drawn(L"gifShare"), c.live && c.gifShare);
        EXPECT_EQ(drawn(L"watchCode"), c.live && c.watchCode);
        EXPECT_EQ(drawn(L"gifVideoStatus"), c.videoStatus);
        if (c.textChild != nullptr) {
            EXPECT_EQ(occupy->FindChildByName(c.textChild)->GetWindowText(), L"watching");
        }
        occupy->SetStatus(0, 0, nullptr);  // gifShare and watchCode stay as they were
    }
    // A resource name is shown as its text.
    occupy->SetStatus(2, 0, L"@string/liveStatus_youCloseCamera");
    EXPECT_EQ(occupy->FindChildByName(L"textDescription2")->GetWindowText(),
              SOUI::SApplication::ResolveText(L"@string/liveStatus_youCloseCamera"));
    EXPECT_NE(occupy->FindChildByName(L"textDescription2")->GetWindowText(),
              L"@string/liveStatus_youCloseCamera");
    occupy->SetStatus(0, 0, nullptr);
    // Through the tile: the role's record, its text shown, the focus frame off.
    role->status = LiveStatusInfo{1, 1, L""};
    render->GetTiles()[1]->UpdatePlaceholder(false);
    EXPECT_FALSE(occupy->IsVisible());
    render->GetTiles()[1]->UpdatePlaceholder(true);
    EXPECT_TRUE(occupy->IsVisible());
    EXPECT_TRUE(shown(L"focusWnd"));

    // Hovering a sharing student's small tile shows the hover variant (text
    // cleared); leaving restores the text; a role that refuses does nothing.
    Relayout(1280, 720);
    CAgoraUser* sharer = User(12, 0, 1);
    sharer->SetSharing(true);
    Assign({User(1, 1), sharer});
    role->status = LiveStatusInfo{4, 1, L"sharing"};
    SVideoWrapWnd* tile = render->GetTiles()[1];
    SOUI::SWindow* text = occupy->FindChildByName(L"textDescription");
    tile->SSendMessage(WM_MOUSEHOVER, 0, 0);
    EXPECT_EQ(text->GetWindowText(), L"");
    EXPECT_EQ(role->controlBarQueries, 1);  // the hover went on to the control-side twin
    tile->SSendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(text->GetWindowText(), L"sharing");
    role->answers["hover"] = 0;
    role->status.text = L"changed";
    tile->SSendMessage(WM_MOUSEHOVER, 0, 0);
    tile->SSendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(text->GetWindowText(), L"sharing");
    EXPECT_EQ(role->controlBarQueries, 1);
}

}  // namespace
