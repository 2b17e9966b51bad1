// The tile control bar: commands of its buttons, skins and tips by the role
// logic's answers, the arrangement of the student buttons, badges and the
// queued animations.
#include <fstream>

#include "CExcitationDataManager.h"
#include "CPlayAnimationWnd.h"
#include "CBlocksAnimationWnd.h"
#include "CApngAniPlayer.h"
#include "SUiDriver.h"
#include "SystemHelper.h"
#include "CCaptureSink.h"
#include "UsAnimationInfo.h"
#include "VideoUiFixture.h"

using namespace KESTRIN;
using SOUI::SUiDriver;

namespace {

class VideoControlBarTest : public videotest::VideoUiFixture {
protected:
    void SetUp() override {
        videotest::VideoUiFixture::SetUp();
        MakeGrids();
        Relayout(1280, 720);
        teacher = User(1, 1);
        student = User(13, 0, 3);
        Assign({teacher, User(12, 0, 2), student});
        bigBar = control->GetTiles()[0]->GetControlBar();
        bar = control->GetTiles()[2]->GetControlBar();
        ASSERT_NE(bigBar, nullptr);
        ASSERT_NE(bar, nullptr);
    }
    SOUI::SWindow* Btn(SVideoControlWnd* b, const wchar_t* name) { return b->FindChildByName(name); }
    const videotest::FakeRole::Command& Last() { return role->commands.back(); }

    CAgoraUser* teacher = nullptr;
    CAgoraUser* student = nullptr;
    SVideoControlWnd* bigBar = nullptr;
    SVideoControlWnd* bar = nullptr;
};

TEST_F(VideoControlBarTest, EachButtonSendsItsCommandWithItsArguments) {
    intptr_t studentObj = reinterpret_cast<intptr_t>(student);
    student->SetMicrophoneOpen(false);
    student->SetBrushState(1);
    student->SetSharing(false);
    role->SetShownStudentUid(13);
    role->SetShareAllMode(2);
    struct Click {
        bool big;
        const wchar_t* name;
        bool mutex;
        int id;
        intptr_t a, b;
    } clicks[] = {
        {false, L"btn_microphone", false, 4, studentObj, 1},
        {false, L"btn_pen", false, 3, studentObj, 0},
        {false, L"btn_enlarge", false, 6, 13, 0},
        {false, L"btn_popupView", false, 9, 13, 1},
        {false, L"btn_class_excitation", false, 11, 13, 0},
        {false, L"btn_gifts_shop", false, 14, studentObj, 0},
        {false, L"btn_show", true, 7, 0, 13},
        {true, L"btn_shareall", true, 5, 0, 1},
        {true, L"btn_shareDeskAll", true, 5, 1, 2},
        {true, L"btn_microphoneall", false, 0, 0, 0},
        {true, L"btn_penall", false, 1, 0, 0},
        {true, L"btn_camera", false, 5, reinterpret_cast<intptr_t>(teacher), 0},
    };
    bigBar->GetButtonContainer()->SetVisible(TRUE);
    for (const Click& c : clicks) {
        SCOPED_TRACE(std::wstring(c.name));
        SOUI::SWindow* button = Btn(c.big ? bigBar : bar, c.name);
        ASSERT_NE(button, nullptr);
        button->SetVisible(TRUE);
        button->EnableWindow(TRUE);
        size_t before = role->commands.size();
        button->FireCommand();
        ASSERT_EQ(role->commands.size(), before + 1);
        EXPECT_EQ(Last().mutex, c.mutex);
        EXPECT_EQ(Last().id, c.id);
        EXPECT_EQ(Last().a, c.a);
        if (c.mutex && c.id == 6)
            continue;
        EXPECT_EQ(Last().b, c.b);
    }
    // The share buttons carry the kind and the uid in their record.
    struct Share {
        const wchar_t* name;
        bool sharing;
        int on, kind;
    } shares[] = {{L"btn_share_close", true, 0, 1}, {L"btn_shareDsk_open", false, 1, 2}};
    for (const Share& s : shares) {
        student->SetSharing(s.sharing);
        SOUI::SWindow* button = Btn(bar, s.name);
        button->SetVisible(TRUE);
        button->FireCommand();
        EXPECT_TRUE(Last().mutex);
        EXPECT_EQ(Last().id, 6);
        EXPECT_EQ(Last().a, s.on);
        EXPECT_EQ(Last().param.first, s.kind);
        EXPECT_EQ(Last().param.second, 13);
    }
    // A bar without user sends nothing, and reports the per-user click
    // unhandled except for enlarge and pop-out.
    SVideoControlWnd* emptyBar = control->GetTiles()[4]->GetControlBar();
    size_t before = role->commands.size();
    for (const wchar_t* name : {L"btn_microphone", L"btn_enlarge", L"btn_popupView"}) {
        SOUI::SWindow* button = Btn(emptyBar, name);
        button->SetVisible(TRUE);
        SOUI::EventCmd evt(button);
        evt.nameFrom = name;
        bool handled = button->FireEvent(evt) != FALSE;
        EXPECT_EQ(handled, std::wstring(name) != L"btn_microphone") << std::wstring(name);
    }
    EXPECT_EQ(role->commands.size(), before);
}

TEST_F(VideoControlBarTest, SkinsAndTipsFollowTheStateAndTheUser) {
    // Seat 3, pen on: the seat's pen skin; state 1 gives the tip.
    student->SetBrushState(1);
    bar->UpdateButtons();
    SOUI::SWindow* pen = Btn(bar, L"btn_pen");
    EXPECT_EQ(pen->GetAttribute(L"skin"), L"skin_btn_pen_open3");
    EXPECT_EQ(pen->GetAttribute(L"tip"), L"@string/btnTip_penStudent_close");
    EXPECT_TRUE(pen->IsVisible());
    EXPECT_FALSE(pen->IsDisabled());

    // Microphone state 2: shown disabled, the skin of the state, the old tip.
    SOUI::SWindow* mic = Btn(bar, L"btn_microphone");
    EXPECT_EQ(mic->GetAttribute(L"tip"), L"@string/btnTip_micStudent_close");
    student->SetMicrophoneOpen(false);
    role->answers["mic"] = 2;
    bar->UpdateButtons();
    EXPECT_TRUE(mic->IsVisible());
    EXPECT_TRUE(mic->IsDisabled());
    EXPECT_EQ(mic->GetAttribute(L"skin"), L"skin_btn_microphone_close");
    EXPECT_EQ(mic->GetAttribute(L"tip"), L"@string/btnTip_micStudent_close");
    EXPECT_EQ(Btn(bar, L"statusVoice")->GetAttribute(L"iconIndex"), L"0");
    role->answers["mic"] = 0;
    bar->UpdateButtons();
    EXPECT_FALSE(mic->IsVisible());

    // Class-wide switches on the teacher's tile.
    role->SetShareAllMode(3);
    role->SetMicAllOn(0);
    role->answers["penAll"] = 2;
    bigBar->UpdateButtons();
    EXPECT_EQ(Btn(bigBar, L"btn_shareDeskAll")->GetAttribute(L"skin"), L"skin_btn_watchdesktopall_open");
    EXPECT_EQ(Btn(bigBar, L"btn_shareall")->GetAttribute(L"tip"), L"@string/btnTip_seeCodeAll_open");
    EXPECT_EQ(Btn(bigBar, L"btn_microphoneall")->GetAttribute(L"skin"), L"skin_btn_microphoneall_close");
    EXPECT_TRUE(Btn(bigBar, L"btn_penall")->IsDisabled());
    EXPECT_EQ(Btn(bigBar, L"btn_micTeacher")->GetAttribute(L"skin"), L"skin_btn_microphone_T_open");
    // The big tile never shows the badges or the gifts shop.
    role->answers["medal"] = 1;
    role->answers["ornament"] = 1;
    bigBar->UpdateButtons();
    EXPECT_FALSE(Btn(bigBar, L"btn_gifts_shop")->IsVisible());
    EXPECT_FALSE(Btn(bigBar, L"gifMedal")->IsVisible());
    EXPECT_FALSE(Btn(bigBar, L"gifOrnament")->IsVisible());

    // Enlarge and show by the role's uids.
    role->SetEnlargedUid(13);
    role->SetShownStudentUid(0);
    bar->UpdateButtons();
    EXPECT_EQ(Btn(bar, L"btn_enlarge")->GetAttribute(L"skin"), L"skin_video_narrow");
    EXPECT_EQ(Btn(bar, L"btn_show")->GetAttribute(L"tip"), L"@string/btnTip_share_open");
}

// The waiting animation runs only while the tile waits for the camera's
// first picture: hidden, it keeps no timer and draws nothing.
TEST_F(VideoControlBarTest, TheWaitingAnimationShowsOnlyUntilTheFirstPicture) {
    auto drawn = [&](const wchar_t* name) { return ShownWithin(bar, name); };
    struct Case {
        bool cameraOpen, firstFrame, waiting;
    } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameraOpen * 10 + c.firstFrame);
        student->SetCameraOpen(c.cameraOpen);
        student->SetFirstFrameShown(c.firstFrame);
        bar->Refresh();
        EXPECT_EQ(drawn(L"liveVideoStatus"), c.waiting);
        EXPECT_EQ(drawn(L"gifVideoStatus"), c.waiting);
    }
}

TEST_F(VideoControlBarTest, ArrangeButtonsPlacesShareAndShowByTheirNeighbours) {
    struct Case {
        int pen, enlarge;
        bool sharing;
        const wchar_t* sharePos;
        const wchar_t* showPos;
    } cases[] = {
        {1, 1, false, L"{-5dp,{0dp", L"{-10dp,{-0dp"},
        {0, 0, false, L"-35dp,-35dp", L"-68dp,{-0dp"},
    };
    for (const Case& c : cases) {
        role->answers["pen"] = c.pen;
        role->answers["enlarge"] = c.enlarge;
        student->SetSharing(c.sharing);
        bar->UpdateButtons();
        EXPECT_EQ(Btn(bar, L"btn_share_open")->GetAttribute(L"pos"), c.sharePos);
        EXPECT_EQ(Btn(bar, L"btn_show")->GetAttribute(L"pos"), c.showPos);
    }
    // The share-close button counts as a neighbour of "show" too.
    role->answers["enlarge"] = 0;
    student->SetSharing(true);
    student->SetShareType(1);
    bar->UpdateButtons();
    EXPECT_TRUE(Btn(bar, L"btn_share_close")->IsVisible());
    EXPECT_FALSE(Btn(bar, L"btn_share_open")->IsVisible());
    EXPECT_EQ(Btn(bar, L"btn_show")->GetAttribute(L"pos"), L"{-10dp,{-0dp");
}

// Placed by their corner alone, the share and show buttons are as large as
// their skins (28 pixels here): stretched to the bar's edges they would lie
// over the whole top row of the student's picture.
TEST_F(VideoControlBarTest, ArrangedButtonsKeepTheSizeOfTheirSkins) {
    for (int pen : {1, 0}) {
        SCOPED_TRACE(pen);
        role->answers["pen"] = pen;
        bar->UpdateButtons();
        const SOUI::CRect row = Btn(bar, L"btnContainer2")->GetWindowRect();
        const SOUI::CRect share = Btn(bar, L"btn_share_open")->GetWindowRect();
        const SOUI::CRect show = Btn(bar, L"btn_show")->GetWindowRect();
        EXPECT_EQ(share.Size(), SOUI::CSize(28, 28));
        EXPECT_EQ(show.Size(), SOUI::CSize(28, 28));
        const SOUI::CRect next = Btn(bar, L"btn_enlarge")->GetWindowRect();
        EXPECT_EQ(show.TopLeft(), SOUI::CPoint(next.left - 10, next.top));
        if (pen == 1) {
            const SOUI::CRect beside = Btn(bar, L"btn_pen")->GetWindowRect();
            EXPECT_EQ(share.TopLeft(), SOUI::CPoint(beside.left - 5, beside.top));
        } else {
            EXPECT_EQ(share.TopLeft(), SOUI::CPoint(row.right - 35, row.bottom - 35));
        }
    }
}

// The small layout is chosen once per process from the work area, so this
// runs first in its process (as ctest runs every test) or is skipped.
class VideoSmallBarTest : public videotest::VideoUiFixture {};

TEST_F(VideoSmallBarTest, AWorkAreaOf799PixelsGivesTheSmallLayoutAndSkins) {
    MachineFacts::Facts facts = MachineFacts::Get();
    facts.workArea = RECT{0, 0, 1280, 799};
    MachineFacts::SetForTesting(facts);
    if (IsWorkAreaSmall() == 0) {
        MachineFacts::ResetForTesting();
        GTEST_SKIP() << "the work area was read before in this process";
    }
    MakeGrids();
    Relayout(1280, 720);
    CAgoraUser* student = User(13, 0, 3);
    student->SetBrushState(1);
    Assign({User(1, 1), User(12, 0, 2), student});
    SVideoControlWnd* bar = control->GetTiles()[2]->GetControlBar();
    EXPECT_TRUE(bar->IsSmallLayout());
    EXPECT_EQ(bar->FindChildByName(L"btn_pen")->GetAttribute(L"skin"), L"skin_btn_pen_open3_small");
    EXPECT_EQ(bar->FindChildByName(L"btn_microphone")->GetAttribute(L"skin"),
              L"skin_btn_microphone_open_small");
    EXPECT_EQ(bar->FindChildByName(L"btn_share_open")->GetAttribute(L"pos"), L"{-3dp,{0dp");
    EXPECT_EQ(bar->FindChildByName(L"btn_show")->GetAttribute(L"pos"), L"{-6dp,{-0dp");
    MachineFacts::ResetForTesting();
}

TEST_F(VideoControlBarTest, TheMedalBadgeLoadsTheUsersPictureFile) {
    CExcitationDataManager* rewards = CExcitationDataManager::Create();
    ASSERT_NE(rewards, nullptr);
    std::wstring picture = SOUI::S_CA2W(std::string(KES_SOURCE_DIR) + "/res/image/pixel.png").c_str();
    rewards->GetUserData(13)->SetMedalPicPath(picture);
    role->answers["medal"] = 1;
    bar->UpdateMedal();
    auto* medal = bar->FindChildByName2<CApngAniPlayer>(L"gifMedal");
    ASSERT_NE(medal, nullptr);
    EXPECT_TRUE(medal->IsVisible());
    EXPECT_NE(medal->GetSkin(), nullptr);
    EXPECT_EQ(Btn(bar, L"nameBackWnd")->GetAttribute(L"pos"), L"20dp, 7dp");
    // No picture: the badge hides and the name moves back.
    rewards->GetUserData(13)->SetMedalPicPath(L"");
    bar->UpdateMedal();
    EXPECT_FALSE(medal->IsVisible());
    EXPECT_EQ(Btn(bar, L"nameBackWnd")->GetAttribute(L"pos"), L"5dp,5dp");
    medal->StopPlayAni(true);
    CExcitationDataManager::DestroyForTesting();
}

// The ornament loads its picture again only when its user or its picture
// changed: a refresh of the bar that changes neither leaves its animation
// running rather than starting it over (and logging it again).
TEST_F(VideoControlBarTest, TheOrnamentLoadsAgainOnlyWhenItsPictureChanges) {
    CExcitationDataManager* rewards = CExcitationDataManager::Create();
    ASSERT_NE(rewards, nullptr);
    std::wstring picture = SOUI::S_CA2W(std::string(KES_SOURCE_DIR) + "/res/image/pixel.png").c_str();
    auto* ornament = bar->FindChildByName2<CApngAniPlayer>(L"gifOrnament");
    ASSERT_NE(ornament, nullptr);
    Loglane::CCaptureSink log;
    auto loads = [&log] {
        int n = 0;
        for (const std::string& line : log.Lines())
            n += line.find("SVideoControlWnd::UpdateOrnament ->") != std::string::npos;
        return n;
    };
    rewards->GetUserData(13)->SetOrnamentPicPath(picture);
    role->answers["ornament"] = 1;
    bar->UpdateOrnament();
    EXPECT_TRUE(ornament->IsVisible());
    EXPECT_EQ(loads(), 1);
    bar->UpdateButtons();
    bar->UpdateOrnament();
    EXPECT_TRUE(ornament->IsVisible());
    EXPECT_EQ(loads(), 1);
    // No picture any more: it hides.
    rewards->GetUserData(13)->SetOrnamentPicPath(L"");
    bar->UpdateOrnament();
    EXPECT_FALSE(ornament->IsVisible());
    EXPECT_EQ(loads(), 2);
    // Hidden by the role logic and shown again: it loads again.
    rewards->GetUserData(13)->SetOrnamentPicPath(picture);
    role->answers["ornament"] = 0;
    bar->UpdateOrnament();
    EXPECT_FALSE(ornament->IsVisible());
    role->answers["ornament"] = 1;
    bar->UpdateOrnament();
    EXPECT_TRUE(ornament->IsVisible());
    EXPECT_EQ(loads(), 3);
    ornament->StopPlayAni(true);
    CExcitationDataManager::DestroyForTesting();
}

TEST_F(VideoControlBarTest, MedalAnimationsQueueWhileABlocksAnimationPlaysAtOnce) {
    auto* medals = bar->FindChildByName2<CPlayAnimationWnd>(L"animationWnd");
    auto* blocks = bar->FindChildByName2<CBlocksAnimationWnd>(L"blockAnimationWnd");
    ASSERT_NE(medals, nullptr);
    ASSERT_NE(blocks, nullptr);
    EXPECT_FALSE(medals->IsVisible());
    EXPECT_FALSE(blocks->IsVisible());
    Loglane::CCaptureSink log;
    // Three real pictures, told apart by their names in the player's log.
    const std::string names[3] = {"x20_00000_iSpt.png", "x80_00000_iSpt.png", "x90_00000_iSpt.png"};
    auto started = [&](int i) { return log.Contains(names[i]); };
    for (int i = 0; i < 3; ++i) {
        UsAnimationInfo info;
        info.nDuration = 30;
        info.strLocalPicPath =
            SOUI::S_CA2W(std::string(KES_SOURCE_DIR) + "/res/Resources/Images/" + names[i]).c_str();
        control->SendBinderEvent(11, 13, &info);  // the record stays the sender's
    }
    EXPECT_TRUE(medals->IsVisible());
    EXPECT_TRUE(started(0));
    EXPECT_FALSE(started(1));
    UsBlocksInfo blocksInfo;
    blocksInfo.nDuration = 30;
    blocksInfo.dCount = 2;
    control->SendBinderEvent(14, 13, &blocksInfo);
    EXPECT_TRUE(blocks->IsVisible());  // at once, beside the first medal
    EXPECT_FALSE(started(1));
    ASSERT_TRUE(PumpUntil([&] { return started(1); }));
    EXPECT_FALSE(started(2));
    ASSERT_TRUE(PumpUntil([&] { return started(2); }));
    // In order: each one's line after the one before.
    std::vector<std::string> lines = log.Lines();
    int order[3] = {-1, -1, -1};
    for (size_t n = 0; n < lines.size(); ++n) {
        for (int i = 0; i < 3; ++i) {
            if (order[i] < 0 && lines[n].find(names[i]) != std::string::npos) {
                order[i] = static_cast<int>(n);
            }
        }
    }
    EXPECT_LT(order[0], order[1]);
    EXPECT_LT(order[1], order[2]);
    // A uid without tile and a null record do nothing.
    control->SendBinderEvent(11, 77, &blocksInfo);
    control->SendBinderEvent(14, 13, nullptr);
}

}  // namespace
